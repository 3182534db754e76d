// The history of document changes: a list of steps, each holding only what
// one change of the document altered (rectangles of old cells, a fill's
// region as a bit a cell with the one value it held, the old bytes of the
// tables it touched, old brushes, the old author text, a whole layer only
// when the whole layer was made, deleted or rewritten, the cells a resize
// dropped), so that it can be undone and redone exactly.
//
// The code that changes the document tells the history what it is about to
// change while a step is open:
//
//   history().begin_step(StepScope::kCells);
//   history().note_cells(layer, area);   // before the cells are written
//   ... write the cells ...
//   history().end_step();
//
// A step open with StepScope::kTables also compares the block table, the anim
// area, the graphics store, the colour map and the brushes at its end with
// what they held at its start, and keeps the byte ranges that differ: the
// screens that change those (the block, anim and graphics editors, the brush
// screen) need tell nothing. The map header, the editor settings and the
// author text are compared at the end of every step.
//
// Undo and redo exchange what a step holds with the document, so a step
// holds the old contents while done and the new ones while undone. A step
// that changed nothing is not kept. The steps together are kept within a
// budget of bytes: the oldest are dropped to make room, and a step larger
// than the whole budget is not kept at all (nor, since they could no longer
// be applied exactly, the steps before it).
//
// Nothing here draws, polls input or shows a message: the caller says what
// could not be kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "model/grid_placement.h"
#include "model/project.h"

// A rectangle of map cells.
struct CellArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const CellArea&) const = default;
};

// What a step compares at its end besides what it was told.
enum class StepScope {
  kCells,   // cells and layers as told; the header, editor settings and author text
  kTables,  // that, and the block table, anim area, graphics store, colour map and brushes
};

// How a step ended.
enum class StepEnd {
  kKept,         // undoable now
  kUnchanged,    // the document is as it was: no step
  kTooLarge,     // larger than the budget: not kept, and the history before it is gone
  kNoMemory,     // memory ran out while it was being kept: likewise
  kNotRecorded,  // the history is off (a budget of 0), or an inner step of an open one ended
};

// What an undo or a redo did.
struct StepMove {
  enum class Result {
    kNothing,   // no step to undo / redo
    kMoved,     // the step was undone / redone
    kNoMemory,  // a resize could not get its grids: the document is as it was
  };
  Result result = Result::kNothing;
  // The one layer whose cells the step changed, -1 when it changed none or
  // several (a resize, a block renumbering); `area` bounds its changed cells.
  int layer = -1;
  CellArea area;
  // The block table, graphics store or colour map changed: pictures made
  // from them are stale (blocks_or_graphics_changed has been called).
  bool pictures = false;
};

// The budget when ZORWICK_HISTORY_MB does not say otherwise.
inline constexpr size_t kDefaultHistoryMegabytes = 256;
// The most ZORWICK_HISTORY_MB may ask for: a terabyte.
inline constexpr size_t kMostHistoryMegabytes = size_t{1} << 20;

// The budget in bytes that ZORWICK_HISTORY_MB's text asks for: a whole number
// of megabytes (2^20 bytes) from 0 (the history off) up to
// kMostHistoryMegabytes, which larger numbers are held to. No text, or text
// that is not such a number, gives the default.
size_t history_budget_from_text(const char* text);

namespace history_detail {
struct Step;
struct Snapshot;
}  // namespace history_detail

class History {
 public:
  History();
  ~History();
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  // The budget in bytes; steps beyond it are dropped at once, oldest first.
  void set_budget(size_t bytes);

  // Where the grids an undone or redone resize needs come from: an empty
  // pointer when memory runs out (tests hand in one that fails); nullptr
  // for the plain allocation.
  using GridAllocator = CellBuffer (*)(size_t cells);
  void set_grid_allocator(GridAllocator alloc) { grid_allocator_ = alloc; }
  size_t budget() const { return budget_; }

  // Forgets every step, an open one too: a project was loaded or made anew.
  // The document then counts as unchanged, and as having no file.
  void clear();

  // --- recording ---------------------------------------------------------

  // Opens a step. A step opened while one is open is part of it (its scope
  // widened to kTables when it asks for that); only the outermost end_step
  // ends it.
  void begin_step(StepScope scope);
  StepEnd end_step();
  // A step is open.
  bool open() const { return depth_ > 0; }
  // A step is open and keeps what it is told.
  bool recording() const;

  // Cells of `layer` in `area` (clipped to the map) are about to change.
  void note_cells(int layer, CellArea area);
  // Cells first .. first + count - 1 of `layer`, counted row by row, are
  // about to change.
  void note_cell_run(int layer, size_t first, size_t count);
  // The cells of `area` that hold `mark` held `old_value` before a fill
  // marked them, and all of them are about to change; the other cells of the
  // area are as they were.
  void note_marked_cells(int layer, CellArea area, int16_t mark, int16_t old_value);
  // Layer `layer` has just been made (it was absent).
  void note_layer_made(int layer);
  // Layer `layer` is about to be deleted: while recording, its grid is taken
  // into the step (the layer is then absent already); otherwise the caller
  // frees it.
  void note_layer_deleted(int layer);
  // Every layer is about to be rebuilt at another size, by this placement.
  void note_resize(const GridPlacement& placement);

  // --- moving through the steps ------------------------------------------

  bool can_undo() const { return done_ > 0; }
  bool can_redo() const { return done_ < steps_.size(); }
  // Takes back the newest done step / makes the newest undone step again.
  // The current layer becomes the layer the step changed (or, when that
  // layer is absent afterwards, the layer that was current on that side of
  // the step).
  StepMove undo();
  StepMove redo();

  // --- the document and its file ------------------------------------------

  // The document is what its file holds now: after a load or a save.
  void mark_saved();
  // The document differs from the one last loaded or saved (or made anew):
  // some change was made since, and not undone.
  bool unsaved_changes() const;

  // --- what it holds, for the tests and the benchmarks ----------------------

  size_t bytes() const { return bytes_; }
  size_t step_count() const { return steps_.size(); }
  size_t done_count() const { return done_; }

 private:
  history_detail::Step& open_step();
  void grow_open_step(size_t bytes);
  void give_up_open_step(StepEnd why);
  void make_room(size_t bytes);
  void drop_redo_steps();
  void drop_oldest_step();
  bool differs_from_snapshot() const;
  bool finish_open_step();
  StepMove move(bool undo);

  static constexpr uint64_t kNever = UINT64_MAX;

  size_t budget_;
  GridAllocator grid_allocator_ = nullptr;
  std::deque<std::unique_ptr<history_detail::Step>> steps_;
  size_t done_ = 0;     // steps_[0, done_) are done, the rest undone
  size_t bytes_ = 0;    // held by steps_
  uint64_t first_ = 0;  // the position of the state before steps_[0]
  uint64_t saved_ = 0;  // the position of the state last loaded or saved, or kNever

  int depth_ = 0;
  std::unique_ptr<history_detail::Step> open_;
  std::unique_ptr<history_detail::Snapshot> snapshot_;
  size_t open_bytes_ = 0;
  bool open_touched_ = false;  // something was noted: the document changed
  StepEnd open_failed_ = StepEnd::kKept;
};

// The process-wide history of the open project.
History& history();

// Cells 0 .. count - 1 of `layer` are about to be rewritten by `op`: the runs
// of them that op changes are noted (runs a few cells apart as one). Costs a
// pass over the cells only while a step records.
template <class Op>
void note_cells_changed_by(int layer, const int16_t* cells, size_t first, size_t count, Op op) {
  if (!history().recording()) return;
  // A noted run costs about as much as this many cells: nearer runs are one.
  constexpr size_t kJoinGap = 16;
  size_t run_start = 0, run_end = 0;  // [run_start, run_end) changes; empty when equal
  for (size_t i = 0; i < count; ++i) {
    if (op(cells[first + i]) == cells[first + i]) continue;
    if (run_end > run_start && i - run_end > kJoinGap) {
      history().note_cell_run(layer, first + run_start, run_end - run_start);
      run_start = i;
    } else if (run_end == run_start) {
      run_start = i;
    }
    run_end = i + 1;
  }
  if (run_end > run_start) history().note_cell_run(layer, first + run_start, run_end - run_start);
}
