// The whole-layer picture of the map dump: every cell at its place as the
// map view draws it, only the current layer, and no picture when it would be
// too large to make.
#include "draw/layer_image.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <memory>

#include "mapkit/map_builder.h"
#include "model/project.h"
#include "model/records.h"

namespace {

struct Rgb {
  int r, g, b;
};

// Depth-32 projects: a stored pixel is a spare byte, then red, green, blue.
class LayerImage : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_project();
    set_color_depth(32);
  }
  void TearDown() override { reset_project(); }

  void use_blocks(int bw, int bh) {
    project.block_width = static_cast<int16_t>(bw);
    project.block_height = static_cast<int16_t>(bh);
    project.map_depth = project.screen_depth = 32;
    project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
    project.blocks = std::make_unique<uint8_t[]>(kBlockArraySize);
  }
  // Graphic n in one colour; with `pink_left` its left half is transparent.
  void paint_graphic(int n, Rgb c, bool pink_left = false) {
    uint8_t* p = project.graphics.get() + n * graphic_size();
    for (int y = 0; y < project.block_height; ++y)
      for (int x = 0; x < project.block_width; ++x, p += 4) {
        const Rgb px = pink_left && x < project.block_width / 2 ? Rgb{255, 0, 255} : c;
        p[0] = 0;
        p[1] = static_cast<uint8_t>(px.r);
        p[2] = static_cast<uint8_t>(px.g);
        p[3] = static_cast<uint8_t>(px.b);
      }
  }
  void set_block(int n, int bg, int fg1 = 0) {
    BlockRecord b{};
    b.bg_offset = bg * graphic_size();
    b.fg1_offset = fg1 * graphic_size();
    store_block_record(n, b);
  }
  void use_map(int w, int h, int layer = 0) {
    project.map_width = static_cast<int16_t>(w);
    project.map_height = static_cast<int16_t>(h);
    project.layers[layer] = std::make_unique<int16_t[]>(static_cast<size_t>(w) * h);
    project.current_layer = static_cast<int16_t>(layer);
  }
  static int colour(Rgb c) { return makecol32(c.r, c.g, c.b); }
};

constexpr Rgb kRed{200, 10, 20}, kGreen{5, 180, 40}, kBlue{30, 60, 250};

TEST_F(LayerImage, EveryCellIsDrawnAtItsPlaceAsTheMapViewShowsIt) {
  use_blocks(8, 4);
  paint_graphic(1, kRed);
  paint_graphic(2, kGreen, true);
  paint_graphic(3, kBlue);
  set_block(1, 1);
  set_block(2, 1, 2);  // red under a green foreground with a clear left half
  set_block(3, 3);
  BlockRecord bad{};
  bad.bg_offset = kGraphicsStoreSize;  // no graphic there: nothing drawn
  store_block_record(4, bad);
  // Anim 0 stands for block 3 wherever nothing animates.
  map_builder::set_anims({{kAnimLoopF, 0, 3, {1}}});

  use_map(3, 2);
  const int16_t cells[] = {block_cell(1), block_cell(2), anim_cell(0),
                           block_cell(3), block_cell(4), block_cell(1)};
  std::copy(std::begin(cells), std::end(cells), project.current_cells());

  BitmapPtr image = render_layer_image();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->w, 24);
  EXPECT_EQ(image->h, 8);
  EXPECT_EQ(bitmap_color_depth(image.get()), 32);
  struct Probe {
    int x, y, colour;
  };
  const Probe probes[] = {
      {0, 0, colour(kRed)},
      {7, 3, colour(kRed)},  // block 1, both corners
      {8, 0, colour(kRed)},
      {11, 3, colour(kRed)},  // block 2, through the clear half
      {12, 0, colour(kGreen)},
      {15, 3, colour(kGreen)},  // block 2's foreground
      {16, 0, colour(kBlue)},
      {23, 3, colour(kBlue)},  // anim 0: its reference block 3
      {0, 4, colour(kBlue)},
      {8, 4, 0},  // block 3; block 4 draws nothing
      {15, 7, 0},
      {16, 4, colour(kRed)},
      {23, 7, colour(kRed)},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(getpixel(image.get(), p.x, p.y), p.colour) << "(" << p.x << ", " << p.y << ")";
}

TEST_F(LayerImage, OnlyTheCurrentLayerIsDrawn) {
  use_blocks(8, 8);
  paint_graphic(1, kRed);
  paint_graphic(2, kGreen);
  set_block(1, 1);
  set_block(2, 2);
  use_map(16, 8, 0);
  std::fill_n(project.layers[0].get(), 16 * 8, block_cell(1));
  use_map(16, 8, 1);
  std::fill_n(project.layers[1].get(), 16 * 8, block_cell(2));
  project.layers[1][16 * 8 - 1] = block_cell(1);

  BitmapPtr image = render_layer_image();
  ASSERT_TRUE(image);
  EXPECT_EQ(getpixel(image.get(), 0, 0), colour(kGreen));
  EXPECT_EQ(getpixel(image.get(), 127, 63), colour(kRed));
  EXPECT_EQ(getpixel(image.get(), 119, 63), colour(kGreen));
}

TEST_F(LayerImage, A200By200MapOf32PixelBlocksMakesA6400PixelSquare) {
  use_blocks(32, 32);
  paint_graphic(1, kRed);
  paint_graphic(2, kBlue);
  set_block(1, 1);
  set_block(2, 2);
  use_map(200, 200);
  for (int i = 0; i < 200 * 200; ++i)
    project.current_cells()[i] = block_cell(i % 200 == i / 200 ? 2 : 1);  // blue diagonal

  BitmapPtr image = render_layer_image();
  ASSERT_TRUE(image) << "a 6400 x 6400 picture could not be made";
  EXPECT_EQ(image->w, 6400);
  EXPECT_EQ(image->h, 6400);
  EXPECT_EQ(getpixel(image.get(), 6399, 6399), colour(kBlue));
  EXPECT_EQ(getpixel(image.get(), 6368, 6399), colour(kBlue));
  EXPECT_EQ(getpixel(image.get(), 6367, 6399), colour(kRed));
  EXPECT_EQ(getpixel(image.get(), 3200, 3199), colour(kRed));
}

// 600 block structures of 128 x 128 pixels: more distinct pictures than the
// renderer keeps ready-drawn (32 MB of them), so that the later ones take
// the other way through it. Block n shows graphic n % 64 in its own colour;
// every 50th has a background outside the store and shows colour 0.
TEST_F(LayerImage, MoreDistinctBlocksThanAreKeptReadyStillDrawEveryCell) {
  use_blocks(128, 128);
  auto colour_of = [](int g) { return Rgb{g * 4, 255 - g * 3, (g * 37) % 256}; };
  for (int g = 0; g < 64; ++g) paint_graphic(g, colour_of(g));
  for (int n = 0; n < 600; ++n) set_block(n, n % 64);
  for (int n = 0; n < 600; n += 50) {
    BlockRecord bad{};
    bad.bg_offset = -graphic_size();
    store_block_record(n, bad);
  }
  use_map(40, 20);
  for (int i = 0; i < 800; ++i) project.current_cells()[i] = block_cell(i % 600);

  BitmapPtr image = render_layer_image();
  ASSERT_TRUE(image);
  for (int i = 0; i < 800; ++i) {
    const int n = i % 600;
    const int expected = n % 50 == 0 ? 0 : colour(colour_of(n % 64));
    const int x = i % 40 * 128, y = i / 40 * 128;
    ASSERT_EQ(getpixel(image.get(), x, y), expected) << "cell " << i;
    ASSERT_EQ(getpixel(image.get(), x + 127, y + 127), expected) << "cell " << i;
  }
}

// A band reused from one run of rows to the next: every pixel of the rows
// drawn is the whole picture's, whatever the band held, and rows outside
// the map draw nothing.
TEST_F(LayerImage, RowsDrawnIntoABandAreThatPartOfTheWholePicture) {
  use_blocks(8, 4);
  paint_graphic(1, kRed);
  paint_graphic(2, kGreen, true);
  set_block(1, 1);
  set_block(2, 1, 2);
  BlockRecord bad{};
  bad.bg_offset = kGraphicsStoreSize;  // draws nothing: its place is colour 0
  bad.fg1_offset = 2 * graphic_size();
  store_block_record(3, bad);
  use_map(5, 4);
  for (int i = 0; i < 20; ++i) project.current_cells()[i] = block_cell(i % 4);
  BitmapPtr whole = render_layer_image();
  ASSERT_TRUE(whole);

  BitmapPtr band(create_bitmap_ex(32, 40, 2 * 4));
  clear_to_color(band.get(), colour(kBlue));
  ASSERT_TRUE(draw_layer_rows(project.current_cells(), band.get(), 2, 2));
  int differing = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 40; ++x)
      differing += getpixel(band.get(), x, y) != getpixel(whole.get(), x, 8 + y);
  EXPECT_EQ(differing, 0);

  EXPECT_FALSE(draw_layer_rows(project.current_cells(), band.get(), 3, 2));
  EXPECT_FALSE(draw_layer_rows(project.current_cells(), band.get(), -1, 1));
  EXPECT_FALSE(draw_layer_rows(nullptr, band.get(), 0, 1));
}

TEST_F(LayerImage, NoPictureWithoutALayerOrWhenItWouldBeTooHuge) {
  use_blocks(128, 128);
  EXPECT_FALSE(render_layer_image()) << "no layer";
  // 256,000 pixels square: far more bytes than a bitmap can be given.
  use_map(2000, 2000);
  EXPECT_FALSE(render_layer_image());
  // 16,384 x 32,768 pixels of 4 bytes: 2^31 bytes, one more than an int holds.
  use_blocks(8, 8);
  use_map(2048, 4096);
  EXPECT_FALSE(render_layer_image());
}

}  // namespace
