// Pictures averaged down, dimmed and averaged whole, against a plain
// reference written here with getpixel, Allegro's getr/getg/getb of the depth
// and makecol (at 8 bits a search of the whole palette), at every depth.
#include "draw/box_filter.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <random>
#include <string>

#include "draw/view_geometry.h"
#include "platform/bitmap.h"
#include "support/harness.h"

namespace {

// The palette entry nearest to (r, g, b) by the sum of squared channel
// differences, the first of those as near.
int nearest_entry(int r, int g, int b) {
  int best = 0, best_distance = INT_MAX;
  for (int i = 0; i < 256; ++i) {
    const int dr = getr8(i) - r, dg = getg8(i) - g, db = getb8(i) - b;
    if (dr * dr + dg * dg + db * db < best_distance) {
      best = i;
      best_distance = dr * dr + dg * dg + db * db;
    }
  }
  return best;
}

int reference_colour(int depth, int r, int g, int b) {
  return depth == 8 ? nearest_entry(r, g, b) : makecol_depth(depth, r, g, b);
}

int rounded_mean(int sum, int n) { return (sum + n / 2) / n; }

// Each pixel of a w x h picture the average of its box of `from`.
BitmapPtr reference_reduced(BITMAP* from, int w, int h) {
  const int depth = bitmap_color_depth(from);
  BitmapPtr to(create_bitmap_ex(depth, w, h));
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const int x0 = i * from->w / w, x1 = (i + 1) * from->w / w;
      const int y0 = j * from->h / h, y1 = (j + 1) * from->h / h;
      int r = 0, g = 0, b = 0, n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          const int c = getpixel(from, x, y);
          r += getr_depth(depth, c);
          g += getg_depth(depth, c);
          b += getb_depth(depth, c);
          ++n;
        }
      putpixel(to.get(), i, j,
               reference_colour(depth, rounded_mean(r, n), rounded_mean(g, n), rounded_mean(b, n)));
    }
  }
  return to;
}

void random_palette(unsigned seed) {
  PALETTE pal;
  std::mt19937 rng(seed);
  for (RGB& e : pal)
    e = {static_cast<unsigned char>(rng() % 64), static_cast<unsigned char>(rng() % 64),
         static_cast<unsigned char>(rng() % 64), 0};
  set_palette(pal);
}

// Noise in the whole range of the depth: indices, or colours made of
// random channels.
BitmapPtr noise(int depth, int w, int h, unsigned seed) {
  BitmapPtr b(create_bitmap_ex(depth, w, h));
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      putpixel(b.get(), x, y,
               depth == 8 ? static_cast<int>(rng() % 256)
                          : makecol_depth(depth, rng() % 256, rng() % 256, rng() % 256));
  return b;
}

// The first pixel where two pictures differ, as text; empty when none does.
std::string first_difference(BITMAP* got, BITMAP* want) {
  if (got->w != want->w || got->h != want->h) return "sizes differ";
  for (int y = 0; y < got->h; ++y)
    for (int x = 0; x < got->w; ++x)
      if (getpixel(got, x, y) != getpixel(want, x, y))
        return "pixel " + std::to_string(x) + ", " + std::to_string(y) + ": " +
               std::to_string(getpixel(got, x, y)) + " != " + std::to_string(getpixel(want, x, y));
  return "";
}

struct DepthCase {
  const char* name;
  int depth;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class BoxFilter : public ::testing::TestWithParam<DepthCase> {
 protected:
  void SetUp() override {
    set_color_depth(GetParam().depth);
    random_palette(5);
  }
};

// Block sizes that divide evenly and that do not, at every zoom level,
// down to the one-pixel cell that holds the whole block's average.
TEST_P(BoxFilter, ReducedPicturesAreTheAverageOfEachBox) {
  const int depth = GetParam().depth;
  struct Size {
    int w, h;
  };
  for (const Size s : {Size{16, 16}, Size{24, 24}, Size{13, 10}, Size{128, 8}, Size{8, 8}}) {
    const BitmapPtr from = noise(depth, s.w, s.h, static_cast<unsigned>(s.w * 7 + s.h));
    PaletteMatch match(_current_palette);
    for (int level = 1; level < kZoomLevels; ++level) {
      const int w = zoomed_size(s.w, level), h = zoomed_size(s.h, level);
      SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h) + " to " + std::to_string(w) +
                   " x " + std::to_string(h));
      BitmapPtr got(create_bitmap_ex(depth, w, h));
      reduce_picture(from.get(), got.get(), &match);
      EXPECT_EQ(first_difference(got.get(), reference_reduced(from.get(), w, h).get()), "");
    }
  }
}

TEST_P(BoxFilter, APictureOfOneColourKeepsItAtEverySize) {
  const int depth = GetParam().depth;
  const int colour = depth == 8 ? 77 : makecol_depth(depth, 200, 17, 99);
  BitmapPtr from(create_bitmap_ex(depth, 24, 20));
  clear_to_color(from.get(), colour);
  PaletteMatch match(_current_palette);
  for (int level = 1; level < kZoomLevels; ++level) {
    BitmapPtr got(create_bitmap_ex(depth, zoomed_size(24, level), zoomed_size(20, level)));
    reduce_picture(from.get(), got.get(), &match);
    for (int y = 0; y < got->h; ++y)
      for (int x = 0; x < got->w; ++x) {
        const int c = getpixel(got.get(), x, y);
        // At 8 bits another entry of the same colour may come first.
        if (depth == 8)
          ASSERT_EQ(pixel_rgb(8, c), pixel_rgb(8, colour)) << level;
        else
          ASSERT_EQ(c, colour) << level;
      }
  }
}

TEST_P(BoxFilter, DimmedPicturesAreHalfwayToTheColour) {
  const int depth = GetParam().depth;
  const BitmapPtr from = noise(depth, 16, 12, 21);
  const Rgb towards{255, 255, 255};
  BitmapPtr got(create_bitmap_ex(depth, 16, 12));
  PaletteMatch match(_current_palette);
  dim_picture(from.get(), got.get(), towards, &match);
  BitmapPtr want(create_bitmap_ex(depth, 16, 12));
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      const int c = getpixel(from.get(), x, y);
      putpixel(want.get(), x, y,
               reference_colour(depth, (getr_depth(depth, c) + 256) / 2,
                                (getg_depth(depth, c) + 256) / 2, (getb_depth(depth, c) + 256) / 2));
    }
  EXPECT_EQ(first_difference(got.get(), want.get()), "");
}

TEST_P(BoxFilter, TheAverageColourIsTheMeanOfEveryPixel) {
  const int depth = GetParam().depth;
  const BitmapPtr from = noise(depth, 13, 7, 31);
  int r = 0, g = 0, b = 0;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) {
      const int c = getpixel(from.get(), x, y);
      r += getr_depth(depth, c);
      g += getg_depth(depth, c);
      b += getb_depth(depth, c);
    }
  EXPECT_EQ(average_colour(from.get()),
            (Rgb{rounded_mean(r, 91), rounded_mean(g, 91), rounded_mean(b, 91)}));
}

INSTANTIATE_TEST_SUITE_P(Depths, BoxFilter,
                         ::testing::Values(DepthCase{"8", 8}, DepthCase{"15", 15},
                                           DepthCase{"16", 16}, DepthCase{"24", 24},
                                           DepthCase{"32", 32}),
                         harness::case_name);

// The palette search kept between colours gives what a fresh search gives,
// also for colours met again, with index 0 counted and the first of equal
// entries chosen.
TEST(PaletteMatch, FindsTheNearestEntryEveryTime) {
  set_color_depth(8);
  PALETTE pal;
  std::mt19937 rng(9);
  for (RGB& e : pal)
    e = {static_cast<unsigned char>(rng() % 64), static_cast<unsigned char>(rng() % 64),
         static_cast<unsigned char>(rng() % 64), 0};
  pal[0] = {10, 20, 30, 0};
  pal[200] = pal[100] = {63, 0, 63, 0};
  set_palette(pal);
  PaletteMatch match(pal);
  EXPECT_EQ(match.index({getr8(0), getg8(0), getb8(0)}), 0);
  EXPECT_EQ(match.index({255, 0, 255}), 100);
  for (int round = 0; round < 2; ++round) {
    std::mt19937 colours(4);
    for (int i = 0; i < 3000; ++i) {
      const int r = colours() % 256, g = colours() % 256, b = colours() % 256;
      ASSERT_EQ(match.index({r, g, b}), nearest_entry(r, g, b)) << r << " " << g << " " << b;
    }
  }
}

}  // namespace
