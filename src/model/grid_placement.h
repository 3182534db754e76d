// Where the cells of one grid land in a grid of another size: the rule the
// map resize rebuilds every layer with, and the one its undo takes back.
// Nothing here draws.
#pragma once

#include <cstdint>

// Old cell (sx + k, sy + j) goes to new cell (dx + k, dy + j) for k below the
// smaller of the two widths and j below the smaller of the two heights.
struct GridPlacement {
  int old_width = 0;
  int old_height = 0;
  int new_width = 0;
  int new_height = 0;
  int dx = 0;
  int dy = 0;
  int sx = 0;
  int sy = 0;

  int copy_width() const { return old_width < new_width ? old_width : new_width; }
  int copy_height() const { return old_height < new_height ? old_height : new_height; }
  // The same placement read the other way: from the new grid back to the old.
  GridPlacement reversed() const {
    return {new_width, new_height, old_width, old_height, sx, sy, dx, dy};
  }
  // True when old cell (x, y) is one that lands in the new grid.
  bool keeps(int x, int y) const {
    return x >= sx && x < sx + copy_width() && y >= sy && y < sy + copy_height();
  }
};

// Fills new_cells (new_width x new_height) with the old cells the placement
// keeps, and 0 everywhere else.
void place_cells(const int16_t* old_cells, int16_t* new_cells, const GridPlacement& placement);
