#include "draw/view_geometry.h"

#include <algorithm>

#include "model/project.h"

namespace {

// A block size seen through the zoom; a view without a block size has no
// cells at any zoom.
int cell_size(int block_size, int zoom_divisor) {
  if (block_size <= 0) return 0;
  return std::max(1, block_size / std::max(1, zoom_divisor));
}

int whole_cells(int pixels, int cell) { return cell > 0 ? std::max(0, pixels / cell) : 0; }

}  // namespace

ViewGeometry view_geometry(const ViewSettings& s) {
  ViewGeometry g;
  g.cell_width = cell_size(s.block_width, s.zoom_divisor);
  g.cell_height = cell_size(s.block_height, s.zoom_divisor);
  g.screen_width = s.screen_width;
  g.area_height = s.screen_height - s.panel_height;
  g.columns = whole_cells(g.screen_width, g.cell_width);
  g.rows = whole_cells(g.area_height, g.cell_height);
  g.view_x = s.view_x;
  g.view_y = s.view_y;
  return g;
}

ViewGeometry current_view() {
  ViewSettings s;
  s.screen_width = project.screen_width;
  s.screen_height = project.screen_height;
  s.panel_height = project.panel_height;
  s.block_width = project.block_width;
  s.block_height = project.block_height;
  s.view_x = project.view_x;
  s.view_y = project.view_y;
  return view_geometry(s);
}
