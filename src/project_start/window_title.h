// The window's title: what is open, and whether it holds changes not saved.
#pragma once

#include <string>
#include <string_view>

// "Zorwick - NAME", NAME being the map file's name without its folders, or
// "Zorwick - new map" for a project that has no file yet; " *" follows while
// the document holds changes not saved.
std::string window_title(std::string_view map_file_name, bool has_file, bool unsaved);

// Sets the window's title to the open project's, through the platform seam,
// when it differs from the one set last: cheap enough to call on every pass
// of a loop.
void show_window_title();

// The next show_window_title sets the title whatever it was: for a window
// or a backend that may not have it.
void forget_window_title();
