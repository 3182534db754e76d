#include "draw/layer_image.h"

#include <allegro.h>
#include <sys/mman.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "draw/tile_draw.h"
#include "model/project.h"
#include "model/records.h"

namespace {

// Maps repeat a few block structures over many cells, so each distinct cell
// value is drawn once into a tile of its own, and every cell of the picture
// is a plain copy of its tile. A tile is drawn exactly as the cell would be
// drawn straight onto a cleared picture (colour 0, then the background
// opaque and the foregrounds masked), so the picture is the same, and every
// pixel of it is written. Tiles are kept up to a memory budget; past it a
// cell is drawn into a scratch tile and copied all the same.
class TileCache {
 public:
  TileCache(int depth, int bw, int bh)
      : depth_(depth), bw_(bw), bh_(bh), slot_(kCellValues, kNoTile) {
    const int64_t tile_bytes = int64_t{bw} * bh * ((depth + 7) / 8);
    budget_ = static_cast<size_t>(kBudgetBytes / tile_bytes);
  }

  // The cell's picture, or nullptr when no bitmap can be made for it.
  BITMAP* tile_for(int16_t cell) {
    int32_t& slot = slot_[cell - INT16_MIN];
    if (slot != kNoTile) return tiles_[slot].get();
    BITMAP* tile = nullptr;
    if (tiles_.size() < budget_) {
      BitmapPtr made(create_bitmap_ex(depth_, bw_, bh_));
      if (made) {
        tile = made.get();
        slot = static_cast<int32_t>(tiles_.size());
        tiles_.push_back(std::move(made));
      }
    }
    if (!tile) {
      if (!scratch_) scratch_.reset(create_bitmap_ex(depth_, bw_, bh_));
      tile = scratch_.get();
      if (!tile) return nullptr;
    }
    clear_bitmap(tile);
    draw_block_structure_held(cell_static_block(cell), tile, 0, 0);
    return tile;
  }

 private:
  static constexpr int kCellValues = 65536;
  static constexpr int32_t kNoTile = -1;
  static constexpr int64_t kBudgetBytes = 32 << 20;

  int depth_, bw_, bh_;
  size_t budget_ = 0;
  std::vector<int32_t> slot_;  // by cell value - INT16_MIN
  std::vector<BitmapPtr> tiles_;
  BitmapPtr scratch_;
};

// A fresh picture of hundreds of megabytes spends most of its drawing time
// in the kernel handing out its pages one at a time; asking for huge pages
// first makes that several times faster. Only a hint: where it is not
// granted nothing changes.
void advise_huge_pages(BITMAP* image, int64_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  const uintptr_t start = reinterpret_cast<uintptr_t>(image->dat);
  const uintptr_t end = start + static_cast<uintptr_t>(bytes);
  const uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t to = end & ~(kHugePage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  static_cast<void>(image);
  static_cast<void>(bytes);
#endif
}

}  // namespace

class LayerRows::Tiles : public TileCache {
 public:
  using TileCache::TileCache;
};

LayerRows::LayerRows(int depth)
    : tiles_(project.block_width > 0 && project.block_height > 0
                 ? std::make_unique<Tiles>(depth, project.block_width, project.block_height)
                 : nullptr) {}

LayerRows::~LayerRows() = default;

bool LayerRows::draw(BITMAP* band, int first_row, int rows) {
  const int16_t* cells = project.current_cells;
  const int w = project.map_width, bw = project.block_width, bh = project.block_height;
  if (!cells || !tiles_ || first_row < 0 || rows < 0 || first_row + rows > project.map_height)
    return false;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < w; ++x) {
      BITMAP* tile = tiles_->tile_for(cells[static_cast<size_t>(first_row + y) * w + x]);
      if (!tile) return false;
      blit(tile, band, 0, 0, x * bw, y * bh, bw, bh);
    }
  return true;
}

BitmapPtr render_layer_image() {
  const int16_t* cells = project.current_cells;
  const int w = project.map_width, h = project.map_height;
  const int bw = project.block_width, bh = project.block_height;
  if (!cells || w <= 0 || h <= 0 || bw <= 0 || bh <= 0) return nullptr;
  const int64_t width = int64_t{w} * bw, height = int64_t{h} * bh;
  const int depth = get_color_depth();
  // Allegro sizes a bitmap's pixel memory in an int: a picture whose bytes do
  // not fit one is too huge to make.
  const int64_t bytes = width * height * ((depth + 7) / 8);
  if (bytes + 1 > INT_MAX) return nullptr;
  BitmapPtr image(create_bitmap_ex(depth, static_cast<int>(width), static_cast<int>(height)));
  if (!image) return nullptr;
  advise_huge_pages(image.get(), bytes);

  TileCache tiles(depth, bw, bh);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BITMAP* tile = tiles.tile_for(cells[static_cast<size_t>(y) * w + x]);
      if (!tile) return nullptr;  // not even one block's bitmap can be made
      blit(tile, image.get(), 0, 0, x * bw, y * bh, bw, bh);
    }
  return image;
}
