// Editing one anim, the current one: its frames, reference block, delay and
// type, plus the geometry of the frame editor's grid. Everything here changes
// the model or computes positions only; the frame editor screen calls it and
// redraws.
#pragma once

#include "anim/anim_list.h"
#include "model/project.h"

// Frames of a record: (end_frame - first_frame) / 4.
int frame_count(const AnimRecord& a);

// Removes the frame at frame_insert_pos of the current anim; frame_insert_pos
// then names the frame that followed it. Nothing to do at the end position.
AnimEditResult delete_frame();
// Inserts block `block` as a frame at frame_insert_pos of the current anim
// and advances frame_insert_pos, so that blocks inserted one after the other
// keep the order they came in. Refused when the area has no 4 bytes left.
AnimEditResult insert_frame(int block);
// Makes block `block` the current anim's reference entry.
AnimEditResult set_reference_block(int block);

// Change the current anim's delay by one within 0..99; true when it changed
// (the screen redraws the field only then).
bool delay_up();
bool delay_down();
// Steps the current anim's type: NONE, LOOPF, ..., PPREV, then NONE again. A
// damaged value above 6 counts on, but never becomes the end-marker value.
void next_anim_type();

// Frame grid: whole columns of block-sized cells from the row under the top
// bar down to the button line; cell k at column k mod columns, row k div columns.
struct FrameCellOrigin {
  int x;
  int y;
};
int frame_grid_columns();
int frame_grid_rows();
int frame_grid_cells();
// Top-left pixel of cell k, without wrapping (the end cell and the arrow may
// lie beyond the last row).
FrameCellOrigin frame_cell_origin(int k);
// Index of the cell under a click in the grid area; a click right of the last
// whole column counts as the first cell of the next row. -1 outside the grid.
int frame_grid_index_at(int x, int y);

// What a click in the frame grid did.
enum class FrameGridAction { kNone, kMoved, kDeleted };
// A first click on a frame (or on the end cell) moves the insertion point
// there; a second click on the insertion point deletes that frame.
FrameGridAction frame_grid_select(int x, int y);
