#include "anim/anim_frames.h"

#include <cstdint>

#include "model/records.h"

namespace {

constexpr int kMaxDelay = 99;
constexpr int kGridTop = 2;      // the grid's top line is bh + 2, under the top bar
constexpr int kButtonLine = 16;  // rows start above sh - 16, the button line

// The current anim, when the frame editor can work on it.
struct Edited {
  int index = -1;
  int count = 0;
  AnimRecord record{};
};

bool edited_anim(Edited& out) {
  if (!project.anim_area) return false;
  const int n = count_anims();
  const int c = project.current_anim;
  if (c < 0 || c >= n || n >= kAnimAreaSize / kAnimRecordSize) return false;
  out.index = c;
  out.count = n;
  out.record = anim_record(c);
  return anim_list_in_area(out.record, n);
}

bool block_number_valid(int block) { return block >= 0 && block < kMaxBlocks; }

// Adds d to every position below p of every anim (the bytes below p moved by
// d). Wrapping, so that a damaged record's positions cannot overflow.
void shift_positions_below(int n, int32_t p, int32_t d) {
  const auto shift = [&](int32_t& v) {
    if (v < p) v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(d));
  };
  for (int i = 0; i < n; ++i) {
    AnimRecord a = anim_record(i);
    shift(a.first_frame);
    shift(a.current_frame);
    shift(a.end_frame);
    store_anim_record(i, a);
  }
}

}  // namespace

int frame_count(const AnimRecord& a) {
  return static_cast<int>((static_cast<int64_t>(a.end_frame) - a.first_frame) / 4);
}

AnimEditResult delete_frame() {
  Edited ed;
  if (!edited_anim(ed)) return AnimEditResult::kNothingToDo;
  const int32_t f = ed.record.first_frame;
  const int pos = project.frame_insert_pos;
  if (pos < 0 || pos >= frame_count(ed.record)) return AnimEditResult::kNothingToDo;
  const int32_t p = f + 4 * pos;

  // Everything below the entry moves 4 bytes up over it.
  uint8_t* start = project.anim_area.get();
  open_gap(start, start + kAnimAreaSize + p + 4, 4);
  shift_positions_below(ed.count, p, 4);
  AnimRecord a = anim_record(ed.index);
  a.first_frame = f + 4;  // also when p was the first frame, which the shift leaves alone
  store_anim_record(ed.index, a);
  return AnimEditResult::kDone;
}

AnimEditResult insert_frame(int block) {
  Edited ed;
  if (!edited_anim(ed) || !block_number_valid(block)) return AnimEditResult::kNothingToDo;
  const int32_t f = ed.record.first_frame;
  const int pos = project.frame_insert_pos;
  if (pos < 0 || pos > frame_count(ed.record)) return AnimEditResult::kNothingToDo;
  if (anim_area_free_bytes() < 4) return AnimEditResult::kAreaFull;
  const int32_t p = f + 4 * pos;

  // Everything below p moves 4 bytes down; the new entry goes directly below p.
  uint8_t* start = project.anim_area.get();
  close_gap_cleared(start, start + kAnimAreaSize + p, 4);
  store_frame_entry(p - 4, block * kBlockRecordSize);
  shift_positions_below(ed.count, p, -4);
  AnimRecord a = anim_record(ed.index);
  a.first_frame = f - 4;
  store_anim_record(ed.index, a);
  ++project.frame_insert_pos;
  return AnimEditResult::kDone;
}

AnimEditResult set_reference_block(int block) {
  Edited ed;
  if (!edited_anim(ed) || !block_number_valid(block)) return AnimEditResult::kNothingToDo;
  store_frame_entry(ed.record.first_frame - 4, block * kBlockRecordSize);
  return AnimEditResult::kDone;
}

bool delay_up() {
  Edited ed;
  if (!edited_anim(ed) || ed.record.delay >= kMaxDelay) return false;
  ++ed.record.delay;
  store_anim_record(ed.index, ed.record);
  return true;
}

bool delay_down() {
  Edited ed;
  if (!edited_anim(ed) || ed.record.delay < 1) return false;
  --ed.record.delay;
  store_anim_record(ed.index, ed.record);
  return true;
}

void next_anim_type() {
  Edited ed;
  if (!edited_anim(ed)) return;
  uint8_t& type = ed.record.type;
  if (type == kAnimPpRev || type >= kAnimEndMarker - 1)
    type = kAnimNone;
  else
    ++type;
  store_anim_record(ed.index, ed.record);
}

int frame_grid_columns() {
  return project.block_width > 0 ? project.screen_width / project.block_width : 0;
}

int frame_grid_rows() {
  const int bh = project.block_height;
  if (bh <= 0) return 0;
  // Rows are used while their top edge bh + 2 + row x bh lies above sh - 16.
  const int span = project.screen_height - kButtonLine - (bh + kGridTop);
  return span > 0 ? (span + bh - 1) / bh : 0;
}

int frame_grid_cells() { return frame_grid_rows() * frame_grid_columns(); }

FrameCellOrigin frame_cell_origin(int k) {
  const int columns = frame_grid_columns();
  if (columns <= 0 || k < 0) return {0, project.block_height + kGridTop};
  return {k % columns * project.block_width,
          project.block_height + kGridTop + k / columns * project.block_height};
}

int frame_grid_index_at(int x, int y) {
  const int bw = project.block_width;
  const int bh = project.block_height;
  const int columns = frame_grid_columns();
  if (bw <= 0 || bh <= 0 || columns <= 0 || x < 0 || y < bh + kGridTop) return -1;
  return x / bw + (y - bh - kGridTop) / bh * columns;
}

FrameGridAction frame_grid_select(int x, int y) {
  Edited ed;
  if (!edited_anim(ed)) return FrameGridAction::kNone;
  const int a = frame_grid_index_at(x, y);
  if (a < 0 || a > frame_count(ed.record)) return FrameGridAction::kNone;
  if (a == project.frame_insert_pos)
    return delete_frame() == AnimEditResult::kDone ? FrameGridAction::kDeleted
                                                   : FrameGridAction::kNone;
  project.frame_insert_pos = a;
  return FrameGridAction::kMoved;
}
