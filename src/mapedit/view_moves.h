// Where the map view goes when the wheel turns or the middle button drags
// the map: moves by whole cells that stop at the map's edges as the arrow
// keys do. The view never moves past the last position at which the map's
// right or bottom edge is still on the screen, nor before cell 0; a view
// that stands outside that range (a map smaller than the screen, a position
// from a file) only moves back toward it.
//
// Nothing here draws or reads input.
#pragma once

#include "draw/view_geometry.h"

// The view of `view` moved by (dx, dy) cells and stopped at the edges of a
// map of map_width x map_height cells.
ViewPosition moved_view(const ViewGeometry& view, int map_width, int map_height, int dx, int dy);

// How far one notch of the wheel moves the view.
inline constexpr int kWheelCells = 3;

// The view after the wheel turned by `notches` (up when positive): up is
// toward row 0, or with `sideways` toward column 0; down the other way.
ViewPosition wheel_view(const ViewGeometry& view, int map_width, int map_height, int notches,
                        bool sideways);

// The view while the map is dragged like a sheet: the pointer went from
// (from_x, from_y) to (to_x, to_y) since the drag began on `at_start`, and
// the map follows it by the whole cells it moved (the pointer five cells to
// the left shows the cells five further right). `now` is the view as it
// stands, from which the edges are kept.
ViewPosition dragged_view(const ViewGeometry& at_start, ViewPosition now, int map_width,
                          int map_height, int from_x, int from_y, int to_x, int to_y);
