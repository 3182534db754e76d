#include "mapedit/anim_preview.h"

#include <allegro.h>

#include "mapedit/anim_draw.h"
#include "anim/anim_engine.h"
#include "mapedit/map_view.h"
#include "model/project.h"
#include "platform/platform.h"
#include "ui/keys.h"
#include "ui/ui_draw.h"

namespace {

// A tick lasts preview_speed + 1 retraces. The arrows keep it within 0..12;
// a start resets a saved value outside 0..4.
constexpr int kFastest = 0;
constexpr int kSlowest = 12;
constexpr int kSlowestAtStart = 4;

constexpr const char* kPreviewHelp = "Left/Right Arrow = Alter Speed, ESC ends";

// One retrace and the keys read after it. An arrow acts once per press: the
// animation stands still until it is released. True once ESC has been seen.
bool retrace_and_keys() {
  platform::poll_input();
  platform::vsync();
  const bool esc = plain_key(KEY_ESC);
  if (plain_key(KEY_LEFT)) {
    if (project.preview_speed > kFastest) --project.preview_speed;
    platform::wait_key_release(KEY_LEFT);
  }
  if (plain_key(KEY_RIGHT)) {
    if (project.preview_speed < kSlowest) ++project.preview_speed;
    platform::wait_key_release(KEY_RIGHT);
  }
  return esc;
}

}  // namespace

void run_anim_preview() {
  reset_anims();
  if (!project.anim_area || project.anim_count == 0) return;

  {
    HiddenMouse hidden;
    ScreenAcquire hold;
    if (screen) clear_bitmap(screen);
  }
  draw_map_view();  // the still picture: anims show their reference blocks

  show_mouse(nullptr);  // hidden until the end
  {
    ScreenAcquire hold;
    draw_text_highlighted(project.screen_width / 2 - 160, project.screen_height - 15, kPreviewHelp);
  }
  if (project.preview_speed > kSlowestAtStart || project.preview_speed < kFastest)
    project.preview_speed = kFastest;

  bool esc = false;
  while (!esc) {
    // The length of a wait is fixed when it starts; ESC ends it early, but
    // the tick after it is still played.
    const int retraces = project.preview_speed + 1;
    for (int r = 0; r < retraces && !esc; ++r) esc = retrace_and_keys();
    step_anims();
    draw_anims();
  }
  platform::wait_key_release(KEY_ESC);
  release_anim_draw_cache();
  reset_anims();
}
