#include "blocks/block_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "model/project.h"
#include "model/records.h"

namespace {

// A run of 16-bit cells that may name block structures.
struct CellSpan {
  int16_t* cells;
  size_t count;
};

// Calls f on every layer's cells and every brush's cells. current_cells is
// one of the layers, so it is not visited separately.
template <typename F>
void for_each_cell_span(F&& f) {
  for (auto& layer : project.layers)
    if (layer) f(CellSpan{layer.get(), layer_cell_count()});
  for (int b = 1; b <= kBrushSlots; ++b) {
    const BrushBuffer& brush = project.brushes[b];
    const int w = brush_width(brush), h = brush_height(brush);
    if (w > 0 && h > 0) f(CellSpan{brush_cells(brush), static_cast<size_t>(w) * h});
  }
}

// Byte length of the part of the anim area below the end marker: the frame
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

// True when moving every cell reference >= threshold up by one record would
// push one past the highest value a cell can hold (block 1023).
bool shift_up_overflows_cells(int threshold) {
  const int limit = std::max(threshold, kMaxCellBlock * kBlockRecordSize);
  int16_t highest = INT16_MIN;
  for_each_cell_span([&](CellSpan s) {
    for (size_t i = 0; i < s.count; ++i) highest = std::max(highest, s.cells[i]);
  });
  return highest >= limit;
}

// Cells hold at most block 1023 (offset 32,736), so a threshold past the
// 16-bit range leaves every cell alone; it must not be narrowed to 16 bits.
bool cells_can_reach(int offset) { return offset <= INT16_MAX; }

void shift_references_up(int threshold) {
  const int16_t t = static_cast<int16_t>(threshold);
  if (cells_can_reach(threshold)) for_each_cell_span([&](CellSpan s) {
    for (size_t i = 0; i < s.count; ++i) {
      const int16_t v = s.cells[i];
      s.cells[i] = static_cast<int16_t>(v >= t ? v + kBlockRecordSize : v);
    }
  });
  for_each_anim_word(
      [&](int32_t v) { return v >= threshold ? add_wrapping(v, kBlockRecordSize) : v; });
}

void shift_references_down(int removed) {
  const int16_t t = static_cast<int16_t>(removed);
  if (cells_can_reach(removed)) for_each_cell_span([&](CellSpan s) {
    for (size_t i = 0; i < s.count; ++i) {
      const int16_t v = s.cells[i];
      s.cells[i] = static_cast<int16_t>(v > t ? v - kBlockRecordSize : (v == t ? 0 : v));
    }
  });
  for_each_anim_word([&](int32_t v) {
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
  if (shift_up_overflows_cells(n * kBlockRecordSize)) return BlockEditResult::kCellLimit;

  uint8_t* table = project.blocks.get();
  open_gap_cleared(table + n * kBlockRecordSize, table + kBlockArraySize, kBlockRecordSize);
  shift_references_up(n * kBlockRecordSize);
  project.current_block = static_cast<int16_t>(n);
  ++project.block_count;
  return BlockEditResult::kDone;
}

}  // namespace

BlockEditResult insert_new_block() { return open_gap_after_current(); }

BlockEditResult paste_block() {
  const BlockEditResult r = open_gap_after_current();
  if (r == BlockEditResult::kDone) store_block_record(project.current_block, project.block_clipboard);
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
  shift_references_down(n * kBlockRecordSize);
  --project.block_count;
  if (project.current_block == project.block_count)
    project.current_block = static_cast<int16_t>(project.block_count - 1);
  return BlockEditResult::kDone;
}
