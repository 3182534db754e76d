// Getting a project when the editor has none, or on NEW: the NEW/LOAD
// question, the screen mode, the map parameter dialog and its checks; the
// empty project itself is the model's (model/empty_project.h).
#pragma once

#include <vector>

#include "model/project.h"

// What start_project leaves the map editor with.
enum class ProjectStart {
  // A project is open: a new one, or the file chosen under LOAD.
  kMade,
  // The user cancelled the file selector or the parameter dialog: the
  // project open before, if any, is still open, in the screen mode and
  // editor colours it had.
  kGivenUp,
  // No project is left to go on with: creating one ran out of memory
  // (error_code 4), or a load kFailed (which resets the project; the user was
  // told why) and the user then gave up at the question asked again
  // (error_code 0).
  kFailed,
};

// The NEW/LOAD question and what follows it, until a project is open or
// the user gives up. Sizes refused in the parameter dialog are told and the
// question is asked again, with the open project untouched: it is reset
// only once a new one is about to be made. A file that does not load is
// told (tell_failure) and the question is asked again as well. A new
// project takes the mode picked in the selector, or with the selector
// cancelled the size of the mode in force. Any screen mode set meanwhile is
// undone on giving up while the old project is still open; the caller
// redraws its screen.
ProjectStart start_project();

// --- the rules start_project applies ----------------------------------------

struct MapSizes {
  int block_width;
  int block_height;
  int map_width;
  int map_height;
};

// The number a size field holds: its decimal value when every character is a
// digit, otherwise 0. An empty field is 0 as well, so any text that is not a
// plain number fails the "too small" check of its field instead of passing
// as whatever its character codes add up to.
int size_field_value(const char* text);

// The messages of the size checks that fail, in the order they are checked.
std::vector<const char*> map_size_errors(const MapSizes& sizes);

// Brings view_x and view_y back to where the map editor's own scrolling keeps
// them: 0 up to map_width - columns (map_height - rows), and 0 when the map is
// smaller than the view.
void fit_view_to_map();
