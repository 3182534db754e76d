// The layer keys of the map editor: 9 goes one layer down, 0 one layer up,
// 8 deletes the current layer. A missing layer is offered to be made on the
// way ("This layer doesn't exist," / "Make layer #n?"). The map editor hides
// the pointer before these, and afterwards discards its undo copy, redraws
// and waits for the key's release.
#pragma once

#include "mapedit/layer_ops.h"

// A layer that cannot be made says "Not enough memory!" and the current
// layer stays where it was. Tests hand in an allocator that fails.
void layer_down(GridAllocator alloc = allocate_grid);  // nothing on layer 0
void layer_up(GridAllocator alloc = allocate_grid);    // nothing on layer 7
void delete_layer();  // refused on layer 0; asks first on the others
