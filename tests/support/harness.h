// The headless harness every screen test runs on: a scripted platform backend
// that feeds Allegro's own input variables from a queue of input states,
// answers the GUI calls from queues of answers, records what was asked, and
// turns mode setting into a memory `screen`.
//
// A test queues everything first, then calls the screen:
//
//   harness.press(KEY_ESC);
//   harness.answer_alert(1);
//   run_map_editor();
//   EXPECT_EQ(harness.alerts.at(0).s1, "Sure you want to quit?");
//
// Every poll_input() applies the next queued input state. When the screen
// polls past the end of the script, or asks a question no answer was queued
// for, a ScriptError is thrown out of the screen; gtest reports its message.
// Nothing can hang: every poll consumes a step, and the waiting steps have a
// poll limit.
//
// An alert, dialog, file selector or mode selector returns with the key or
// button that was down when it opened let go (InputScript::let_go): the rest
// of that press passes while it is up, so the platform seam's wait for the
// release (settle_input) finds nothing down and takes no poll, and a press()
// costs the same polls with or without a dialog in between. A key that a
// dialog answer sets down (the key that closed it, still held) stays down:
// the seam then polls the script until it is released.
//
// Headless, Allegro has no graphics driver: SCREEN_W and SCREEN_H read 0 and
// Allegro's own vsync would crash. Screens use project.screen_width/height and
// platform::vsync, as they do anyway.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <bitset>
#include <cctype>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/bitmap.h"
#include "platform/platform.h"

namespace harness {

// The screen asked for more than the test scripted (input, an alert answer,
// a dialog answer, ...). The message says what was asked.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// platform::fatal_exit under the harness: ends the call under test, not the
// test process.
class FatalExit : public std::runtime_error {
 public:
  explicit FatalExit(int status);
  int status;
};

struct Point {
  int x, y;
};

// What one poll writes into key[], key_shifts, mouse_x, mouse_y and mouse_b.
struct InputState {
  std::bitset<KEY_MAX> keys;
  int shifts = 0;
  int x = 0;
  int y = 0;
  int buttons = 0;
  int z = 0;  // mouse_z: the wheel's notches, up counting up
};

// The queue of input states. Each builder appends polls and returns the
// script, so a scenario reads as one chain. A builder starts from the state
// the previous steps leave (the pointer stays where it was moved, say).
class InputScript {
 public:
  // Down for one poll (with the modifier flags, and their keys, held), then
  // up for one poll.
  InputScript& press(int scancode, int shifts = 0);
  InputScript& press_shift(int scancode) { return press(scancode, KB_SHIFT_FLAG); }
  // Down for `polls` polls, then up for one.
  InputScript& hold(int scancode, int polls, int shifts = 0);
  // One poll each: a lasting change, for sequences the builders above don't give.
  InputScript& key_down(int scancode);
  InputScript& key_up(int scancode);
  InputScript& set_shifts(int shifts);
  InputScript& move(int x, int y);
  InputScript& mouse_down(int button = 1);
  InputScript& mouse_up();
  // The buttons go up and the pointer moves there in the same poll, as when
  // both happen between two polls of the screen.
  InputScript& release_at(int x, int y);
  // Moves there with the button down for one poll, then up for one poll
  // (button: 1 left, 2 right, 4 middle, as mouse_b's bits).
  InputScript& click(int x, int y, int button = 1);
  // The button goes down at the first point, stays down for one poll at each
  // point, and goes up at the last.
  InputScript& drag(const std::vector<Point>& points, int button = 1);
  // drag() through the centres of these cells of a grid of cell_w x cell_h
  // pixels starting at the screen's corner (the map view's layout).
  InputScript& drag_cells(const std::vector<Point>& cells, int cell_w, int cell_h, int button = 1);
  // The wheel turned by `notches` (up when positive) for one poll, mouse_z
  // counting on from where it stands, as Allegro's does.
  InputScript& wheel(int notches);
  // `polls` polls with nothing changing.
  InputScript& idle(int polls = 1);
  // Polls with nothing changing until `done` holds (checked before each
  // poll), for waits whose length the test need not know; more than
  // `max_polls` polls fail the test with `what` in the message.
  InputScript& poll_until(std::function<bool()> done, std::string what, int max_polls = 10000);
  // One poll with nothing changing, during which `action` runs: for what
  // happens behind the screen's back (a display switch, another drawing).
  InputScript& at_poll(std::function<void()> action);

  // Applies the next step to Allegro's variables; ScriptError when none is left.
  void poll();
  // What key[] and mouse_b hold now.
  static InputState held_now();
  // The user lets go of `held` (what was down when a dialog opened) while the
  // dialog is up: the queued steps that go on holding any of it (the rest of
  // a long press) are dropped, since they pass before the dialog closes, and
  // key[], key_shifts and mouse_b read it up, without a poll. The next poll
  // applies the next step as usual; the pointer stays where the dropped steps
  // left it.
  void let_go(const InputState& held);
  // Polls applied so far, and steps still queued.
  int polls() const { return polls_; }
  size_t steps_left() const { return steps_.size(); }

 private:
  struct Step {
    InputState state;
    std::function<bool()> until;
    std::function<void()> action;
    std::string what;
    int max_polls = 0;
    int waited = 0;
  };
  void push(const InputState& s);
  void apply(const InputState& s);
  std::deque<Step> steps_;
  InputState tail_;
  int polls_ = 0;
};

// One alert as asked; a missing line or button (a null pointer) is nullopt.
struct AlertCall {
  std::optional<std::string> s1, s2, s3, b1, b2;
  int c1 = 0;
  int c2 = 0;
  bool operator==(const AlertCall&) const = default;
};
// Builds the expected call the way the screen's own alert() call reads.
AlertCall alert_call(const char* s1, const char* s2, const char* s3, const char* b1, const char* b2,
                     int c1, int c2);
void PrintTo(const AlertCall& call, std::ostream* os);

// One do_dialog: the objects' texts as shown (empty for objects without
// text), and the focus object.
struct DialogCall {
  std::vector<std::string> texts;
  int focus = 0;
};
// Receives the live dialog array; may change edit buffers and flags as the
// user would, and returns the index of the object that closed the dialog
// (-1 for ESC).
using DialogAnswer = std::function<int(DIALOG*)>;

struct FileSelectCall {
  std::string message;
  std::string path;  // the path the selector was opened with
  std::string ext;
  int size = 0;
};

struct ModeChoice {
  int card = GFX_AUTODETECT;
  int w = 0;
  int h = 0;
  int depth = 0;
  bool operator==(const ModeChoice&) const = default;
};

struct ModeSet {
  int card = 0;
  int w = 0;
  int h = 0;
  int depth = 0;  // the colour depth in force when the mode was set
  bool ok = false;
  bool operator==(const ModeSet&) const = default;
};
void PrintTo(const ModeSet& m, std::ostream* os);

// Number of objects before the terminating null proc.
int dialog_size(const DIALOG* dialog);
// Index of the first object whose text is `text`, or -1.
int find_dialog_object(const DIALOG* dialog, const char* text);
// Replaces an edit field's text as typing would: at most d1 characters.
void type_into(DIALOG& edit, const char* text);

class ScriptedBackend final : public platform::Backend, public InputScript {
 public:
  ScriptedBackend();
  ~ScriptedBackend() override;

  // Saves Allegro's input variables, `screen` and the colour depth, and makes
  // this the platform backend. uninstall() puts all of it back and destroys
  // the screens the harness made.
  void install();
  void uninstall();

  // --- answers ---------------------------------------------------------
  void answer_alert(int button);  // 1 or 2
  void answer_dialog(DialogAnswer answer);
  void answer_file_select(const std::string& path);
  void cancel_file_select();
  void answer_mode_select(int w, int h, int depth, int card = GFX_AUTODETECT);
  void cancel_mode_select();
  // set_gfx_mode fails (and leaves no screen, as Allegro does) while this
  // colour depth is in force.
  void fail_depth(int depth) { failing_depths_.insert(depth); }
  // set_gfx_mode fails at this size whatever the depth.
  void fail_size(int w, int h) { failing_sizes_.insert({w, h}); }
  void fail_install() { install_fails_ = true; }
  // The desktop get_desktop_resolution reports; until set, the system
  // cannot tell.
  void set_desktop(int w, int h) { desktop_ = platform::ScreenSize{w, h}; }
  // Text-drawing procs besides Allegro's own whose dp is a string.
  void treat_as_text(DIALOG_PROC proc) { text_procs_.insert(proc); }
  // Answers queued but never asked for (a scenario the screen didn't follow).
  std::vector<std::string> unused_answers() const;

  // --- what was asked --------------------------------------------------
  std::vector<AlertCall> alerts;
  std::vector<DialogCall> dialogs;
  std::vector<FileSelectCall> file_selects;
  std::vector<ModeChoice> mode_selects;  // the suggestions it was opened with
  std::vector<int> colour_depths;        // every set_color_depth
  std::vector<ModeSet> mode_sets;
  std::vector<std::string> messages;  // allegro_message
  std::vector<std::string> titles;
  std::vector<int> window_scales;  // every set_window_scale
  int vsyncs = 0;
  int installs = 0;
  int shutdowns = 0;
  // The display-switch callback registered for SWITCH_IN, if any.
  void (*switch_in_callback)() = nullptr;
  // Calls it, as Allegro does when the user switches back to the program.
  void switch_in();

  // --- the headless screen ---------------------------------------------
  // A memory `screen` of that size and depth, without a mode set.
  void use_screen(int w, int h, int depth);
  int pixel(int x, int y) const;
  // True when every pixel of the rectangle has this colour.
  bool area_is(int x, int y, int w, int h, int colour) const;

  // --- platform::Backend -------------------------------------------------
  int install_system() override;
  void shutdown_system() override;
  void poll_input() override { poll(); }
  int alert(const char* s1, const char* s2, const char* s3, const char* b1, const char* b2, int c1,
            int c2) override;
  int do_dialog(DIALOG* dialog, int focus_obj) override;
  int file_select_ex(const char* message, char* path, const char* ext, int size, int w,
                     int h) override;
  int gfx_mode_select_ex(int* card, int* w, int* h, int* color_depth) override;
  void set_color_depth(int depth) override;
  int set_gfx_mode(int card, int w, int h, int v_w, int v_h) override;
  void vsync() override { ++vsyncs; }
  int get_desktop_resolution(int* w, int* h) override;
  void set_window_scale(int at_most) override { window_scales.push_back(at_most); }
  void allegro_message(const char* text) override { messages.emplace_back(text ? text : ""); }
  void set_window_title(const char* title) override { titles.emplace_back(title ? title : ""); }
  int set_display_switch_callback(int dir, void (*cb)()) override;
  void remove_display_switch_callback(void (*cb)()) override;
  [[noreturn]] void fatal_exit(int status) override { throw FatalExit(status); }

 private:
  void replace_screen(BITMAP* b);
  bool installed_ = false;
  // Saved by install().
  char saved_key_[KEY_MAX] = {};
  int saved_shifts_ = 0, saved_x_ = 0, saved_y_ = 0, saved_b_ = 0, saved_z_ = 0;
  BITMAP* saved_screen_ = nullptr;
  int saved_depth_ = 8;

  BitmapPtr own_screen_;
  int depth_ = 8;
  std::deque<int> alert_answers_;
  std::deque<DialogAnswer> dialog_answers_;
  std::deque<std::optional<std::string>> file_answers_;
  std::deque<std::optional<ModeChoice>> mode_answers_;
  std::set<int> failing_depths_;
  std::set<std::pair<int, int>> failing_sizes_;
  std::set<DIALOG_PROC> text_procs_;
  bool install_fails_ = false;
  std::optional<platform::ScreenSize> desktop_;
};

// Base fixture for screen tests: a fresh project and an installed harness,
// both put back afterwards so tests don't leak into each other. Answers
// queued but never asked for fail the test.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs `call`, expecting it to end through platform::fatal_exit; gives the
  // status (and fails the test, giving INT_MIN, when it returned normally).
  int exit_status_of(const std::function<void()>& call);
  ScriptedBackend harness;
};

// Names parameterised tests after their table rows: a row's `name` field,
// with everything but letters and digits made '_'.
inline constexpr auto case_name = [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
};

// Sets the process-wide project back to its state at program start.
void fresh_project();

}  // namespace harness
