// Opening a map file and showing it: what start-up with a file, the LOAD
// answer of the new-project question and the map editor's LOAD button do.
#pragma once

#include <functional>

#include "model/map_file.h"

// Asks for the map file to open with the file selector ("Load a zorwick
// file:", "FMP" files), starting from map_file_name and writing the choice
// there, never more than the name buffer holds. False when cancelled.
bool choose_map_file();

// Reads map_file_name with `load` (the map file reader; tests of start-up
// hand in their own) and shows the project: its own screen mode through the
// fallback chain (when no mode works, "Can't set screen" ends the program),
// its colour map as the palette at depth 8, and the dialog colours. 0 on
// success; -1 when the file did not load, with the reader's error_code and
// nothing shown. The caller draws its screen afterwards.
int open_map(const std::function<int()>& load = load_map);
