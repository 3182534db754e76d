// A screen shown at an integer scale: each screen pixel a square of N x N
// window pixels. The screens draw on a memory bitmap of the screen's size
// (the frame) as they would on the window; present() brings what changed to
// the window. Allegro keeps no record of what was drawn where, so the frame
// is compared with a copy of what was last shown, row by row, and only the
// band of rows that changed is scaled and copied.
#pragma once

#include <allegro.h>

#include "platform/bitmap.h"

namespace platform {

class ScaledWindow {
 public:
  // Takes a window bitmap of N times a screen's size each way (2 <= N <= 4)
  // and makes a cleared frame of that screen's size at the window's depth.
  // False, holding nothing, when the window's size is not such a multiple or
  // a bitmap cannot be had.
  bool open(BITMAP* window, int scale);
  // Lets go of the window and frees the frame. Safe to call when closed.
  void close();

  bool is_open() const { return frame_ != nullptr; }
  BITMAP* window() const { return window_; }
  BITMAP* frame() const { return frame_.get(); }
  int scale() const { return scale_; }

  // Copies the rows of the frame that differ from what was last shown to the
  // window, scaled. True when there was anything to copy.
  bool present();

 private:
  BITMAP* window_ = nullptr;
  int scale_ = 1;
  BitmapPtr frame_;   // what the screens draw on
  BitmapPtr shown_;   // the frame as last presented
  BitmapPtr scaled_;  // the window's pixels, scaled from shown_
};

// Scales rows [first_row, end_row) of `from` into `to`, a bitmap of the same
// depth `scale` times as large each way: pixel (x, y) of `from` fills the
// square from (x * scale, y * scale) of `scale` x `scale` pixels. Both are
// memory bitmaps; rows outside `from` are not touched.
void scale_rows(const BITMAP* from, BITMAP* to, int scale, int first_row, int end_row);

}  // namespace platform
