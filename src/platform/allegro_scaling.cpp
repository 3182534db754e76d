#include "platform/allegro_scaling.h"

#include <allegro.h>

#include <chrono>

#include "platform/window_scale.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How often a poll looks for a changed frame: often enough that a picture
// follows the input at a display's rate, seldom enough that an idle editor
// spends little on looking (one comparison of the frame with the last one
// shown, a few hundred microseconds for the largest frames).
constexpr auto kLookInterval = std::chrono::milliseconds(15);

struct Scaled {
  ScaledWindow window;
  int window_w = 0;  // what SCREEN_W and SCREEN_H read before the take-over
  int window_h = 0;
  Clock::time_point last_look{};
};
Scaled scaled;

// Allegro's own GUI mouse hooks, put back when no mode is scaled.
struct GuiHooks {
  int (*x)();
  int (*y)();
  int (*z)();
  int (*b)();
};
GuiHooks allegro_hooks{};
bool hooks_saved = false;

// Allegro's dialogs read the pointer through these. The buttons are read on
// every pass of a dialog's loop, which is where the frame reaches the window
// while a dialog is up.
int gui_pointer_x() {
  poll_scaled_pointer();
  return mouse_x;
}
int gui_pointer_y() {
  poll_scaled_pointer();
  return mouse_y;
}
int gui_pointer_z() {
  poll_scaled_pointer();
  return mouse_z;
}
int gui_pointer_b() {
  poll_scaled_pointer();
  present_when_due();
  return mouse_b;
}

}  // namespace

bool begin_scaled_screen(int scale) {
  end_scaled_screen();
  if (!screen || !gfx_driver || !scaled.window.open(screen, scale)) return false;
  BITMAP* const frame = scaled.window.frame();
  scaled.window_w = gfx_driver->w;
  scaled.window_h = gfx_driver->h;
  gfx_driver->w = frame->w;
  gfx_driver->h = frame->h;
  // Allegro keeps the pointer in the window's pixels; the mouse range it set
  // for the mode stays the window's.
  set_mouse_range(0, 0, scaled.window_w - 1, scaled.window_h - 1);
  screen = frame;
  enable_hardware_cursor();
  select_mouse_cursor(MOUSE_CURSOR_ARROW);
  if (!hooks_saved) {
    allegro_hooks = {gui_mouse_x, gui_mouse_y, gui_mouse_z, gui_mouse_b};
    hooks_saved = true;
  }
  gui_mouse_x = gui_pointer_x;
  gui_mouse_y = gui_pointer_y;
  gui_mouse_z = gui_pointer_z;
  gui_mouse_b = gui_pointer_b;
  scaled.last_look = Clock::now();
  poll_scaled_pointer();
  return true;
}

void end_scaled_screen() {
  if (!scaled.window.is_open()) return;
  // The pointer is never left shown on a bitmap about to go.
  show_mouse(nullptr);
  screen = scaled.window.window();
  if (gfx_driver) {
    gfx_driver->w = scaled.window_w;
    gfx_driver->h = scaled.window_h;
  }
  select_mouse_cursor(MOUSE_CURSOR_ALLEGRO);
  disable_hardware_cursor();
  gui_mouse_x = allegro_hooks.x;
  gui_mouse_y = allegro_hooks.y;
  gui_mouse_z = allegro_hooks.z;
  gui_mouse_b = allegro_hooks.b;
  scaled.window.close();
}

int screen_scale() { return scaled.window.is_open() ? scaled.window.scale() : 1; }

void poll_scaled_pointer() {
  // Only a poll that read the mouse leaves window pixels to divide.
  if (poll_mouse() != 0) return;
  const int scale = screen_scale();
  if (scale == 1) return;
  mouse_x = mouse_x / scale;
  mouse_y = mouse_y / scale;
  mouse_pos = (mouse_x << 16) | (mouse_y & 0xFFFF);
}

void present_when_due() {
  if (!scaled.window.is_open()) return;
  const Clock::time_point now = Clock::now();
  if (now - scaled.last_look < kLookInterval) return;
  scaled.last_look = now;
  scaled.window.present();
}

void present_now() {
  if (!scaled.window.is_open()) return;
  scaled.last_look = Clock::now();
  scaled.window.present();
}

}  // namespace platform
