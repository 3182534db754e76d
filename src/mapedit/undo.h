// The map editor's side of the history of document changes: every change it
// makes (a stroke, a fill, a stamp, a layer key, a resize, a visit of the
// block editor, the anim editor, the brush screen or the author dialog) is
// one step; Ctrl+Z and Ctrl+Y move through them. The history itself is the
// model's (model/history.h).
#pragma once

#include "draw/view_geometry.h"

#include "model/history.h"

// One step of the history for as long as it lives: opened on construction,
// ended by finish(), which tells the user when the change cannot be undone
// (an alert, after which the editor's screen is drawn again). Ended without
// a word when it goes out of scope unfinished (an exception passing).
class EditorStep {
 public:
  explicit EditorStep(StepScope scope);
  ~EditorStep();
  EditorStep(const EditorStep&) = delete;
  EditorStep& operator=(const EditorStep&) = delete;
  void finish();

 private:
  bool open_ = true;
};

// Runs `change` as one step.
void as_one_step(StepScope scope, void (*change)());

// A change of cells, layers, the map size or the author text as one step, and
// a visit of a screen that may change the tables and brushes as one step, for
// the editor's action tables.
template <void (*Change)()>
void cells_as_step() {
  as_one_step(StepScope::kCells, Change);
}
template <void (*Visit)()>
void visit_as_step() {
  as_one_step(StepScope::kTables, Visit);
}

// What the user is told of a step that was not kept; nothing for the others.
struct NotKeptAlert {
  const char* line1;
  const char* line2;
  const char* line3;
};
const NotKeptAlert* not_kept_alert(StepEnd end);

// Ctrl+Z and Ctrl+Y: the newest step undone / the newest undone step made
// again. The Shift+Z copy is dropped (it was made of another document), the
// view moves to show the changed cells when none of them is in view, and the
// whole screen is drawn again. Nothing happens without a step to move to; a
// resize that finds no memory for its grids says so and changes nothing.
// The caller waits for the key's release.
void undo_step();
void redo_step();

// The view position that shows `area` of a map_width x map_height map in a
// view of columns x rows cells at (view_x, view_y): along each axis the
// view stays where it is when the area reaches into it, and is otherwise
// centred on the area as far as the map's edges allow.
ViewPosition view_to_show(const CellArea& area, ViewPosition view, int columns, int rows,
                          int map_width, int map_height);
