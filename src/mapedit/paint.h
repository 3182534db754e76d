// Painting with the left mouse button, and the one-level undo of the layer
// being edited that every paint stroke and fill starts with.
#pragma once

// Paints the selection into the map cell under screen point (px, py) and
// redraws what changed: the current block or anim into that cell, or a
// stamp of the current brush with its top-left cell there. Nothing happens
// on the panel, outside the map, on the cell painted last in this stroke
// (last_paint_cell), for a stamp that does not lie wholly on the map view,
// or for a block or anim that a cell cannot name.
void paint_at(int px, int py);

// One step of a stroke, from the pointer's previous sample at (from_x,
// from_y) to the new one at (to_x, to_y): paints, as paint_at does, every
// cell on the straight line between the cells under the two points, the
// first included (left alone when it was the cell painted last), so that a
// fast drag leaves no gaps. Cells of the line off the map or not on a whole
// row above the panel are passed over, the rest painted. Points are screen
// pixels, 0 or more.
void paint_line(int from_x, int from_y, int to_x, int to_y);

// Keeps a copy of current_cells for undo, making the copy's buffer first
// when there is none (or when the map size has changed since). Without
// memory there is no copy and painting goes on without one.
void make_undo_copy();

// Exchanges current_cells with the undo copy, so that a second undo redoes.
// False (and nothing changed) when there is no copy of this layer's size.
bool undo_last_change();

// Drops the undo copy: after anything that renumbers blocks or anims or
// changes the layers, an undo would bring back cells of another meaning.
void discard_undo_copy();
