#include "blocks/block_table.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/history.h"
#include "model/project.h"
#include "model/records.h"

namespace {

// A run of 16-bit cells that may name block structures: a whole layer, or a
// brush's cells (layer -1).
struct CellSpan {
  int16_t* cells;
  size_t count;
  int layer;
};

// Calls f on every layer's cells and every brush's cells. current_cells is
// one of the layers, so it is not visited separately.
template <typename F>
void for_each_cell_span(F&& f) {
  for (int k = 0; k < kLayerCount; ++k)
    if (project.layers[k]) f(CellSpan{project.layers[k].get(), layer_cell_count(), k});
  for (int b = 1; b <= kBrushSlots; ++b) {
    const BrushBuffer& brush = project.brushes[b];
    const int w = brush_width(brush), h = brush_height(brush);
    if (w > 0 && h > 0) f(CellSpan{brush_cells(brush), static_cast<size_t>(w) * h, -1});
  }
}

// Cells the history is told of at a time, while they are in the cache.
constexpr size_t kChunk = 4096;

// Tells an open step of the history which cells of [at, at + n) of a layer's
// span op is about to change. A step that compares the brushes finds theirs.
template <typename Op>
void note_changes(const CellSpan& s, size_t at, size_t n, Op op) {
  if (s.layer >= 0) note_cells_changed_by(s.layer, s.cells, at, n, op);
}

// Byte length of the anim area below the end marker: the frame
// lists, their reference entries and the free space beneath them.
size_t anim_words_end() {
  if (!project.anim_area) return 0;
  int i = 0;
  while (!anim_slot_is_marker(i)) ++i;
  return static_cast<size_t>(std::max(0, anim_record_offset(i)));
}

template <typename F>
void for_each_anim_word(F&& f) {
  uint8_t* area = project.anim_area.get();
  const size_t end = anim_words_end();
  for (size_t off = 0; off + 4 <= end; off += 4) {
    const int32_t v = load_i32(area + off);
    const int32_t nv = f(v);
    if (nv != v) store_i32(area + off, nv);
  }
}

// Frame entries are 32-bit and may hold anything in the free space, so they
// are shifted with wrapping arithmetic.
int32_t add_wrapping(int32_t v, int32_t d) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(d));
}

// Applies op to every cell of [cells, cells + n). The fixed-length inner loop
// lets the compiler use vector instructions without a cost model that pays
// for a remainder loop; these passes run over up to eight 64M-cell layers.
template <typename Op>
void transform_cells(int16_t* cells, size_t n, Op op) {
  constexpr size_t kLane = 64;
  size_t i = 0;
  for (; i + kLane <= n; i += kLane)
    for (size_t j = 0; j < kLane; ++j) cells[i + j] = op(cells[i + j]);
  for (; i < n; ++i) cells[i] = op(cells[i]);
}

int16_t highest_cell(const int16_t* __restrict cells, size_t n) {
  constexpr size_t kLane = 64;
  int16_t lanes[kLane];
  std::fill(lanes, lanes + kLane, INT16_MIN);
  size_t i = 0;
  for (; i + kLane <= n; i += kLane)
    for (size_t j = 0; j < kLane; ++j) {
      const int16_t c = cells[i + j];
      lanes[j] = c > lanes[j] ? c : lanes[j];
    }
  int16_t m = *std::max_element(lanes, lanes + kLane);
  for (; i < n; ++i) m = std::max(m, cells[i]);
  return m;
}

// Cells hold at most block 1023 (offset 32,736), so an offset past the
// 16-bit range names no cell; it must never be narrowed to 16 bits.
bool cells_can_reach(int offset) { return offset <= INT16_MAX; }

int16_t shifted_up(int16_t v, int16_t t) {
  return static_cast<int16_t>(v >= t ? v + kBlockRecordSize : v);
}

// Moves every cell reference >= threshold up by one record. Refuses, leaving
// every cell as it was, when one would pass block 1023 (and wrap into the
// anim range). The check and the move share one pass over memory: each chunk
// is checked, then moved while it is still in the cache; a refusal moves the
// chunks already done back, which restores them exactly because no moved
// value lands below threshold + 32.
bool shift_cells_up(int threshold) {
  if (!cells_can_reach(threshold)) return true;
  const int16_t t = static_cast<int16_t>(threshold);
  const int16_t limit = static_cast<int16_t>(std::max(threshold, kMaxCellBlock * kBlockRecordSize));
  std::vector<CellSpan> spans;
  for_each_cell_span([&spans](CellSpan s) { spans.push_back(s); });

  const auto up = [t](int16_t v) { return shifted_up(v, t); };
  for (size_t si = 0; si < spans.size(); ++si) {
    for (size_t at = 0; at < spans[si].count; at += kChunk) {
      int16_t* chunk = spans[si].cells + at;
      const size_t n = std::min(kChunk, spans[si].count - at);
      if (highest_cell(chunk, n) >= limit) {
        const int moved_floor = threshold + kBlockRecordSize;
        auto back = [moved_floor](int16_t v) {
          return static_cast<int16_t>(v >= moved_floor ? v - kBlockRecordSize : v);
        };
        for (size_t k = 0; k < si; ++k) transform_cells(spans[k].cells, spans[k].count, back);
        transform_cells(spans[si].cells, at, back);
        return false;
      }
      note_changes(spans[si], at, n, up);
      transform_cells(chunk, n, up);
    }
  }
  return true;
}

void shift_frames_up(int threshold) {
  for_each_anim_word(
      [threshold](int32_t v) { return v >= threshold ? add_wrapping(v, kBlockRecordSize) : v; });
}

void shift_references_down(int removed) {
  if (cells_can_reach(removed)) {
    const int16_t t = static_cast<int16_t>(removed);
    const auto down = [t](int16_t v) {
      return static_cast<int16_t>(v > t ? v - kBlockRecordSize : (v == t ? 0 : v));
    };
    for_each_cell_span([&down](CellSpan s) {
      for (size_t at = 0; at < s.count; at += kChunk) {
        const size_t n = std::min(kChunk, s.count - at);
        note_changes(s, at, n, down);
        transform_cells(s.cells + at, n, down);
      }
    });
  }
  for_each_anim_word([removed](int32_t v) {
    return v > removed ? add_wrapping(v, -kBlockRecordSize) : (v == removed ? 0 : v);
  });
}

bool current_block_valid() {
  return project.blocks && project.current_block >= 0 &&
         project.current_block < project.block_count && project.block_count <= kMaxBlocks;
}

// Opens a cleared record after current_block, renumbering every reference,
// and makes it current; refuses without touching anything when the table is
// full or a cell would overflow.
BlockEditResult open_gap_after_current() {
  if (!current_block_valid()) return BlockEditResult::kNoProject;
  if (project.block_count >= kMaxBlocks) return BlockEditResult::kTableFull;
  const int n = project.current_block + 1;
  if (!shift_cells_up(n * kBlockRecordSize)) return BlockEditResult::kCellLimit;
  shift_frames_up(n * kBlockRecordSize);

  uint8_t* table = project.blocks.get();
  open_gap_cleared(table + n * kBlockRecordSize, table + kBlockArraySize, kBlockRecordSize);
  blocks_or_graphics_changed();
  project.current_block = static_cast<int16_t>(n);
  ++project.block_count;
  return BlockEditResult::kDone;
}

}  // namespace

BlockEditResult insert_new_block() { return open_gap_after_current(); }

BlockEditResult paste_block() {
  const BlockEditResult r = open_gap_after_current();
  if (r == BlockEditResult::kDone)
    store_block_record(project.current_block, project.block_clipboard);
  return r;
}

BlockEditResult copy_block() {
  if (!current_block_valid()) return BlockEditResult::kNoProject;
  project.block_clipboard = block_record(project.current_block);
  return BlockEditResult::kDone;
}

BlockEditResult cut_block() {
  if (!current_block_valid()) return BlockEditResult::kNoProject;
  const int n = project.current_block;
  if (n == 0) return BlockEditResult::kFirstBlock;

  project.block_clipboard = block_record(n);
  uint8_t* table = project.blocks.get();
  close_gap(table + n * kBlockRecordSize, table + kBlockArraySize, kBlockRecordSize);
  blocks_or_graphics_changed();
  shift_references_down(n * kBlockRecordSize);
  --project.block_count;
  if (project.current_block == project.block_count)
    project.current_block = static_cast<int16_t>(project.block_count - 1);
  return BlockEditResult::kDone;
}
