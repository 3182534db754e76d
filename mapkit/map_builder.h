// Builds projects in the model from code: for our own programs that make map
// files (the example map, the fuzzer's seeds), for the tests and for the
// benchmarks. It is no part of the program, so it stays out of src/; our
// tools use it, so it stays out of tests/ as well.
//
// What it builds is laid out exactly as the editor keeps it, so that a built
// project is one the editor could have made: zeroed buffers; in the anim
// area the records from the top, then the end marker, then the frame lists
// packed below it. The editor puts each new anim's list directly under the
// marker, so anims made one after the other lie with the last anim's list
// highest, right under the marker, and anim 0's lowest.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "model/project.h"
#include "model/records.h"

namespace map_builder {

// --- the project -------------------------------------------------------------

// An open project with graphic 0 and block structure 0 (both zero), an
// empty anim list and layer 0 full of block 0, as a new project is made
// (create_empty_project). Colour 255 is white.
void start_project(int map_width, int map_height, int block_width, int block_height, int depth);

// The sizes a project is shown at (screen, panel, block), the depth of map
// and screen, and the interface colours of that depth: paper white, ink 0.
void set_sizes(int screen_width, int screen_height, int panel_height, int block_width,
               int block_height, int depth);

// Appends a graphic and returns its pixels to be drawn into; `offset` gets
// the byte offset block records use to name it.
uint8_t* add_graphic(int32_t* offset = nullptr);

// Appends a block structure and returns its number.
int add_block(const BlockRecord& r);

// A new graphics store and block array for an 8-bit project of the current
// block size: graphic n is a solid square of colour (first_colour + n) mod
// 256 and block structure n shows it as its background, for n below
// `count`, which becomes both graphic_count and block_count. What a cell
// shows can then be read back from its pixels.
void set_solid_blocks(int count, int first_colour);

// Creates layer k (0..7) of map_width x map_height cells, every cell block 0.
int16_t* add_layer(int k);

// --- anims -------------------------------------------------------------------

// An anim by block structure numbers: what set_anims writes and what
// anim_content reads back.
struct Anim {
  uint8_t type = kAnimNone;
  int8_t delay = 0;
  int reference = 0;        // block structure shown where the anim does not run
  std::vector<int> frames;  // block structures, in playing order
  uint8_t user_byte = 0;
  bool operator==(const Anim&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Anim& a);

// Replaces the anim list (creating the anim area when there is none) with
// these anims, laid out as the editor lays them out when they are made one
// after the other and given their frames, and in their starting state
// (reset_anims, which also sets anim_count).
void set_anims(const std::vector<Anim>& anims);

// What anim i holds. The record must be one of the list's.
Anim anim_content(int i);
// What every anim down to the end marker holds.
std::vector<Anim> anim_contents();

// --- cells as text -----------------------------------------------------------

// A cell as one character: a digit d is block d, a letter a.. is anim 0..,
// and '!' is the value -1, which only a damaged file puts in a layer (and
// which a fill uses as its mark). A cell no character stands for reads '?'.
int16_t cell_from_char(char c);
char char_from_cell(int16_t v);

using Rows = std::vector<std::string>;

// Layer 0, current, of exactly the rows' size (so that a read past it is
// caught under the sanitizers), one character a cell.
void set_layer(const Rows& rows);
// The current layer as text.
Rows layer_rows();

// --- brushes -----------------------------------------------------------------

// Brush `slot` (1..8) of width x height cells, row by row; missing cells
// are block 0. The cells are given as values, or as text as above.
void set_brush(int slot, int width, int height, const std::vector<int16_t>& cells);
void set_brush(int slot, int width, int height, std::string_view text);

// --- pixels ------------------------------------------------------------------

// The stored bytes, first byte first, of one pixel that masked drawing
// leaves out at this depth: index 0 at 8 bits, pink (255, 0, 255) at the
// others. At 32 bits the first byte carries no colour and is `spare`.
std::vector<uint8_t> stored_transparent_pixel(int depth, uint8_t spare = 0);

}  // namespace map_builder
