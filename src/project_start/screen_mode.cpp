/*
 * Sets the graphics mode from the size and depth kept in the project, whether the user picked them
 * or a loaded map brought them. Either way the project's fields are written first, with
 * panel_height derived from the new width, and set_mode_with_fallback then tries the depths in
 * turn. A mode that cannot be set ends the program through no_screen_exit, though a loaded map
 * first gets a second try at another size. Colours are renewed only after the mode, because they
 * follow its depth.
 */
#include "project_start/screen_mode.h"

#include <allegro.h>

#include "model/project.h"
#include "platform/platform.h"
#include "platform/text_mode.h"
#include "ui/gui_colours.h"

namespace {

// The depths tried after the requested one, in order.
constexpr int kFallbackDepths[] = {16, 15};

// The depths stored pixels can be in. The selector offers no others, but a
// depth without a pixel size would leave every graphic zero bytes long.
bool known_depth(int depth) { return bytes_per_pixel(depth) > 0; }

void refuse_small_resolution() {
  platform::alert("Minimum resolution 320*200", nullptr, nullptr, "&OK", nullptr, 'o', 0);
}

}  // namespace

bool select_screen_mode(bool take_depth) {
  int card = GFX_AUTODETECT;
  // The selector works on copies, so a cancel leaves the project as it was, even after a refused
  // pick such as 300 x 180.
  int w = project.screen_width;
  int h = project.screen_height;
  int depth = project.screen_depth;
  for (;;) {
    if (platform::gfx_mode_select_ex(&card, &w, &h, &depth) == 0) return false;
    // One alert for each dimension that is too small; the selector then
    // opens again on what was just chosen.
    if (w < kMinScreenWidth) refuse_small_resolution();
    if (h < kMinScreenHeight) refuse_small_resolution();
    if (w >= kMinScreenWidth && h >= kMinScreenHeight) break;
  }

  project.screen_height = static_cast<int16_t>(h);
  project.screen_width = static_cast<int16_t>(w);
  project.panel_height = static_cast<int16_t>(panel_height_for_width(w));
  // Without take_depth the selector's depth is ignored, which keeps the project's stored pixels
  // and its depth fields in agreement.
  if (take_depth && known_depth(depth))
    project.map_depth = project.screen_depth = static_cast<int16_t>(depth);

  set_project_screen_mode(card);

  if (project.screen_depth == 8 && project.colour_map) {
    colour_map_to_palette(project.colour_map.get());
    set_palette(project.palette);
  }
  // set_text_mode takes the paper colour, so the editor colours must be renewed before it.
  set_ui_colours();
  set_text_mode(project.ui_paper_colour);
  set_gui_colours();
  return true;
}

void use_screen_in_force() {
  if (!screen) return;
  project.screen_width = static_cast<int16_t>(screen->w);
  project.screen_height = static_cast<int16_t>(screen->h);
  project.panel_height = static_cast<int16_t>(panel_height_for_width(screen->w));
}

void change_screen_mode() {
  if (platform::alert("WARNING: Best to save your map", "before doing this. Only",
                      "click OK after saving!", "&OK", "&Cancel", 'o', 'c') == 1)
    select_screen_mode(false);
}

void no_screen_exit() {
  platform::allegro_message("Can't set screen");
  platform::fatal_exit(-1);
}

// Allegro applies the colour depth at the next mode set, so it is given before each try. A request
// for 32 tries 32, 16 and 15, and on failure 15 stays as the colour depth.
int set_mode_with_fallback(int depth, int w, int h, int card) {
  platform::set_color_depth(depth);
  if (platform::set_gfx_mode(card, w, h, 0, 0) == 0) return 0;
  for (int fallback : kFallbackDepths) {
    platform::set_color_depth(fallback);
    if (platform::set_gfx_mode(card, w, h, 0, 0) == 0) return 0;
  }
  return -1;
}

platform::ScreenSize screen_for_desktop(platform::ScreenSize stored, platform::ScreenSize desktop) {
  if (platform::fits_desktop(stored, 1, desktop)) return stored;
  return platform::largest_offered_size(desktop, {kMinScreenWidth, kMinScreenHeight});
}

namespace {

// An unchanged size returns early, which also keeps the panel_height the project already holds.
void use_screen_size(platform::ScreenSize size) {
  if (size.w == project.screen_width && size.h == project.screen_height) return;
  project.screen_width = static_cast<int16_t>(size.w);
  project.screen_height = static_cast<int16_t>(size.h);
  project.panel_height = static_cast<int16_t>(panel_height_for_width(size.w));
}

}  // namespace

void set_loaded_screen_mode() {
  const platform::ScreenSize desktop = platform::desktop();
  use_screen_size(screen_for_desktop({project.screen_width, project.screen_height}, desktop));
  if (set_mode_with_fallback(project.screen_depth, project.screen_width, project.screen_height) ==
      0)
    return;
  const platform::ScreenSize largest =
      platform::largest_offered_size(desktop, {kMinScreenWidth, kMinScreenHeight});
  // The largest size has just failed at every depth if it is the project's own, so trying it again
  // would gain nothing.
  if (largest.w == project.screen_width && largest.h == project.screen_height) no_screen_exit();
  use_screen_size(largest);
  set_project_screen_mode();
}

void set_project_screen_mode(int card) {
  if (set_mode_with_fallback(project.screen_depth, project.screen_width, project.screen_height,
                             card) != 0)
    no_screen_exit();
}
