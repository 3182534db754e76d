#include "mapedit/view_moves.h"

#include <algorithm>

namespace {

// One axis: toward the far edge no further than `furthest` (nor back from a
// place past it), toward 0 no further than 0 (nor on from a place before it).
int moved(int from, int by, int furthest) {
  if (by > 0) return std::max(from, std::min(from + by, furthest));
  if (by < 0) return std::min(from, std::max(from + by, 0));
  return from;
}

}  // namespace

ViewPosition moved_view(const ViewGeometry& view, int map_width, int map_height, int dx, int dy) {
  return {moved(view.view_x, dx, std::max(0, map_width - view.columns)),
          moved(view.view_y, dy, std::max(0, map_height - view.rows))};
}

ViewPosition wheel_view(const ViewGeometry& view, int map_width, int map_height, int notches,
                        bool sideways) {
  const int cells = -notches * kWheelCells;
  return sideways ? moved_view(view, map_width, map_height, cells, 0)
                  : moved_view(view, map_width, map_height, 0, cells);
}

ViewPosition dragged_view(const ViewGeometry& at_start, ViewPosition now, int map_width,
                          int map_height, int from_x, int from_y, int to_x, int to_y) {
  if (!at_start.usable()) return now;
  // Whole cells, each way from where the drag began.
  const int target_x = at_start.view_x - (to_x - from_x) / at_start.cell_width;
  const int target_y = at_start.view_y - (to_y - from_y) / at_start.cell_height;
  ViewGeometry view = at_start;
  view.view_x = now.x;
  view.view_y = now.y;
  return moved_view(view, map_width, map_height, target_x - now.x, target_y - now.y);
}
