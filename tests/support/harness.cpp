/*
 * Stands in for the keyboard, mouse, screen and modal dialogs, so that a screen's own loop runs
 * from a script. A test queues input steps, each a whole input state, and answers for the alerts,
 * dialogs and selectors it expects; each poll then writes one state into Allegro's globals. A
 * modal call is recorded, takes the next answer of its kind and lets go of what was held when it
 * opened. Running out of steps or answers throws, so a screen that waits for more fails instead of
 * hanging. The fixture installs all this around each test and puts the globals back after it.
 */
#include "support/harness.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <sstream>
#include <utility>

#include "model/history.h"
#include "model/project.h"

namespace harness {

FatalExit::FatalExit(int s)
    : std::runtime_error("fatal exit with status " + std::to_string(s)), status(s) {}

namespace {

// Modifier flags and the key that goes down with each.
struct ModifierKey {
  int flag;
  int scancode;
};
// Scripts set flag and key together from this table, so code that reads key_shifts and code that
// reads key[] see the same modifiers.
constexpr ModifierKey kModifierKeys[] = {
    {KB_SHIFT_FLAG, KEY_LSHIFT},
    {KB_CTRL_FLAG, KEY_LCONTROL},
    {KB_ALT_FLAG, KEY_ALT},
};

// Adds to the modifiers already held; none is released here.
InputState with_shifts(InputState s, int shifts) {
  s.shifts |= shifts;
  for (const ModifierKey& m : kModifierKeys)
    if (shifts & m.flag) s.keys.set(m.scancode);
  return s;
}

bool valid_scancode(int scancode) { return scancode > 0 && scancode < KEY_MAX; }

// Called as the script is written, so a bad scancode fails at the line that queued it and not at a
// later poll.
void check_scancode(int scancode) {
  if (!valid_scancode(scancode))
    throw std::invalid_argument("no such key scancode: " + std::to_string(scancode));
}

// Keeps a null argument apart from an empty string, so that a test can tell which was passed.
std::optional<std::string> text_or_none(const char* s) {
  if (!s) return std::nullopt;
  return std::string(s);
}

std::string quoted(const std::optional<std::string>& s) { return s ? '"' + *s + '"' : "null"; }

// Allegro's own procs whose dp is the text they show.
const std::set<DIALOG_PROC>& allegro_text_procs() {
  static const std::set<DIALOG_PROC> procs = {d_text_proc,   d_ctext_proc, d_rtext_proc,
                                              d_button_proc, d_check_proc, d_radio_proc,
                                              d_edit_proc};
  return procs;
}

// A dialog without its terminator would be read past its end; stop long
// before that could matter.
constexpr int kMaxDialogObjects = 1000;

}  // namespace

// --- InputScript -------------------------------------------------------

void InputScript::push(const InputState& s) {
  // tail_ is the state the script ends in. The builders start from it, so what one step leaves
  // held stays held in those after it.
  steps_.push_back(Step{s, nullptr, nullptr, {}, 0, 0});
  tail_ = s;
}

InputScript& InputScript::press(int scancode, int shifts) { return hold(scancode, 1, shifts); }

// Three polls queue four steps, three with the key down and one with the state from before. A key
// or modifier already down before the call therefore stays down after it.
InputScript& InputScript::hold(int scancode, int polls, int shifts) {
  check_scancode(scancode);
  const InputState before = tail_;
  InputState down = with_shifts(before, shifts);
  down.keys.set(scancode);
  for (int i = 0; i < polls; ++i) push(down);
  push(before);
  return *this;
}

InputScript& InputScript::key_down(int scancode) {
  check_scancode(scancode);
  InputState s = tail_;
  s.keys.set(scancode);
  push(s);
  return *this;
}

InputScript& InputScript::key_up(int scancode) {
  check_scancode(scancode);
  InputState s = tail_;
  s.keys.reset(scancode);
  push(s);
  return *this;
}

// Replaces the modifiers instead of adding to them: their keys are reset first, so 0 releases them
// all.
InputScript& InputScript::set_shifts(int shifts) {
  InputState s = tail_;
  for (const ModifierKey& m : kModifierKeys) s.keys.reset(m.scancode);
  s.shifts = 0;
  push(with_shifts(s, shifts));
  return *this;
}

InputScript& InputScript::move(int x, int y) {
  InputState s = tail_;
  s.x = x;
  s.y = y;
  push(s);
  return *this;
}

InputScript& InputScript::mouse_down(int button) {
  InputState s = tail_;
  s.buttons |= button;
  push(s);
  return *this;
}

// Releases all the buttons, whichever of them went down.
InputScript& InputScript::mouse_up() {
  InputState s = tail_;
  s.buttons = 0;
  push(s);
  return *this;
}

// Moves and releases in one step, so no poll sees the button still down at the new place.
InputScript& InputScript::release_at(int x, int y) {
  InputState s = tail_;
  s.x = x;
  s.y = y;
  s.buttons = 0;
  push(s);
  return *this;
}

// Takes two polls: the move and the press share the first, and the release follows at the same
// place.
InputScript& InputScript::click(int x, int y, int button) {
  InputState s = tail_;
  s.x = x;
  s.y = y;
  s.buttons |= button;
  push(s);
  s.buttons &= ~button;
  push(s);
  return *this;
}

// The button is down from the first point on and is released at the last, so three points take
// four polls.
InputScript& InputScript::drag(const std::vector<Point>& points, int button) {
  if (points.empty()) throw std::invalid_argument("drag along no points");
  InputState s = tail_;
  s.buttons |= button;
  for (const Point& p : points) {
    s.x = p.x;
    s.y = p.y;
    push(s);
  }
  s.buttons &= ~button;
  push(s);
  return *this;
}

// Aims at the middle of each cell: with 16 x 16 cells, cell (2, 1) becomes the point (40, 24).
InputScript& InputScript::drag_cells(const std::vector<Point>& cells, int cell_w, int cell_h,
                                     int button) {
  std::vector<Point> points;
  points.reserve(cells.size());
  for (const Point& c : cells)
    points.push_back({c.x * cell_w + cell_w / 2, c.y * cell_h + cell_h / 2});
  return drag(points, button);
}

// z is a running total, as mouse_z is, so the notches add to it and stay in later steps.
InputScript& InputScript::wheel(int notches) {
  InputState s = tail_;
  s.z += notches;
  push(s);
  return *this;
}

InputScript& InputScript::idle(int polls) {
  for (int i = 0; i < polls; ++i) push(tail_);
  return *this;
}

// The input stays as the script left it while waiting. A condition that already holds when its
// turn comes costs no poll.
InputScript& InputScript::poll_until(std::function<bool()> done, std::string what, int max_polls) {
  steps_.push_back(Step{tail_, std::move(done), nullptr, std::move(what), max_polls, 0});
  return *this;
}

InputScript& InputScript::at_poll(std::function<void()> action) {
  steps_.push_back(Step{tail_, nullptr, std::move(action), {}, 0, 0});
  return *this;
}

// Waits whose condition now holds are dropped first, so the step behind them is played at this
// same poll.
void InputScript::poll() {
  while (!steps_.empty() && steps_.front().until && steps_.front().until()) steps_.pop_front();
  if (steps_.empty())
    throw ScriptError("input script ran out after " + std::to_string(polls_) +
                      " polls; the screen was still waiting");
  Step& step = steps_.front();
  // With max_polls 3 the state is applied at three polls and the fourth throws.
  if (step.until && ++step.waited > step.max_polls)
    throw ScriptError("waited " + std::to_string(step.max_polls) + " polls for " + step.what +
                      ", which never happened");
  if (step.action) {
    // Taken out of the queue first: the action may itself queue more steps.
    std::function<void()> action = std::move(step.action);
    // Copied because pop_front destroys the step that `step` refers to.
    const InputState state = step.state;
    steps_.pop_front();
    // Runs before the new state is applied, so it sees the screen as drawn since the last poll.
    // Steps it queues go behind those already waiting.
    action();
    apply(state);
    return;
  }
  apply(step.state);
  // A wait stays at the front until its condition holds; a plain step is used up by one poll.
  if (!step.until) steps_.pop_front();
}

// Read at the start of a modal call, to be handed to let_go once the answer is known.
InputState InputScript::held_now() {
  InputState held;
  for (int k = 1; k < KEY_MAX; ++k)
    if (key[k]) held.keys.set(k);
  held.shifts = key_shifts;
  held.x = mouse_x;
  held.y = mouse_y;
  held.buttons = mouse_b;
  held.z = mouse_z;
  return held;
}

// Makes a modal call end with the keys and buttons that opened it released. If hold(k, 3) opens a
// dialog at its first poll, the two other steps with k down are dropped and the release is played
// next; otherwise the screen would see k again and could open the dialog twice. Dropped steps
// don't count as polls.
void InputScript::let_go(const InputState& held) {
  int x = mouse_x, y = mouse_y;
  while (!steps_.empty()) {
    const Step& step = steps_.front();
    // Waits and actions are never dropped, even if the held key is down in their state: the test
    // relies on them running.
    if (step.until || step.action) break;
    if ((step.state.keys & held.keys).none() && (step.state.buttons & held.buttons) == 0) break;
    // The mouse still ends up where the dropped steps would have taken it.
    x = step.state.x;
    y = step.state.y;
    steps_.pop_front();
  }
  for (int k = 1; k < KEY_MAX; ++k)
    if (held.keys.test(k)) key[k] = 0;
  // A modifier's flag outlives this only if its key is still down, so flags and keys keep
  // agreeing.
  int shifts = key_shifts;
  for (const ModifierKey& m : kModifierKeys)
    if (!key[m.scancode]) shifts &= ~m.flag;
  key_shifts = shifts;
  mouse_b = mouse_b & ~held.buttons;
  mouse_x = x;
  mouse_y = y;
  // Allegro packs the position with x in the high 16 bits and y in the low: (3, 5) is 0x30005. It
  // must change along with mouse_x and mouse_y.
  mouse_pos = (x << 16) | (y & 0xFFFF);
}

// Writes the keys, modifiers and mouse whole, so nothing from the previous poll lingers.
void InputScript::apply(const InputState& s) {
  for (int k = 0; k < KEY_MAX; ++k) key[k] = s.keys.test(k) ? 1 : 0;
  key_shifts = s.shifts;
  mouse_x = s.x;
  mouse_y = s.y;
  mouse_b = s.buttons;
  mouse_z = s.z;
  mouse_pos = (s.x << 16) | (s.y & 0xFFFF);
  ++polls_;
}

// --- records and dialog helpers -------------------------------------------

AlertCall alert_call(const char* s1, const char* s2, const char* s3, const char* b1, const char* b2,
                     int c1, int c2) {
  // The texts are copied, so the record stays good after the caller's strings are gone.
  return AlertCall{text_or_none(s1),
                   text_or_none(s2),
                   text_or_none(s3),
                   text_or_none(b1),
                   text_or_none(b2),
                   c1,
                   c2};
}

void PrintTo(const AlertCall& a, std::ostream* os) {
  *os << "alert(" << quoted(a.s1) << ", " << quoted(a.s2) << ", " << quoted(a.s3) << ", "
      << quoted(a.b1) << ", " << quoted(a.b2) << ", " << a.c1 << ", " << a.c2 << ")";
}

void PrintTo(const ModeSet& m, std::ostream* os) {
  *os << "set_gfx_mode(card " << m.card << ", " << m.w << " x " << m.h << " at depth " << m.depth
      << (m.ok ? ") ok" : ") failed");
}

// Counts the objects before the terminator, which is the first one with a null proc.
int dialog_size(const DIALOG* dialog) {
  int n = 0;
  while (dialog[n].proc) {
    if (++n >= kMaxDialogObjects) throw ScriptError("dialog array has no terminating object");
  }
  return n;
}

int find_dialog_object(const DIALOG* dialog, const char* text) {
  const int n = dialog_size(dialog);
  for (int i = 0; i < n; ++i) {
    // dp is a string only for some procs, so the proc is checked before dp is read as one. The
    // first match wins.
    if (allegro_text_procs().count(dialog[i].proc) && dialog[i].dp &&
        std::strcmp(static_cast<const char*>(dialog[i].dp), text) == 0)
      return i;
  }
  return -1;
}

// Replaces the field's whole text, as d_edit_proc keeps it: dp is the buffer, d1 the most
// characters it takes and d2 the cursor. With d1 at 3, "hello" becomes "hel" and the cursor is set
// to 3.
void type_into(DIALOG& edit, const char* text) {
  if (edit.proc != d_edit_proc || !edit.dp)
    throw ScriptError("typing into an object that is not an edit field");
  const size_t room = edit.d1 > 0 ? static_cast<size_t>(edit.d1) : 0;
  const size_t n = std::min(std::strlen(text), room);
  char* buffer = static_cast<char*>(edit.dp);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  edit.d2 = static_cast<int>(n);
}

// --- ScriptedBackend ------------------------------------------------------

ScriptedBackend::ScriptedBackend() = default;

// Puts the globals back even when a test leaves without calling uninstall.
ScriptedBackend::~ScriptedBackend() {
  if (installed_) uninstall();
}

// Must come before use_screen or a mode set, as the screen and depth found here are what uninstall
// restores.
void ScriptedBackend::install() {
  for (int k = 0; k < KEY_MAX; ++k) saved_key_[k] = key[k];
  saved_shifts_ = key_shifts;
  saved_x_ = mouse_x;
  saved_y_ = mouse_y;
  saved_b_ = mouse_b;
  saved_z_ = mouse_z;
  saved_screen_ = screen;
  saved_depth_ = get_color_depth();
  depth_ = saved_depth_;
  platform::install_backend(this);
  installed_ = true;
}

void ScriptedBackend::uninstall() {
  platform::install_backend(nullptr);
  // Compared before own_screen_ frees its bitmap. After a failed mode set both are null, which
  // also counts as equal, so the saved screen returns then too.
  if (screen == own_screen_.get()) screen = saved_screen_;
  own_screen_.reset();
  for (int k = 0; k < KEY_MAX; ++k) key[k] = saved_key_[k];
  key_shifts = saved_shifts_;
  mouse_x = saved_x_;
  mouse_y = saved_y_;
  mouse_b = saved_b_;
  mouse_z = saved_z_;
  ::set_color_depth(saved_depth_);
  installed_ = false;
}

void ScriptedBackend::answer_alert(int button) {
  if (button != 1 && button != 2) throw std::invalid_argument("an alert answers 1 or 2");
  alert_answers_.push_back(button);
}

void ScriptedBackend::answer_dialog(DialogAnswer answer) {
  dialog_answers_.push_back(std::move(answer));
}

void ScriptedBackend::answer_file_select(const std::string& path) {
  file_answers_.emplace_back(path);
}

// An empty optional stands for a cancel and takes its turn in the queue like a path does.
void ScriptedBackend::cancel_file_select() { file_answers_.emplace_back(std::nullopt); }

void ScriptedBackend::answer_mode_select(int w, int h, int depth, int card) {
  mode_answers_.emplace_back(ModeChoice{card, w, h, depth});
}

void ScriptedBackend::cancel_mode_select() { mode_answers_.emplace_back(std::nullopt); }

std::vector<std::string> ScriptedBackend::unused_answers() const {
  std::vector<std::string> unused;
  auto note = [&](size_t n, const char* what) {
    if (n) unused.push_back(std::to_string(n) + " " + what);
  };
  note(alert_answers_.size(), "alert answer(s)");
  note(dialog_answers_.size(), "dialog answer(s)");
  note(file_answers_.size(), "file selector answer(s)");
  note(mode_answers_.size(), "mode selector answer(s)");
  return unused;
}

void ScriptedBackend::switch_in() {
  if (!switch_in_callback) throw ScriptError("no display-switch-in callback is registered");
  switch_in_callback();
}

void ScriptedBackend::replace_screen(BITMAP* b) {
  // screen moves to the new bitmap before reset frees the old one, so it never points at freed
  // memory. Null leaves no screen.
  screen = b;
  own_screen_.reset(b);
}

void ScriptedBackend::use_screen(int w, int h, int depth) {
  // This is the recording version, so the depth also shows up in colour_depths; mode_sets gets no
  // entry.
  set_color_depth(depth);
  BITMAP* b = create_bitmap_ex(depth, w, h);
  if (!b) throw std::runtime_error("cannot create a headless screen");
  clear_bitmap(b);
  replace_screen(b);
}

int ScriptedBackend::pixel(int x, int y) const {
  if (!screen) throw ScriptError("reading a pixel while there is no screen");
  return getpixel(screen, x, y);
}

// The right and bottom edges are exclusive, and an area of no size is always a match. Allegro
// gives -1 for a pixel outside the bitmap, so an area reaching past the edge fails for any real
// colour.
bool ScriptedBackend::area_is(int x, int y, int w, int h, int colour) const {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i)
      if (pixel(i, j) != colour) return false;
  return true;
}

int ScriptedBackend::install_system() {
  // Counts the failing attempts as well.
  ++installs;
  return install_fails_ ? -1 : 0;
}

void ScriptedBackend::shutdown_system() { ++shutdowns; }

int ScriptedBackend::alert(const char* s1, const char* s2, const char* s3, const char* b1,
                           const char* b2, int c1, int c2) {
  const InputState held = held_now();
  const AlertCall call = alert_call(s1, s2, s3, b1, b2, c1, c2);
  // Recorded before an answer is looked for, so an unanswered alert is still in the list.
  alerts.push_back(call);
  if (alert_answers_.empty()) {
    std::ostringstream os;
    PrintTo(call, &os);
    throw ScriptError("no answer queued for " + os.str());
  }
  const int answer = alert_answers_.front();
  alert_answers_.pop_front();
  let_go(held);
  return answer;
}

// The queued answer works on the caller's own dialog array, so it can fill in fields as a user
// would, and returns the object that closes it.
int ScriptedBackend::do_dialog(DIALOG* dialog, int focus_obj) {
  const InputState held = held_now();
  const int n = dialog_size(dialog);
  DialogCall call;
  call.focus = focus_obj;
  for (int i = 0; i < n; ++i) {
    const bool text =
        allegro_text_procs().count(dialog[i].proc) || text_procs_.count(dialog[i].proc);
    // One entry per object, "" where there is no text, so the indexes match the dialog's. They are
    // copied before the answer runs and show the dialog as it opened.
    call.texts.emplace_back(text && dialog[i].dp ? static_cast<const char*>(dialog[i].dp) : "");
  }
  dialogs.push_back(call);
  if (dialog_answers_.empty()) {
    std::string texts;
    for (const std::string& t : call.texts)
      if (!t.empty()) texts += " \"" + t + "\"";
    throw ScriptError("no answer queued for a dialog of " + std::to_string(n) +
                      " objects:" + texts);
  }
  // Taken off the queue before it runs, so a dialog opened from within the answer gets the next
  // one.
  DialogAnswer answer = std::move(dialog_answers_.front());
  dialog_answers_.pop_front();
  const int closing = answer(dialog);
  // A dialog of 5 objects may close with -1 to 4; -1 is Allegro's result when no object closed it.
  if (closing < -1 || closing >= n)
    throw ScriptError("dialog answer closed with object " + std::to_string(closing) +
                      " of a dialog of " + std::to_string(n) + " objects");
  let_go(held);
  return closing;
}

int ScriptedBackend::file_select_ex(const char* message, char* path, const char* ext, int size, int,
                                    int) {
  const InputState held = held_now();
  // Keeps the path the caller started with, before the answer overwrites it.
  file_selects.push_back(
      FileSelectCall{message ? message : "", path ? path : "", ext ? ext : "", size});
  if (!path || size <= 0) throw ScriptError("file selector given no buffer to write into");
  if (file_answers_.empty())
    throw ScriptError(std::string("no answer queued for the file selector \"") +
                      (message ? message : "") + "\"");
  const std::optional<std::string> answer = file_answers_.front();
  file_answers_.pop_front();
  let_go(held);
  // A cancel leaves the caller's path as it was.
  if (!answer) return 0;
  // The selector never writes more than the caller's buffer holds.
  const size_t n = std::min(answer->size(), static_cast<size_t>(size - 1));
  // A size of 5 takes four characters and the NUL, so "abcdefg" becomes "abcd".
  std::memcpy(path, answer->data(), n);
  path[n] = '\0';
  return 1;
}

int ScriptedBackend::gfx_mode_select_ex(int* card, int* w, int* h, int* color_depth) {
  const InputState held = held_now();
  mode_selects.push_back(ModeChoice{*card, *w, *h, *color_depth});
  if (mode_answers_.empty()) throw ScriptError("no answer queued for the screen-mode selector");
  const std::optional<ModeChoice> answer = mode_answers_.front();
  mode_answers_.pop_front();
  let_go(held);
  // A cancel leaves the caller's four values untouched.
  if (!answer) return 0;
  *card = answer->card;
  *w = answer->w;
  *h = answer->h;
  *color_depth = answer->depth;
  return 1;
}

void ScriptedBackend::set_color_depth(int depth) {
  colour_depths.push_back(depth);
  depth_ = depth;
  // makecol and create_bitmap follow Allegro's own setting, so keep it too.
  ::set_color_depth(depth);
}

int ScriptedBackend::set_gfx_mode(int card, int w, int h, int, int) {
  // As in Allegro, the old screen is gone whether or not the new mode works.
  replace_screen(nullptr);
  // The depth is the one last given to set_color_depth, as this call has none of its own.
  ModeSet m{card, w, h, depth_, false};
  // Text mode succeeds and leaves the screen null.
  if (card == GFX_TEXT) {
    m.ok = true;
    mode_sets.push_back(m);
    return 0;
  }
  if (w > 0 && h > 0 && !failing_depths_.count(depth_) && !failing_sizes_.count({w, h})) {
    BITMAP* b = create_bitmap_ex(depth_, w, h);
    if (b) {
      clear_bitmap(b);
      replace_screen(b);
      m.ok = true;
    }
  }
  // Failed attempts are recorded too, with ok false, so a test can follow the modes a caller fell
  // back through.
  mode_sets.push_back(m);
  return m.ok ? 0 : -1;
}

int ScriptedBackend::get_desktop_resolution(int* w, int* h) {
  // With no desktop size set, the call fails and leaves w and h alone.
  if (!desktop_) return -1;
  *w = desktop_->w;
  *h = desktop_->h;
  return 0;
}

int ScriptedBackend::set_display_switch_callback(int dir, void (*cb)()) {
  // Only the switch-in callback is kept, and a later one replaces it; other directions are
  // accepted and dropped.
  if (dir == SWITCH_IN) switch_in_callback = cb;
  return 0;
}

void ScriptedBackend::remove_display_switch_callback(void (*cb)()) {
  // Removing a callback that has since been replaced leaves the newer one in place.
  if (switch_in_callback == cb) switch_in_callback = nullptr;
}

// --- fixture ------------------------------------------------------------

void fresh_project() {
  project = Project{};
  // The history is an object apart from the project, so it needs clearing on its own.
  history().clear();
  blocks_or_graphics_changed();
}

void ScreenTest::SetUp() {
  fresh_project();
  harness.install();
}

void ScreenTest::TearDown() {
  // A leftover answer means that something the test expected to be asked never was, which fails
  // the test.
  for (const std::string& unused : harness.unused_answers())
    ADD_FAILURE() << unused << " queued but never asked for";
  harness.uninstall();
  fresh_project();
}

// Exceptions other than FatalExit pass through to the test. If none is thrown, the test is marked
// failed and INT_MIN is returned, to match no status a test would expect.
int ScreenTest::exit_status_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const FatalExit& e) {
    return e.status;
  }
  ADD_FAILURE() << "expected a fatal exit, but the call returned";
  return INT_MIN;
}

}  // namespace harness
