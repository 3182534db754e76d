/*
 * Keeps whole copies of a graphic's bytes on two stacks, newest at the back. An edit runs between
 * begin_step and end_step, which puts the earlier bytes on undo_. Undo and redo share step, which
 * trades the graphic's present bytes for the newest copy on one stack.
 */
#include "gfxedit/pixel_history.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

size_t size_of(const GraphicPixels& g) { return g.size() > 0 ? static_cast<size_t>(g.size()) : 0; }

}  // namespace

void PixelHistory::begin_step(const GraphicPixels& g) {
  noted_ = false;
  try {
    before_.assign(g.bytes, g.bytes + size_of(g));
    noted_ = true;
  } catch (const std::bad_alloc&) {
    before_ = Bytes();
  }
}

void PixelHistory::end_step(const GraphicPixels& g) {
  if (!noted_) return;
  noted_ = false;
  // The size test comes first so that memcmp compares buffers of equal length.
  if (before_.size() != size_of(g) || std::memcmp(before_.data(), g.bytes, before_.size()) == 0)
    return;
  try {
    undo_.push_back(std::move(before_));
  } catch (const std::bad_alloc&) {
    return;
  }
  before_ = Bytes();
  redo_.clear();
  keep_within_budget();
}

bool PixelHistory::step(std::deque<Bytes>& from, std::deque<Bytes>& to, const GraphicPixels& g) {
  if (from.empty() || from.back().size() != size_of(g)) return false;
  try {
    // Copied before g is overwritten, so running out of memory leaves g and `from` unchanged.
    to.emplace_back(g.bytes, g.bytes + size_of(g));
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::memcpy(g.bytes, from.back().data(), from.back().size());
  from.pop_back();
  return true;
}

bool PixelHistory::undo(const GraphicPixels& g) { return step(undo_, redo_, g); }

bool PixelHistory::redo(const GraphicPixels& g) { return step(redo_, undo_, g); }

// Only a new step adds bytes, once the steps undone before it are gone: the
// oldest steps go first, and a step larger than the whole budget goes too.
void PixelHistory::keep_within_budget() {
  size_t held = 0;
  for (const Bytes& b : undo_) held += b.size();
  // With a budget of 10, three 4-byte steps hold 12, so one goes and 8 remain.
  while (!undo_.empty() && held > budget_) {
    held -= undo_.front().size();
    undo_.pop_front();
  }
}
