// The model side of the layer keys: stepping to the layer below or above
// (making a missing one on the way when the user agrees) and deleting the
// current layer. The map editor asks its questions, discards its undo copy
// and redraws around these; nothing here shows an alert or draws.
#pragma once

#include <cstddef>
#include <functional>

#include "model/project.h"

// Allocates a layer grid of `cells` cells, contents undefined; an empty
// pointer when memory runs out. Every grid the layer and resize operations
// make comes through such a function, so that a caller (a test) can hand in
// one that fails.
using GridAllocator = CellBuffer (*)(size_t cells);
CellBuffer allocate_grid(size_t cells);

// True when layer n (0..7) has a grid.
bool layer_exists(int n);

// Gives the missing layer n (1..7) a grid of map_width x map_height zero
// cells (all block 0). Returns 0 on success, also when the layer exists
// already (its cells are kept); -1 when n is no layer number or memory runs
// out, leaving the layer absent.
int make_layer(int n, GridAllocator alloc = allocate_grid);

// How a layer step ended.
enum class LayerMove {
  kUnchanged,  // already on the lowest / highest layer
  kMoved,      // current_layer and current_cells name the neighbour
  kDeclined,   // the neighbour is missing and the user did not want it made
  kNoMemory,   // the neighbour is missing and could not be made
};

// Asked with the number of a missing layer; true makes it (the editor's
// "This layer doesn't exist," question).
using LayerOffer = std::function<bool(int layer)>;

// One layer down / up from current_layer. A missing neighbour is offered to
// `offer` and made when it agrees; when it declines or the layer cannot be
// made the current layer stays where it was. After every call current_cells
// is the grid of current_layer.
LayerMove move_layer_down(const LayerOffer& offer, GridAllocator alloc = allocate_grid);
LayerMove move_layer_up(const LayerOffer& offer, GridAllocator alloc = allocate_grid);

// How a delete ended.
enum class LayerDelete {
  kRefusedLayer0,  // layer 0 is never kDeleted ("Can't delete Layer 0!")
  kDeleted,        // the grid is freed and the layer below is current
};

// Frees the current layer's grid and makes the layer below current. The
// layers above keep their grids; they are reached again only by making the
// deleted layer anew on the way up.
LayerDelete delete_current_layer();
