/*
 * Turns screen, panel, block and zoom settings into cell sizes and whole-cell counts, and derives
 * view positions from them. The current views copy the global project into a ViewSettings for
 * view_geometry(), which reads nothing else. Results are snapshots, stale once the project
 * changes.
 */
#include "draw/view_geometry.h"

#include <algorithm>

#include "model/project.h"

namespace {

// A block size seen through the zoom; a view without a block size has no
// cells at any zoom.
int cell_size(int block_size, int zoom_divisor) {
  if (block_size <= 0) return 0;
  // The inner max prevents division by 0; the outer keeps 8 / 16 at one pixel.
  return std::max(1, block_size / std::max(1, zoom_divisor));
}

int whole_cells(int pixels, int cell) { return cell > 0 ? std::max(0, pixels / cell) : 0; }

}  // namespace

ViewGeometry view_geometry(const ViewSettings& s) {
  ViewGeometry g;
  g.cell_width = cell_size(s.block_width, s.zoom_divisor);
  g.cell_height = cell_size(s.block_height, s.zoom_divisor);
  g.screen_width = s.screen_width;
  // Negative when the panel is taller than the screen; whole_cells() then gives 0 rows.
  g.area_height = s.screen_height - s.panel_height;
  g.columns = whole_cells(g.screen_width, g.cell_width);
  g.rows = whole_cells(g.area_height, g.cell_height);
  g.view_x = s.view_x;
  g.view_y = s.view_y;
  return g;
}

ViewGeometry current_view() { return current_view_at(project.zoom_level); }

ViewGeometry current_view_at(int zoom_level) {
  ViewSettings s;
  s.screen_width = project.screen_width;
  s.screen_height = project.screen_height;
  s.panel_height = project.panel_height;
  s.block_width = project.block_width;
  s.block_height = project.block_height;
  s.view_x = project.view_x;
  s.view_y = project.view_y;
  s.zoom_divisor = zoom_divisor(zoom_level);
  return view_geometry(s);
}

int deepest_zoom_level(int block_width, int block_height) {
  if (block_width <= 0 || block_height <= 0) return 0;
  int level = 0;
  // One shrinking side is enough: 4 x 4 blocks stop at level 2, 16 x 4 at level 4.
  while (level + 1 < kZoomLevels &&
         (zoomed_size(block_width, level + 1) < zoomed_size(block_width, level) ||
          zoomed_size(block_height, level + 1) < zoomed_size(block_height, level)))
    ++level;
  return level;
}

ViewPosition view_keeping_cell(const ViewGeometry& from, const ViewGeometry& to, int x, int y,
                               int map_width, int map_height) {
  if (!from.usable() || !to.usable()) return {from.view_x, from.view_y};
  // With x = 320, view_x 10 and cells growing from 16 to 32 pixels: 30 - 10 = 20.
  const int vx = from.map_x_at(x) - to.column_at(x);
  const int vy = from.map_y_at(y) - to.row_at(y);
  return {std::clamp(vx, 0, to.furthest_view_x(map_width)),
          std::clamp(vy, 0, to.furthest_view_y(map_height))};
}
