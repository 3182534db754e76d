#include "animedit/anim_editor.h"

#include <allegro.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

#include "anim/anim_list.h"
#include "animedit/frame_editor.h"
#include "ui/keys.h"
#include "ui/ui_draw.h"
#include "ui/strips.h"
#include "draw/tile_draw.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/platform.h"

namespace {

enum class Action {
  kGrid,
  kLeave,
  kHelp,
  kFrameEditor,
  kCut,
  kCopy,
  kPaste,
  kNew,
  kPrevious,
  kNext
};

// The keys, in the order each pass tests them.
struct KeyAction {
  int scancode;
  Action action;
};
constexpr KeyAction kKeys[] = {
    {KEY_G, Action::kGrid},        {KEY_ESC, Action::kLeave},     {KEY_1, Action::kLeave},
    {KEY_F1, Action::kHelp},       {KEY_E, Action::kFrameEditor}, {KEY_X, Action::kCut},
    {KEY_C, Action::kCopy},        {KEY_V, Action::kPaste},       {KEY_N, Action::kNew},
    {KEY_LEFT, Action::kPrevious}, {KEY_RIGHT, Action::kNext},
};

// The button bar as drawn, at these positions whatever the screen's width;
// the last box is the field the top bar writes the type name into.
constexpr BarButton kBarButtons[] = {
    {"CUT", 0, 39, 8},      {"COPY", 41, 88, 49},
    {"PASTE", 90, 145, 98}, {"MAP", 147, 186, 155},
    {"NEW", 188, 227, 196}, {"<", 229, 244, 233},
    {">", 246, 261, 250},   {nullptr, 263, 319, 0, BarEdge::kLeft, true},
};
constexpr int kTypeFieldLeft = 263;
constexpr int kTypeFieldRight = 319;
constexpr int kTypeNameX = 272;

// Where clicks on the bar act: a little inside the boxes, leaving out the gaps.
constexpr BarButton kBarClicks[] = {
    {"CUT", 0, 39, 0},    {"COPY", 41, 87, 0}, {"PASTE", 91, 144, 0}, {"MAP", 148, 185, 0},
    {"NEW", 189, 226, 0}, {"<", 230, 243, 0},  {">", 247, 260, 0},
};
constexpr Action kBarClickActions[] = {Action::kCut,   Action::kCopy, Action::kPaste,
                                       Action::kLeave, Action::kNew,  Action::kPrevious,
                                       Action::kNext};
static_assert(std::size(kBarClicks) == std::size(kBarClickActions));

// The bar's clickable rows start below this line, the strip's end above it.
constexpr int kBarLine = 16;

constexpr HelpLine kHelpLines[] = {
    {30, 10, "Hotkeys for Anim Editor screen"},   {16, 40, "g = Toggle grid on/off"},
    {16, 50, "e = Edit current block"},           {16, 60, "x = Cut current block"},
    {16, 70, "c = Copy current block"},           {16, 80, "v = Paste BEFORE current anim"},
    {16, 90, "n = New block AFTER current anim"}, {16, 100, "1 = Go to Map Editor section"},
    {16, 110, "ESC = Go to Map Editor section"},  {16, 130, "F1 = Show this help page"},
};

const char* type_name(uint8_t type) {
  return type < kStoredAnimTypes ? anim_type_names[type] : "????";
}

void draw_anim_buttons() {
  if (!screen) return;
  {
    ScreenAcquire hold;
    clear_bitmap(screen);
  }
  draw_button_bar(kBarButtons);
}

void draw_anim_top_bar() {
  if (!screen) return;
  const int bw = project.block_width, bh = project.block_height;
  const int sw = project.screen_width, sh = project.screen_height;
  const int paper = project.ui_paper_colour, ink = project.ui_ink_colour;
  ScreenAcquire hold;
  rectfill(screen, 0, 0, sw - 1, bh + 1, paper);
  rectfill(screen, 1, 1, bw - 1, bh, ink);        // the reference cell
  rectfill(screen, bw + 4, 1, sw - 41, bh, ink);  // the frame row
  draw_text(sw - 36, bh / 2 - 3, four_digits(project.current_anim).data());
  if (project.anim_count == 0) return;

  const AnimRecord anim = anim_record(project.current_anim);
  draw_block_structure(block_at_offset(frame_entry(anim.first_frame - 4)), screen, 1, 1);
  // As many frames as start left of the number; the last may reach into it.
  int x = bw + 4;
  for (int64_t p = anim.first_frame; p < anim.end_frame; p += 4) {
    draw_block_structure(block_at_offset(frame_entry(static_cast<int32_t>(p))), screen, x, 1);
    x += bw;
    if (x > sw - 41) break;
  }

  rectfill(screen, kTypeFieldLeft, sh - 15, kTypeFieldRight, sh - 1, ink);
  draw_text_highlighted(kTypeNameX, sh - 11, type_name(anim.type));
}

// The whole screen: the button bar, the top bar and the anim strip.
void redraw_anim_editor() {
  draw_anim_buttons();
  draw_anim_top_bar();
  draw_anim_strip();
}

void show_anim_editor_help() { show_help_page(HelpPage{kHelpLines}); }

void draw_top_bar_hidden() {
  HiddenMouse hidden;
  draw_anim_top_bar();
}

void draw_strip_and_top_bar() {
  HiddenMouse hidden;
  draw_anim_strip();
  draw_anim_top_bar();
}

void redraw_hidden() {
  HiddenMouse hidden;
  redraw_anim_editor();
}

void next_anim() {
  if (project.anim_count == 0) return;
  project.current_anim =
      static_cast<int16_t>(std::min<int>(project.current_anim + 1, project.anim_count - 1));
  draw_top_bar_hidden();
}

void previous_anim() {
  if (project.anim_count == 0) return;
  if (project.current_anim - 1 < 0) {
    project.current_anim = 0;
    return;
  }
  --project.current_anim;
  draw_top_bar_hidden();
}

void anim_strip_click(int x, int y) {
  if (project.anim_count == 0) return;
  const StripHit hit = strip_hit(x, y, project.block_height + 2, StripKind::kAnims);
  switch (hit.result) {
    case StripHitResult::kScrolledBack:
    case StripHitResult::kScrolledForward:
      redraw_hidden();
      break;
    case StripHitResult::kPicked:
      project.current_anim = static_cast<int16_t>(hit.item);
      draw_top_bar_hidden();
      break;
    case StripHitResult::kNothing:
      break;
  }
}

// A list operation the model refused tells why; one it did is shown.
bool list_operation_done(AnimEditResult result) {
  if (const char* text = anim_edit_alert_text(result))
    platform::alert(text, nullptr, nullptr, "&OK", nullptr, 'o', 0);
  return result == AnimEditResult::kDone;
}

// Carries out an action; false when it leaves the screen.
bool act(Action action) {
  switch (action) {
    case Action::kGrid:
      project.grid_on = project.grid_on ? 0 : -1;
      redraw_hidden();
      break;
    case Action::kLeave:
      return false;
    case Action::kHelp:
      show_anim_editor_help();
      break;
    case Action::kFrameEditor:
      // The frame editor takes the whole screen; this one is drawn again after
      // it, and goes on once the ESC or click that left it is up and nothing
      // typed there is left in Allegro's key buffer.
      if (run_frame_editor()) redraw_hidden();
      platform::settle_input();
      break;
    case Action::kCut:
      if (list_operation_done(cut_anim())) redraw_hidden();
      break;
    case Action::kCopy:
      list_operation_done(copy_anim());
      break;
    case Action::kPaste:
      if (list_operation_done(paste_anim())) draw_strip_and_top_bar();
      break;
    case Action::kNew:
      if (list_operation_done(new_anim())) draw_strip_and_top_bar();
      break;
    case Action::kPrevious:
      previous_anim();
      break;
    case Action::kNext:
      next_anim();
      break;
  }
  return true;
}

// A left click: the top bar opens the frame editor, the strip selects or
// scrolls, the bar's buttons act. The rows on the strip's two edges, and the
// gaps between buttons, do nothing.
bool click(int x, int y) {
  const int bh = project.block_height, sh = project.screen_height;
  if (y < bh + 2) return act(Action::kFrameEditor);
  if (y > bh + 2 && y < sh - kBarLine) {
    anim_strip_click(x, y);
    return true;
  }
  if (y > sh - kBarLine) {
    const int hit = button_bar_hit(kBarClicks, x);
    if (hit >= 0) return act(kBarClickActions[hit]);
  }
  return true;
}

// Makes an empty anim area: no anims, the end marker in the top slot.
bool ensure_anim_area() {
  if (project.anim_area) return true;
  project.anim_area.reset(new (std::nothrow) uint8_t[kAnimAreaSize]);
  if (!project.anim_area) {
    platform::alert("Not enough memory!", nullptr, nullptr, "&OK", nullptr, 'o', 0);
    return false;
  }
  std::memset(project.anim_area.get(), 0, kAnimAreaSize);
  project.anim_area[kAnimTopSlot] = kAnimEndMarker;
  return true;
}

// Runs the loop until the user leaves.
void edit_anims() {
  platform::drop_wheel_notches();
  for (;;) {
    platform::poll_input();
    if (project.display_switched) {
      project.display_switched = 0;
      redraw_hidden();
    }
    // The wheel moves the strip as its arrows do.
    if (project.anim_count != 0 &&
        strip_scroll_by_wheel(platform::take_wheel_notches(), project.block_height + 2,
                              StripKind::kAnims))
      redraw_hidden();
    for (const KeyAction& k : kKeys) {
      if (!plain_key(k.scancode)) continue;
      const bool stay = act(k.action);
      // The help page returns once F1 is up; every other key is waited for.
      if (k.action != Action::kHelp) platform::wait_key_release(k.scancode);
      if (!stay) return;
    }
    if (mouse_b & 1) {
      bool stay;
      {
        HiddenMouse hidden;
        stay = click(mouse_x, mouse_y);
      }
      platform::wait_mouse_release(1);
      if (!stay) return;
    }
  }
}

}  // namespace

void run_anim_editor() {
  if (!ensure_anim_area()) return;
  project.anim_count = static_cast<int16_t>(count_anims());
  // A still block was selected (-1), or a number out of a file lies beyond
  // the list: start on an anim of the list, or on 0 when it is empty.
  project.current_anim = static_cast<int16_t>(
      project.anim_count == 0 ? 0
                              : std::clamp<int>(project.current_anim, 0, project.anim_count - 1));
  redraw_hidden();
  platform::wait_mouse_release(1);

  edit_anims();

  // Leaving an empty list selects a still block again; otherwise the map
  // editor paints with the current anim.
  if (project.current_anim == 0 && project.anim_count == 0) project.current_anim = -1;
}
