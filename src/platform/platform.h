// The seam between the screens and the machine. Screens draw on Allegro's
// `screen` directly and read Allegro's own `key`, `key_shifts`, `mouse_x`,
// `mouse_y` and `mouse_b`; everything else that talks to the machine (input
// polling, the GUI calls, mode setting, retrace waits, the fatal exit) goes
// through here, so that a test can install a scripted backend and run any
// screen headless.
#pragma once

#include <allegro.h>

#include <cstdlib>

#include "platform/screen_fit.h"

namespace platform {

class Backend {
 public:
  virtual ~Backend() = default;

  // Installs Allegro with its keyboard, mouse and timer (0 on success), and
  // shuts it down again. Only the program's backend does either; a test
  // process keeps its own driverless Allegro for the whole run, so by
  // default these do nothing.
  virtual int install_system() { return 0; }
  virtual void shutdown_system() {}

  // Called once per pass of every polling loop and inside every wait. The
  // program's backend lets Allegro update its input state; a test backend
  // advances its input script (and fails the test when the script runs out).
  virtual void poll_input() = 0;

  // Allegro's GUI calls, with Allegro's arguments and results.
  virtual int alert(const char* s1, const char* s2, const char* s3, const char* b1, const char* b2,
                    int c1, int c2) = 0;
  virtual int do_dialog(DIALOG* dialog, int focus_obj) = 0;
  virtual int file_select_ex(const char* message, char* path, const char* ext, int size, int w,
                             int h) = 0;
  virtual int gfx_mode_select_ex(int* card, int* w, int* h, int* color_depth) = 0;

  // Mode setting: a test backend makes `screen` a memory bitmap of that size
  // and depth, or fails when told to.
  virtual void set_color_depth(int depth) = 0;
  virtual int set_gfx_mode(int card, int w, int h, int v_w, int v_h) = 0;

  // The desktop's size in pixels into w and h (0), or -1 when the system
  // cannot tell. A backend without a desktop cannot.
  virtual int get_desktop_resolution(int* w, int* h) {
    (void)w;
    (void)h;
    return -1;
  }

  // The largest window scale (1 to 4) for the modes set from now on. Each
  // mode is shown at the largest scale up to that limit at which its window
  // fits the desktop, and a lower scale found so becomes the limit for the
  // modes after it. The screens never see the scale: they draw on `screen`
  // and read the pointer in screen pixels. A backend without windows shows
  // every mode at 1 x 1.
  virtual void set_window_scale(int at_most) { (void)at_most; }

  virtual void vsync() = 0;
  virtual void allegro_message(const char* text) = 0;
  virtual void set_window_title(const char* title) = 0;
  virtual int set_display_switch_callback(int dir, void (*cb)()) = 0;
  virtual void remove_display_switch_callback(void (*cb)()) = 0;

  // Ends the program with the status (`exit` in the program). A test backend
  // throws instead, which ends the test's call but not the test process.
  [[noreturn]] virtual void fatal_exit(int status) = 0;
};

// The backend in use. Until another is installed it is the Allegro backend.
Backend& backend();
// Installs a backend (nullptr restores the Allegro backend). The caller keeps
// ownership and must keep it alive while installed.
void install_backend(Backend* b);

// Waits, polling, until no key of key[] and no mouse button is down, then
// empties Allegro's key buffer and drops the wheel's notches: the key or
// button that closed an alert, a dialog or a selector is over, and nothing
// typed or turned meanwhile is left, before the screen below looks at the
// input, so that one press acts once. Every GUI shortcut below ends with
// it, and so does the return of a sub-screen.
// The lock keys do not count: some drivers report them as held while on.
void settle_input();
// True while a key (other than a lock key) or a mouse button is down.
bool input_held();

// The notches the wheel turned (mouse_z's change, up counting up) since the
// last take or drop; a screen takes them once a pass. Dropping forgets them:
// a screen drops them as it opens, and settle_input does, so that a wheel
// turned in a dialog or in another screen acts on nothing.
int take_wheel_notches();
void drop_wheel_notches();

// Shortcuts to the installed backend; the GUI calls settle the input before
// they return.
inline int install_system() { return backend().install_system(); }
inline void shutdown_system() { backend().shutdown_system(); }
inline void poll_input() { backend().poll_input(); }
inline int alert(const char* s1, const char* s2, const char* s3, const char* b1, const char* b2,
                 int c1, int c2) {
  const int answer = backend().alert(s1, s2, s3, b1, b2, c1, c2);
  settle_input();
  return answer;
}
inline int do_dialog(DIALOG* dialog, int focus_obj) {
  const int closed_by = backend().do_dialog(dialog, focus_obj);
  settle_input();
  return closed_by;
}
inline int file_select_ex(const char* message, char* path, const char* ext, int size, int w = 0,
                          int h = 0) {
  const int chosen = backend().file_select_ex(message, path, ext, size, w, h);
  settle_input();
  return chosen;
}
inline int gfx_mode_select_ex(int* card, int* w, int* h, int* color_depth) {
  const int chosen = backend().gfx_mode_select_ex(card, w, h, color_depth);
  settle_input();
  return chosen;
}
inline void set_color_depth(int depth) { backend().set_color_depth(depth); }
inline int set_gfx_mode(int card, int w, int h, int v_w, int v_h) {
  return backend().set_gfx_mode(card, w, h, v_w, v_h);
}
inline void vsync() { backend().vsync(); }
// The desktop's size, or kUnknownDesktop when the system cannot tell.
inline ScreenSize desktop() {
  ScreenSize s;
  if (backend().get_desktop_resolution(&s.w, &s.h) != 0 || s.w <= 0 || s.h <= 0)
    return kUnknownDesktop;
  return s;
}
inline void set_window_scale(int at_most) { backend().set_window_scale(at_most); }
inline void allegro_message(const char* text) { backend().allegro_message(text); }
inline void set_window_title(const char* title) { backend().set_window_title(title); }
inline int set_display_switch_callback(int dir, void (*cb)()) {
  return backend().set_display_switch_callback(dir, cb);
}
inline void remove_display_switch_callback(void (*cb)()) {
  backend().remove_display_switch_callback(cb);
}
[[noreturn]] inline void fatal_exit(int status) {
  backend().fatal_exit(status);
  std::abort();  // not reached: every backend's fatal_exit ends the call
}

// Waits built on poll_input.
void wait_key_release(int scancode);       // until key[scancode] is up
void wait_mouse_release(int buttons = 7);  // until none of these mouse_b bits is down
void wait_mouse_press();                   // until any mouse button is down
void wait_retrace();                       // one poll, then vsync

}  // namespace platform
