// The cells a drag passes between two samples of the pointer: the straight
// line from one cell to the other, so that a stroke leaves no gaps however
// fast the pointer moves. No input, no drawing.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

struct GridCell {
  int x, y;
  bool operator==(const GridCell&) const = default;
};

// Calls visit(cell) for every cell of the straight line from `from` to `to`,
// both included, in order from `from` (Bresenham's line over the grid): one
// cell per column of a line wider than it is high, one per row otherwise, so
// max(|dx|, |dy|) + 1 cells, each a step across, along or diagonally from the
// one before, and each the cell nearest the true line at its column or row.
// The same two cells give one cell. Any int coordinates: the sums are done in
// 64 bits.
template <typename Visit>
void for_each_cell_on_line(GridCell from, GridCell to, Visit&& visit) {
  const int64_t dx = std::abs(int64_t{to.x} - from.x);
  const int64_t dy = -std::abs(int64_t{to.y} - from.y);
  const int sx = from.x < to.x ? 1 : -1;
  const int sy = from.y < to.y ? 1 : -1;
  int64_t err = dx + dy;
  GridCell c = from;
  for (;;) {
    visit(c);
    if (c == to) return;
    const int64_t twice = 2 * err;
    if (twice >= dy) {
      err += dy;
      c.x += sx;
    }
    if (twice <= dx) {
      err += dx;
      c.y += sy;
    }
  }
}

// The same cells as a list.
std::vector<GridCell> cells_on_line(GridCell from, GridCell to);
