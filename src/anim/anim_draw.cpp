#include "anim/anim_draw.h"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ui/ui_draw.h"
#include "draw/tile_draw.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"

// A preview tick redraws every anim cell of the view, often thousands of
// cells showing a few hundred distinct block structures. Each distinct block
// shown is composed once per call into a slot of a cache bitmap in the
// screen's format, and every cell showing it gets one opaque blit of that
// slot. Because a block's background is drawn opaque over the whole cell,
// the composed slot is exactly what drawing the block on the cell gives. A
// block whose background cannot be drawn (a bad offset out of a file) would
// leave the cell's old pixels under its foregrounds, so it is drawn on the
// cell directly instead, as is everything once the cache is full.
//
// Nothing is kept from one call to the next but the bitmap itself: every call
// starts a new generation, so edited blocks and graphics are always seen.

namespace {

constexpr int kCacheBytes = 4 << 20;  // cap for the cache bitmap's pixels
constexpr int kMaxSlots = 1024;
constexpr int kSlotColumns = 32;
constexpr int kTableSize = 2048;  // power of two, at least twice kMaxSlots
// Cells name anims 0..2047; the values -1..-15 name "anim -1".
constexpr int kAnimKeys = kMaxAnims + 1;
constexpr int16_t kDirect = -1;  // draw this block on the cell itself

// Block rows are short (64 bytes for 16 pixels at 32 bits); copied in
// fixed 16-byte pieces they stay inline instead of each calling memcpy.
void copy_row(uint8_t* to, const uint8_t* from, int bytes) {
  if (bytes % 16 != 0) {
    std::memcpy(to, from, static_cast<size_t>(bytes));
    return;
  }
  for (int i = 0; i < bytes; i += 16) std::memcpy(to + i, from + i, 16);
}

struct BlockKey {
  int32_t offsets[4];
  bool operator==(const BlockKey&) const = default;
};

struct TableEntry {
  BlockKey key;
  uint32_t generation;
  int16_t slot;
};

struct AnimMemo {
  uint32_t generation;
  int16_t slot;
};

class BlockCache {
 public:
  BlockCache() = default;
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;
  // Allegro cannot destroy a bitmap once it has been shut down, so one still
  // held then is left to the end of the process.
  ~BlockCache() {
    if (system_driver) return;
    static_cast<void>(bitmap_.release());
    static_cast<void>(run_.release());
  }

  // Starts a call: a new generation, and bitmaps fit for this screen and
  // block size (none when they cannot be made; then every block is direct).
  void begin(int bw, int bh, int depth, int screen_columns) {
    if (++generation_ == 0) {  // wrapped: forget every stamp
      for (TableEntry& e : table_) e.generation = 0;
      for (AnimMemo& m : memo_) m.generation = 0;
      generation_ = 1;
    }
    used_ = 0;
    if (bitmap_ && bw == bw_ && bh == bh_ && depth == depth_ && screen_columns == run_cells_)
      return;
    release();
    bw_ = bw;
    bh_ = bh;
    depth_ = depth;
    run_cells_ = screen_columns;
    const int64_t slot_bytes = int64_t{bw} * bh * bytes_per_pixel(depth);
    slots_ = static_cast<int>(std::min<int64_t>(kMaxSlots, kCacheBytes / slot_bytes));
    if (slots_ <= 0 || screen_columns <= 0) return;
    const int columns = std::min(slots_, kSlotColumns);
    const int rows = (slots_ + columns - 1) / columns;
    bitmap_.reset(create_bitmap_ex(depth, columns * bw, rows * bh));
    run_.reset(create_bitmap_ex(depth, screen_columns * bw, bh));
    if (!run_) bitmap_.reset();
    columns_ = columns;
  }

  // The slot showing what cell value v shows now, or kDirect.
  int16_t slot_for_cell(int16_t v) {
    const int anim = cell_anim_number(v) + 1;  // 0..2048
    AnimMemo& m = memo_[static_cast<size_t>(anim)];
    if (m.generation != generation_) {
      m.generation = generation_;
      m.slot = slot_for_block(cell_animated_block(v));
    }
    return m.slot;
  }

  void release() {
    bitmap_.reset();
    run_.reset();
  }

  // A run of neighbouring cells is put together in one row bitmap, cell k
  // of the run from slot `slot`, and goes to the screen in one blit. Both
  // bitmaps are our own memory bitmaps, so their lines are plain memory.
  void run_add(int16_t slot, int k) {
    const int row_bytes = bw_ * bytes_per_pixel(depth_);
    const int sx = slot % columns_ * row_bytes, sy = slot / columns_ * bh_;
    for (int y = 0; y < bh_; ++y)
      copy_row(run_->line[y] + k * row_bytes, bitmap_->line[sy + y] + sx, row_bytes);
  }
  void run_blit(int cells, int x, int y) const {
    blit(run_.get(), screen, 0, 0, x, y, cells * bw_, bh_);
  }

 private:
  // Whether drawing the block covers the whole cell with its background.
  static bool background_covers(const BlockRecord& b) {
    const int bpp = bytes_per_pixel(project.screen_depth);
    return bpp != 0 && bpp == bytes_per_pixel(project.map_depth) &&
           graphic_pixels(b.bg_offset) != nullptr;
  }

  int16_t slot_for_block(const BlockRecord& b) {
    if (!bitmap_ || !background_covers(b)) return kDirect;
    const BlockKey key{{b.bg_offset, b.fg1_offset, b.fg2_offset, b.fg3_offset}};
    uint32_t h = 2166136261u;
    for (int32_t o : key.offsets) h = (h ^ static_cast<uint32_t>(o)) * 16777619u;
    for (uint32_t i = h & (kTableSize - 1);; i = (i + 1) & (kTableSize - 1)) {
      TableEntry& e = table_[i];
      if (e.generation == generation_) {
        if (e.key == key) return e.slot;
        continue;
      }
      // A free entry: compose the block into the next slot, if one is left.
      if (used_ >= slots_) return kDirect;
      e.generation = generation_;
      e.key = key;
      e.slot = static_cast<int16_t>(used_++);
      draw_block_structure_held(b, bitmap_.get(), e.slot % columns_ * bw_, e.slot / columns_ * bh_);
      return e.slot;
    }
  }

  BitmapPtr bitmap_;  // the slots, kSlotColumns to a row
  BitmapPtr run_;     // one row of the view's cells
  int bw_ = 0, bh_ = 0, depth_ = 0, slots_ = 0, columns_ = 1, used_ = 0, run_cells_ = 0;
  uint32_t generation_ = 0;
  std::array<TableEntry, kTableSize> table_{};
  std::array<AnimMemo, kAnimKeys> memo_{};
};

// Kept between calls, so that a tick allocates nothing.
BlockCache& block_cache() {
  static BlockCache cache;
  return cache;
}

}  // namespace

void draw_anims() {
  const int16_t* cells = project.current_cells;
  if (!cells || !project.anim_area || !screen) return;
  const int bw = project.block_width, bh = project.block_height;
  if (bw <= 0 || bh <= 0) return;

  // The map view's whole cells: columns while they fit the screen's width,
  // rows while they fit above the panel; map positions beyond the map's edge
  // are not read.
  const int columns = project.screen_width / bw;
  const int rows = (project.screen_height - project.panel_height) / bh;
  const int map_w = project.map_width, map_h = project.map_height;
  const int vx = project.view_x, vy = project.view_y;

  BlockCache& cache = block_cache();
  cache.begin(bw, bh, bitmap_color_depth(screen), columns);
  ScreenAcquire hold;
  for (int j = 0; j < rows; ++j) {
    const int my = vy + j;
    if (my < 0 || my >= map_h) continue;
    const int16_t* row = cells + static_cast<size_t>(my) * static_cast<size_t>(map_w);
    int run_start = 0, run_length = 0;
    const auto end_run = [&] {
      if (run_length > 0) cache.run_blit(run_length, run_start * bw, j * bh);
      run_length = 0;
    };
    for (int i = 0; i < columns; ++i) {
      const int mx = vx + i;
      const int16_t v = mx >= 0 && mx < map_w ? row[mx] : 0;
      const int16_t slot = v < 0 ? cache.slot_for_cell(v) : kDirect;
      if (slot != kDirect) {
        if (run_length == 0) run_start = i;
        cache.run_add(slot, run_length++);
        continue;
      }
      end_run();
      if (v < 0) draw_block_structure_held(cell_animated_block(v), screen, i * bw, j * bh);
    }
    end_run();
  }
}

void release_anim_draw_cache() { block_cache().release(); }
