/*
 * Builds the new grid row by row, writing each cell once, zeros included, so new_cells needs no
 * clearing beforehand.
 */
#include "model/grid_placement.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

void place_cells(const int16_t* old_cells, int16_t* new_cells, const GridPlacement& p) {
  const int copy_width = p.copy_width(), copy_height = p.copy_height();
  for (int y = 0; y < p.new_height; ++y) {
    int16_t* row = new_cells + static_cast<size_t>(y) * p.new_width;
    const int j = y - p.dy;
    if (j < 0 || j >= copy_height) {
      std::fill(row, row + p.new_width, int16_t{0});
      continue;
    }
    const int16_t* from = old_cells + static_cast<size_t>(p.sy + j) * p.old_width + p.sx;
    // With old width 5, new width 8 and dx 2, columns 0 and 1 are zeroed, 2 to 6 copied and 7
    // zeroed.
    std::fill(row, row + p.dx, int16_t{0});
    std::memcpy(row + p.dx, from, static_cast<size_t>(copy_width) * sizeof(int16_t));
    std::fill(row + p.dx + copy_width, row + p.new_width, int16_t{0});
  }
}
