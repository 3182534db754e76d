// The picture sheet of every graphic, for a game that loads its tiles from
// one picture: graphics left to right, `per_row` to a row, top to bottom from
// graphic 0, each block_width x block_height, on colour 0.
#pragma once

#include <allegro.h>

#include <string>

#include "platform/bitmap.h"

// Clears `dest` to colour 0 and draws every graphic into it at its place on
// the sheet, converted as the screens draw graphics. Graphics that fall
// outside `dest`, or past the end of the graphics store, are left out.
void draw_graphics_sheet(BITMAP* dest, int per_row);

// A sheet bitmap of graphics_sheet_size(per_row) in the colour depth of
// `screen` (the current colour depth when there is none), drawn. Empty when
// per_row is below 1, the project has no block size, or the bitmap would be
// too large to make.
BitmapPtr make_graphics_sheet(int per_row);

// The largest width and height a TGA file can state (16 bits each).
inline constexpr int kMaxTgaSide = 65535;

// Whether the sheet of graphics_sheet_size(per_row) is no wider and no
// taller than a TGA file can state.
bool sheet_fits_a_tga(int per_row);

// Why the sheet of per_row graphics to a row cannot be laid out or saved, in
// words for a message ("blocks per row must be a number of at least 1", "the sheet
// of 159984 x 16 pixels is larger than a TGA file can state (65535 x
// 65535)"); empty when it can.
std::string sheet_problem(int per_row);

// Makes the sheet and saves it as a TGA picture with the current palette.
// False, with no file left at `path`, when the sheet is too large for a TGA
// file, cannot be made, or the picture is not written whole.
bool save_graphics_sheet(const char* path, int per_row);
