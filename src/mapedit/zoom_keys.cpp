#include "mapedit/zoom_keys.h"

#include <allegro.h>

#include <algorithm>

#include "draw/view_geometry.h"
#include "mapedit/map_view.h"
#include "mapedit/panel.h"
#include "mapedit/zoom_trail.h"
#include "model/project.h"
#include "ui/ui_draw.h"

namespace {

ZoomTrail trail;

// Where a zoom is anchored: the pointer while it is over a map cell the view
// shows, else the middle of the cells shown.
void anchor(const ViewGeometry& view, int& x, int& y) {
  const int px = mouse_x, py = mouse_y;
  const int column = view.column_at(std::max(0, px)), row = view.row_at(std::max(0, py));
  const int mx = view.map_x(column), my = view.map_y(row);
  const bool on_map = px >= 0 && py >= 0 && column < view.columns && row < view.rows &&
                      mx < project.map_width && my < project.map_height;
  if (on_map) {
    x = px;
    y = py;
  } else {
    x = view.cell_left(view.columns) / 2;
    y = view.cell_top(view.rows) / 2;
  }
}

// The view drawn, and the strips right of and above the panel that its
// whole cells leave cleared, so that no cell of the old size is left there.
void redraw_map_area() {
  if (screen) {
    const ViewGeometry v = current_view();
    const int right = v.cell_left(v.columns), bottom = v.cell_top(v.rows);
    HiddenMouse hidden;
    ScreenAcquire hold;
    if (right < project.screen_width)
      rectfill(screen, right, 0, project.screen_width - 1, v.area_height - 1, 0);
    if (bottom < v.area_height && right > 0)
      rectfill(screen, 0, bottom, right - 1, v.area_height - 1, 0);
  }
  draw_map_view();
}

// Moves `levels` levels (out when positive), as far as there are levels,
// and redraws once when the view changed.
void zoom_by(int levels) {
  const ViewGeometry start = current_view();
  if (!project.current_cells() || !start.usable()) return;
  const int deepest = deepest_zoom_level(project.block_width, project.block_height);
  bool changed = false;
  for (; levels != 0; levels += levels > 0 ? -1 : 1) {
    const int from_level = project.zoom_level;
    if (levels > 0 ? from_level >= deepest : from_level <= 0) break;
    const int to_level = from_level + (levels > 0 ? 1 : -1);
    const ViewGeometry from = current_view(), to = current_view_at(to_level);
    int x, y;
    anchor(from, x, y);
    const ViewPosition v = trail.step(from, from_level, to, to_level, x, y, project.map_width,
                                      project.map_height);
    project.zoom_level = static_cast<int16_t>(to_level);
    project.view_x = static_cast<int16_t>(v.x);
    project.view_y = static_cast<int16_t>(v.y);
    changed = true;
  }
  if (changed) redraw_map_area();
}

}  // namespace

void zoom_out() { zoom_by(1); }
void zoom_in() { zoom_by(-1); }

void zoom_with_wheel(int notches) {
  if (notches != 0) zoom_by(-notches);
}

void toggle_layers_below() {
  project.show_layers_below = !project.show_layers_below;
  draw_map_view();
  HiddenMouse hidden;
  draw_layers_below_mark();
}
