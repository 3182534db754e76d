// PNG pictures through the real import path (load_import_picture, the
// palette, cut_picture), on files made by ImageMagick and netpbm
// (tests/fixtures/import/make_png_fixtures.sh). A PNG must import exactly as
// the same picture in a BMP does, read by Allegro's own loader, with pink
// where the PNG is fully transparent.
#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "blocks/import_cut.h"
#include "blocks/png_picture.h"
#include "mapkit/map_builder.h"
#include "model/project.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string fixture(const std::string& name) {
  return std::string(ZORWICK_SOURCE_DIR) + "/tests/fixtures/import/" + name;
}

Bytes file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What an import of one file into a fresh project of `depth` left behind.
struct Imported {
  bool loaded = false;
  int width = 0, height = 0;
  ImportResult result;
  Bytes graphics;    // the whole store up to graphic_count
  Bytes colour_map;  // 768 bytes
  int paper = 0;
};

class ImportPngTest : public ::testing::Test {
 protected:
  void TearDown() override {
    set_color_depth(saved_depth_);
    reset_project();
  }

  // The project has graphic 0 (zero), 16 x 16 blocks and a colour map whose
  // entry 255 is white; the picture is loaded with the screen at `depth`.
  Imported import_file(const std::string& name, int depth) {
    map_builder::start_project(4, 4, 16, 16, depth);
    project.ui_paper_colour = 255;
    set_color_depth(depth);
    Imported out;
    PALETTE palette;
    for (RGB& entry : palette) entry = RGB{63, 63, 63, 0};  // what the caller's memory held
    const BitmapPtr picture = load_import_picture(fixture(name).c_str(), palette);
    out.loaded = picture != nullptr;
    if (picture) {
      out.width = picture->w;
      out.height = picture->h;
      apply_import_palette(palette);
      out.result = cut_picture(picture.get(), palette, ImportMode::kAppend);
    }
    out.graphics.assign(project.graphics.get(),
                        project.graphics.get() + project.graphic_count * graphic_size());
    out.colour_map.assign(project.colour_map.get(), project.colour_map.get() + kColourMapSize);
    out.paper = project.ui_paper_colour;
    return out;
  }

  const uint8_t* stored_pixel(int graphic, int x, int y) const {
    return project.graphics.get() + graphic * graphic_size() +
           (y * project.block_width + x) * bytes_per_pixel(project.screen_depth);
  }

  int saved_depth_ = get_color_depth();
};

TEST_F(ImportPngTest, ImportsAsTheSamePictureInABmpWithPinkWhereItIsTransparent) {
  struct Case {
    const char* png;
    const char* bmp;
    std::vector<int> depths;
  };
  const std::vector<int> all = {8, 15, 16, 24, 32}, true_colour = {15, 16, 24, 32};
  const Case cases[] = {
      // An alpha channel, partly transparent pixels among them; 16-bit
      // channels; interlaced rows.
      {"sprites_rgba.png", "sprites_ref.bmp", all},
      {"sprites_rgba16.png", "sprites_ref.bmp", all},
      {"sprites_interlaced.png", "sprites_ref.bmp", all},
      // Grey in 8 and 16 bits, and grey with alpha.
      {"grey8.png", "grey_ref.bmp", all},
      {"grey16.png", "grey_ref.bmp", all},
      {"grey_alpha.png", "grey_alpha_ref.bmp", all},
      // Paletted, in true colour: the picture's colours, its transparent
      // entry pink (at depth 8 the indices are the file's, below).
      {"grid_pal.png", "grid_rgb.bmp", true_colour},
      {"holes_pal.png", "holes_ref.bmp", true_colour},
  };
  for (const Case& c : cases)
    for (const int depth : c.depths) {
      const std::string where = std::string(c.png) + " at depth " + std::to_string(depth);
      const Imported png = import_file(c.png, depth);
      const Imported bmp = import_file(c.bmp, depth);
      ASSERT_TRUE(bmp.loaded) << c.bmp;
      ASSERT_TRUE(png.loaded) << where;
      EXPECT_EQ(png.width, bmp.width) << where;
      EXPECT_EQ(png.height, bmp.height) << where;
      EXPECT_GT(png.result.imported, 0) << where;
      EXPECT_EQ(png.result.imported, bmp.result.imported) << where;
      EXPECT_EQ(png.result.skipped, bmp.result.skipped) << where;
      EXPECT_TRUE(png.graphics == bmp.graphics) << where << ": the stored graphics differ";
      EXPECT_TRUE(png.colour_map == bmp.colour_map) << where << ": the colour maps differ";
      EXPECT_EQ(png.paper, bmp.paper) << where;
    }
}

// The bytes of the transparent pink and of the sprites' colours at each
// true-colour depth, in store order.
struct DepthBytes {
  int depth;
  Bytes pink, red, blue, yellow, cyan, black;
};
const DepthBytes kDepthBytes[] = {
    {15, {0x7C, 0x1F}, {0x7C, 0x00}, {0x00, 0x1F}, {0x7F, 0xE0}, {0x03, 0xFF}, {0, 0}},
    {16, {0xF8, 0x1F}, {0xF8, 0x00}, {0x00, 0x1F}, {0xFF, 0xC0}, {0x07, 0xDF}, {0, 0}},
    {24,
     {0xFF, 0x00, 0xFF},
     {0xF8, 0, 0},
     {0, 0, 0xF8},
     {0xF8, 0xF8, 0},
     {0, 0xF8, 0xF8},
     {0, 0, 0}},
    {32,
     {0, 0xFF, 0x00, 0xFF},
     {0, 0xF8, 0, 0},
     {0, 0, 0, 0xF8},
     {0, 0xF8, 0xF8, 0},
     {0, 0, 0xF8, 0xF8},
     {0, 0, 0, 0}},
};

// sprites_rgba.png: block 0 red with a transparent 8 x 8 square at (4, 4)
// (hidden colour green) and, along the top row, blue at alpha 1, yellow at
// 128 and cyan at 254; block 1 wholly transparent (hidden colour black);
// block 2 opaque black.
TEST_F(ImportPngTest, FullyTransparentIsTheTransparentPinkAndPartlyTransparentIsOpaque) {
  for (const DepthBytes& d : kDepthBytes) {
    const std::string where = "depth " + std::to_string(d.depth);
    const Imported got = import_file("sprites_rgba.png", d.depth);
    ASSERT_TRUE(got.loaded) << where;
    // The transparent block is imported like an all-pink one; the black
    // block is the one skipped.
    EXPECT_EQ(got.result.imported, 2) << where;
    EXPECT_EQ(got.result.skipped, 1) << where;
    ASSERT_EQ(project.graphic_count, 3) << where;
    const int bpp = d.depth == 15 ? 2 : d.depth / 8;
    auto at = [&](int graphic, int x, int y) {
      const uint8_t* p = stored_pixel(graphic, x, y);
      return Bytes(p, p + bpp);
    };
    EXPECT_EQ(at(1, 0, 0), d.blue) << where << ": alpha 1 keeps its colour";
    EXPECT_EQ(at(1, 1, 0), d.yellow) << where << ": alpha 128";
    EXPECT_EQ(at(1, 2, 0), d.cyan) << where << ": alpha 254";
    EXPECT_EQ(at(1, 3, 0), d.red) << where;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const bool hole = x >= 4 && x < 12 && y >= 4 && y < 12;
        if (y > 0) {
          EXPECT_EQ(at(1, x, y), hole ? d.pink : d.red) << where << " at " << x << "," << y;
        }
        EXPECT_EQ(at(2, x, y), d.pink) << where << " transparent block at " << x << "," << y;
        if (HasFailure()) return;
      }
  }
}

TEST_F(ImportPngTest, AtDepthEightTransparentIsIndexZeroAndTheWhollyTransparentBlockIsSkipped) {
  const Imported got = import_file("sprites_rgba.png", 8);
  ASSERT_TRUE(got.loaded);
  // Index 0 is the transparent pink, and only transparent pixels use it:
  // the wholly transparent block is all index 0, empty, and skipped, while
  // the black block is imported.
  EXPECT_EQ(got.result.imported, 2);
  EXPECT_EQ(got.result.skipped, 1);
  EXPECT_EQ(Bytes(got.colour_map.begin(), got.colour_map.begin() + 3), (Bytes{252, 0, 252}));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint8_t index = *stored_pixel(1, x, y);
      const bool hole = x >= 4 && x < 12 && y >= 4 && y < 12;
      EXPECT_EQ(index == 0, hole) << x << "," << y;
      EXPECT_NE(*stored_pixel(2, x, y), 0) << "opaque black is not transparent";
    }
  // The optimised palette holds the colours to within a few steps.
  auto expect_colour = [&](int x, int y, int graphic, Bytes want, const char* what) {
    const int index = *stored_pixel(graphic, x, y);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got.colour_map[3 * index + i], want[i], 12) << what;
  };
  expect_colour(0, 0, 1, {0, 0, 248}, "alpha 1");
  expect_colour(1, 0, 1, {248, 248, 0}, "alpha 128");
  expect_colour(2, 0, 1, {0, 248, 248}, "alpha 254");
  expect_colour(15, 15, 1, {248, 0, 0}, "opaque");
  expect_colour(0, 0, 2, {0, 0, 0}, "opaque black");
}

// few_pal.png: four colours in 2-bit indices, red with a white pixel at (3, 1)
// and blue with a grey one at (19, 1); its palette is grey, blue, white, red.
TEST_F(ImportPngTest, APalettedPngAtDepthEightSetsTheColourMapAndKeepsItsIndices) {
  const Imported got = import_file("few_pal.png", 8);
  ASSERT_TRUE(got.loaded);
  ASSERT_EQ(got.result.imported, 2);
  enum { kGrey, kBlue, kWhite, kRed };
  EXPECT_EQ(*stored_pixel(1, 0, 0), kRed);
  EXPECT_EQ(*stored_pixel(1, 3, 1), kWhite);
  EXPECT_EQ(*stored_pixel(1, 15, 15), kRed);
  EXPECT_EQ(*stored_pixel(2, 0, 0), kBlue);
  EXPECT_EQ(*stored_pixel(2, 3, 1), kGrey);
  // The colour map is the file's four entries, then black (not the white
  // the palette held before); the paper is the brightest entry.
  Bytes want(kColourMapSize, 0);
  const Bytes entries = {128, 128, 128, 0, 0, 248, 248, 248, 248, 248, 0, 0};
  std::copy(entries.begin(), entries.end(), want.begin());
  EXPECT_TRUE(got.colour_map == want);
  EXPECT_EQ(got.paper, kWhite);
}

// holes_pal.png: the grid with a 4 x 4 hole at (5, 5) and block 6 wholly
// transparent, through a tRNS chunk for palette entry 0.
TEST_F(ImportPngTest, APalettedPngsTransparentEntryIsPinkInTrueColourAndKeepsItsIndexAtEight) {
  const Imported at8 = import_file("holes_pal.png", 8);
  ASSERT_TRUE(at8.loaded);
  EXPECT_EQ(at8.result.imported, 7);
  EXPECT_EQ(at8.result.skipped, 1) << "block 6 is all index 0";
  EXPECT_EQ(*stored_pixel(1, 5, 5), 0);
  const int red = *stored_pixel(1, 9, 9);
  EXPECT_EQ(Bytes(&at8.colour_map[3 * red], &at8.colour_map[3 * red] + 3), (Bytes{248, 0, 0}));

  const Imported at16 = import_file("holes_pal.png", 16);
  EXPECT_EQ(at16.result.imported, 8) << "the transparent block is pink, not empty";
  auto at = [&](int graphic, int x, int y) {
    return Bytes(stored_pixel(graphic, x, y), stored_pixel(graphic, x, y) + 2);
  };
  EXPECT_EQ(at(1, 5, 5), (Bytes{0xF8, 0x1F}));
  EXPECT_EQ(at(1, 9, 9), (Bytes{0xF8, 0x00}));
  EXPECT_EQ(at(7, 0, 0), (Bytes{0xF8, 0x1F}));
}

TEST_F(ImportPngTest, DamagedTruncatedAndOversizedPngsAreRefused) {
  for (const char* name : {"not_a_picture.png", "truncated_rgba.png", "no_end_pal.png",
                           "bad_checksum.png", "huge_grey.png"})
    for (const int depth : {8, 16, 32}) {
      const Imported got = import_file(name, depth);
      EXPECT_FALSE(got.loaded) << name << " at depth " << depth;
      EXPECT_EQ(project.graphic_count, 1);
    }
  // A good PNG under another format's name goes to that format's reader.
  const std::string misnamed = ::testing::TempDir() + "/sprites.bmp";
  const Bytes png = file_bytes(fixture("sprites_rgba.png"));
  std::ofstream(misnamed, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  PALETTE palette;
  EXPECT_FALSE(load_import_picture(misnamed.c_str(), palette));
  std::remove(misnamed.c_str());
}

// Cut anywhere, a PNG is refused; with any one byte changed it is refused
// (every chunk carries a checksum) or, where the change is one libpng lets
// pass, read whole at its own size. Nothing is read outside the bytes given,
// which the sanitizer build checks.
TEST_F(ImportPngTest, EveryCutAndEveryChangedByteIsHandledWithinTheBytes) {
  for (const char* name :
       {"sprites_rgba.png", "sprites_interlaced.png", "few_pal.png", "grey16.png"})
    for (const int depth : {8, 32}) {
      set_color_depth(depth);
      const Bytes whole = file_bytes(fixture(name));
      ASSERT_GT(whole.size(), 50u) << name;
      PALETTE palette;
      ASSERT_TRUE(load_png_picture(whole.data(), whole.size(), palette)) << name;
      for (size_t n = 0; n < whole.size(); ++n) {
        // A copy of exactly n bytes, so that reading past it is caught.
        const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(n));
        EXPECT_FALSE(load_png_picture(cut.data(), cut.size(), palette))
            << name << " cut to " << n << " bytes";
      }
      int refused = 0;
      for (size_t i = 0; i < whole.size(); ++i) {
        Bytes changed = whole;
        changed[i] ^= 0x5A;
        const BitmapPtr picture = load_png_picture(changed.data(), changed.size(), palette);
        if (!picture) {
          ++refused;
        } else {
          const BitmapPtr good = load_png_picture(whole.data(), whole.size(), palette);
          EXPECT_EQ(picture->w, good->w) << name << " byte " << i;
          EXPECT_EQ(picture->h, good->h) << name << " byte " << i;
        }
      }
      EXPECT_GT(refused, static_cast<int>(whole.size()) * 9 / 10) << name;
    }
}

}  // namespace
