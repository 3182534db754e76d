// The overview: where it stands, which pixels show which cells, and its
// pixels against a plain reference (each cell the mean of its block
// picture's pixels, each pixel the mean of its cells), at every depth, with
// more cells than pixels and fewer, on one thread and on several.
#include "draw/overview_picture.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "draw/block_cache.h"
#include "draw/tile_draw.h"
#include "mapkit/map_builder.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"
#include "support/harness.h"

namespace {

// --- where it stands ------------------------------------------------------------------

struct FitCase {
  const char* name;
  int map_w, map_h, area_w, area_h;
  OverviewFit want;
};

class OverviewFits : public ::testing::TestWithParam<FitCase> {};

TEST_P(OverviewFits, KeepTheMapsProportionsInTheMiddle) {
  const FitCase& c = GetParam();
  EXPECT_EQ(fit_overview(c.map_w, c.map_h, c.area_w, c.area_h), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Areas, OverviewFits,
    ::testing::Values(
        FitCase{"square_map_on_a_wide_area", 8000, 8000, 1920, 1048, {436, 0, 1048, 1048}},
        FitCase{"wide_map", 8000, 100, 640, 448, {0, 220, 640, 8}},
        FitCase{"tall_map", 30, 8000, 320, 184, {159, 0, 1, 184}},
        FitCase{"small_map_made_larger", 40, 30, 640, 448, {21, 0, 597, 448}},
        FitCase{"same_proportions", 64, 48, 640, 480, {0, 0, 640, 480}},
        FitCase{"no_map", 0, 30, 640, 448, {0, 0, 0, 0}}),
    harness::case_name);

// The cell under a pixel's middle, and the pixels a block of cells covers.
TEST(OverviewPixels, NameTheirCellsAndTheViewsBox) {
  // 100 cells on 40 pixels: pixel i covers cells 2.5 i .. 2.5 (i + 1).
  EXPECT_EQ(overview_first_cell(0, 100, 40), 0);
  EXPECT_EQ(overview_first_cell(1, 100, 40), 2);
  EXPECT_EQ(overview_first_cell(39, 100, 40), 97);
  EXPECT_EQ(overview_cell_at(0, 100, 40), 1);
  EXPECT_EQ(overview_cell_at(39, 100, 40), 98);
  // 10 cells on 40 pixels: four pixels a cell.
  EXPECT_EQ(overview_cell_at(0, 10, 40), 0);
  EXPECT_EQ(overview_cell_at(3, 10, 40), 0);
  EXPECT_EQ(overview_cell_at(4, 10, 40), 1);
  EXPECT_EQ(overview_cell_at(39, 10, 40), 9);

  const OverviewFit shrink{0, 0, 40, 20};  // a map of 100 x 50
  EXPECT_EQ(overview_box(0, 0, 100, 50, 100, 50, shrink), (OverviewBox{0, 0, 39, 19}));
  // Cells 10..29 lie on pixels 4 (cells 10, 11, 12) to 11 (cells 27..29).
  EXPECT_EQ(overview_box(10, 5, 20, 10, 100, 50, shrink), (OverviewBox{4, 2, 11, 5}));
  // A box reaching past the map stops at its last cell.
  EXPECT_EQ(overview_box(90, 45, 40, 28, 100, 50, shrink), (OverviewBox{36, 18, 39, 19}));
  const OverviewFit magnify{0, 0, 40, 20};  // a map of 10 x 5
  EXPECT_EQ(overview_box(2, 1, 3, 2, 10, 5, magnify), (OverviewBox{8, 4, 19, 11}));
  EXPECT_EQ(overview_box(0, 0, 20, 14, 10, 5, magnify), (OverviewBox{0, 0, 39, 19}));
}

// --- its pixels ---------------------------------------------------------------------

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

struct Sum {
  int64_t r = 0, g = 0, b = 0, n = 0;
  void add(int rr, int gg, int bb) {
    r += rr;
    g += gg;
    b += bb;
    ++n;
  }
  int mean(int64_t v) const { return static_cast<int>((v + n / 2) / n); }
};

struct PictureCase {
  const char* name;
  int depth;
  int map_w, map_h;
  int width, height;  // of the picture
  int threads;
  bool below;  // layer 1 current, the layers below shown
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class OverviewPictures : public ::testing::TestWithParam<PictureCase> {
 protected:
  void TearDown() override {
    project.show_layers_below = false;
    reset_project();
  }

  // Eight blocks of noise, the last four with a partly transparent
  // foreground, and a paper colour to dim towards.
  void build(const PictureCase& c) {
    set_color_depth(c.depth);
    PALETTE pal;
    std::mt19937 rng(11);
    for (RGB& e : pal)
      e = {static_cast<unsigned char>(rng() % 64), static_cast<unsigned char>(rng() % 64),
           static_cast<unsigned char>(rng() % 64), 0};
    set_palette(pal);
    map_builder::start_project(c.map_w, c.map_h, 8, 6, c.depth);
    project.ui_paper_colour = c.depth == 8 ? 250 : makecol_depth(c.depth, 255, 255, 255);
    const int bpp = bytes_per_pixel(c.depth);
    const std::vector<uint8_t> pink = map_builder::stored_transparent_pixel(c.depth);
    for (int n = 0; n < 9; ++n) {
      int32_t offset;
      uint8_t* p = map_builder::add_graphic(&offset);
      for (int i = 0; i < graphic_size(); ++i) p[i] = static_cast<uint8_t>(rng());
      if (n == 8)
        for (int i = 0; i < graphic_size() / bpp; i += 3) std::memcpy(p + i * bpp, pink.data(), bpp);
      if (n < 8) {
        BlockRecord r{};
        r.bg_offset = offset;
        if (n >= 4) r.fg1_offset = 9 * graphic_size();
        map_builder::add_block(r);
      }
    }
    blocks_or_graphics_changed();
    for (int k = 0; k < (c.below ? 2 : 1); ++k) {
      int16_t* cells = k == 0 ? project.layers[0].get() : map_builder::add_layer(1);
      for (int i = 0; i < c.map_w * c.map_h; ++i)
        cells[i] = k == 1 && rng() % 3 == 0 ? 0 : block_cell(1 + static_cast<int>(rng() % 8));
    }
    project.current_layer = c.below ? 1 : 0;
    project.show_layers_below = c.below;
  }

  // A cell's colour: the mean of its structure drawn over colour 0,
  // dimmed halfway to the paper for a cell shown from below.
  static Sum cell_colour(int16_t v, bool dimmed, int depth) {
    BitmapPtr b(create_bitmap_ex(depth, project.block_width, project.block_height));
    clear_to_color(b.get(), 0);
    draw_block_structure_held(cell_static_block(v), b.get(), 0, 0);
    Sum s;
    for (int y = 0; y < b->h; ++y)
      for (int x = 0; x < b->w; ++x) {
        const int p = getpixel(b.get(), x, y);
        s.add(getr_depth(depth, p), getg_depth(depth, p), getb_depth(depth, p));
      }
    Sum one;
    const int paper = project.ui_paper_colour;
    if (dimmed)
      one.add((s.mean(s.r) + getr_depth(depth, paper) + 1) / 2,
              (s.mean(s.g) + getg_depth(depth, paper) + 1) / 2,
              (s.mean(s.b) + getb_depth(depth, paper) + 1) / 2);
    else
      one.add(s.mean(s.r), s.mean(s.g), s.mean(s.b));
    return one;
  }

  static BitmapPtr reference(const PictureCase& c) {
    BitmapPtr want(create_bitmap_ex(c.depth, c.width, c.height));
    for (int py = 0; py < c.height; ++py) {
      const int y0 = py * c.map_h / c.height;
      const int y1 = std::max(y0 + 1, (py + 1) * c.map_h / c.height);
      for (int px = 0; px < c.width; ++px) {
        const int x0 = px * c.map_w / c.width;
        const int x1 = std::max(x0 + 1, (px + 1) * c.map_w / c.width);
        Sum s;
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x) {
            int16_t v = project.layers[project.current_layer][y * c.map_w + x];
            bool dimmed = false;
            if (c.below && v == 0 && project.layers[0][y * c.map_w + x] != 0) {
              v = project.layers[0][y * c.map_w + x];
              dimmed = true;
            }
            const Sum cell = cell_colour(v, dimmed, c.depth);
            s.add(static_cast<int>(cell.r), static_cast<int>(cell.g), static_cast<int>(cell.b));
          }
        const int r = s.mean(s.r), g = s.mean(s.g), b = s.mean(s.b);
        putpixel(want.get(), px, py,
                 c.depth == 8 ? nearest_entry(r, g, b) : makecol_depth(c.depth, r, g, b));
      }
    }
    return want;
  }
};

TEST_P(OverviewPictures, EachPixelIsTheMeanOfItsCells) {
  const PictureCase& c = GetParam();
  build(c);
  BitmapPtr got(create_bitmap_ex(c.depth, c.width, c.height));
  ASSERT_TRUE(draw_overview_picture(got.get(), c.threads));
  const BitmapPtr want = reference(c);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      ASSERT_EQ(getpixel(got.get(), x, y), getpixel(want.get(), x, y)) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Maps, OverviewPictures,
    ::testing::Values(
        // 37 x 23 cells on 11 x 7 pixels: three or four cells a side each.
        PictureCase{"8_fewer_pixels", 8, 37, 23, 11, 7, 1, false},
        PictureCase{"15_fewer_pixels", 15, 37, 23, 11, 7, 1, false},
        PictureCase{"16_fewer_pixels_on_threads", 16, 37, 23, 11, 7, 4, false},
        PictureCase{"24_fewer_pixels", 24, 37, 23, 11, 7, 1, false},
        PictureCase{"32_fewer_pixels_on_threads", 32, 37, 23, 11, 7, 3, false},
        // 5 x 4 cells on 23 x 18 pixels: cells span several pixels.
        PictureCase{"32_more_pixels", 32, 5, 4, 23, 18, 2, false},
        PictureCase{"8_more_pixels", 8, 5, 4, 23, 18, 1, false},
        PictureCase{"32_layers_below", 32, 20, 14, 9, 6, 2, true},
        PictureCase{"8_layers_below", 8, 20, 14, 9, 6, 1, true}),
    harness::case_name);

TEST(OverviewPicture, NeedsALayerAndAMemoryPicture) {
  reset_project();
  set_color_depth(16);
  BitmapPtr b(create_bitmap_ex(16, 4, 4));
  EXPECT_FALSE(draw_overview_picture(b.get(), 1));
  map_builder::start_project(16, 8, 8, 8, 16);
  EXPECT_FALSE(draw_overview_picture(nullptr, 1));
  EXPECT_TRUE(draw_overview_picture(b.get(), 1));
  reset_project();
}

}  // namespace
