/*
 * Pixels drawn on a small frame reach the window enlarged: present() finds the changed band,
 * copies it into shown_, has scale_rows widen it into scaled_, and blits it from there. open()
 * must succeed first; until then, and after close(), present() does nothing. The three bitmaps are
 * made and freed together, while the window stays the caller's.
 */
#include "platform/window_scale.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform {
namespace {

// One row widened: each pixel of kBytes bytes written kScale times in a row.
// With both sizes known the copies compile to plain (vector) loads and
// stores.
template <int kBytes, int kScale>
void widen_row(const uint8_t* from, uint8_t* to, int width) {
  for (int x = 0; x < width; ++x, from += kBytes)
    for (int k = 0; k < kScale; ++k, to += kBytes) std::memcpy(to, from, kBytes);
}

template <int kBytes>
void widen_row(const uint8_t* from, uint8_t* to, int width, int scale) {
  switch (scale) {
    case 2:
      return widen_row<kBytes, 2>(from, to, width);
    case 3:
      return widen_row<kBytes, 3>(from, to, width);
    case 4:
      return widen_row<kBytes, 4>(from, to, width);
    default:
      for (int x = 0; x < width; ++x, from += kBytes)
        for (int k = 0; k < scale; ++k, to += kBytes) std::memcpy(to, from, kBytes);
  }
}

// Rounded up to whole bytes: a 15-bit pixel takes (15 + 7) / 8 = 2.
int pixel_bytes(const BITMAP* b) { return (bitmap_color_depth(const_cast<BITMAP*>(b)) + 7) / 8; }
int row_bytes(const BITMAP* b) { return b->w * pixel_bytes(b); }

}  // namespace

void scale_rows(const BITMAP* from, BITMAP* to, int scale, int first_row, int end_row) {
  if (scale < 1) return;
  first_row = std::max(first_row, 0);
  // The division rounds down, so the last square written still lies wholly inside `to`.
  end_row = std::min({end_row, from->h, to->h / scale});
  const int width = std::min(from->w, to->w / scale);
  const int bytes = pixel_bytes(from);
  const size_t wide_bytes = static_cast<size_t>(width) * scale * bytes;
  for (int y = first_row; y < end_row; ++y) {
    const uint8_t* src = from->line[y];
    uint8_t* first = to->line[y * scale];
    switch (bytes) {
      case 1:
        widen_row<1>(src, first, width, scale);
        break;
      case 2:
        widen_row<2>(src, first, width, scale);
        break;
      case 3:
        widen_row<3>(src, first, width, scale);
        break;
      default:
        widen_row<4>(src, first, width, scale);
        break;
    }
    // Only the top row of each square is widened pixel by pixel; the other scale - 1 rows are
    // copies of it.
    for (int k = 1; k < scale; ++k) std::memcpy(to->line[y * scale + k], first, wide_bytes);
  }
}

bool ScaledWindow::open(BITMAP* window, int scale) {
  // Closing first means every failure below leaves the object closed, even if it was open before.
  close();
  if (!window || scale < 2 || window->w % scale || window->h % scale) return false;
  const int depth = bitmap_color_depth(window);
  const int w = window->w / scale, h = window->h / scale;
  // Built in locals, so the members change only once all three exist.
  BitmapPtr frame(create_bitmap_ex(depth, w, h));
  BitmapPtr shown(create_bitmap_ex(depth, w, h));
  BitmapPtr scaled(create_bitmap_ex(depth, window->w, window->h));
  if (!frame || !shown || !scaled) return false;
  // A new mode's window starts cleared; so do the frame and its copy, and
  // nothing needs showing until a screen draws.
  clear_bitmap(frame.get());
  clear_bitmap(shown.get());
  clear_bitmap(scaled.get());
  window_ = window;
  scale_ = scale;
  frame_ = std::move(frame);
  shown_ = std::move(shown);
  scaled_ = std::move(scaled);
  return true;
}

void ScaledWindow::close() {
  frame_.reset();
  shown_.reset();
  scaled_.reset();
  window_ = nullptr;
  scale_ = 1;
}

bool ScaledWindow::present() {
  if (!frame_) return false;
  const size_t bytes = static_cast<size_t>(row_bytes(frame_.get()));
  const int h = frame_->h;
  int first = 0;
  while (first < h && std::memcmp(frame_->line[first], shown_->line[first], bytes) == 0) ++first;
  if (first == h) return false;
  int end = h;
  while (end > first && std::memcmp(frame_->line[end - 1], shown_->line[end - 1], bytes) == 0)
    --end;
  // shown_ must catch up before the scaling, which reads it, and before the next call compares
  // against it.
  for (int y = first; y < end; ++y) std::memcpy(shown_->line[y], frame_->line[y], bytes);
  // Changes in rows 10 and 14 at scale 3 give first = 10 and end = 15: window rows 30 to 44 are
  // redrawn, the unchanged rows between included.
  scale_rows(shown_.get(), scaled_.get(), scale_, first, end);
  blit(scaled_.get(), window_, 0, first * scale_, 0, first * scale_, scaled_->w,
       (end - first) * scale_);
  return true;
}

}  // namespace platform
