// The layer keys of the map editor: 9 goes one layer down, 0 one layer up,
// 8 deletes the current layer. A missing layer is offered to be made on the
// way ("This layer doesn't exist," / "Make layer #n?"). The map editor hides
// the pointer before these, and afterwards discards its undo copy, redraws
// and waits for the key's release.
#pragma once

#include "mapedit/layer_ops.h"

void layer_down();    // nothing on layer 0
void layer_up();      // nothing on layer 7
void delete_layer();  // refused on layer 0; asks first on the others

// The same two steps with the allocator new layers come from (tests hand in
// one that fails). A layer that cannot be made says "Not enough memory!" and
// the current layer stays where it was.
void layer_down(GridAllocator alloc);
void layer_up(GridAllocator alloc);
