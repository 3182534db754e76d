#include "anim/anim_list.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "model/history.h"
#include "model/records.h"

namespace {

constexpr int kAnimSlots = kAnimAreaSize / kAnimRecordSize;
constexpr int kClipboardHeader = 8;  // type, delay, counter, user byte, int32 list length

uint8_t* area_start() { return project.anim_area.get(); }
uint8_t* area_top() { return project.anim_area.get() + kAnimAreaSize; }

// Frame position of the end marker's slot in an area of n anims.
int32_t marker_position(int n) { return -kAnimRecordSize * (n + 1); }

// Wrapping add: a damaged record's positions may be anything, and shifting
// them must not be undefined behaviour.
int32_t shifted(int32_t v, int32_t d) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(d));
}

void shift_positions(AnimRecord& a, int32_t d) {
  a.first_frame = shifted(a.first_frame, d);
  a.current_frame = shifted(a.current_frame, d);
  a.end_frame = shifted(a.end_frame, d);
}

// The anim an operation acts on: current_anim kept inside the list, so that a
// stale selection can never open a slot beyond the end marker.
int acting_anim(int n) {
  if (n == 0) return 0;
  return std::clamp<int>(project.current_anim, 0, n - 1);
}

// Calls f(cells, count, layer) for the cells of every existing layer and
// brush; a brush's layer is -1.
template <class F>
void for_each_cell_run(F&& f) {
  const size_t count = layer_cell_count();
  for (int k = 0; k < kLayerCount; ++k)
    if (project.layers[k]) f(project.layers[k].get(), count, k);
  for (int b = 1; b <= kBrushSlots; ++b) {
    const BrushBuffer& brush = project.brushes[b];
    const int w = brush_width(brush);
    const int h = brush_height(brush);
    if (w > 0 && h > 0) f(brush_cells(brush), static_cast<size_t>(w) * static_cast<size_t>(h), -1);
  }
}

// Applies op to every cell of a run, in fixed blocks of 32 that the compiler
// turns into vector code (a large map has millions of cells in each of eight
// layers), then to the tail one by one.
template <class Op>
void map_cells(int16_t* cells, size_t n, Op op) {
  constexpr size_t kBlock = 32;
  size_t k = 0;
  for (; k + kBlock <= n; k += kBlock)
    for (size_t j = 0; j < kBlock; ++j) cells[k + j] = op(cells[k + j]);
  for (; k < n; ++k) cells[k] = op(cells[k]);
}

int16_t lowest_cell(const int16_t* cells, size_t n) {
  constexpr size_t kBlock = 32;
  int16_t lanes[kBlock] = {};
  size_t k = 0;
  for (; k + kBlock <= n; k += kBlock)
    for (size_t j = 0; j < kBlock; ++j) lanes[j] = std::min(lanes[j], cells[k + j]);
  int16_t lowest = 0;
  for (int16_t v : lanes) lowest = std::min(lowest, v);
  for (; k < n; ++k) lowest = std::min(lowest, cells[k]);
  return lowest;
}

// Whether moving every cell at or below `threshold` one anim further (v - 16)
// keeps it a cell that names an anim; a cell must never wrap into the
// still-block range.
bool cells_can_move_on(int16_t threshold) {
  // Only cells below INT16_MIN + 16 can wrap, and only those at or below the
  // threshold are moved.
  const int16_t limit = std::min<int16_t>(threshold, INT16_MIN + 15);
  bool ok = true;
  for_each_cell_run([&](const int16_t* cells, size_t n, int) {
    if (lowest_cell(cells, n) <= limit) ok = false;
  });
  return ok;
}

// Applies op to every cell of every layer and brush. An open step of the
// history is told which layer cells change, a stretch at a time while they
// are in the cache; a step that compares the brushes finds theirs.
template <class Op>
void renumber_cells(Op op) {
  static constexpr size_t kStretch = 4096;
  for_each_cell_run([op](int16_t* cells, size_t n, int layer) {
    for (size_t at = 0; at < n; at += kStretch) {
      const size_t count = std::min(kStretch, n - at);
      if (layer >= 0) note_cells_changed_by(layer, cells, at, count, op);
      map_cells(cells + at, count, op);
    }
  });
}

// Anims from `inserted` on are one further on: their cells go 16 lower.
void renumber_after_insert(int inserted) {
  const int16_t threshold = anim_cell(inserted);
  renumber_cells(
      [threshold](int16_t v) { return v <= threshold ? static_cast<int16_t>(v - 16) : v; });
}

// Anim `removed` is gone: its cells show block 0, later anims move one back.
void renumber_after_remove(int removed) {
  const int16_t gone = anim_cell(removed);
  renumber_cells([gone](int16_t v) {
    return v == gone ? int16_t{0} : v < gone ? static_cast<int16_t>(v + 16) : v;
  });
}

// Opens a cleared 16-byte slot for anim c: everything below its slot moves 16
// bytes down, dropping the lowest 16 bytes of the area (free space).
void open_record_slot(int c) {
  close_gap_cleared(area_start(), area_top() - kAnimRecordSize * c, kAnimRecordSize);
}

}  // namespace

const char* anim_edit_alert_text(AnimEditResult result) {
  switch (result) {
    case AnimEditResult::kAreaFull:
      return kAnimAreaFullText;
    case AnimEditResult::kTooManyAnims:
      return kTooManyAnimsText;
    case AnimEditResult::kCellOutOfRange:
      return kCellOutOfRangeText;
    case AnimEditResult::kTooLongToCopy:
      return kTooLongToCopyText;
    case AnimEditResult::kDone:
    case AnimEditResult::kNothingToDo:
    case AnimEditResult::kNoMemory:
      break;
  }
  return nullptr;
}

int count_anims() {
  int n = 0;
  while (!anim_slot_is_marker(n)) ++n;
  return n;
}

int anim_area_free_bytes() {
  if (!project.anim_area) return 0;
  const int n = count_anims();
  if (n >= kAnimSlots) return 0;
  int64_t lowest = kAnimAreaSize + static_cast<int64_t>(marker_position(n));
  for (int i = 0; i < n; ++i) {
    const int64_t reference = kAnimAreaSize + static_cast<int64_t>(anim_record(i).first_frame) - 4;
    lowest = std::min(lowest, reference);
  }
  return static_cast<int>(std::max<int64_t>(lowest, 0));
}

bool anim_list_in_area(const AnimRecord& a, int n) {
  const int64_t first = a.first_frame;
  const int64_t end = a.end_frame;
  return first - 4 >= -kAnimAreaSize && first % 4 == 0 && end >= first && end % 4 == 0 &&
         end <= marker_position(n);
}

AnimEditResult new_anim() {
  if (!project.anim_area) return AnimEditResult::kNothingToDo;
  const int n = count_anims();
  if (n >= kAnimSlots) return AnimEditResult::kNothingToDo;
  if (n >= kMaxAnims) return AnimEditResult::kTooManyAnims;
  const int c = n == 0 ? 0 : acting_anim(n) + 1;
  if (!cells_can_move_on(anim_cell(c))) return AnimEditResult::kCellOutOfRange;
  if (anim_area_free_bytes() < kNewAnimBytes) return AnimEditResult::kAreaFull;

  // Every list moves down by the new slot and the new reference entry.
  for (int i = 0; i < n; ++i) {
    AnimRecord a = anim_record(i);
    shift_positions(a, -kNewAnimBytes);
    store_anim_record(i, a);
  }
  open_record_slot(c);
  const int count = n + 1;
  const int32_t marker = marker_position(count);
  close_gap_cleared(area_start(), area_top() + marker, 4);  // the cleared reference entry

  AnimRecord r{};
  r.type = kAnimNone;
  r.delay = 3;
  r.delay_counter = 3;
  r.user_byte = 0;
  r.first_frame = r.current_frame = r.end_frame = marker;
  store_anim_record(c, r);

  renumber_after_insert(c);
  project.anim_count = static_cast<int16_t>(count);
  project.current_anim = static_cast<int16_t>(c);
  return AnimEditResult::kDone;
}

AnimEditResult copy_anim() {
  if (!project.anim_area) return AnimEditResult::kNothingToDo;
  const int n = count_anims();
  if (n == 0 || n >= kAnimSlots) return AnimEditResult::kNothingToDo;
  const int c = acting_anim(n);
  const AnimRecord a = anim_record(c);
  if (!anim_list_in_area(a, n)) return AnimEditResult::kNothingToDo;
  const int32_t length = a.end_frame - a.first_frame + 4;
  if (length > kAnimClipboardFrames) return AnimEditResult::kTooLongToCopy;

  if (!project.anim_clipboard) {
    project.anim_clipboard.reset(new (std::nothrow) uint8_t[kAnimClipboardSize]());
    if (!project.anim_clipboard) return AnimEditResult::kNoMemory;
  }
  uint8_t* clip = project.anim_clipboard.get();
  std::memcpy(clip, area_start() + anim_record_offset(c), 4);
  store_i32(clip + 4, length);
  std::memcpy(clip + kClipboardHeader, area_top() + a.first_frame - 4, length);
  return AnimEditResult::kDone;
}

AnimEditResult cut_anim() {
  const AnimEditResult copied = copy_anim();
  if (copied != AnimEditResult::kDone) return copied;

  const int n = count_anims();
  const int c = acting_anim(n);
  const AnimRecord cut = anim_record(c);
  const int32_t s = cut.first_frame;
  const int32_t length = cut.end_frame - s + 4;

  // Remove the record: everything below its slot moves 16 bytes up.
  open_gap(area_start(), area_top() - kAnimRecordSize * c, kAnimRecordSize);
  // Remove the list, which now lies 16 bytes higher: everything below it moves up.
  open_gap(area_start(), area_top() + (s - 4 + kAnimRecordSize + length), length);

  for (int i = 0; i < n - 1; ++i) {
    AnimRecord a = anim_record(i);
    if (a.first_frame <= s) shift_positions(a, length);  // its list lay below the cut one
    shift_positions(a, kAnimRecordSize);
    store_anim_record(i, a);
  }

  const int count = n - 1;
  int current = c;
  if (current == count) current = count - 1;
  if (current < 0) current = 0;
  project.anim_count = static_cast<int16_t>(count);
  project.current_anim = static_cast<int16_t>(current);
  renumber_after_remove(c);
  return AnimEditResult::kDone;
}

AnimEditResult paste_anim() {
  if (!project.anim_area || !project.anim_clipboard) return AnimEditResult::kNothingToDo;
  const uint8_t* clip = project.anim_clipboard.get();
  const int32_t length = load_i32(clip + 4);
  if (length < 4 || length > kAnimClipboardFrames || length % 4 != 0)
    return AnimEditResult::kNothingToDo;
  const int n = count_anims();
  if (n >= kAnimSlots) return AnimEditResult::kNothingToDo;
  if (n >= kMaxAnims) return AnimEditResult::kTooManyAnims;
  const int c = acting_anim(n);
  if (!cells_can_move_on(anim_cell(c))) return AnimEditResult::kCellOutOfRange;
  if (anim_area_free_bytes() < kAnimRecordSize + length) return AnimEditResult::kAreaFull;

  for (int i = 0; i < n; ++i) {
    AnimRecord a = anim_record(i);
    shift_positions(a, -(kAnimRecordSize + length));
    store_anim_record(i, a);
  }
  open_record_slot(c);
  const int count = n + 1;
  const int32_t marker = marker_position(count);
  close_gap_cleared(area_start(), area_top() + marker, static_cast<size_t>(length));
  // Reference entry at the lowest address, the frames above it.
  std::memcpy(area_top() + marker - length, clip + kClipboardHeader, length);

  AnimRecord r{};
  std::memcpy(&r, clip, 4);  // type, delay, delay_counter, user_byte
  r.first_frame = r.current_frame = marker - length + 4;
  r.end_frame = marker;
  store_anim_record(c, r);

  renumber_after_insert(c);
  project.anim_count = static_cast<int16_t>(count);
  project.current_anim = static_cast<int16_t>(n == 0 ? 0 : c + 1);
  return AnimEditResult::kDone;
}
