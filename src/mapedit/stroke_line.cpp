/*
 * Collects the visited cells into a list, keeping their order.
 */
#include "mapedit/stroke_line.h"

std::vector<GridCell> cells_on_line(GridCell from, GridCell to) {
  std::vector<GridCell> cells;
  for_each_cell_on_line(from, to, [&](GridCell c) { cells.push_back(c); });
  return cells;
}
