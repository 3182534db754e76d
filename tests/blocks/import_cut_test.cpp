/*
 * Cuts pictures, loaded from fixture files or drawn in memory, into a project's graphics store and
 * compares the stored bytes, counts, block records and colour map with known values. The global
 * project is shared state: make_project rebuilds it at a chosen block size and depth, cut_picture
 * appends to it, replaces in it or adds block records, and the checks read the result back through
 * stored_pixel and stored_colour. At depth 8 the palette has to reach project.colour_map through
 * apply_import_palette before stored indices can be compared as colours. Teardown drops the
 * project and restores Allegro's global colour depth.
 */
#include "blocks/import_cut.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/project.h"
#include "model/records.h"

namespace {

// Channels run from 0 to 255. The values in kColours are multiples of 8, so a 5-bit channel holds
// them without loss.
struct Rgb {
  int r, g, b;
};

// The colours of tests/fixtures/import/make_fixtures.sh, in its order.
constexpr Rgb kColours[17] = {
    {248, 0, 0},     {0, 248, 0},     {0, 0, 248},     {248, 248, 0}, {0, 248, 248},
    {128, 0, 0},     {0, 128, 0},     {128, 128, 248}, {248, 0, 128}, {0, 128, 248},
    {248, 128, 0},   {128, 248, 0},   {0, 248, 128},   {128, 0, 248}, {248, 248, 248},
    {128, 128, 128}, {248, 128, 248},
};

// The fixtures' grid: 64 x 32, eight 16 x 16 blocks of kColours[k], each with
// a marker pixel at (3, 1) in kColours[8 + k], and kColours[16] bottom right.
Rgb grid_colour(int x, int y) {
  // Blocks number along the top row first: (20, 18) gives 18 / 16 * 4 + 20 / 16 = 5.
  const int k = y / 16 * 4 + x / 16;
  if (x % 16 == 3 && y % 16 == 1) return kColours[8 + k];
  if (x == 63 && y == 31) return kColours[16];
  return kColours[k];
}

std::string fixture(const char* name) {
  return std::string(ZORWICK_SOURCE_DIR) + "/tests/fixtures/import/" + name;
}

// Decodes one stored pixel the way the tile drawing reads the store.
Rgb stored_colour(const uint8_t* p) {
  // The depth is the project's, not that of the loaded picture. True-colour pixels are stored high
  // byte first whatever the machine's byte order.
  switch (project.screen_depth) {
    case 8:
      return {project.colour_map[3 * p[0]], project.colour_map[3 * p[0] + 1],
              project.colour_map[3 * p[0] + 2]};
    case 15:
      // Five bits per channel, with green split over both bytes. 0x7C 0x1F gives red 0x7C << 1 =
      // 248, green 0 and blue 0x1F << 3 = 248.
      return {(p[0] & 0x7C) << 1, (((p[0] & 0x03) << 3) | (p[1] >> 5)) << 3, (p[1] & 0x1F) << 3};
    case 16:
      // Green has six bits here, so it is shifted by 2 where the 5-bit channels need 3.
      return {p[0] & 0xF8, (((p[0] & 0x07) << 3) | (p[1] >> 5)) << 2, (p[1] & 0x1F) << 3};
    case 24:
      return {p[0], p[1], p[2]};
    default:
      // Depth 32 keeps its colour in bytes 1 to 3; byte 0 is padding, which the fixture test
      // expects to be zero.
      return {p[1], p[2], p[3]};
  }
}

// Graphics lie end to end, each holding its rows without gaps. In a 16 x 16 graphic at depth 16,
// pixel (3, 1) starts (16 + 3) * 2 = 38 bytes in. The pointer goes stale when make_project or
// reset_project replaces the store.
const uint8_t* stored_pixel(int graphic, int x, int y) {
  const int bpp = bytes_per_pixel(project.screen_depth);
  return project.graphics.get() + graphic * graphic_size() + (y * project.block_width + x) * bpp;
}

bool all_bytes(const uint8_t* p, int n, uint8_t value) {
  for (int i = 0; i < n; ++i)
    if (p[i] != value) return false;
  return true;
}

// A picture made in memory, for the cases no file needs to show.
BitmapPtr make_picture(int depth, int w, int h, Rgb (*colour)(int x, int y)) {
  BitmapPtr b(create_bitmap_ex(depth, w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb c = colour(x, y);
      // makecol_depth packs for the bitmap's own depth, so the picture does not depend on the
      // current set_color_depth.
      putpixel(b.get(), x, y, makecol_depth(depth, c.r, c.g, c.b));
    }
  return b;
}

class ImportCutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before make_project, which changes the global depth that TearDown puts back.
    saved_depth_ = get_color_depth();
    make_project(16, 16, 16, 1);
  }
  void TearDown() override {
    set_color_depth(saved_depth_);
    reset_project();
  }

  // A project with graphic_count graphics (graphic k all bytes k + 1) and one
  // block structure; a colour map at depth 8.
  static void make_project(int bw, int bh, int depth, int graphic_count) {
    reset_project();
    // Block size and depth are set before the fill below, because graphic_size() takes no
    // arguments and follows them.
    project.block_width = static_cast<int16_t>(bw);
    project.block_height = static_cast<int16_t>(bh);
    project.map_depth = project.screen_depth = static_cast<int16_t>(depth);
    // Allocated at full capacity whatever graphic_count is, so a cut has room to add graphics.
    // make_unique zeroes the bytes.
    project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
    project.graphic_count = static_cast<int16_t>(graphic_count);
    // The limit of 64 keeps k + 1 within a byte and the fill within the store even for 64 KB
    // graphics. Later graphics stay zero, which matters only to the case with 32,766 of them.
    for (int k = 0; k < graphic_count && k < 64; ++k)
      std::memset(project.graphics.get() + k * graphic_size(), k + 1, graphic_size());
    project.blocks = std::make_unique<uint8_t[]>(kBlockArraySize);
    project.block_count = 1;
    if (depth == 8) project.colour_map = std::make_unique<uint8_t[]>(kColourMapSize);
    set_color_depth(depth);
  }

  PALETTE palette_{};
  int saved_depth_ = 8;
};

// The expectations are not fatal, so pixel loops test HasFailure() themselves to stop after the
// first bad pixel.
void expect_near(Rgb got, Rgb want, const std::string& where) {
  // 12 covers a 6-bit palette and an optimised 8-bit palette; a wrong byte
  // order or channel width is off by far more.
  EXPECT_NEAR(got.r, want.r, 12) << where;
  EXPECT_NEAR(got.g, want.g, 12) << where;
  EXPECT_NEAR(got.b, want.b, 12) << where;
}

TEST_F(ImportCutTest, FixturePicturesCutIntoEightBlocksTopRowFirst) {
  struct Case {
    const char* file;
    int load_depth, project_depth;
  };
  const Case cases[] = {
      {"grid_pal.bmp", 8, 8},
      {"grid_pal.bmp", 16, 16},
      {"grid_rgb.bmp", 24, 24},
      {"grid_rgb.bmp", 8, 8},
      {"grid_pal.pcx", 15, 15},
      {"grid_rgb.pcx", 32, 32},
      {"grid_pal.tga", 8, 8},
      {"grid_rgb.tga", 16, 16},
      {"grid_pal.lbm", 8, 8},
      {"grid_pal.lbm", 32, 32},
      {"grid_pal.png", 8, 8},
      {"grid_pal.png", 24, 24},
      // The screen fell back to another depth than the project's.
      {"grid_pal.bmp", 16, 8},
      {"grid_rgb.tga", 16, 32},
      {"grid_rgb.bmp", 32, 15},
      {"grid_pal.png", 16, 8},
  };
  for (const Case& c : cases) {
    const std::string where = std::string(c.file) + " loaded at " + std::to_string(c.load_depth) +
                              " into depth " + std::to_string(c.project_depth);
    make_project(16, 16, c.project_depth, 1);
    // Has to follow make_project, which sets the depth to the project's. This is what lets a
    // picture load at 16 and be cut into a project of depth 8.
    set_color_depth(c.load_depth);
    BitmapPtr picture = load_import_picture(fixture(c.file).c_str(), palette_);
    ASSERT_TRUE(picture) << where;
    // The new project's colour map is all zero, so without this step each stored index would read
    // back as black.
    if (c.project_depth == 8) {
      EXPECT_TRUE(apply_import_palette(palette_));
    }
    const ImportResult r = cut_picture(picture.get(), palette_, ImportMode::kAppend);
    EXPECT_EQ(r.imported, 8) << where;
    EXPECT_EQ(r.skipped, 0) << where;
    EXPECT_EQ(r.stop, ImportStop::kFinished) << where;
    // Graphic 0 plus eight blocks. Fatal, because the loops below read graphics 1 to 8.
    ASSERT_EQ(project.graphic_count, 9) << where;
    EXPECT_TRUE(all_bytes(project.graphics.get(), graphic_size(), 1)) << where;  // graphic 0 kept
    for (int k = 0; k < 8; ++k)
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          const uint8_t* p = stored_pixel(1 + k, x, y);
          // Maps a pixel of block k back to the picture: block 6 starts at (6 % 4 * 16, 6 / 4 *
          // 16) = (32, 16).
          expect_near(stored_colour(p), grid_colour(k % 4 * 16 + x, k / 4 * 16 + y),
                      where + " block " + std::to_string(k));
          if (c.project_depth == 32) {
            EXPECT_EQ(p[0], 0) << where;
          }
          if (HasFailure()) return;
        }
  }
}

TEST_F(ImportCutTest, FilesThatAreNotCompletePicturesAreRefused) {
  for (const char* name :
       {"not_a_picture.bmp", "truncated_rgb.bmp", "truncated_pal.pcx", "truncated_rgb.tga",
        "truncated_pal.lbm", "grid_rgb.lbm", "make_fixtures.sh", "no_such_file.bmp"}) {
    EXPECT_FALSE(load_import_picture(fixture(name).c_str(), palette_)) << name;
  }
  const std::string empty = ::testing::TempDir() + "/empty.pcx";
  std::fclose(std::fopen(empty.c_str(), "wb"));
  EXPECT_FALSE(load_import_picture(empty.c_str(), palette_));
  std::remove(empty.c_str());
  // Still the count from SetUp: a refused load adds no graphics.
  EXPECT_EQ(project.graphic_count, 1);
}

TEST_F(ImportCutTest, ExtensionChoosesTheReaderWhateverItsCase) {
  const std::string copy = ::testing::TempDir() + "/GRID_RGB.TGA";
  std::FILE* in = std::fopen(fixture("grid_rgb.tga").c_str(), "rb");
  std::FILE* out = std::fopen(copy.c_str(), "wb");
  ASSERT_TRUE(in && out);
  // c is an int so that a data byte of 0xFF is not mistaken for EOF.
  for (int c; (c = std::fgetc(in)) != EOF;) std::fputc(c, out);
  std::fclose(in);
  std::fclose(out);
  BitmapPtr picture = load_import_picture(copy.c_str(), palette_);
  // Removed before the assertion, so a failed load does not leave the copy behind.
  std::remove(copy.c_str());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->w, 64);
}

TEST_F(ImportCutTest, BlocksOverhangingThePictureReadAllBitsSet) {
  struct Case {
    const char* file;
    int depth, blocks;
  };
  for (const Case c :
       {Case{"edge_pal.bmp", 8, 3}, Case{"edge_pal.bmp", 16, 3}, Case{"tiny_rgb.tga", 24, 1}}) {
    make_project(16, 16, c.depth, 1);
    BitmapPtr picture = load_import_picture(fixture(c.file).c_str(), palette_);
    ASSERT_TRUE(picture) << c.file;
    // The result is ignored on purpose: only the depth 8 case has a colour map to fill, and in
    // true colour the call returns false.
    apply_import_palette(palette_);
    const ImportResult r = cut_picture(picture.get(), palette_, ImportMode::kAppend);
    EXPECT_EQ(r.imported, c.blocks) << c.file;
    EXPECT_EQ(project.graphic_count, 1 + c.blocks) << c.file;
    const int bpp = bytes_per_pixel(c.depth);
    for (int k = 0; k < c.blocks; ++k)
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          // The expected blocks form a single row, so only x needs the block's offset.
          const int px = k * 16 + x;
          const uint8_t* p = stored_pixel(1 + k, x, y);
          if (px < picture->w && y < picture->h) {
            const Rgb want =
                std::string(c.file) == "tiny_rgb.tga" ? kColours[4] : grid_colour(px, y);
            expect_near(stored_colour(p), want, c.file);
          } else {
            // Compared as raw bytes, since at depth 8 the value 0xFF is an index whose colour
            // depends on the palette.
            EXPECT_TRUE(all_bytes(p, bpp, 0xFF)) << c.file << " at " << px << "," << y;
          }
        }
  }
}

TEST_F(ImportCutTest, OnlyZeroBlocksAreSkippedSoTransparentPinkIsImported) {
  BitmapPtr picture = load_import_picture(fixture("blackpink_rgb.pcx").c_str(), palette_);
  ASSERT_TRUE(picture);
  // Cut at depth 16, where black is two zero bytes and counts as empty, while pink (248, 0, 248)
  // is 0xF81F and does not.
  const ImportResult r = cut_picture(picture.get(), palette_, ImportMode::kAppend);
  EXPECT_EQ(r.imported, 1);
  EXPECT_EQ(r.skipped, 1);
  ASSERT_EQ(project.graphic_count, 2);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(project.graphics[graphic_size() + 2 * i], 0xF8);
    EXPECT_EQ(project.graphics[graphic_size() + 2 * i + 1], 0x1F);
  }
}

// 8 x 4 blocks of 16 x 16; six of them black.
Rgb mostly_coloured(int x, int y) {
  const int k = y / 16 * 8 + x / 16;
  if (k == 0 || k == 5 || k == 9 || k == 10 || k == 30 || k == 31) return {0, 0, 0};
  // No entry of kColours is black, so the six blocks listed above are the only ones that can be
  // skipped. The modulo wraps the table: k = 17 takes kColours[0] again.
  return kColours[k % 17];
}

TEST_F(ImportCutTest, ProgressCountsEveryBlockAndShowsInHex) {
  BitmapPtr picture = make_picture(16, 128, 64, mostly_coloured);
  std::vector<std::pair<int, int>> seen;
  const ImportResult r =
      cut_picture(picture.get(), palette_, ImportMode::kAppend,
                  [&](int imported, int skipped) { seen.emplace_back(imported, skipped); });
  EXPECT_EQ(r.imported, 26);
  EXPECT_EQ(r.skipped, 6);
  // One call per block, made after that block is counted: the black block 0 gives (0, 1) and the
  // last call carries the totals, 26 + 6 = 32.
  ASSERT_EQ(seen.size(), 32u);
  EXPECT_EQ(seen.front(), std::make_pair(0, 1));
  EXPECT_EQ(seen.back(), std::make_pair(26, 6));
  EXPECT_STREQ(import_count_message(kImportedMessage, r.imported).data(), "Imported 001A blocks");
  EXPECT_STREQ(import_count_message(kSkippedMessage, r.skipped).data(), "Skipped  0006 blocks");
  EXPECT_STREQ(import_count_message(kSkippedMessage, 0).data(), "Skipped  0000 blocks");
  EXPECT_STREQ(import_count_message(kImportedMessage, 0xBEEF).data(), "Imported BEEF blocks");
  // Counts above four hex digits are held at FFFF. Cutting 70000 (0x11170) to its low digits would
  // show 1170.
  EXPECT_STREQ(import_count_message(kImportedMessage, 70000).data(), "Imported FFFF blocks");
  // Skipped blocks leave no trace: the imported graphics follow each other.
  expect_near(stored_colour(stored_pixel(1, 0, 0)), kColours[1], "first imported");
  expect_near(stored_colour(stored_pixel(4, 0, 0)), kColours[4], "before a skip");
  // Block 5 is black, so graphic 5 holds block 6.
  expect_near(stored_colour(stored_pixel(5, 0, 0)), kColours[6], "after a skip");
}

// Columns are red, black, blue and yellow; the black one is skipped, leaving kColours entries 0, 2
// and 3.
Rgb three_of_four(int x, int) { return x / 16 == 1 ? Rgb{0, 0, 0} : kColours[x / 16]; }

TEST_F(ImportCutTest, ReplaceOverwritesFromGraphicOneAndLeavesBlocksAlone) {
  make_project(16, 16, 16, 5);
  BlockRecord b{};
  b.bg_offset = 4 * graphic_size();
  b.fg1_offset = 2 * graphic_size();
  store_block_record(0, b);
  BitmapPtr picture = make_picture(16, 64, 16, three_of_four);
  const ImportResult r = cut_picture(picture.get(), palette_, ImportMode::kReplace);
  EXPECT_EQ(r.imported, 3);
  // Graphic 0 stays and three follow it, so the count drops from 5 to 4. The block record still
  // keeps its offset to graphic 4, now past the count.
  EXPECT_EQ(project.graphic_count, 4);
  EXPECT_EQ(project.block_count, 1);
  EXPECT_EQ(block_record(0).bg_offset, 4 * graphic_size());
  EXPECT_EQ(block_record(0).fg1_offset, 2 * graphic_size());
  EXPECT_TRUE(all_bytes(project.graphics.get(), graphic_size(), 1));
  for (int k = 0; k < 3; ++k)
    expect_near(stored_colour(stored_pixel(1 + k, 5, 5)), kColours[k == 0 ? 0 : k + 1], "replaced");
}

TEST_F(ImportCutTest, NewBlocksGetTheImportedGraphicsAsBackgrounds) {
  make_project(16, 16, 16, 3);
  project.block_count = 2;
  BlockRecord stale{};
  stale.user1 = 0xDEAD;
  stale.fg2_offset = 512;
  stale.flags = 0xFF;
  // Fills records 2 to 11. The eight new blocks take 2 to 9, leaving 10 and 11 to show where
  // writing ends.
  for (int n = 2; n < 12; ++n) store_block_record(n, stale);  // old bytes past the count
  BitmapPtr picture = load_import_picture(fixture("grid_rgb.bmp").c_str(), palette_);
  ASSERT_TRUE(picture);
  const ImportResult r = cut_picture(picture.get(), palette_, ImportMode::kNewBlocks);
  EXPECT_EQ(r.imported, 8);
  EXPECT_EQ(project.graphic_count, 11);
  ASSERT_EQ(project.block_count, 10);
  for (int k = 0; k < 8; ++k) {
    BlockRecord want{};
    want.bg_offset = (3 + k) * graphic_size();
    const BlockRecord got = block_record(2 + k);
    // Compares the whole record, so the stale user1, fg2_offset and flags must have been cleared
    // and not just bg_offset set.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "block " << 2 + k;
  }
  EXPECT_EQ(block_record(10).user1, 0xDEADu);  // beyond the new count: untouched
}

TEST_F(ImportCutTest, StopsAtTheStoreAndTheTableWithoutWritingPastThem) {
  struct Case {
    int bw, bh, depth, graphics, blocks;
    ImportMode mode;
    int imported;
    ImportStop stop;
  };
  // Each picture is one row of four blocks. Filling the last free place with the last block still
  // counts as finished: 60 + 4 = 64 graphics. A full block table stops only kNewBlocks, as kAppend
  // adds no records.
  const Case cases[] = {
      // 64 graphics of 64 KB fill the store exactly.
      {128, 128, 32, 62, 1, ImportMode::kAppend, 2, ImportStop::kStoreFull},
      {128, 128, 32, 60, 1, ImportMode::kAppend, 4, ImportStop::kFinished},
      {16, 16, 16, 1, kMaxBlocks - 1, ImportMode::kNewBlocks, 1, ImportStop::kBlockTableFull},
      {16, 16, 16, 1, kMaxBlocks, ImportMode::kAppend, 4, ImportStop::kFinished},
      // Room for 65,536 graphics of 64 bytes, but graphic_count is 16-bit.
      {8, 8, 8, 32766, 1, ImportMode::kAppend, 1, ImportStop::kStoreFull},
  };
  for (const Case& c : cases) {
    make_project(c.bw, c.bh, c.depth, c.graphics);
    project.block_count = static_cast<int16_t>(c.blocks);
    BitmapPtr picture(create_bitmap_ex(c.depth, 4 * c.bw, c.bh));
    clear_to_color(picture.get(), makecol_depth(c.depth, 248, 0, 0));
    const ImportResult r = cut_picture(picture.get(), palette_, c.mode);
    EXPECT_EQ(r.imported, c.imported) << c.bw << " " << c.graphics << " " << c.blocks;
    EXPECT_EQ(r.stop, c.stop) << c.bw << " " << c.graphics << " " << c.blocks;
    EXPECT_EQ(project.graphic_count, c.graphics + c.imported);
    EXPECT_EQ(project.block_count, c.blocks + (c.mode == ImportMode::kNewBlocks ? c.imported : 0));
  }
}

TEST_F(ImportCutTest, DepthEightTakesThePaletteAndTheBrightestEntryAsPaper) {
  make_project(16, 16, 8, 1);
  project.ui_paper_colour = 255;
  PALETTE pal{};
  // Allegro palette channels are 6-bit, 0 to 63. These entries sum to at most 31 + 10 = 41, far
  // below the 186 of entries 15 and 200.
  for (int i = 0; i < 256; ++i) pal[i] = RGB{static_cast<unsigned char>(i / 8), 10, 0, 0};
  pal[15] = RGB{63, 62, 61, 0};
  pal[200] = RGB{61, 62, 63, 0};  // as bright, but later: the first one wins
  ASSERT_TRUE(apply_import_palette(pal));
  EXPECT_EQ(project.ui_paper_colour, 15);
  // The colour map holds the 6-bit value times four, 63 * 4 = 252, while project.palette keeps the
  // 6-bit value itself.
  EXPECT_EQ(project.colour_map[3 * 15], 252);
  EXPECT_EQ(project.colour_map[3 * 200 + 2], 252);
  EXPECT_EQ(project.colour_map[3 * 40], (40 / 8) * 4);
  EXPECT_EQ(project.palette[15].g, 62);

  // Indices are taken over as they stand.
  BitmapPtr picture(create_bitmap_ex(8, 16, 16));
  clear_to_color(picture.get(), 200);
  putpixel(picture.get(), 2, 0, 15);
  cut_picture(picture.get(), pal, ImportMode::kAppend);
  EXPECT_EQ(*stored_pixel(1, 0, 0), 200);
  EXPECT_EQ(*stored_pixel(1, 2, 0), 15);

  PALETTE black{};
  // Set back from 15, so that an unchanged paper can be told from a newly chosen one.
  project.ui_paper_colour = 255;
  ASSERT_TRUE(apply_import_palette(black));
  EXPECT_EQ(project.ui_paper_colour, 255);  // no entry is brighter than black
}

// Allegro's loaders write only the palette entries a picture holds. The
// palette handed in held something else before (here bright white, as the
// caller's uninitialised memory may): the entries the picture does not
// define come back black, and the paper is the brightest entry it defines.
TEST_F(ImportCutTest, PaletteEntriesAPictureDoesNotDefineBecomeBlack) {
  make_project(16, 16, 8, 1);
  set_color_depth(8);
  for (RGB& entry : palette_) entry = RGB{63, 63, 63, 0};
  BitmapPtr picture = load_import_picture(fixture("pal16.lbm").c_str(), palette_);
  ASSERT_TRUE(picture);
  ASSERT_TRUE(apply_import_palette(palette_));

  // pal16.lbm's 16 entries, as make_fixtures.sh writes them.
  std::vector<Rgb> defined = {{0, 0, 0},       {248, 0, 0},     {0, 0, 248},
                              {128, 128, 128}, {248, 248, 248}, {0, 248, 0}};
  for (int i = 6; i < 16; ++i) defined.push_back({i * 8, 8, 8});
  for (int i = 0; i < 256; ++i) {
    const Rgb want = i < 16 ? defined[static_cast<size_t>(i)] : Rgb{0, 0, 0};
    // The mask drops the two low bits, as a trip through a 6-bit palette channel does.
    EXPECT_EQ(project.colour_map[3 * i], want.r & 0xFC) << "entry " << i;
    EXPECT_EQ(project.colour_map[3 * i + 1], want.g & 0xFC) << "entry " << i;
    EXPECT_EQ(project.colour_map[3 * i + 2], want.b & 0xFC) << "entry " << i;
    if (HasFailure()) return;
  }
  // Entry 4 is white at 62 per channel in 6 bits. Any leftover entry of 63 would be brighter and
  // take its place as paper.
  EXPECT_EQ(project.ui_paper_colour, 4);

  // The indices are the picture's own.
  const ImportResult r = cut_picture(picture.get(), palette_, ImportMode::kAppend);
  ASSERT_EQ(r.imported, 2);
  EXPECT_EQ(*stored_pixel(1, 0, 0), 1);
  EXPECT_EQ(*stored_pixel(1, 3, 1), 4);
  EXPECT_EQ(*stored_pixel(2, 15, 15), 2);
  EXPECT_EQ(*stored_pixel(2, 3, 1), 3);
}

TEST_F(ImportCutTest, PaletteIsLeftAloneOutsideDepthEightOrWithoutAColourMap) {
  PALETTE pal{};
  // Entry 3 would become the paper if the palette were taken, so a paper still at 255 shows that
  // it was not.
  pal[3] = RGB{63, 63, 63, 0};
  EXPECT_FALSE(apply_import_palette(pal));  // depth 16
  make_project(16, 16, 8, 1);
  project.colour_map.reset();
  project.ui_paper_colour = 255;
  EXPECT_FALSE(apply_import_palette(pal));
  EXPECT_EQ(project.ui_paper_colour, 255);
}

TEST_F(ImportCutTest, NothingIsCutWithoutAProject) {
  // The pixels are left unset; the cut has to stop before they matter, as the reset project has no
  // store.
  BitmapPtr picture(create_bitmap_ex(16, 16, 16));
  reset_project();
  project.graphic_count = 5;  // the reset leaves the count; replace must not reset it either
  EXPECT_EQ(cut_picture(picture.get(), palette_, ImportMode::kReplace).stop,
            ImportStop::kNoProject);
  EXPECT_EQ(project.graphic_count, 5);
}

}  // namespace
