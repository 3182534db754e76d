// Opening a map file and showing it: what start-up with a file, the LOAD
// answer of the new-project question and the map editor's LOAD button do;
// and telling the user why it failed.
#pragma once

#include <functional>

#include "model/map_file.h"

// What the file selector of a load gave.
enum class MapChoice {
  kChosen,     // map_file_name holds the name picked
  kCancelled,  // the user gave up in the selector
  kRefused,    // the name did not fit map_file_name: the user was told so
};

// Asks for the map file to open with the file selector ("Load a zorwick
// file:", "FMP" files), starting from map_file_name. The choice becomes
// map_file_name when it fits; a name too long for it is refused with an
// alert saying so (map_file_name stays as it was), never shortened.
MapChoice choose_map_file();

// Reads map_file_name with `load` (the map file reader; tests of start-up
// hand in their own) and shows the project: its own screen mode, fitted to
// the desktop, through the fallback chain (set_loaded_screen_mode: when no
// mode works, "Can't set screen" ends the program),
// its colour map as the palette at depth 8, and the dialog colours. 0 on
// success; -1 when the file did not load, with the reader's error_code, no
// project open (what the reader had read of it is released) and nothing
// shown. The caller draws its screen afterwards.
int open_map(const std::function<int()>& load = load_map);

// Tells the user why a file operation failed: an alert with the message of
// error_code, broken at spaces into lines that fit the smallest screen, and
// an OK button. A failure once told is dealt with: error_code goes back to
// 0, so that the report at the end of the program does not give it again.
void tell_failure();

// Tells the user why a save wrote no file: "Not enough to save!", or the
// failure's error_code as tell_failure does. A save that wrote its file is
// not told.
void tell_save_result(SaveResult result);
