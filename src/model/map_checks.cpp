/*
 * Tests the numbers of the loaded global `project` against its own counts and sizes, changing
 * nothing in it. Cell grids go through one branch-free test, first over whole runs for a quick
 * verdict; only a failed grid with a problem list is walked again, to count and describe its bad
 * cells. The other rules build their result with `sound = fault(...)`, which records a line and
 * yields false in one step. Order matters: the header's sizes and counts feed the later rules, and
 * the anim area must pass its structural check before its frame entries are walked.
 */
#include "model/map_checks.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <utility>

#include "model/project.h"
#include "model/records.h"

namespace {

// One cell, without branches so that the loop over a layer vectorises: still
// blocks are multiples of 32 below block_limit, anims multiples of 16 from
// anim_limit up to -16.
inline unsigned cell_is_bad(int v, int block_limit, int anim_limit) {
  // Masks the low bits that must be zero. This works for negatives in two's complement: -32 & 15
  // is 0, while -24 & 15 is 8.
  const int alignment = v < 0 ? 15 : 31;
  return static_cast<unsigned>(v >= block_limit) | static_cast<unsigned>(v < anim_limit) |
         static_cast<unsigned>((v & alignment) != 0);
}

// With 6 blocks the limit is 192, so 160 is the last valid offset. The product is taken in 64
// bits, so a large count cannot wrap it.
bool block_offset_valid(int64_t offset, int block_count) {
  return offset >= 0 && offset % kBlockRecordSize == 0 &&
         offset < static_cast<int64_t>(block_count) * kBlockRecordSize;
}

bool in_range(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Adds one formatted line when there is a list; always reports the fault.
[[gnu::format(printf, 2, 3)]] bool fault(MapProblems* problems, const char* format, ...) {
  if (problems) {
    // A longer message is cut to 255 characters, never written past the buffer.
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    problems->emplace_back(line);
  }
  return false;
}

// What a bad cell holds, for the problem line.
void describe_cell(int16_t v, int block_count, int anim_count, char (&out)[96]) {
  // The misaligned cases come first, so that the divisions below are exact. Anims count down from
  // -16: -48 gives 48 / 16 - 1, anim 2.
  if (v >= 0 && v % kBlockRecordSize != 0)
    std::snprintf(out, sizeof out, "%d is not a multiple of 32", v);
  else if (v >= 0)
    std::snprintf(out, sizeof out, "block %d, but there are %d blocks", v / kBlockRecordSize,
                  block_count);
  else if (v % 16 != 0)
    std::snprintf(out, sizeof out, "%d is not a multiple of 16", v);
  else
    std::snprintf(out, sizeof out, "anim %d, but there are %d anims", -v / 16 - 1, anim_count);
}

}  // namespace

bool map_header_is_sound(MapProblems* problems) {
  bool sound = true;
  if (project.map_width <= 0 || project.map_height <= 0)
    sound = fault(problems, "MPHD: map size %d x %d is not positive", project.map_width,
                  project.map_height);
  if (!in_range(project.block_width, 8, 128) || !in_range(project.block_height, 8, 128))
    sound = fault(problems, "MPHD: block size %d x %d outside 8..128", project.block_width,
                  project.block_height);
  if (bytes_per_pixel(project.map_depth) == 0)
    sound = fault(problems, "MPHD: depth %d is not 8, 15, 16, 24 or 32", project.map_depth);
  if (project.block_record_size != kBlockRecordSize)
    sound = fault(problems, "MPHD: block record size %d is not %d", project.block_record_size,
                  kBlockRecordSize);
  if (!in_range(project.block_count, 0, kMaxBlocks))
    sound = fault(problems, "MPHD: block count %d outside 0..%d", project.block_count, kMaxBlocks);
  // Capacity depends on the block size and depth: only meaningful when those hold.
  if (sound && !in_range(project.graphic_count, 0, graphics_capacity()))
    sound = fault(problems, "MPHD: graphic count %d outside 0..%d", project.graphic_count,
                  graphics_capacity());
  return sound;
}

// With 6 blocks and 2 anims the limits are 192 and -32: 0, 32 .. 160, -16 and -32 pass. An empty
// range is valid.
bool cells_are_valid(const int16_t* cells, size_t count, int block_count, int anim_count) {
  const int block_limit = block_count * kBlockRecordSize;
  const int anim_limit = -16 * anim_count;
  // Fixed-length runs give the compiler a loop it vectorises at -O2.
  constexpr size_t kRun = 64;
  size_t i = 0;
  // Bad bits gather over a run and are tested once after it, since an exit inside the inner loop
  // would stop it vectorising. 200 cells make three runs and a tail of 8.
  for (; i + kRun <= count; i += kRun) {
    unsigned bad = 0;
    for (size_t k = 0; k < kRun; ++k) bad |= cell_is_bad(cells[i + k], block_limit, anim_limit);
    if (bad) return false;
  }
  unsigned bad = 0;
  for (; i < count; ++i) bad |= cell_is_bad(cells[i], block_limit, anim_limit);
  return bad == 0;
}

bool grid_is_valid(const char* what, const int16_t* cells, size_t count, int width, int block_count,
                   int anim_count, MapProblems* problems) {
  if (cells_are_valid(cells, count, block_count, anim_count)) return true;
  if (!problems) return false;
  const int block_limit = block_count * kBlockRecordSize;
  const int anim_limit = -16 * anim_count;
  size_t bad = 0, first = 0;
  // `bad++ == 0` holds just at the first bad cell, so `first` keeps its index while the count goes
  // on.
  for (size_t i = 0; i < count; ++i)
    if (cell_is_bad(cells[i], block_limit, anim_limit) && bad++ == 0) first = i;
  char cell[96];
  describe_cell(cells[first], block_count, anim_count, cell);
  // The header may have been refused while listing problems, so a width of 0 or less must not
  // reach the division. With width 10, cell 25 is reported at (5, 2).
  const size_t w = width > 0 ? static_cast<size_t>(width) : 1;
  return fault(problems, "%s: %zu bad cell%s, the first at (%zu, %zu): %s", what, bad,
               bad == 1 ? "" : "s", first % w, first / w, cell);
}

bool anim_area_is_sound(int chunk_size, MapProblems* problems) {
  if (!project.anim_area) return true;
  const int lowest = kAnimAreaSize - chunk_size;  // first area byte the chunk filled
  int count = 0;
  for (;; ++count) {
    // Tested before the byte is read, so the search for the marker stays within what the chunk
    // filled.
    if (anim_record_offset(count) < lowest)
      return fault(problems, "ANDT: no end marker after %d anim records", count);
    if (project.anim_area[anim_record_offset(count)] == kAnimEndMarker) break;
    // Comes after the marker test, so exactly kMaxAnims records followed by a marker pass. It also
    // bounds `count` to the size of `lists` below.
    if (count == kMaxAnims) return fault(problems, "ANDT: more than %d anims", kMaxAnims);
  }
  // Positions are negative byte distances from the area's end. Two records put the marker at -48,
  // and frame lists must end at or before it.
  const int64_t marker_position = -16LL * (count + 1);

  bool sound = true;
  std::array<std::pair<int64_t, int64_t>, kMaxAnims> lists;  // [reference entry, end)
  int placed = 0;
  for (int i = 0; i < count; ++i) {
    const AnimRecord a = anim_record(i);
    // Widened so that `first - 4` cannot wrap for a value near the lowest 32-bit number.
    const int64_t first = a.first_frame;
    const int64_t end = a.end_frame;
    // The reference entry sits 4 bytes before the first frame and belongs to the list. In a
    // 64-byte chunk with two anims, frames -60..-52 take up -64 to -52, which just fits; `first ==
    // end` is a list with no frames.
    if (first % 4 != 0 || end % 4 != 0) {
      sound = fault(problems,
                    "ANDT: anim %d: frame positions %" PRId64 "..%" PRId64 " not multiples of 4", i,
                    first, end);
    } else if (first - 4 < -chunk_size || first > end || end > marker_position) {
      sound = fault(problems,
                    "ANDT: anim %d: frame list %" PRId64 "..%" PRId64
                    " outside the chunk's frame lists",
                    i, first, end);
    } else {
      lists[placed++] = {first - 4, end};
    }
    if (!sound && !problems) return false;
  }
  // Once sorted by start, comparing neighbours is enough: if a list reaches into any later one, it
  // also reaches into the next. Lists that only touch do not overlap.
  std::sort(lists.begin(), lists.begin() + placed);
  for (int i = 1; i < placed; ++i)
    if (lists[i].first < lists[i - 1].second) {
      sound = fault(problems, "ANDT: frame lists overlap at position %" PRId64, lists[i].first);
      if (!problems) return false;
    }
  return sound;
}

// The walk has no bound but the end marker, so the area must already have passed
// anim_area_is_sound; the reader drops an area that fails.
bool frame_entries_are_valid(int block_count, MapProblems* problems) {
  if (!project.anim_area) return true;
  bool sound = true;
  for (int i = 0; !anim_slot_is_marker(i); ++i) {
    const AnimRecord a = anim_record(i);
    // Both ends are clamped to the area, so frame_entry is not asked for a position outside it.
    const int64_t end = std::min<int64_t>(a.end_frame, 0);
    const int64_t start = std::max<int64_t>(a.first_frame - 4LL, -kAnimAreaSize);
    for (int64_t pos = start; pos < end; pos += 4) {
      const int32_t entry = frame_entry(static_cast<int32_t>(pos));
      if (block_offset_valid(entry, block_count)) continue;
      // The walk starts at the reference entry, which has its own message; the entry after it is
      // frame 0.
      if (pos == a.first_frame - 4LL)
        sound = fault(problems, "ANDT: anim %d: reference entry %d does not name one of %d blocks",
                      i, entry, block_count);
      else
        sound = fault(problems,
                      "ANDT: anim %d: frame %" PRId64 " entry %d does not name one of %d blocks", i,
                      (pos - a.first_frame) / 4, entry, block_count);
      if (!problems) return false;
    }
  }
  return sound;
}

// Reads block_count records without looking at the buffer's size, so the caller must first know
// that the block data holds them.
bool block_records_are_valid(MapProblems* problems) {
  const int64_t size = graphic_size();
  // Also keeps a zero size out of the remainder below.
  if (size <= 0) {
    if (project.block_count <= 0) return true;
    return fault(problems, "BKDT: blocks without a graphic size");
  }
  // With 6 graphics of 256 bytes the limit is 1536 and the last valid offset 1280. With no
  // graphics it is 0, so every block fails.
  const int64_t limit = size * project.graphic_count;
  bool sound = true;
  // In the same order as `offsets` below, since one index serves both.
  static constexpr const char* kLayerNames[] = {"background", "foreground 1", "foreground 2",
                                                "foreground 3"};
  for (int n = 0; n < project.block_count; ++n) {
    const BlockRecord r = block_record(n);
    const int32_t offsets[] = {r.bg_offset, r.fg1_offset, r.fg2_offset, r.fg3_offset};
    for (int k = 0; k < 4; ++k) {
      const int64_t offset = offsets[k];
      if (offset >= 0 && offset < limit && offset % size == 0) continue;
      sound = fault(problems,
                    "BKDT: block %d: %s offset %" PRId64 " is not one of %d graphics of %" PRId64
                    " bytes",
                    n, kLayerNames[k], offset, project.graphic_count, size);
      if (!problems) return false;
    }
  }
  return sound;
}

bool brushes_are_valid(MapProblems* problems) {
  bool sound = true;
  // Slots are numbered from 1, and empty ones are skipped.
  for (int k = 1; k <= kBrushSlots; ++k) {
    const BrushBuffer& b = project.brushes[k];
    if (!b) continue;
    const size_t count = static_cast<size_t>(brush_width(b)) * brush_height(b);
    char what[32];
    std::snprintf(what, sizeof what, "EDHD: brush %d", k);
    // The brush's own width is passed, so a bad cell is located within the brush, not the map.
    if (!grid_is_valid(what, brush_cells(b), count, brush_width(b), project.block_count,
                       project.anim_count, problems)) {
      sound = false;
      if (!problems) return false;
    }
  }
  return sound;
}
