#include "gfxedit/graphics_manager.h"

#include <allegro.h>

#include "ui/keys.h"
#include "ui/ui_draw.h"
#include "ui/strips.h"
#include "gfxedit/graphic_editor.h"
#include "gfxedit/graphic_store.h"
#include "model/project.h"
#include "platform/platform.h"

namespace {

enum class ManagerMode { kEdit, kDelete };

constexpr BarButton kManagerButtons[] = {
    {"Edit", 0, 48, 8},
    {"Delete", 50, 114, 58},
    {"New", -88, -50, -80, BarEdge::kRight},
    {"Done", -48, -1, -40, BarEdge::kRight},
};

// Per mode: the title beside the buttons and the frame that marks the
// mode's button (inclusive corners, y measured up from the screen's bottom).
struct ModeLook {
  const char* title;
  int mark_left, mark_right;
};
constexpr ModeLook kEditLook = {"Gfx to EDIT?", 1, 47};
constexpr ModeLook kDeleteLook = {"Gfx to DELETE?", 51, 113};
constexpr int kTitleX = 118;
constexpr int kMarkTopRise = 14, kMarkBottomRise = 2;

const ModeLook& look(ManagerMode mode) {
  return mode == ManagerMode::kEdit ? kEditLook : kDeleteLook;
}

void clear_screen() {
  ScreenAcquire hold;
  clear_bitmap(screen);
}

void draw_manager_bar(ManagerMode mode) {
  if (!screen) return;
  const int sw = project.screen_width, sh = project.screen_height;
  const int ink = project.ui_ink_colour;
  ScreenAcquire hold;
  rectfill(screen, 0, sh - kButtonBarHeight, sw - 1, sh - 1, ink);
  draw_button_bar(kManagerButtons);
  draw_text_highlighted(kTitleX, sh - kButtonLabelRise, look(mode).title);
  rect(screen, look(mode).mark_left, sh - kMarkTopRise, look(mode).mark_right, sh - kMarkBottomRise,
       ink);
}

void draw_graphics_manager(ManagerMode mode) {
  if (!screen) return;
  HiddenMouse hide;
  clear_screen();
  draw_graphic_strip(0);
  draw_manager_bar(mode);
}

// Presses count as presses on the sheet in every row the sheet draws; the
// rows between its last row and the bar (when the panel is taller than the
// bar) belong to neither.
bool on_sheet(int y) {
  const StripGeometry g = strip_geometry(0);
  return y >= 0 && y < g.rows * g.cell_h;
}

// The strip's click rule on the sheet; a scroll back clears the screen.
StripHit sheet_hit(int x, int y) {
  const StripHit hit = strip_hit(x, y, 0, StripKind::kGraphics);
  if (hit.result == StripHitResult::kScrolledBack) clear_screen();
  return hit;
}

// "New": asks for the graphic to copy, then appends the copy.
void add_graphic_copy() {
  platform::wait_mouse_release(1);
  if (project.graphic_count >= graphic_store_capacity()) {
    platform::alert(kGraphicStoreFullAlert[0], kGraphicStoreFullAlert[1], kGraphicStoreFullAlert[2],
                    "&OK", nullptr, 'o', 0);
    return;
  }
  platform::alert("Click the block you want", "the new graphic to look like.",
                  "Graphic added at end", "&OK", nullptr, 'o', 0);
  // Once the button has gone down the pointer alone chooses: the rule is
  // applied wherever it goes until it names a graphic.
  while (!(mouse_b & 1)) platform::poll_input();
  StripHit hit = sheet_hit(mouse_x, mouse_y);
  while (hit.result != StripHitResult::kPicked) {
    platform::poll_input();
    hit = sheet_hit(mouse_x, mouse_y);
  }
  platform::wait_mouse_release(1);
  ::add_graphic_copy(hit.item);
}

// Deletes graphic n, asking first when a block structure shows it.
void ask_delete_graphic(int n) {
  if (graphic_in_use(n) && platform::alert("This graphic is in use,", "REALLY delete it?", nullptr,
                                           "&Delete", "&Cancel", 'd', 'c') != 1)
    return;
  ::delete_graphic(n);
}

// The bar's press ranges.
bool on_done(int x) { return x > project.screen_width - 48; }
bool on_edit(int x) { return x <= 47; }
bool on_delete(int x) { return x >= 49 && x <= 113; }
bool on_new(int x) { return x > project.screen_width - 88 && x < project.screen_width - 48; }

}  // namespace

void run_graphics_manager() {
  if (!screen) return;
  const int sh = project.screen_height;
  ManagerMode mode = ManagerMode::kEdit;
  draw_graphics_manager(mode);
  platform::drop_wheel_notches();
  platform::wait_mouse_release(1);

  bool closing = false;
  while (!closing) {
    platform::poll_input();
    if (project.display_switched) {
      project.display_switched = 0;
      draw_graphics_manager(mode);
    }
    if (plain_key(KEY_ESC)) {
      platform::wait_key_release(KEY_ESC);
      closing = true;
    }
    // The wheel moves the sheet as its arrows do.
    if (strip_scroll_by_wheel(platform::take_wheel_notches(), 0, StripKind::kGraphics))
      draw_graphics_manager(mode);
    if ((mouse_b & 1) && mouse_y > sh - 16) {
      const int x = mouse_x;
      if (on_done(x)) {
        closing = true;
      } else if (on_edit(x) || on_delete(x)) {
        const ManagerMode pressed = on_edit(x) ? ManagerMode::kEdit : ManagerMode::kDelete;
        if (pressed != mode) {
          HiddenMouse hide;
          mode = pressed;
          draw_manager_bar(mode);
        }
      } else if (on_new(x)) {
        add_graphic_copy();
        draw_graphics_manager(mode);
      }
    }
    if ((mouse_b & 1) && on_sheet(mouse_y)) {
      const StripHit hit = sheet_hit(mouse_x, mouse_y);
      if (hit.result == StripHitResult::kPicked && hit.item > 0) {
        if (mode == ManagerMode::kDelete)
          ask_delete_graphic(hit.item);
        else
          run_graphic_editor(hit.item);
      }
      draw_graphics_manager(mode);
    }
    if (mouse_b & 1) platform::wait_mouse_release(1);
  }

  HiddenMouse hide;
  clear_screen();
  draw_block_buttons();
  draw_block_top_bar();
  draw_block_strip(project.block_height + 2);
  if (mouse_b & 1) platform::wait_mouse_release(1);
}
