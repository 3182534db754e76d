/*
 * Brackets each editor change between begin_step and end_step of the shared history, and moves
 * through the recorded steps on undo and redo. EditorStep does the bracketing, and its finish()
 * passes the outcome on to the user. Undo and redo share one routine that differs only in the
 * history call and the alert text.
 */
#include "mapedit/undo.h"

#include <allegro.h>

#include <algorithm>

#include "mapedit/editor_screen.h"
#include "mapedit/map_view.h"
#include "mapedit/paint.h"
#include "model/project.h"
#include "platform/platform.h"

namespace {

struct NotKeptText {
  StepEnd end;
  NotKeptAlert alert;
};

constexpr NotKeptText kNotKeptTexts[] = {
    {StepEnd::kTooLarge,
     {"This change cannot be undone:", "it is larger than the memory kept",
      "for undo (ZORWICK_HISTORY_MB)."}},
    {StepEnd::kNoMemory,
     {"This change cannot be undone:", "there was not enough memory", "to keep it for undo."}},
};

void tell_not_kept(StepEnd end) {
  // Ends without a row in the table give nullptr and pass silently.
  const NotKeptAlert* text = not_kept_alert(end);
  if (!text) return;
  platform::alert(text->line1, text->line2, text->line3, "&OK", nullptr, 'o', 0);
  redraw_editor_screen();
}

// Along one axis: where a view of `size` cells from `at` goes to show
// [first, first + length) of a map of `extent` cells.
int axis_to_show(int first, int length, int at, int size, int extent) {
  // Any overlap is enough to leave the view alone, even a single cell.
  if (first < at + size && first + length > at) return at;
  const int centred = first + length / 2 - size / 2;
  // With first = 30, length = 4, at = 0, size = 20 and extent = 100, centred is 22 and the view
  // shows cells 22 to 41. On a map smaller than the view the upper limit becomes 0, which keeps
  // the clamp's range valid.
  return std::clamp(centred, 0, std::max(0, extent - size));
}

void move_in_history(bool undo) {
  show_mouse(nullptr);
  const StepMove moved = undo ? history().undo() : history().redo();
  if (moved.result == StepMove::Result::kNoMemory) {
    platform::alert(undo ? "Not enough memory to undo this" : "Not enough memory to redo this",
                    nullptr, nullptr, "&OK", nullptr, 'o', 0);
    redraw_editor_screen();
  } else if (moved.result == StepMove::Result::kMoved) {
    discard_undo_copy();
    // A negative layer leaves the view where it is; the screen is still redrawn.
    if (moved.layer >= 0) {
      const ViewPosition view =
          view_to_show(moved.area, {project.view_x, project.view_y}, view_columns(), view_rows(),
                       project.map_width, project.map_height);
      project.view_x = static_cast<int16_t>(view.x);
      project.view_y = static_cast<int16_t>(view.y);
    }
    redraw_editor_screen();
  }
  show_mouse(screen);
}

}  // namespace

EditorStep::EditorStep(StepScope scope) { history().begin_step(scope); }

EditorStep::~EditorStep() {
  if (open_) history().end_step();
}

void EditorStep::finish() {
  if (!open_) return;
  // Cleared before the step is ended, so the destructor cannot end it a second time, even if the
  // alert or redraw throws.
  open_ = false;
  tell_not_kept(history().end_step());
}

void as_one_step(StepScope scope, void (*change)()) {
  EditorStep step(scope);
  change();
  step.finish();
}

const NotKeptAlert* not_kept_alert(StepEnd end) {
  for (const NotKeptText& t : kNotKeptTexts)
    if (t.end == end) return &t.alert;
  return nullptr;
}

void undo_step() { move_in_history(true); }

void redo_step() { move_in_history(false); }

ViewPosition view_to_show(const CellArea& area, ViewPosition view, int columns, int rows,
                          int map_width, int map_height) {
  // Otherwise the axes are settled separately, so the view may move along just one.
  if (area.empty()) return view;
  return {axis_to_show(area.x, area.width, view.x, columns, map_width),
          axis_to_show(area.y, area.height, view.y, rows, map_height)};
}
