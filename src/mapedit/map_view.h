// The map view: the current layer as far as it is shown in whole blocks above
// the panel, from map cell (view_x, view_y) at the screen's top-left corner;
// and the map cursor, the cross over the cell under the mouse (while the grid
// is on) with the map coordinates in the panel's counters.
//
// Screen cells that show no map cell (the map is narrower or shorter than the
// view) are filled with colour 0; nothing is ever read from outside the map.
#pragma once

#include "draw/view_geometry.h"

// The whole cells the view shows across the screen and above the panel.
int view_columns();
int view_rows();

// Draws every whole screen cell of the map area, then the cursor afresh.
// Does nothing without a current layer.
void draw_map_view();

// Moves the view so that map cell `to` is at the screen's top-left corner
// and shows it, then the cursor afresh. Where the map area still shows the
// view the last redraw left, what stays in sight is moved and only the cells
// that come into sight are drawn; otherwise every cell is drawn, as
// draw_map_view does.
void scroll_map_view(ViewPosition to);

// Draws what the map view shows at screen cell (column, row): the picture of
// its map cell (an anim cell shows its reference block), or colour 0 when the
// cell lies outside the map.
void draw_view_cell(int column, int row);

// Follows the mouse: when it has moved to another map cell, moves the cross
// and rewrites the counters (the digits only while the mouse is above the
// panel).
void update_map_cursor();
