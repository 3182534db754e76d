/*
 * Keeps the list of graphics and the block records' references to it in step. Records name a
 * graphic by byte offset, its number times graphic_size(), so appending touches no record, while
 * deleting closes the gap in the store, lowers the count and then rewrites the four offsets of
 * each record in use.
 */
#include "gfxedit/graphic_store.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "model/project.h"
#include "model/records.h"

namespace {

bool store_ready() { return project.graphics && graphic_size() > 0; }

// The four graphic offsets of a record, in the order they are stored.
std::array<int32_t*, 4> graphic_fields(BlockRecord& r) {
  // These point into the caller's record, so a change made through them reaches the project only
  // once that record is stored again.
  return {&r.bg_offset, &r.fg1_offset, &r.fg2_offset, &r.fg3_offset};
}

int block_records_in_use() { return std::clamp<int>(project.block_count, 0, kMaxBlocks); }

}  // namespace

int graphic_store_capacity() { return std::min<int>(graphics_capacity(), INT16_MAX); }

bool graphic_in_use(int n) {
  if (!project.blocks || graphic_size() <= 0) return false;
  const int32_t offset = n * graphic_size();
  for (int b = 0; b < block_records_in_use(); ++b) {
    BlockRecord r = block_record(b);
    for (const int32_t* f : graphic_fields(r))
      if (*f == offset) return true;
  }
  return false;
}

GraphicEditResult add_graphic_copy(int source) {
  if (!store_ready()) return GraphicEditResult::kNoProject;
  if (source < 0 || source >= project.graphic_count) return GraphicEditResult::kBadGraphic;
  if (project.graphic_count >= graphic_store_capacity()) return GraphicEditResult::kStoreFull;
  const int size = graphic_size();
  uint8_t* store = project.graphics.get();
  std::memcpy(store + project.graphic_count * size, store + source * size, size);
  blocks_or_graphics_changed();
  ++project.graphic_count;
  return GraphicEditResult::kDone;
}

GraphicEditResult delete_graphic(int n) {
  if (!store_ready()) return GraphicEditResult::kNoProject;
  const int count = std::min<int>(project.graphic_count, graphic_store_capacity());
  // Graphic 0 cannot go, because cleared references fall back to offset 0.
  if (n <= 0 || n >= count) return GraphicEditResult::kBadGraphic;
  const int size = graphic_size();
  const int32_t offset = n * size;
  uint8_t* store = project.graphics.get();
  close_gap(store + offset, store + count * size, size);
  blocks_or_graphics_changed();
  --project.graphic_count;

  // Two passes per record: references to the deleted graphic fall back to
  // 0 first, so that the shift below cannot move them onto graphic n - 1.
  if (!project.blocks) return GraphicEditResult::kDone;
  for (int b = 0; b < block_records_in_use(); ++b) {
    BlockRecord r = block_record(b);
    // With 2048-byte graphics, deleting number 3 turns offset 6144 into 0 and 8192 into 6144.
    // Shifting first would bring 8192 to 6144 and then zero it.
    for (int32_t* f : graphic_fields(r))
      if (*f == offset) *f = 0;
    for (int32_t* f : graphic_fields(r))
      if (*f > offset) *f -= size;
    store_block_record(b, r);
  }
  return GraphicEditResult::kDone;
}
