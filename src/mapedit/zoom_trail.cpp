/*
 * Keeps a stack of steps out, which a matching step in pops to restore the exact earlier view; a
 * level or position that doesn't follow on from the top entry empties it.
 */
#include "mapedit/zoom_trail.h"

ViewPosition ZoomTrail::step(const ViewGeometry& from, int from_level, const ViewGeometry& to,
                             int to_level, int x, int y, int map_width, int map_height) {
  const ViewPosition now{from.view_x, from.view_y};
  const bool continues =
      !outs_.empty() && outs_.back().level == from_level && outs_.back().after == now;
  if (!continues) outs_.clear();
  if (to_level < from_level && continues) {
    const Out& last = outs_.back();
    if (from.usable() && from.map_x_at(x) == last.cell_x && from.map_y_at(y) == last.cell_y) {
      const ViewPosition back = last.before;
      outs_.pop_back();
      return back;
    }
    outs_.clear();
  }
  const ViewPosition next = view_keeping_cell(from, to, x, y, map_width, map_height);
  // The cell is worked out from where the view landed, since a map edge may have put another cell
  // under the anchor.
  if (to_level > from_level && to.usable())
    outs_.push_back({to_level, now, next, next.x + to.column_at(x), next.y + to.row_at(y)});
  return next;
}
