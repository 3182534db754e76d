/*
 * Feeds wheel notches and middle-button drags through the calculations of view_moves.h and scrolls
 * the map view to the result.
 */
#include "mapedit/view_drag.h"

#include <allegro.h>

#include "draw/view_geometry.h"
#include "mapedit/map_view.h"
#include "mapedit/view_moves.h"
#include "model/project.h"
#include "platform/platform.h"

namespace {

// The middle button's bit in Allegro's mouse_b.
constexpr int kMiddleButton = 4;

// Redraws only when the view moved.
void show_view(ViewPosition to) {
  if (to.x == project.view_x && to.y == project.view_y) return;
  scroll_map_view(to);
}

}  // namespace

void scroll_view_with_wheel(int notches) {
  if (notches == 0) return;
  const ViewGeometry view = current_view();
  if (!view.usable()) return;
  show_view(
      wheel_view(view, project.map_width, project.map_height, notches, key_shifts & KB_SHIFT_FLAG));
}

void drag_view_with_middle_button() {
  // Each pass measures from this fixed start, so small movements add up: with cells 16 pixels
  // wide, two moves of 10 pixels make one cell, where measuring pass by pass would give none.
  const ViewGeometry at_start = current_view();
  const int from_x = mouse_x, from_y = mouse_y;
  while (mouse_b & kMiddleButton) {
    show_view(dragged_view(at_start, {project.view_x, project.view_y}, project.map_width,
                           project.map_height, from_x, from_y, mouse_x, mouse_y));
    update_map_cursor();
    platform::poll_input();
  }
  // The wheel turned while dragging moves nothing afterwards.
  platform::drop_wheel_notches();
}
