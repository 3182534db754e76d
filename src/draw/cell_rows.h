// Rows of map cells written onto a bitmap's lines straight from the pictures
// the cache already knows (BlockPictures::known_lines and small_cells), on
// a memory bitmap by several threads at once: what lets a zoomed-out view of
// two million one-pixel cells redraw about as fast as a view of block-sized
// ones. A screen the display driver keeps gets its lines one after the other
// from one thread. A row that
// holds a cell with no known lines is left for the caller, which draws it
// the ordinary way from one thread (and so makes those lines known for the
// next time).
//
// Nothing here reads input; it only writes the bitmap's pixels.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <vector>

#include "draw/block_cache.h"
#include "draw/layers_below.h"
#include "draw/view_geometry.h"
#include "draw/view_scroll.h"

struct CellRows {
  BITMAP* dest = nullptr;       // a linear bitmap holding the view's whole cells
  const ViewGeometry* view = nullptr;
  const int16_t* cells = nullptr;  // the current layer, map_width x map_height
  int map_width = 0, map_height = 0;
  const LayersBelow* below = nullptr;
  const uint8_t* const* plain = nullptr;   // line tables, by cell value as uint16
  const uint8_t* const* dimmed = nullptr;  // for cells shown from below
  // For cells of kSmallCellBytes or fewer: every value's picture
  // (BlockPictures::small_cells), used instead of the lines where given.
  SmallCells plain_small;
  SmallCells dimmed_small;
  int bytes_per_pixel = 0;
  int off_map_colour = 0;  // the byte every pixel of a cell off the map is filled with
  CellRect rect;           // the screen cells to write, inside the view
};

// True when `rows` can write to its destination: a linear bitmap whose
// clipping rectangle holds the view's whole cells, a rectangle inside the
// view, and tables for what it must show.
bool cell_rows_usable(const CellRows& rows);

// Writes the cells of the rectangle's screen rows, each row whose cells all
// have known lines (or lie off the map), sharing the rows of a memory bitmap
// among up to `threads` threads (fewer for a small rectangle); done[r]
// becomes 1 for each screen row r written, and stays 0 for the others (it
// has a place for every row of the view). A caller holding the screen
// acquired may call it for the screen.
void write_known_rows(const CellRows& rows, std::vector<char>& done, int threads);
