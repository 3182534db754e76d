#include "animedit/frame_editor.h"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

#include "anim/anim_frames.h"
#include "draw/tile_draw.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/platform.h"
#include "ui/keys.h"
#include "ui/strips.h"
#include "ui/ui_draw.h"

namespace {

enum class TopAction { kDelayUp, kDelayDown, kNextType, kReference };

// Click areas of the top bar, x measured from the block width, both bounds
// excluded; the reference cell is everything left of bw + 2.
struct TopArea {
  int left;
  int right;
  TopAction action;
};
constexpr TopArea kTopAreas[] = {
    {108, 123, TopAction::kDelayUp},
    {148, 163, TopAction::kDelayDown},
    {4, 51, TopAction::kNextType},
    {INT_MIN / 2, 2, TopAction::kReference},
};

// The outlined fields of the top bar (type, "+", "-"), x from the block width;
// each runs from row 1 to row bh.
struct Outline {
  int left;
  int right;
};
constexpr Outline kOutlines[] = {{4, 51}, {108, 123}, {148, 163}};

// The delay field, filled with ink, and its two digits in paper.
constexpr int kDelayLeft = 125;
constexpr int kDelayRight = 146;
constexpr int kDelayTextX = 128;
// The type field's inside, cleared before the name is rewritten.
constexpr int kTypeInsideLeft = 5;
constexpr int kTypeInsideRight = 50;

// Labels of the top bar in ink on paper, x from the block width; the type
// name stands at kTypeNameX.
struct Label {
  int dx;
  const char* text;
};
constexpr int kTypeNameX = 8;
constexpr Label kLabels[] = {{60, "Delay"}, {112, "+"}, {152, "-"}};

constexpr int kBarLine = 16;    // the grid ends above sh - 16, the buttons lie below
constexpr int kDoneWidth = 48;  // "Done" spans the last 47 columns of the bottom rows
constexpr int kMaxShownDelay = 99;

constexpr const char* kGridHelp = "1st lclick = set, 2nd lclick = del";
constexpr const char* kInsertHelp = "rclick = select blocks to insert";
constexpr const char* kInsertModeHelp = "lclick=Blocks added in order,rclick=done";
constexpr const char* kReferenceHelp = "Left click 'reference' block";

AnimRecord edited_record() { return anim_record(project.current_anim); }

const char* type_name(uint8_t type) {
  return type < kStoredAnimTypes ? anim_type_names[type] : "????";
}

int text_y() { return project.block_height / 2 - 3; }

// The delay as two digits; a value out of a damaged file shows as the
// nearer of 00 and 99.
std::array<char, 3> delay_digits(int delay) {
  delay = std::clamp(delay, 0, kMaxShownDelay);
  return {static_cast<char>('0' + delay / 10), static_cast<char>('0' + delay % 10), '\0'};
}

void draw_delay_field(const AnimRecord& anim) {
  const int bw = project.block_width;
  rectfill(screen, bw + kDelayLeft, 1, bw + kDelayRight, project.block_height,
           project.ui_ink_colour);
  draw_text_highlighted(bw + kDelayTextX, text_y(), delay_digits(anim.delay).data());
}

void draw_outlines() {
  const int bw = project.block_width;
  for (const Outline& o : kOutlines)
    rect(screen, bw + o.left, 1, bw + o.right, project.block_height, project.ui_ink_colour);
}

// The positions of the frames that can be read: never outside the area,
// however damaged the record.
struct FrameRange {
  int64_t first;
  int64_t end;
};
FrameRange readable_frames(const AnimRecord& a) {
  return {std::max<int64_t>(a.first_frame, -kAnimAreaSize), std::min<int64_t>(a.end_frame, 0)};
}

void draw_frame_grid(const AnimRecord& anim) {
  const int bw = project.block_width, bh = project.block_height;
  const int cells = frame_grid_cells();
  const FrameRange range = readable_frames(anim);
  int frames = 0;
  if (cells > 0) {
    // More frames than cells start again at the top-left cell, over the
    // frames drawn there before.
    for (int64_t p = range.first; p < range.end; p += 4, ++frames) {
      const FrameCellOrigin o = frame_cell_origin(frames % cells);
      draw_block_structure(block_at_offset(frame_entry(static_cast<int32_t>(p))), screen, o.x, o.y);
      if (project.grid_on) draw_cell_bevel(o.x, o.y);
    }
  }

  ScreenAcquire hold;
  // The end cell follows the cell of the last frame.
  const int end_cell = frames == 0 || cells <= 0 ? frames : (frames - 1) % cells + 1;
  const FrameCellOrigin e = frame_cell_origin(end_cell);
  rectfill(screen, e.x, e.y, e.x + bw - 1, e.y + bh - 1, project.ui_paper_colour);
  draw_text(e.x + bw / 2 - 4, e.y + bh / 2 - 4, "E");

  // The insertion arrow, unwrapped: a right-pointing head on the cell's left half.
  const FrameCellOrigin a = frame_cell_origin(project.frame_insert_pos);
  triangle(screen, a.x, a.y, a.x, a.y + bh - 1, a.x + bw / 2, a.y + bh / 2, project.ui_ink_colour);
  triangle(screen, a.x + 1, a.y + 2, a.x + 1, a.y + bh - 3, a.x + bw / 2 - 2, a.y + bh / 2,
           project.ui_paper_colour);
}

void draw_frame_editor() {
  if (!screen) return;
  const int bw = project.block_width, bh = project.block_height;
  const int sw = project.screen_width, sh = project.screen_height;
  const int paper = project.ui_paper_colour, ink = project.ui_ink_colour;
  const AnimRecord anim = edited_record();
  HiddenMouse hidden;
  {
    ScreenAcquire hold;
    clear_bitmap(screen);
    rectfill(screen, sw - 47, sh - 15, sw - 1, sh - 1, paper);
    draw_text(sw - 39, sh - 11, "Done");
    draw_text_highlighted(0, sh - 15, kGridHelp);
    draw_text_highlighted(0, sh - 7, kInsertHelp);

    rectfill(screen, 0, 0, sw - 1, bh + 1, paper);
    rectfill(screen, 1, 1, bw - 1, bh, ink);  // the reference cell
    draw_outlines();
    draw_text(sw - 36, text_y(), four_digits(project.current_anim).data());
  }
  draw_block_structure(block_at_offset(frame_entry(anim.first_frame - 4)), screen, 1, 1);
  {
    ScreenAcquire hold;
    draw_delay_field(anim);
    draw_text(bw + kTypeNameX, text_y(), type_name(anim.type));
    for (const Label& l : kLabels) draw_text(bw + l.dx, text_y(), l.text);
  }
  draw_frame_grid(anim);
}

void redraw_delay_field() {
  HiddenMouse hidden;
  ScreenAcquire hold;
  if (screen) draw_delay_field(edited_record());
}

void redraw_type_field() {
  if (!screen) return;
  const int bw = project.block_width;
  HiddenMouse hidden;
  ScreenAcquire hold;
  rectfill(screen, bw + kTypeInsideLeft, 2, bw + kTypeInsideRight, project.block_height - 1,
           project.ui_paper_colour);
  draw_text(bw + kTypeNameX, text_y(), type_name(edited_record().type));
}

void frame_grid_click(int x, int y) {
  HiddenMouse hidden;
  if (frame_grid_select(x, y) != FrameGridAction::kNone) draw_frame_editor();
}

// The block strip over the whole screen, with one line of instructions
// where the panel would be.
void show_block_page(const char* text, int x) {
  HiddenMouse hidden;
  {
    ScreenAcquire hold;
    if (!screen) return;
    clear_bitmap(screen);
    draw_text_highlighted(x, project.screen_height - project.panel_height / 2 - 4, text);
  }
  draw_block_strip(0);
}

// A left click on the block strip: the block picked, or -1 after a scroll or
// a click on no block, which redraw the strip (a scroll back clears the
// screen first, instructions and all).
int pick_from_strip() {
  const StripHit hit = strip_hit(mouse_x, mouse_y, 0, StripKind::kBlocks);
  platform::wait_mouse_release(1);
  if (hit.result == StripHitResult::kPicked) {
    project.current_brush = 0;
    return hit.item;
  }
  HiddenMouse hidden;
  if (hit.result == StripHitResult::kScrolledBack && screen) {
    ScreenAcquire hold;
    clear_bitmap(screen);
  }
  draw_block_strip(0);
  return -1;
}

// The wheel moves the strip as its arrows do; a scroll back clears the
// screen first, as a click on "<" does.
void scroll_strip_with_wheel() {
  const int notches = platform::take_wheel_notches();
  if (!strip_scroll_by_wheel(notches, 0, StripKind::kBlocks)) return;
  HiddenMouse hidden;
  if (notches > 0 && screen) {
    ScreenAcquire hold;
    clear_bitmap(screen);
  }
  draw_block_strip(0);
}

// Blocks picked one after another are inserted in that order at the
// insertion point, until the right button.
void insert_frames_mode() {
  show_block_page(kInsertModeHelp, project.screen_width / 2 - 160);
  platform::drop_wheel_notches();
  platform::wait_mouse_release(2);
  for (;;) {
    platform::poll_input();
    if (mouse_b & 2) break;
    scroll_strip_with_wheel();
    if (!(mouse_b & 1)) continue;
    const int block = pick_from_strip();
    if (block < 0) continue;
    if (const char* text = anim_edit_alert_text(insert_frame(block)))
      platform::alert(text, nullptr, nullptr, "&OK", nullptr, 'o', 0);
  }
  show_mouse(nullptr);
}

// One block picked becomes the reference entry; the right button leaves it.
void pick_reference_block() {
  show_block_page(kReferenceHelp, project.screen_width / 2 - 112);
  platform::drop_wheel_notches();
  platform::wait_mouse_release(1);
  int block = -1;
  while (block < 0) {
    platform::poll_input();
    scroll_strip_with_wheel();
    if (mouse_b & 2) {
      // Waited for, so that the frame editor does not take it for its own
      // right button and open the insert mode.
      platform::wait_mouse_release(2);
      break;
    }
    if (mouse_b & 1) block = pick_from_strip();
  }
  if (block >= 0) set_reference_block(block);
  draw_frame_editor();
}

void top_bar_click(int x) {
  const int dx = x - project.block_width;
  for (const TopArea& area : kTopAreas) {
    if (dx <= area.left || dx >= area.right) continue;
    switch (area.action) {
      case TopAction::kDelayUp:
        if (delay_up()) redraw_delay_field();
        break;
      case TopAction::kDelayDown:
        if (delay_down()) redraw_delay_field();
        break;
      case TopAction::kNextType:
        next_anim_type();
        redraw_type_field();
        break;
      case TopAction::kReference:
        pick_reference_block();
        break;
    }
    return;
  }
}

// A left click; false on "Done".
bool left_click(int x, int y) {
  const int sw = project.screen_width, sh = project.screen_height;
  if (y > sh - kBarLine && x > sw - kDoneWidth) {
    platform::wait_mouse_release(1);
    return false;
  }
  if (screen) {
    ScreenAcquire hold;
    draw_outlines();
  }
  if (y < project.block_height + 2)
    top_bar_click(x);
  else if (y < sh - kBarLine)
    frame_grid_click(x, y);
  platform::wait_mouse_release(1);
  return true;
}

}  // namespace

bool run_frame_editor() {
  if (project.anim_count == 0) return false;
  project.frame_insert_pos = 0;
  draw_frame_editor();
  platform::wait_mouse_release(1);

  for (;;) {
    platform::poll_input();
    if (plain_key(KEY_ESC)) {
      platform::wait_key_release(KEY_ESC);
      break;
    }
    if (plain_key(KEY_G)) {
      project.grid_on = project.grid_on ? 0 : -1;
      draw_frame_editor();
      platform::wait_key_release(KEY_G);
    }
    if ((mouse_b & 1) && !left_click(mouse_x, mouse_y)) break;
    if (mouse_b & 2) {
      insert_frames_mode();
      draw_frame_editor();
      platform::wait_mouse_release(2);
    }
  }
  return true;
}
