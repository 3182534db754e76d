// What painting and filling write: the cell value of the selected block or
// anim, and the stamp of a brush. Both the paint stroke and the fill use
// these rules; nothing here draws.
#pragma once

#include <cstdint>

// The cell value that painting writes for a single block or anim: the anim
// current_anim when it is 0 or more, else the block current_block.
int16_t paint_cell_value();

// The cell value that a fill without a brush writes: the anim current_anim
// when it is 0 or more and the anim area exists, else the block
// current_block.
int16_t fill_cell_value();

// True when the single block or anim selected can be written into a 16-bit
// cell: blocks 0..1023, anims 0..2047. Anything beyond would wrap round into
// another block or anim, so painting and filling write nothing then.
bool selection_fits_a_cell();

// A rectangle of map cells.
struct CellRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// True when brush `brush` (1..8), stamped with its top-left cell on the map
// view's screen cell (column, row), lies wholly on the map view (neither past
// the right screen edge nor into the panel) and has rows. An empty slot never
// fits.
bool brush_stamp_fits(int brush, int column, int row);

// Stamps brush `brush` (1..8) with its top-left cell on map cell (map_x,
// map_y) of current_cells: each non-zero brush cell replaces the map cell
// under it, a 0 brush cell leaves it as it was, and brush cells that fall off
// the map are dropped. Returns the covered cells inside the map, which the
// caller redraws (all of them, written or not); empty when nothing is covered.
//
// paint_at calls it, after its own checks (cell above the panel, on the map,
// not the cell painted last, brush_stamp_fits), with
// (view_x + column, view_y + row), and then draws cell_static_block of every
// cell of the returned rectangle.
CellRect stamp_brush_cells(int brush, int map_x, int map_y);
