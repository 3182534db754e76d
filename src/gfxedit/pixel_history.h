// The pixel edits of one visit of the graphic editor, to step back and forth
// through: each step keeps the graphic's bytes as they were before it (one
// graphic is small: at most 128 x 128 pixels of 4 bytes), and a step undone
// keeps the bytes it took away, for redoing it. No input, no drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "gfxedit/graphic_ops.h"

// What the steps of one visit may hold together, in bytes: 16 MB, 256 steps
// of the largest graphic and far more of common ones. Beyond it the oldest
// steps are dropped.
inline constexpr size_t kPixelHistoryBudget = size_t{16} << 20;

class PixelHistory {
 public:
  explicit PixelHistory(size_t budget = kPixelHistoryBudget) : budget_(budget) {}

  // Around one edit of g (a stroke, a fill, a flip, a turn, a shift, a
  // revert): begin_step notes g's bytes; end_step keeps them as a step when
  // g has changed since, and then drops every step undone before it. An
  // edit that changed nothing is no step. Without memory for the note the
  // edit is simply not kept; nothing else changes.
  void begin_step(const GraphicPixels& g);
  void end_step(const GraphicPixels& g);

  // Puts g back as it was before the newest step kept, or as that step left
  // it. False, with g untouched, when there is no such step (or no memory
  // to keep the way back).
  bool undo(const GraphicPixels& g);
  bool redo(const GraphicPixels& g);

  size_t undo_steps() const { return undo_.size(); }
  size_t redo_steps() const { return redo_.size(); }

 private:
  using Bytes = std::vector<uint8_t>;
  // Moves g's bytes to `from`'s newest, keeping g's bytes now on `to`.
  bool step(std::deque<Bytes>& from, std::deque<Bytes>& to, const GraphicPixels& g);
  void keep_within_budget();

  std::deque<Bytes> undo_, redo_;
  Bytes before_;
  bool noted_ = false;
  size_t budget_;
};
