#include "blocks/block_editor.h"

#include <allegro.h>

#include "ui/keys.h"
#include "ui/ui_draw.h"
#include "blocks/block_properties.h"
#include "blocks/block_table.h"
#include "blocks/import_screen.h"
#include "ui/strips.h"
#include "gfxedit/graphics_manager.h"
#include "model/project.h"
#include "platform/platform.h"

namespace {

constexpr HelpLine kHelpLines[] = {
    {26, 10, "Hotkeys for Block Editor screen"},
    {16, 40, "g = Toggle grid on/off"},
    {16, 50, "e = Edit current block"},
    {16, 60, "x = Cut current block"},
    {16, 70, "c = Copy current block"},
    {16, 80, "v = Paste AFTER current block"},
    {16, 90, "n = New block AFTER current block"},
    {16, 100, "1 = Go to Map Editor section"},
    {16, 110, "ESC = Go to Map Editor section"},
    {16, 130, "F1 = Show this help page"},
};

// The bottom rows of the screen that belong to the button bar for clicks.
constexpr int kButtonClickRows = 16;
constexpr int kLeftButton = 1;

int strip_top() { return project.block_height + 2; }

void full_redraw() {
  {
    ScreenAcquire hold;
    clear_bitmap(screen);
  }
  draw_block_buttons();
  draw_block_top_bar();
  draw_block_strip(strip_top());
}

void show_block_editor_help() { show_help_page(HelpPage{kHelpLines}); }

// A refused insertion leaves the table and every reference as they were.
void tell_refusal(BlockEditResult r) {
  if (const char* const* lines = block_edit_alert(r))
    platform::alert(lines[0], lines[1], lines[2], "&OK", nullptr, 'o', 0);
}

void new_block() {
  const BlockEditResult r = insert_new_block();
  if (r != BlockEditResult::kDone) {
    tell_refusal(r);
    return;
  }
  draw_block_top_bar();
  draw_block_strip(strip_top());
  edit_block_properties();
  full_redraw();
}

void paste() {
  const BlockEditResult r = paste_block();
  if (r != BlockEditResult::kDone) {
    tell_refusal(r);
    return;
  }
  full_redraw();
}

void cut() {
  if (cut_block() != BlockEditResult::kDone) return;
  full_redraw();
}

// The block editor goes on after a sub-screen (block properties, import,
// the graphics manager) only once every key and button is up and Allegro's
// key buffer is empty, so that the ESC or click that left it, or anything
// typed there, does not act here too (an ESC would leave the block editor).
void after_sub_screen(void (*sub_screen)()) {
  sub_screen();
  platform::settle_input();
}

void edit_properties() {
  after_sub_screen([] {
    edit_block_properties();
    full_redraw();
  });
}

void import() { after_sub_screen(import_graphics); }

void step_block(int by) {
  const int n = project.current_block + by;
  if (n < 0 || n >= project.block_count) return;
  project.current_block = static_cast<int16_t>(n);
  draw_block_top_bar();
}

// A left click. Returns true when the click leaves the screen.
bool handle_click(int x, int y) {
  const int sw = project.screen_width, sh = project.screen_height;
  const int bh = project.block_height;
  if (y < bh) {
    if (x < sw - 60)
      edit_properties();
    else if (x > sw - 40 && x < sw - 20)
      step_block(-1);
    else if (x > sw - 20)
      step_block(1);
    return false;
  }
  if (y < sh - kButtonClickRows) {
    const StripHit hit = strip_hit(x, y, strip_top(), StripKind::kBlocks);
    if (hit.result == StripHitResult::kScrolledBack ||
        hit.result == StripHitResult::kScrolledForward) {
      full_redraw();
    } else if (hit.result == StripHitResult::kPicked) {
      project.current_block = static_cast<int16_t>(hit.item);
      draw_block_top_bar();
    }
    return false;
  }
  switch (block_button_at(x)) {
    case BlockButton::kImport:
      import();
      break;
    case BlockButton::kGraphics:
      after_sub_screen(run_graphics_manager);
      break;
    case BlockButton::kCut:
      cut();
      break;
    case BlockButton::kCopy:
      copy_block();
      break;
    case BlockButton::kPaste:
      paste();
      break;
    case BlockButton::kMap:
      return true;
    case BlockButton::kNew:
      new_block();
      break;
    default:
      break;
  }
  return false;
}

// Keys that act once per press. Like clicks, each runs with the pointer
// hidden (dialogs and pickers show it while they wait for the user); the
// loop then waits for the key's release.
struct KeyAction {
  int scancode;
  void (*action)();
};
constexpr KeyAction kKeyActions[] = {
    {KEY_F1, show_block_editor_help},
    {KEY_E, edit_properties},
    {KEY_X, cut},
    {KEY_C, [] { copy_block(); }},
    {KEY_V, paste},
    {KEY_N, new_block},
    {KEY_I, import},
    {KEY_LEFT, [] { step_block(-1); }},
    {KEY_RIGHT, [] { step_block(1); }},
};

}  // namespace

void run_block_editor() {
  if (!screen || !project.blocks || project.block_count <= 0) return;
  project.cursor_cell_x = project.cursor_cell_y = -1;
  project.current_brush = 0;
  project.current_anim = -1;
  // A current block out of a file may lie outside the table.
  if (project.current_block < 0 || project.current_block >= project.block_count)
    project.current_block = 0;
  project.anim_clipboard.reset();

  show_mouse(nullptr);
  full_redraw();
  platform::drop_wheel_notches();
  platform::wait_mouse_release(kLeftButton);
  show_mouse(screen);

  for (bool leave = false; !leave;) {
    platform::poll_input();
    if (project.display_switched) {
      project.display_switched = 0;
      HiddenMouse hidden;
      full_redraw();
    }
    // The wheel moves the strip as its arrows do.
    if (strip_scroll_by_wheel(platform::take_wheel_notches(), strip_top(), StripKind::kBlocks)) {
      HiddenMouse hidden;
      full_redraw();
    }

    if (plain_key(KEY_G)) {
      project.grid_on = project.grid_on ? 0 : -1;
      show_mouse(nullptr);
      draw_block_strip(strip_top());
      platform::wait_key_release(KEY_G);
      show_mouse(screen);
    }
    for (int leave_key : {KEY_ESC, KEY_1}) {
      if (plain_key(leave_key)) {
        platform::wait_key_release(leave_key);
        leave = true;
      }
    }
    if (leave) break;
    for (const KeyAction& k : kKeyActions) {
      if (plain_key(k.scancode)) {
        {
          HiddenMouse hidden;
          k.action();
        }
        platform::wait_key_release(k.scancode);
      }
    }
    if (mouse_b & kLeftButton) {
      {
        HiddenMouse hidden;
        leave = handle_click(mouse_x, mouse_y);
      }
      platform::wait_mouse_release(kLeftButton);
    }
  }
}
