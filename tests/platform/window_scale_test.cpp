// A screen shown at a scale: every screen pixel a square of window pixels
// at each depth, and only the rows that changed since the last present
// copied to the window. The window here is a memory bitmap.
#include "platform/window_scale.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/bitmap.h"

namespace {

constexpr int kDepths[] = {8, 15, 16, 24, 32};

// Distinct colours over the bitmap, of the bitmap's depth.
void fill_pattern(BITMAP* b) {
  const int depth = bitmap_color_depth(b);
  for (int y = 0; y < b->h; ++y)
    for (int x = 0; x < b->w; ++x)
      putpixel(b, x, y,
               depth == 8 ? (x * 7 + y * 13) & 255
                          : makecol_depth(depth, x * 37 & 255, y * 53 & 255, (x ^ y) * 11 & 255));
}

// The first window pixel that is not the frame's pixel it stands for, as
// text; empty when every one is.
std::string first_mismatch(BITMAP* frame, BITMAP* window, int scale) {
  for (int y = 0; y < window->h; ++y)
    for (int x = 0; x < window->w; ++x)
      if (getpixel(window, x, y) != getpixel(frame, x / scale, y / scale))
        return "window (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  return "";
}

TEST(ScaleRows, EveryScreenPixelBecomesASquareAtEveryDepthAndScale) {
  for (const int depth : kDepths) {
    for (const int scale : {2, 3, 4}) {
      // An odd width, so that no row is a multiple of any vector length.
      BitmapPtr from(create_bitmap_ex(depth, 37, 11));
      BitmapPtr to(create_bitmap_ex(depth, 37 * scale, 11 * scale));
      fill_pattern(from.get());
      clear_to_color(to.get(), 1);
      platform::scale_rows(from.get(), to.get(), scale, 0, from->h);
      EXPECT_EQ(first_mismatch(from.get(), to.get(), scale), "")
          << "depth " << depth << ", scale " << scale;
    }
  }
}

TEST(ScaleRows, OnlyTheRowsAskedForAreWrittenAndNoneOutsideTheBitmaps) {
  BitmapPtr from(create_bitmap_ex(16, 20, 10));
  BitmapPtr to(create_bitmap_ex(16, 40, 20));
  fill_pattern(from.get());
  clear_to_color(to.get(), 5);
  platform::scale_rows(from.get(), to.get(), 2, 3, 5);
  for (int y = 0; y < 20; ++y) {
    const bool written = y >= 6 && y < 10;
    EXPECT_EQ(getpixel(to.get(), 7, y) == 5, !written) << "window row " << y;
  }
  // Rows past either end are left out rather than read or written.
  platform::scale_rows(from.get(), to.get(), 2, -4, 99);
  EXPECT_EQ(first_mismatch(from.get(), to.get(), 2), "");
}

class Present : public ::testing::TestWithParam<int> {};

TEST_P(Present, CopiesTheBandThatChangedAndNothingWhenNothingDid) {
  const int depth = GetParam();
  constexpr int kScale = 3;
  BitmapPtr window(create_bitmap_ex(depth, 64 * kScale, 40 * kScale));
  platform::ScaledWindow scaled;
  ASSERT_TRUE(scaled.open(window.get(), kScale));
  BITMAP* const frame = scaled.frame();
  ASSERT_EQ(frame->w, 64);
  ASSERT_EQ(frame->h, 40);
  ASSERT_EQ(bitmap_color_depth(frame), depth);
  EXPECT_FALSE(scaled.present()) << "a cleared frame on a cleared window shows nothing new";

  fill_pattern(frame);
  EXPECT_TRUE(scaled.present());
  EXPECT_EQ(first_mismatch(frame, window.get(), kScale), "");
  EXPECT_FALSE(scaled.present());

  // A mark left on the window shows what a present copies: rows 12 to 20 of
  // the frame change, so window rows 36 to 62 are written and no others.
  rectfill(window.get(), 0, 0, window->w - 1, window->h - 1, 3);
  rectfill(frame, 5, 12, 9, 20, 0);
  EXPECT_TRUE(scaled.present());
  for (int y = 0; y < window->h; ++y) {
    const bool band = y >= 12 * kScale && y < 21 * kScale;
    EXPECT_EQ(getpixel(window.get(), 1, y) == 3, !band) << "window row " << y;
  }
  for (int y = 12 * kScale; y < 21 * kScale; ++y)
    for (int x = 0; x < window->w; ++x)
      ASSERT_EQ(getpixel(window.get(), x, y), getpixel(frame, x / kScale, y / kScale));

  // The first and the last row are found too.
  putpixel(frame, 63, 0, 0);
  putpixel(frame, 0, 39, 0);
  EXPECT_TRUE(scaled.present());
  EXPECT_EQ(getpixel(window.get(), 63 * kScale + 2, 0), getpixel(frame, 63, 0));
  EXPECT_EQ(getpixel(window.get(), 0, 39 * kScale + 2), getpixel(frame, 0, 39));
}

INSTANTIATE_TEST_SUITE_P(Depths, Present, ::testing::ValuesIn(kDepths));

TEST(ScaledWindow, RefusesWindowsThatAreNoMultipleOfTheScale) {
  BitmapPtr window(create_bitmap_ex(16, 100, 81));
  platform::ScaledWindow scaled;
  EXPECT_FALSE(scaled.open(window.get(), 2)) << "81 rows are no screen at 2x";
  EXPECT_FALSE(scaled.open(window.get(), 1)) << "1x needs no frame";
  EXPECT_FALSE(scaled.open(nullptr, 2));
  EXPECT_FALSE(scaled.is_open());
  EXPECT_FALSE(scaled.present());
  BitmapPtr fits(create_bitmap_ex(16, 100, 80));
  EXPECT_TRUE(scaled.open(fits.get(), 4));
  EXPECT_EQ(scaled.frame()->w, 25);
  scaled.close();
  EXPECT_FALSE(scaled.is_open());
  EXPECT_EQ(scaled.frame(), nullptr);
}

}  // namespace
