// What every subcommand of zorwick-tool shares: Allegro without a window, the
// map file opened into the project, the layer chosen, and the exit statuses.
#pragma once

#include <string>

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1;  // a file that cannot be read, refused or written
inline constexpr int kExitUsage = 2;     // arguments the tool cannot act on

// Installs Allegro without any driver, in one-byte text, so that memory
// bitmaps, makecol and picture files work with no display.
bool start_headless_allegro();

// Loads `path` with the editor's reader. On failure prints "PATH: reason" on
// stderr and returns false.
bool open_map(const std::string& path);

// Makes layer `layer` the current one (the layer the side files and pictures
// are made of). Prints "PATH: layer N does not exist" and returns false when
// the map has no such layer.
bool choose_layer(const std::string& path, int layer);

// Sets the colour depth pictures are drawn in, and at every depth the
// palette from the colour map, so that 8-bit graphics show their colours.
void use_colour_depth(int depth);

// Prints "PATH: what" on stderr and returns kExitBadInput.
int input_problem(const std::string& path, const std::string& what);
