#include "model/map_checks.h"

#include <algorithm>
#include <array>
#include <utility>

#include "model/project.h"
#include "model/records.h"

namespace {

// One cell, without branches so that the loop over a layer vectorises: still
// blocks are multiples of 32 below block_limit, anims multiples of 16 from
// anim_limit up to -16.
inline unsigned cell_is_bad(int v, int block_limit, int anim_limit) {
  const int alignment = v < 0 ? 15 : 31;
  return static_cast<unsigned>(v >= block_limit) | static_cast<unsigned>(v < anim_limit) |
         static_cast<unsigned>((v & alignment) != 0);
}

bool block_offset_valid(int64_t offset, int block_count) {
  return offset >= 0 && offset % kBlockRecordSize == 0 &&
         offset < static_cast<int64_t>(block_count) * kBlockRecordSize;
}

bool in_range(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

bool map_header_is_sound() {
  return project.map_width > 0 && project.map_height > 0 && in_range(project.block_width, 8, 128) &&
         in_range(project.block_height, 8, 128) && bytes_per_pixel(project.map_depth) != 0 &&
         project.block_record_size == kBlockRecordSize &&
         in_range(project.block_count, 0, kMaxBlocks) &&
         in_range(project.graphic_count, 0, graphics_capacity());
}

bool cells_are_valid(const int16_t* cells, size_t count, int block_count, int anim_count) {
  const int block_limit = block_count * kBlockRecordSize;
  const int anim_limit = -16 * anim_count;
  // Fixed-length runs give the compiler a loop it vectorises at -O2.
  constexpr size_t kRun = 64;
  size_t i = 0;
  for (; i + kRun <= count; i += kRun) {
    unsigned bad = 0;
    for (size_t k = 0; k < kRun; ++k) bad |= cell_is_bad(cells[i + k], block_limit, anim_limit);
    if (bad) return false;
  }
  unsigned bad = 0;
  for (; i < count; ++i) bad |= cell_is_bad(cells[i], block_limit, anim_limit);
  return bad == 0;
}

bool anim_area_is_sound(int chunk_size) {
  if (!project.anim_area) return true;
  const int lowest = kAnimAreaSize - chunk_size;  // first area byte the chunk filled
  int count = 0;
  for (;; ++count) {
    if (anim_record_offset(count) < lowest) return false;  // no marker inside the chunk
    if (project.anim_area[anim_record_offset(count)] == kAnimEndMarker) break;
    if (count == kMaxAnims) return false;
  }
  const int64_t marker_position = -16LL * (count + 1);

  std::array<std::pair<int64_t, int64_t>, kMaxAnims> lists;  // [reference entry, end)
  for (int i = 0; i < count; ++i) {
    const AnimRecord a = anim_record(i);
    const int64_t first = a.first_frame;
    const int64_t end = a.end_frame;
    if (first % 4 != 0 || end % 4 != 0) return false;
    if (first - 4 < -chunk_size || first > end || end > marker_position) return false;
    lists[i] = {first - 4, end};
  }
  std::sort(lists.begin(), lists.begin() + count);
  for (int i = 1; i < count; ++i)
    if (lists[i].first < lists[i - 1].second) return false;
  return true;
}

bool frame_entries_are_valid(int block_count) {
  if (!project.anim_area) return true;
  for (int i = 0; !anim_slot_is_marker(i); ++i) {
    const AnimRecord a = anim_record(i);
    const int64_t end = std::min<int64_t>(a.end_frame, 0);
    for (int64_t pos = std::max<int64_t>(a.first_frame - 4LL, -kAnimAreaSize); pos < end; pos += 4)
      if (!block_offset_valid(frame_entry(static_cast<int32_t>(pos)), block_count)) return false;
  }
  return true;
}

bool block_records_are_valid() {
  const int64_t size = graphic_size();
  if (size <= 0) return project.block_count <= 0;
  const int64_t limit = size * project.graphic_count;
  for (int n = 0; n < project.block_count; ++n) {
    const BlockRecord r = block_record(n);
    for (const int64_t offset : {r.bg_offset, r.fg1_offset, r.fg2_offset, r.fg3_offset})
      if (offset < 0 || offset >= limit || offset % size != 0) return false;
  }
  return true;
}

bool brushes_are_valid() {
  for (int k = 1; k <= kBrushSlots; ++k) {
    const BrushBuffer& b = project.brushes[k];
    if (!b) continue;
    const size_t count = static_cast<size_t>(brush_width(b)) * brush_height(b);
    if (!cells_are_valid(brush_cells(b), count, project.block_count, project.anim_count))
      return false;
  }
  return true;
}
