#include "mapedit/layer_ops.h"

#include <algorithm>
#include <new>

#include "model/history.h"
#include "model/records.h"

namespace {

bool valid_layer(int n) { return n >= 0 && n < kLayerCount; }

void enter_layer(int n) {
  project.current_layer = static_cast<int16_t>(n);
}

LayerMove step_layer(int direction, const LayerOffer& offer, GridAllocator alloc) {
  const int from = project.current_layer;
  const int to = from + direction;
  if (!valid_layer(from) || !valid_layer(to)) return LayerMove::kUnchanged;
  if (!layer_exists(to)) {
    if (!offer || !offer(to)) return LayerMove::kDeclined;
    if (make_layer(to, alloc) != 0) return LayerMove::kNoMemory;
  }
  enter_layer(to);
  return LayerMove::kMoved;
}

}  // namespace

CellBuffer allocate_grid(size_t cells) { return CellBuffer(new (std::nothrow) int16_t[cells]); }

bool layer_exists(int n) { return valid_layer(n) && project.layers[n] != nullptr; }

int make_layer(int n, GridAllocator alloc) {
  if (!valid_layer(n)) return -1;
  if (project.layers[n]) return 0;
  const size_t count = layer_cell_count();
  if (count == 0) return -1;
  CellBuffer grid = alloc(count);
  if (!grid) return -1;
  std::fill(grid.get(), grid.get() + count, int16_t{0});
  project.layers[n] = std::move(grid);
  history().note_layer_made(n);
  return 0;
}

LayerMove move_layer_down(const LayerOffer& offer, GridAllocator alloc) {
  return step_layer(-1, offer, alloc);
}

LayerMove move_layer_up(const LayerOffer& offer, GridAllocator alloc) {
  return step_layer(+1, offer, alloc);
}

LayerDelete delete_current_layer() {
  const int n = project.current_layer;
  if (n <= 0 || n >= kLayerCount) return LayerDelete::kRefusedLayer0;
  // Kept by an open step of the history, which can bring it back.
  history().note_layer_deleted(n);
  project.layers[n].reset();
  // Every layer below the current one exists when it was reached by
  // stepping; should one be missing all the same, land on the nearest
  // existing one below (layer 0 always exists in an open project).
  int below = n - 1;
  while (below > 0 && !project.layers[below]) --below;
  enter_layer(below);
  return LayerDelete::kDeleted;
}
