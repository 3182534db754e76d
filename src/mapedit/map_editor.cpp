#include "mapedit/map_editor.h"

#include <allegro.h>

#include <algorithm>
#include <new>
#include <string>

#include "animedit/anim_editor.h"
#include "blocks/block_editor.h"
#include "draw/view_geometry.h"
#include "mapedit/export_dialog.h"
#include "mapedit/anim_preview.h"
#include "mapedit/block_picker.h"
#include "mapedit/brush_screen.h"
#include "mapedit/current_block_keys.h"
#include "mapedit/editor_screen.h"
#include "mapedit/fill.h"
#include "mapedit/layers.h"
#include "mapedit/map_dump.h"
#include "mapedit/map_view.h"
#include "mapedit/overview.h"
#include "mapedit/paint.h"
#include "mapedit/panel.h"
#include "mapedit/resize_dialog.h"
#include "mapedit/undo.h"
#include "mapedit/view_drag.h"
#include "mapedit/zoom_keys.h"
#include "model/map_file.h"
#include "model/project.h"
#include "platform/platform.h"
#include "project_start/author_dialog.h"
#include "project_start/new_project.h"
#include "project_start/open_map.h"
#include "project_start/screen_mode.h"
#include "ui/keys.h"
#include "project_start/window_title.h"
#include "ui/ui_draw.h"

namespace {

constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;
constexpr int kMiddleButton = 4;

// How one visit of the editor is going: quit ends it at the end of the pass
// (ESC, EXIT); ended leaves at once, after a new project, a load or a save
// has failed.
struct Visit {
  bool quit = false;
  bool ended = false;
};
Visit visit;

void clear_whole_screen() {
  if (!screen) return;
  ScreenAcquire hold;
  clear_bitmap(screen);
}

void redraw_hidden() {
  show_mouse(nullptr);
  redraw_editor_screen();
  show_mouse(screen);
}

bool confirmed(const char* line1) {
  return platform::alert(line1, "Unsaved data will be lost!", nullptr, "&OK", "&Cancel", 'o',
                         'c') == 1;
}

// --- what the actions leave to do afterwards --------------------------------

// Every sub-screen and dialog takes over the screen and returns; the editor
// then draws its own screen again, as its entry in the tables says. After a
// sub-screen the editor goes on only once every key and button is up and
// Allegro's key buffer is empty: the press that left the sub-screen, and
// anything typed there, is over and acts on nothing here.
enum class After {
  kNothing,            // the action does everything itself
  kSettle,             // a sub-screen that restores the screen itself; input settled
  kWait,               // kWait for the key's release
  kRedraw,             // mouse hidden around the action, then the whole screen redrawn
  kRedrawAndWait,      // that, then kWait for the key's release
  kDiscardAndRedraw,   // mouse hidden, the undo copy dropped after the action, redrawn
  kDiscardRedrawWait,  // that, then kWait for the key's release
};

void run_action(void (*action)(), After after, int scancode) {
  const bool discards = after == After::kDiscardAndRedraw || after == After::kDiscardRedrawWait;
  const bool redraws = discards || after == After::kRedraw || after == After::kRedrawAndWait;
  const bool waits =
      after == After::kWait || after == After::kRedrawAndWait || after == After::kDiscardRedrawWait;
  if (redraws) show_mouse(nullptr);
  action();
  if (visit.ended) return;
  if (discards) discard_undo_copy();
  if (redraws) redraw_hidden();
  if (redraws || after == After::kSettle)
    platform::settle_input();
  else if (scancode && waits)
    platform::wait_key_release(scancode);
}

// --- hotkeys ---------------------------------------------------------------

void toggle_grid() {
  project.grid_on = project.grid_on ? 0 : -1;
  draw_map_view();
  project.cursor_cell_x = project.cursor_cell_y = -1;
  project.shown_map_x = project.shown_map_y = -1;
  update_map_cursor();
}

// The "A" marks stay on the anim cells while R is held.
void reveal_anims_while_held() {
  project.reveal_anims = 1;
  draw_map_view();
  platform::wait_key_release(KEY_R);
  project.reveal_anims = 0;
  draw_map_view();
}

void ask_to_quit() {
  if (confirmed("Sure you want to quit?")) visit.quit = true;
}

struct HotKey {
  int scancode;
  void (*action)();
  After after;
};

// Tested in this order on every pass.
// , . and / wait for their own key's release.
constexpr HotKey kHotKeys[] = {
    {KEY_COMMA, previous_block_or_anim, After::kNothing},
    {KEY_STOP, next_block_or_anim, After::kNothing},
    {KEY_SLASH, [] { show_current_block(KEY_SLASH); }, After::kNothing},
    {KEY_F1, show_map_editor_help, After::kSettle},
    {KEY_2, visit_as_step<run_block_editor>, After::kDiscardAndRedraw},
    {KEY_I, cells_as_step<edit_author_info>, After::kRedraw},
    {KEY_3, visit_as_step<run_anim_editor>, After::kDiscardAndRedraw},
    {KEY_8, cells_as_step<delete_layer>, After::kDiscardRedrawWait},
    {KEY_9, cells_as_step<layer_down>, After::kDiscardRedrawWait},
    {KEY_0, cells_as_step<layer_up>, After::kDiscardRedrawWait},
    {KEY_G, toggle_grid, After::kWait},
    {KEY_R, reveal_anims_while_held, After::kNothing},
    {KEY_P, [] { pick_block_under_pointer(mouse_x, mouse_y); }, After::kWait},
    {KEY_A, run_anim_preview, After::kRedrawAndWait},
    {KEY_ESC, ask_to_quit, After::kNothing},
    {KEY_MINUS, zoom_out, After::kWait},
    {KEY_MINUS_PAD, zoom_out, After::kWait},
    {KEY_EQUALS, zoom_in, After::kWait},  // + too: Shift with the same key
    {KEY_PLUS_PAD, zoom_in, After::kWait},
    {KEY_M, run_overview, After::kRedraw},
    {KEY_L, toggle_layers_below, After::kWait},
};

// --- keys whose meaning depends on Shift ------------------------------------

// The view moves by one block, or one screenful with Shift, and never past
// the map's right and bottom edges; a map smaller than the view keeps it at 0.
int furthest_view_x() { return std::max(0, project.map_width - view_columns()); }
int furthest_view_y() { return std::max(0, project.map_height - view_rows()); }

void set_view(int x, int y, int scancode) {
  scroll_map_view({x, y});
  platform::wait_key_release(scancode);
}

void step_left() {
  if (project.view_x > 0) set_view(project.view_x - 1, project.view_y, KEY_LEFT);
}
void step_right() {
  if (project.view_x < project.map_width - view_columns())
    set_view(project.view_x + 1, project.view_y, KEY_RIGHT);
}
void step_up() {
  if (project.view_y > 0) set_view(project.view_x, project.view_y - 1, KEY_UP);
}
void step_down() {
  if (project.view_y < project.map_height - view_rows())
    set_view(project.view_x, project.view_y + 1, KEY_DOWN);
}
void page_left() {
  set_view(std::max(0, project.view_x - view_columns()), project.view_y, KEY_LEFT);
}
void page_right() {
  set_view(std::max(0, std::min(project.view_x + view_columns(), furthest_view_x())),
           project.view_y, KEY_RIGHT);
}
void page_up() { set_view(project.view_x, std::max(0, project.view_y - view_rows()), KEY_UP); }
void page_down() {
  set_view(project.view_x, std::max(0, std::min(project.view_y + view_rows(), furthest_view_y())),
           KEY_DOWN);
}

void fill_under_mouse(bool scatter) {
  const ViewGeometry view = current_view();
  if (!view.usable()) return;
  show_mouse(nullptr);
  EditorStep step(StepScope::kCells);
  make_undo_copy();
  fill_area(view.map_x_at(mouse_x), view.map_y_at(mouse_y), scatter);
  redraw_editor_screen();
  step.finish();
  show_mouse(screen);
  platform::wait_key_release(KEY_F);
}
void fill_plain() { fill_under_mouse(false); }
void fill_scattered() { fill_under_mouse(true); }

// Shift+Z exchanges the layer with the copy made before the last stroke or
// fill; that, too, is a change the history can take back.
void undo_key() {
  show_mouse(nullptr);
  EditorStep step(StepScope::kCells);
  if (undo_last_change()) redraw_editor_screen();
  step.finish();
  show_mouse(screen);
  platform::wait_key_release(KEY_Z);
}

struct KeyAction {
  void (*action)();  // nullptr: nothing
  After after;
};

struct ShiftKey {
  int scancode;
  KeyAction with_shift;
  KeyAction without_shift;
};

constexpr ShiftKey kShiftKeys[] = {
    {KEY_LEFT, {page_left, After::kNothing}, {step_left, After::kNothing}},
    {KEY_RIGHT, {page_right, After::kNothing}, {step_right, After::kNothing}},
    {KEY_UP, {page_up, After::kNothing}, {step_up, After::kNothing}},
    {KEY_DOWN, {page_down, After::kNothing}, {step_down, After::kNothing}},
    {KEY_D, {dump_map, After::kRedrawAndWait}, {dump_screen, After::kWait}},
    {KEY_F, {fill_scattered, After::kNothing}, {fill_plain, After::kNothing}},
    {KEY_Z, {undo_key, After::kNothing}, {nullptr, After::kNothing}},
};

// --- panel buttons ------------------------------------------------------------

// Giving up in the new-project question, its file selector or its
// parameter dialog, also after refused sizes, leaves the open project as it
// was: the editor goes on with it rather than ending the program and losing
// it unsaved.
void new_button() {
  if (!confirmed("This will erase the current project!")) return;
  if (start_project() == ProjectStart::kFailed) {
    visit.ended = true;
    return;
  }
  redraw_editor_screen();
}

// A file that does not load has cost the open project (the reader resets it
// first): the user is told why and asked for another, as at start-up, and
// giving up there ends the editor as it would at start-up.
void load_button() {
  if (!confirmed("This will erase the current project!")) return;
  if (choose_map_file() != MapChoice::kChosen) return;
  if (open_map() != 0) {
    tell_failure();
    if (start_project() != ProjectStart::kMade) {
      visit.ended = true;
      return;
    }
  }
  redraw_editor_screen();
}

// A failed save costs nothing: the user is told why, and editing goes on
// with the project, its name, the current layer and the undo copy as they
// were, so that the map can be saved again somewhere else. A save that
// wrote its file makes that file the project's own.
SaveResult save_as(const char* name) {
  const SaveResult result = save_map_as(name);
  tell_save_result(result);
  return result;
}

// The selector writes into a buffer far larger than the name kept, so that
// a name too long to keep is refused whole rather than cut to fit.
void save_button() {
  std::string chosen(project.map_file_name);
  chosen.resize(kChosenNameSize);
  if (platform::file_select_ex("Save a zorwick file:", chosen.data(), "FMP", kChosenNameSize,
                               OLD_FILESEL_WIDTH, OLD_FILESEL_HEIGHT)) {
    chosen.back() = '\0';
    save_as(chosen.c_str());
  }
  redraw_editor_screen();
}

// Ctrl+S: the project's own file is saved over without a question, as SAVE
// saves once the selector has given the name; a project that has no file
// yet asks for one with SAVE's selector. Only the alert of a save that
// wrote nothing covers the editor.
void save_key() {
  show_mouse(nullptr);
  if (!project.has_map_file)
    save_button();
  else if (save_as(project.map_file_name) != SaveResult::kSaved)
    redraw_editor_screen();
  show_mouse(screen);
}

void exit_button() {
  if (confirmed("This will exit Zorwick")) visit.quit = true;
}

struct PanelAction {
  PanelButton button;
  void (*action)();
  After after;
};

constexpr PanelAction kPanelActions[] = {
    {PanelButton::kNew, new_button, After::kNothing},
    {PanelButton::kLoad, load_button, After::kNothing},
    {PanelButton::kSave, save_button, After::kNothing},
    {PanelButton::kBlockEditor, visit_as_step<run_block_editor>, After::kDiscardAndRedraw},
    {PanelButton::kAnimEditor, visit_as_step<run_anim_editor>, After::kDiscardAndRedraw},
    {PanelButton::kExit, exit_button, After::kNothing},
    {PanelButton::kScreen, change_screen_mode, After::kRedraw},
    {PanelButton::kBrushes, visit_as_step<run_brush_screen>, After::kRedraw},
    {PanelButton::kResize, cells_as_step<resize_map>, After::kRedraw},
    {PanelButton::kExport, export_project, After::kRedraw},
};

// --- keys with Ctrl -------------------------------------------------------------

// Tested after the keys that act alone, which do nothing while Ctrl is held.
struct CtrlKey {
  CtrlCombo combo;
  void (*action)();
  After after;
};

constexpr CtrlKey kCtrlKeys[] = {
    {{KEY_Z, ShiftNeed::kUp}, undo_step, After::kWait},
    {{KEY_Y, ShiftNeed::kUp}, redo_step, After::kWait},
    {{KEY_Z, ShiftNeed::kDown}, redo_step, After::kWait},
    {{KEY_S, ShiftNeed::kUp}, save_key, After::kWait},
};

// Only a slot that holds a brush can be chosen; the numbers are redrawn
// either way.
void choose_brush(int k) {
  if (k >= 1 && k <= kBrushSlots && project.brushes[k]) project.current_brush = k;
  draw_brush_numbers();
}

void click_panel(int x, int y) {
  const PanelHit hit = panel_button_at(x, y);
  if (hit.button == PanelButton::kBrush) {
    choose_brush(hit.brush);
    return;
  }
  for (const PanelAction& a : kPanelActions)
    if (a.button == hit.button) run_action(a.action, a.after, 0);
}

// --- the mouse -----------------------------------------------------------------

// The block picker takes the whole screen; the editor redraws itself after it.
void right_button() {
  show_mouse(nullptr);
  run_block_picker();
  redraw_editor_screen();
  show_mouse(screen);
  platform::settle_input();
}

// A press over the map starts a stroke, which is one undo step; a press on
// the panel is a button click. Each pass of a stroke paints the line from
// the pointer's previous sample to the new one.
void left_button() {
  show_mouse(nullptr);
  int x = mouse_x, y = mouse_y;
  if (current_view().above_panel(y)) {
    EditorStep step(StepScope::kCells);
    project.last_paint_cell = -1;
    make_undo_copy();
    int from_x = x, from_y = y;
    while (mouse_b & kLeftButton) {
      show_mouse(nullptr);
      paint_line(from_x, from_y, x, y);
      show_mouse(screen);
      from_x = x;
      from_y = y;
      platform::poll_input();
      x = mouse_x;
      y = mouse_y;
      platform::vsync();
    }
    project.last_paint_cell = -1;
    step.finish();
  } else {
    click_panel(x, y);
    if (visit.ended) return;
  }
  show_mouse(screen);
  // A stroke ends with the button up already; a click waits for it.
  if (mouse_b & kLeftButton) platform::wait_mouse_release(kLeftButton);
}

// --- help page -------------------------------------------------------------------

constexpr HelpLine kHelpLines[] = {
    {34, 10, "Hotkeys for Map Editor screen"},
    {16, 20, "i = Edit author information"},
    {16, 30, "g = Toggle grid on/off"},
    {16, 40, "p = Pick block under cursor"},
    {16, 50, "r = Reveal animated blocks"},
    {16, 60, "d = Dump screen to SCRNDUMP.TGA"},
    {16, 70, "a = Animation preview"},
    {16, 80, "f = Fill         : Shift+Z = Undo"},
    {16, 90, "2 = Block editor : 3 = Anim editor"},
    {16, 100, ", = (comma) Previous anim/still blk"},
    {16, 110, ". = (fullstop) Next anim/still blk"},
    {16, 120, "/ = (fwd slash) Show current block"},
    {16, 130, "F1 = Show this help page"},
    {16, 140, "ESC = Quit Zorwick"},
    {16, 150, "Arrow keys = Move 1 block"},
    {16, 160, "SHIFT + Arrow keys = Move 1 screen"},
    {16, 170, "Ctrl + Z = Undo, Y = Redo, S = Save"},
    // Below the box's usual last row: shown where the screen has room for a
    // taller page (screens taller than 200 pixels), listed in the README too.
    {16, 180, "-/= Zoom m=Overview l=Layers below"},
};

// --- one pass of the loop ------------------------------------------------------------

void pass() {
  if (project.display_switched) {
    project.display_switched = 0;
    redraw_hidden();
  }
  for (const HotKey& h : kHotKeys) {
    if (!plain_key(h.scancode)) continue;
    run_action(h.action, h.after, h.scancode);
    if (visit.ended) return;
  }
  const bool shift = key_shifts & KB_SHIFT_FLAG;
  for (const ShiftKey& k : kShiftKeys) {
    const KeyAction& a = shift ? k.with_shift : k.without_shift;
    if (plain_key(k.scancode) && a.action) run_action(a.action, a.after, k.scancode);
  }
  for (const CtrlKey& c : kCtrlKeys) {
    if (!combo_pressed(c.combo)) continue;
    run_action(c.action, c.after, c.combo.scancode);
    if (visit.ended) return;
  }
  if (mouse_b & kRightButton) right_button();
  if (mouse_b & kLeftButton) {
    left_button();
    if (visit.ended) return;
  }
  if (mouse_b & kMiddleButton) drag_view_with_middle_button();
  // The wheel's notches of this pass: Ctrl zooms, without it they scroll.
  if (const int notches = platform::take_wheel_notches(); key_shifts & KB_CTRL_FLAG)
    zoom_with_wheel(notches);
  else
    scroll_view_with_wheel(notches);
  update_map_cursor();
  show_window_title();
}

// --- memory running out ---------------------------------------------------------------

// An action that ran out of memory stopped where it was. The actions that
// change the project take their memory before they change it, or put back
// what they had changed (the fill, the import, a load, a save), so that what
// the user has made is there as before: the user is told, and the editor
// goes on with it, as after a failed save.
constexpr const char* kOutOfMemoryAlert[] = {
    "Out of memory!", "What you asked for was not done:", "your work is kept as it was."};

void go_on_after_running_out_of_memory() {
  try {
    platform::alert(kOutOfMemoryAlert[0], kOutOfMemoryAlert[1], kOutOfMemoryAlert[2], "&OK",
                    nullptr, 'o', 0);
    redraw_hidden();
  } catch (const std::bad_alloc&) {
    // Not even the message could be shown: the editor goes on all the same.
  }
  show_mouse(screen);
  platform::settle_input();
}

}  // namespace

void show_map_editor_help() {
  HelpPage page{kHelpLines};
  // The page grows by a row where the screen leaves room around it.
  if (project.screen_height >= 220) page.height = 190;
  show_help_page(page);
}

void run_map_editor() {
  clear_whole_screen();
  if (!project.current_cells() && start_project() != ProjectStart::kMade) return;
  visit = Visit{};
  platform::drop_wheel_notches();
  project.cursor_cell_x = project.cursor_cell_y = -1;
  forget_window_title();
  show_window_title();
  redraw_editor_screen();
  show_mouse(screen);
  platform::drop_wheel_notches();

  while (!visit.quit) {
    platform::poll_input();
    try {
      pass();
    } catch (const std::bad_alloc&) {
      go_on_after_running_out_of_memory();
    }
    if (visit.ended) return;
  }
}
