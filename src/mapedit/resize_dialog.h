// The RESIZE button's dialog: a new map width and height in blocks and one
// of nine anchors ("Map Centering") saying where the old map sits in the new
// one. The layers are rebuilt by resize_map_layers (mapedit/resize_ops.h).
#pragma once

#include "mapedit/layer_ops.h"

// Runs the dialog until "&Resize" or "&Cancel". On "&Resize" a size that is
// not a number of four digits at most, or is below 16 x 8, is refused with a
// message and nothing changes; otherwise every existing layer is rebuilt at
// the new size, the view returns to the map's top-left corner and the undo
// copy is discarded. Without memory for the new layers the map stays as it
// was and "Not enough memory to do this" is shown. The caller redraws its
// screen afterwards.
void resize_map();
// The same with the allocator the new layers come from (tests hand in one
// that fails).
void resize_map(GridAllocator alloc);
