// zg_block_rgba gives the editor's composed block pictures: the background
// whole, the foregrounds masked over it, the transparent colour as alpha 0,
// at every depth (through the colour map at depth 8).
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "draw/block_cache.h"
#include "game_fixture.h"
#include "mapkit/map_builder.h"

namespace {

using game_test::GameTest;

class PictureAgreement : public GameTest, public ::testing::WithParamInterface<int> {
 protected:
  void TearDown() override {
    release_block_pictures();
    GameTest::TearDown();
  }
};

// Graphics of random pixels with a share of transparent ones, and blocks
// with no foreground, some and all three.
void build(int depth) {
  map_builder::start_project(6, 5, 16, 12, depth);
  std::mt19937 rng(static_cast<unsigned>(depth));
  const std::vector<uint8_t> clear = map_builder::stored_transparent_pixel(depth, 0x5A);
  const int bpp = bytes_per_pixel(depth);
  std::vector<int32_t> offsets;
  for (int g = 0; g < 7; ++g) {
    int32_t offset;
    uint8_t* p = map_builder::add_graphic(&offset);
    offsets.push_back(offset);
    for (int i = 0; i < project.block_width * project.block_height; ++i)
      for (int b = 0; b < bpp; ++b)
        p[i * bpp + b] = rng() % 4 == 0 ? clear[b] : static_cast<uint8_t>(rng());
  // A 15-bit pixel's unused top bit is left clear: the editor's memory
  // pictures, in Allegro's default channel order (red lowest), carry it into
  // green, which no screen shows; the library's colours ignore it (tested
  // below).
  if (depth == 15)
    for (int i = 0; i < project.graphic_count * graphic_size(); i += 2) project.graphics[i] &= 0x7F;
  }
  if (project.colour_map)
    for (int i = 0; i < kColourMapSize; ++i) project.colour_map[i] = static_cast<uint8_t>(rng());
  const int32_t o[7] = {offsets[0], offsets[1], offsets[2], offsets[3],
                        offsets[4], offsets[5], offsets[6]};
  const BlockRecord blocks[] = {
      {o[1], 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 0x0F},
      {o[2], o[3], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {o[4], 0, o[5], 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {o[6], o[5], o[4], o[3], 0xFFFFFFFFu, 0x80000000u, 0xFFFF, 0x1234, 255, 128, 1, 0xF0},
      {o[0], o[1], o[1], o[2], 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const BlockRecord& r : blocks) map_builder::add_block(r);
}

TEST_P(PictureAgreement, EqualsTheEditorsComposedPictures) {
  const int depth = GetParam();
  build(depth);
  const auto map = open(save_and_reload());
  ASSERT_TRUE(map);
  ASSERT_EQ(zg_depth(map.get()), depth);
  set_color_depth(depth);
  BlockPictures pictures(depth, CellBlock::kStill);
  const int w = project.block_width, h = project.block_height;
  int transparent_seen = 0;
  for (int n = 0; n < project.block_count; ++n) {
    BITMAP* picture = pictures.of_cell(block_cell(n));
    ASSERT_NE(picture, nullptr);
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4, 0xEE);
    ASSERT_EQ(zg_block_rgba(map.get(), n, rgba.data()), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int c = getpixel(picture, x, y);
        const unsigned char* got = &rgba[(static_cast<size_t>(y) * w + x) * 4];
        int want[4];
        if (depth == 8) {
          for (int k = 0; k < 3; ++k) want[k] = project.colour_map[c * 3 + k];
        } else {
          want[0] = getr_depth(depth, c), want[1] = getg_depth(depth, c);
          want[2] = getb_depth(depth, c);
        }
        want[3] = c == bitmap_mask_color(picture) ? 0 : 255;
        transparent_seen += want[3] == 0;
        for (int k = 0; k < 4; ++k)
          ASSERT_EQ(got[k], want[k]) << "block " << n << " (" << x << ", " << y << ") channel " << k;
      }
  }
  EXPECT_GT(transparent_seen, 0);  // the background's own transparent pixels show as alpha 0
}

INSTANTIATE_TEST_SUITE_P(Depths, PictureAgreement, ::testing::Values(8, 15, 16, 24, 32));

TEST_F(GameTest, BlockFieldsAndRefusedPictures) {
  build(16);
  const auto map = open(save_and_reload());
  ASSERT_TRUE(map);
  zg_block b;
  ASSERT_EQ(zg_block_info(map.get(), 4, &b), 0);
  // Graphic 0 and block 0 come with the project: the graphics added are 1..7.
  EXPECT_EQ(b.background, 7);
  EXPECT_EQ(b.foreground[0], 6);
  EXPECT_EQ(b.foreground[1], 5);
  EXPECT_EQ(b.foreground[2], 4);
  EXPECT_EQ(b.user1, 0xFFFFFFFFul);
  EXPECT_EQ(b.user2, 0x80000000ul);
  EXPECT_EQ(b.user3, 0xFFFFu);
  EXPECT_EQ(b.user4, 0x1234u);
  EXPECT_EQ(b.user5, 255);
  EXPECT_EQ(b.user6, 128);
  EXPECT_EQ(b.user7, 1);
  EXPECT_EQ(b.flags, 0xF0);
  ASSERT_EQ(zg_block_info(map.get(), 1, &b), 0);
  EXPECT_EQ(b.background, 2);
  EXPECT_EQ(b.foreground[0], -1);  // offset 0 draws nothing
  EXPECT_EQ(b.flags, 0x0F);

  std::vector<unsigned char> out(16 * 12 * 4, 0x77);
  EXPECT_EQ(zg_block_info(map.get(), project.block_count, &b), -1);
  EXPECT_EQ(zg_block_rgba(map.get(), project.block_count, out.data()), -1);
  EXPECT_EQ(zg_block_rgba(map.get(), -1, out.data()), -1);
  EXPECT_EQ(out, std::vector<unsigned char>(16 * 12 * 4, 0x77));
}

// The unused top bit of a 15-bit pixel does not change its colour; as in the
// editor on a screen, only the one stored value 0x7C1F is transparent.
TEST_F(GameTest, FifteenBitPixelsIgnoreTheirUnusedBit) {
  map_builder::start_project(2, 2, 8, 8, 15);
  uint8_t* p = map_builder::add_graphic();
  const uint8_t pixels[][2] = {{0x7C, 0x1F}, {0xFC, 0x1F}, {0x12, 0x34}, {0x92, 0x34}};
  for (int i = 0; i < 64; ++i) std::memcpy(p + 2 * i, pixels[i % 4], 2);
  map_builder::add_block({graphic_size(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const auto map = open(save_and_reload());
  ASSERT_TRUE(map);
  std::vector<unsigned char> out(8 * 8 * 4);
  ASSERT_EQ(zg_block_rgba(map.get(), 1, out.data()), 0);
  // 0x1234: red 4, green 17, blue 20 of 31.
  const std::vector<unsigned char> want = {255, 0, 255, 0, 255, 0, 255, 255,
                                           33, 140, 165, 255, 33, 140, 165, 255};
  EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 16), want);
}

}  // namespace
