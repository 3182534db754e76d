#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "files/file_ptr.h"
#include "platform/allegro_scaling.h"
#include "platform/mode_selector.h"

namespace platform {
namespace {

// The input trace, for the end-to-end tests. A test drives the real program
// from outside and cannot tell when a poll has read what it sent, nor when
// the program has acted on it; a press and a move sent together can reach
// one poll as a press at the new place. With ZORWICK_INPUT_TRACE=<file> in
// the environment, every poll appends a line to that file for each change of
// the input it sees, and the next poll after such a poll says so, each
// written out at once:
//   key <scancode> down        key[<scancode>] went down (up: went up)
//   mouse <x> <y> <buttons>    the pointer moved or mouse_b changed (in
//                              screen pixels, whatever the window's scale)
//   wheel <z>                  the wheel turned: mouse_z is now <z>
//   poll                       a poll after the lines above: the program has
//                              done what it does with that input and come
//                              back for more
// so that the test sends its next event only once the program is done with
// the last one. Only the program's own polls write: Allegro's GUI calls
// (alerts, dialogs, the file and mode selectors) read the input themselves
// and leave no line. Without the variable the file is never opened and a
// poll costs one test.
class InputTrace {
 public:
  InputTrace() {
    const char* path = std::getenv("ZORWICK_INPUT_TRACE");
    if (path && *path) file_ = files::open_file(path, "a");
  }
  void note_changes() {
    if (!file_) return;
    const bool after_changes = changed_;
    if (after_changes) std::fputs("poll\n", file_.get());
    changed_ = false;
    for (int k = 1; k < KEY_MAX; ++k) {
      const bool down = key[k] != 0;
      if (down == keys_[k]) continue;
      keys_[k] = down;
      changed_ = true;
      std::fprintf(file_.get(), "key %d %s\n", k, down ? "down" : "up");
    }
    const int x = mouse_x, y = mouse_y, b = mouse_b;
    if (x != x_ || y != y_ || b != b_) {
      x_ = x;
      y_ = y;
      b_ = b;
      changed_ = true;
      std::fprintf(file_.get(), "mouse %d %d %d\n", x, y, b);
    }
    if (mouse_z != z_) {
      z_ = mouse_z;
      changed_ = true;
      std::fprintf(file_.get(), "wheel %d\n", z_);
    }
    if (after_changes || changed_) std::fflush(file_.get());
  }

 private:
  files::FilePtr file_;
  std::array<bool, KEY_MAX> keys_{};
  int x_ = -1, y_ = -1, b_ = -1;
  bool changed_ = false;  // the last poll wrote a change
  int z_ = 0;  // Allegro's wheel starts at 0
};

// The program's backend: Allegro itself, its modes shown at the window
// scale (allegro_scaling.h).
class AllegroBackend final : public Backend {
 public:
  int install_system() override {
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0) return -1;
    install_keyboard();
    install_mouse();
    install_timer();
    // Asked before any mode is set: a full-screen mode may change it.
    desktop_known_ = ::get_desktop_resolution(&desktop_w_, &desktop_h_) == 0;
    return 0;
  }
  void shutdown_system() override {
    end_scaled_screen();
    allegro_exit();
  }
  void poll_input() override {
    // Polled, key[], key_shifts, the key buffer and mouse_* change only
    // here (Allegro's GUI polls the same way), never from Allegro's input
    // thread while a pass reads them: a pass acts on the state the poll
    // before it saw and traced, even when a release follows the press at
    // once. A short rest keeps an idle polling loop from burning a core.
    poll_keyboard();
    poll_scaled_pointer();
    rest(1);
    present_when_due();
    // Last, so that the trace tells the state the caller goes on with.
    trace_.note_changes();
  }
  int alert(const char* s1, const char* s2, const char* s3, const char* b1, const char* b2, int c1,
            int c2) override {
    return ::alert(s1, s2, s3, b1, b2, c1, c2);
  }
  int do_dialog(DIALOG* dialog, int focus_obj) override { return ::do_dialog(dialog, focus_obj); }
  int file_select_ex(const char* message, char* path, const char* ext, int size, int w,
                     int h) override {
    return ::file_select_ex(message, path, ext, size, w, h);
  }
  int gfx_mode_select_ex(int* card, int* w, int* h, int* color_depth) override {
    return select_gfx_mode(card, w, h, color_depth, desktop());
  }
  void set_color_depth(int depth) override { ::set_color_depth(depth); }
  // The mode's window at the largest scale up to the limit that fits the
  // desktop; when that window cannot be had, the mode at 1 x 1.
  int set_gfx_mode(int card, int w, int h, int v_w, int v_h) override {
    end_scaled_screen();
    const int scale = fitting_scale({w, h}, scale_limit_, desktop());
    if (scale > 1 && ::set_gfx_mode(card, w * scale, h * scale, 0, 0) == 0) {
      if (begin_scaled_screen(scale)) {
        scale_limit_ = scale;
        return 0;
      }
    }
    return ::set_gfx_mode(card, w, h, v_w, v_h);
  }
  int get_desktop_resolution(int* w, int* h) override {
    if (!desktop_known_) return -1;
    *w = desktop_w_;
    *h = desktop_h_;
    return 0;
  }
  void set_window_scale(int at_most) override {
    scale_limit_ = std::clamp(at_most, kMinWindowScale, kMaxWindowScale);
  }
  void vsync() override {
    present_now();
    ::vsync();
  }
  // In a message box where the system has one, and on standard error
  // always, ending with a newline: Allegro alone writes to standard output
  // without a system driver, and without the newline.
  void allegro_message(const char* text) override {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    if (system_driver && system_driver->message) system_driver->message(text);
  }
  void set_window_title(const char* title) override { ::set_window_title(title); }
  int set_display_switch_callback(int dir, void (*cb)()) override {
    return ::set_display_switch_callback(dir, cb);
  }
  void remove_display_switch_callback(void (*cb)()) override {
    ::remove_display_switch_callback(cb);
  }
  [[noreturn]] void fatal_exit(int status) override {
    // Allegro shuts down on the way out, with its own screen.
    end_scaled_screen();
    std::exit(status);
  }

 private:
  ScreenSize desktop() const {
    return desktop_known_ ? ScreenSize{desktop_w_, desktop_h_} : kUnknownDesktop;
  }

  InputTrace trace_;
  bool desktop_known_ = false;
  int desktop_w_ = 0;
  int desktop_h_ = 0;
  int scale_limit_ = kMinWindowScale;
};

AllegroBackend allegro_backend;
Backend* installed = &allegro_backend;

}  // namespace

Backend& backend() { return *installed; }

void install_backend(Backend* b) { installed = b ? b : &allegro_backend; }

namespace {

constexpr int kLockKeys[] = {KEY_SCRLOCK, KEY_NUMLOCK, KEY_CAPSLOCK};

bool is_lock_key(int scancode) {
  for (const int k : kLockKeys)
    if (k == scancode) return true;
  return false;
}

}  // namespace

bool input_held() {
  if (mouse_b) return true;
  // Starts at 1 because Allegro's scancodes do; key[0] is no key.
  for (int k = 1; k < KEY_MAX; ++k)
    if (key[k] && !is_lock_key(k)) return true;
  return false;
}

void settle_input() {
  while (input_held()) poll_input();
  clear_keybuf();
  drop_wheel_notches();
}

namespace {
int wheel_seen = 0;  // mouse_z at the last take or drop
}  // namespace

int take_wheel_notches() {
  const int z = mouse_z;
  const int notches = z - wheel_seen;
  wheel_seen = z;
  return notches;
}

void drop_wheel_notches() { wheel_seen = mouse_z; }

void wait_key_release(int scancode) {
  // Polls before the first test, so that even a key already up is judged on fresh input.
  do {
    poll_input();
  } while (key[scancode]);
}

void wait_mouse_release(int buttons) {
  do {
    poll_input();
  } while (mouse_b & buttons);
}

void wait_mouse_press() {
  do {
    poll_input();
  } while (!mouse_b);
}

void wait_retrace() {
  poll_input();
  vsync();
}

}  // namespace platform
