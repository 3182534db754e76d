#include "mapedit/block_picker.h"

#include <allegro.h>

#include "anim/anim_list.h"
#include "ui/ui_draw.h"
#include "ui/strips.h"
#include "model/project.h"
#include "platform/platform.h"

namespace {

constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;

// A page: its title, where the title is centred, and its strip.
struct PickerPage {
  const char* title;
  int title_left;  // from the screen's centre
  StripKind kind;
};
constexpr PickerPage kBlockPage = {"Still Blocks", -48, StripKind::kBlocks};
constexpr PickerPage kAnimPage = {"Animated Blocks", -60, StripKind::kAnims};

int strip_top(const PickerPage& page) {
  return page.kind == StripKind::kAnims ? project.block_height + 2 : 0;
}

void draw_page(const PickerPage& page) {
  HiddenMouse hidden;
  {
    ScreenAcquire hold;
    clear_bitmap(screen);
  }
  if (page.kind == StripKind::kAnims)
    draw_anim_strip();
  else
    draw_block_strip(0);
  ScreenAcquire hold;
  draw_text_highlighted(project.screen_width / 2 + page.title_left,
                        project.screen_height - project.panel_height / 2 - 4, page.title);
}

enum class PageEnd { kPicked, kRightButton };

// Runs one page until an item is picked (into `item`) or the right button
// goes down. The page is drawn already and the right button is up.
PageEnd run_page(const PickerPage& page, int& item) {
  for (;;) {
    platform::poll_input();
    if (mouse_b & kRightButton) return PageEnd::kRightButton;
    // The wheel moves the strip as its arrows do.
    if (strip_scroll_by_wheel(platform::take_wheel_notches(), strip_top(page), page.kind))
      draw_page(page);
    if (!(mouse_b & kLeftButton)) continue;

    const int x = mouse_x, y = mouse_y;
    const int y0 = strip_top(page);
    // A click in the band above the anim strip would count as its first row.
    StripHit hit{StripHitResult::kNothing, -1};
    if (y >= y0) hit = strip_hit(x, y, y0, page.kind);
    platform::wait_mouse_release(kLeftButton);
    draw_page(page);
    if (hit.result == StripHitResult::kPicked) {
      item = hit.item;
      return PageEnd::kPicked;
    }
  }
}

}  // namespace

void run_block_picker() {
  if (!screen || !project.blocks) return;
  int block = -1, anim = -1;

  draw_page(kBlockPage);
  platform::drop_wheel_notches();
  platform::wait_mouse_release(kRightButton);
  PageEnd end = run_page(kBlockPage, block);
  if (end == PageEnd::kPicked) project.current_brush = 0;

  if (end == PageEnd::kRightButton) {
    project.anim_count = static_cast<int16_t>(project.anim_area ? count_anims() : 0);
    if (project.anim_count != 0) {
      draw_page(kAnimPage);
      platform::wait_mouse_release(kRightButton);
      if (run_page(kAnimPage, anim) == PageEnd::kPicked) project.current_brush = 0;
    }
  }

  show_mouse(nullptr);
  if (anim >= 0) {
    project.current_anim = static_cast<int16_t>(anim);
  } else if (block >= 0) {
    project.current_anim = -1;
    project.current_block = static_cast<int16_t>(block);
  }
}
