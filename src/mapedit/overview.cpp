#include "mapedit/overview.h"

#include <allegro.h>

#include <algorithm>

#include "draw/overview_picture.h"
#include "draw/view_geometry.h"
#include "model/project.h"
#include "platform/bitmap.h"
#include "platform/parallel.h"
#include "platform/platform.h"
#include "ui/ui_draw.h"

namespace {

constexpr int kLeftButton = 1;
// The picture is made by as many threads as there are processors, up to
// this many.
constexpr int kMostThreads = 8;

constexpr HelpLine kHelpLines[] = {
    {54, 10, "Keys for the Map Overview"},
    {16, 30, "Left click = Show that place"},
    {16, 40, "Left drag  = Move the view box,"},
    {16, 50, "             release to show it"},
    {16, 60, "ESC or m = Back, view unchanged"},
    {16, 70, "F1 = Show this help page"},
};
constexpr int kHelpHeight = 90;

class Overview {
 public:
  Overview(const OverviewFit& fit, BitmapPtr picture)
      : fit_(fit), picture_(std::move(picture)), view_(current_view()) {
    shown_ = {view_.view_x, view_.view_y};
  }

  void run() {
    draw_all();
    show_mouse(screen);
    // The m that opened the overview must not close it.
    platform::wait_key_release(KEY_M);
    for (;;) {
      platform::poll_input();
      if (project.display_switched) {
        project.display_switched = 0;
        draw_all();
      }
      if (key[KEY_ESC] || key[KEY_M]) {
        platform::wait_key_release(key[KEY_ESC] ? KEY_ESC : KEY_M);
        return;
      }
      if (key[KEY_F1]) show_overview_help();
      if (mouse_b & kLeftButton) {
        if (view_.above_panel(mouse_y)) {
          follow_the_pointer();
          return;
        }
        platform::wait_mouse_release(kLeftButton);
      }
    }
  }

 private:
  // Draws only inside the map area, so that the box's paper edge never
  // reaches the panel.
  class MapAreaClip {
   public:
    explicit MapAreaClip(int area_height) {
      get_clip_rect(screen, &l_, &t_, &r_, &b_);
      set_clip_rect(screen, l_, t_, r_, std::min(b_, area_height - 1));
    }
    ~MapAreaClip() { set_clip_rect(screen, l_, t_, r_, b_); }
    MapAreaClip(const MapAreaClip&) = delete;
    MapAreaClip& operator=(const MapAreaClip&) = delete;

   private:
    int l_, t_, r_, b_;
  };

  void draw_all() {
    HiddenMouse hidden;
    ScreenAcquire hold;
    MapAreaClip clip(view_.area_height);
    rectfill(screen, 0, 0, project.screen_width - 1, view_.area_height - 1, 0);
    draw_picture_and_box();
  }

  void draw_picture_and_box() {
    blit(picture_.get(), screen, 0, 0, fit_.left, fit_.top, fit_.width, fit_.height);
    // The ring around the picture, where a box at its edge puts its paper.
    rect(screen, fit_.left - 1, fit_.top - 1, fit_.left + fit_.width, fit_.top + fit_.height, 0);
    const OverviewBox b = overview_box(shown_.x, shown_.y, view_.columns, view_.rows,
                                       project.map_width, project.map_height, fit_);
    const int x1 = fit_.left + b.x1, y1 = fit_.top + b.y1;
    const int x2 = fit_.left + b.x2, y2 = fit_.top + b.y2;
    rect(screen, x1 - 1, y1 - 1, x2 + 1, y2 + 1, project.ui_paper_colour);
    rect(screen, x1, y1, x2, y2, project.ui_ink_colour);
  }

  // The view position that puts the cell under the pointer in the middle of
  // the view, within the map.
  ViewPosition position_at(int x, int y) const {
    const int px = std::clamp(x - fit_.left, 0, fit_.width - 1);
    const int py = std::clamp(y - fit_.top, 0, fit_.height - 1);
    const int cx = overview_cell_at(px, project.map_width, fit_.width);
    const int cy = overview_cell_at(py, project.map_height, fit_.height);
    return {std::clamp(cx - view_.columns / 2, 0, view_.furthest_view_x(project.map_width)),
            std::clamp(cy - view_.rows / 2, 0, view_.furthest_view_y(project.map_height))};
  }

  // While the button is held the box follows the pointer; where it is when
  // the button comes up is where the map editor goes back to.
  void follow_the_pointer() {
    for (;;) {
      const ViewPosition p = position_at(mouse_x, mouse_y);
      if (!(p == shown_)) {
        shown_ = p;
        HiddenMouse hidden;
        ScreenAcquire hold;
        MapAreaClip clip(view_.area_height);
        draw_picture_and_box();
      }
      if (!(mouse_b & kLeftButton)) break;
      platform::wait_retrace();
    }
    project.view_x = static_cast<int16_t>(shown_.x);
    project.view_y = static_cast<int16_t>(shown_.y);
  }

  OverviewFit fit_;
  BitmapPtr picture_;
  ViewGeometry view_;
  ViewPosition shown_;
};

}  // namespace

void show_overview_help() {
  show_help_page(HelpPage{kHelpLines, true, 300, kHelpHeight});
}

void run_overview() {
  if (!screen || !project.current_cells()) return;
  const ViewGeometry view = current_view();
  if (!view.usable() || view.area_height <= 0 || project.screen_width <= 0) return;
  const OverviewFit fit =
      fit_overview(project.map_width, project.map_height, project.screen_width, view.area_height);
  BitmapPtr picture(create_bitmap_ex(bitmap_color_depth(screen), fit.width, fit.height));
  if (!picture) return;
  if (!draw_overview_picture(picture.get(), platform::usable_processors(kMostThreads))) return;
  Overview(fit, std::move(picture)).run();
}
