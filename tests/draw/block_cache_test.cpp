// The shared cache of composed block pictures: a picture is exactly what
// drawing its structure leaves, it is kept from one use to the next, it is
// made again whenever what it was made from changed, and the budget is kept
// without ever changing a picture that a running use has been given.
#include "draw/block_cache.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "draw/box_filter.h"
#include "draw/tile_draw.h"
#include "draw/view_geometry.h"
#include "mapkit/map_builder.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"
#include "support/harness.h"

namespace {

BlockRecord block(int32_t bg, int32_t fg1 = 0, int32_t fg2 = 0, int32_t fg3 = 0) {
  BlockRecord r{};
  r.bg_offset = bg;
  r.fg1_offset = fg1;
  r.fg2_offset = fg2;
  r.fg3_offset = fg3;
  return r;
}

void random_palette(unsigned seed) {
  PALETTE pal;
  std::mt19937 rng(seed);
  for (RGB& e : pal)
    e = {static_cast<unsigned char>(rng() % 64), static_cast<unsigned char>(rng() % 64),
         static_cast<unsigned char>(rng() % 64), 0};
  set_palette(pal);
}

// A project of `depth` with an empty store and block table, pictures asked
// for in `picture_depth`, and a random palette in force.
class BlockCache : public ::testing::Test {
 protected:
  void use(int depth, int picture_depth, int bw = 16, int bh = 12) {
    reset_project();
    project.block_width = static_cast<int16_t>(bw);
    project.block_height = static_cast<int16_t>(bh);
    project.map_depth = project.screen_depth = static_cast<int16_t>(depth);
    project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
    project.blocks = std::make_unique<uint8_t[]>(kBlockArraySize);
    picture_depth_ = picture_depth;
    set_color_depth(picture_depth);
    random_palette(7);
  }
  void TearDown() override { reset_project(); }

  static int gsize() { return graphic_size(); }
  static uint8_t* graphic(int n) { return project.graphics.get() + n * gsize(); }

  // Random pixels; with `clear`, about one in four transparent.
  static void fill_random(int n, unsigned seed, bool clear) {
    std::mt19937 rng(seed);
    const std::vector<uint8_t> pink = map_builder::stored_transparent_pixel(project.map_depth);
    const int bpp = bytes_per_pixel(project.map_depth);
    uint8_t* p = graphic(n);
    for (int i = 0; i < gsize() / bpp; ++i, p += bpp) {
      if (clear && rng() % 4 == 0)
        std::memcpy(p, pink.data(), pink.size());
      else
        for (int b = 0; b < bpp; ++b) p[b] = static_cast<uint8_t>(rng());
    }
  }

  // What drawing the structure leaves on a block of noise.
  BitmapPtr drawn(const BlockRecord& b) const {
    BitmapPtr want(create_bitmap_ex(picture_depth_, project.block_width, project.block_height));
    std::mt19937 rng(3);
    for (int y = 0; y < want->h; ++y)
      for (int x = 0; x < want->w; ++x)
        putpixel(want.get(), x, y, makecol_depth(picture_depth_, rng() % 256, rng() % 256, 0));
    draw_block_structure_held(b, want.get(), 0, 0);
    return want;
  }
  static BitmapPtr copy(BITMAP* b) {
    BitmapPtr c(create_bitmap_ex(bitmap_color_depth(b), b->w, b->h));
    blit(b, c.get(), 0, 0, 0, 0, b->w, b->h);
    return c;
  }
  static bool same(BITMAP* a, BITMAP* b) {
    if (a->w != b->w || a->h != b->h || bitmap_color_depth(a) != bitmap_color_depth(b))
      return false;
    for (int y = 0; y < a->h; ++y)
      for (int x = 0; x < a->w; ++x)
        if (getpixel(a, x, y) != getpixel(b, x, y)) return false;
    return true;
  }

  int picture_depth_ = 8;
};

struct DepthCase {
  const char* name;
  int depth;          // of the stored pixels
  int picture_depth;  // of the pictures
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class BlockCachePictures : public BlockCache, public ::testing::WithParamInterface<DepthCase> {};

// Graphics of noise (the foregrounds partly transparent) layered in every
// way a structure allows; a structure whose background draws nothing has no
// picture.
TEST_P(BlockCachePictures, AreWhatDrawingTheStructureLeaves) {
  const DepthCase& c = GetParam();
  use(c.depth, c.picture_depth);
  for (int n = 0; n < 6; ++n) fill_random(n, 100 + n, n >= 3);
  const int g = gsize();
  const BlockRecord blocks[] = {
      block(0),             // background only, graphic 0
      block(2 * g, 3 * g),  // one foreground
      block(1 * g, 3 * g, 4 * g, 5 * g),
      block(kGraphicsStoreSize, 4 * g),  // a background outside the store
      block(-g),
      block(3 * g + 1, 0, 5 * g),  // a background that starts mid-graphic
  };
  for (int n = 0; n < 6; ++n) store_block_record(n, blocks[n]);

  BlockPictures pictures(c.picture_depth, CellBlock::kStill);
  for (int n = 0; n < 6; ++n) {
    BITMAP* picture = pictures.of_cell(block_cell(n));
    const bool whole_background = n < 3 || n == 5;
    if (!whole_background) {
      EXPECT_EQ(picture, nullptr) << "block " << n;
      continue;
    }
    ASSERT_NE(picture, nullptr) << "block " << n;
    EXPECT_EQ(bitmap_color_depth(picture), c.picture_depth);
    const int line_bytes = picture->w * bytes_per_pixel(c.picture_depth);
    EXPECT_EQ(picture->line[picture->h - 1], picture->line[0] + (picture->h - 1) * line_bytes)
        << "lines one after the other";
    EXPECT_TRUE(same(picture, drawn(blocks[n]).get())) << "block " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Depths, BlockCachePictures,
    ::testing::Values(DepthCase{"8", 8, 8}, DepthCase{"15", 15, 15}, DepthCase{"16", 16, 16},
                      DepthCase{"24", 24, 24}, DepthCase{"32", 32, 32},
                      DepthCase{"8_shown_at_16", 8, 16}, DepthCase{"24_shown_at_16", 24, 16},
                      DepthCase{"8_rendered_at_32", 8, 32}, DepthCase{"16_rendered_at_32", 16, 32}),
    harness::case_name);

// An anim cell shows its reference block when still and its frame while
// anims run; which frame is asked afresh in every use.
TEST_F(BlockCache, AnimCellsShowTheReferenceStillAndTheFrameNowWhileRunning) {
  use(16, 16);
  for (int n = 0; n < 3; ++n) fill_random(n, 200 + n, false);
  for (int n = 0; n < 3; ++n) store_block_record(n, block(n * gsize()));
  project.anim_area = std::make_unique<uint8_t[]>(kAnimAreaSize);
  store_frame_entry(-44, block_cell(0));  // the reference entry
  store_frame_entry(-40, block_cell(1));
  store_frame_entry(-36, block_cell(2));
  AnimRecord a{};
  a.type = kAnimLoopF;
  a.first_frame = a.current_frame = -40;
  a.end_frame = -32;
  store_anim_record(0, a);
  project.anim_area[anim_record_offset(1)] = kAnimEndMarker;

  const BitmapPtr want[] = {drawn(block_record(0)), drawn(block_record(1)), drawn(block_record(2))};
  {
    BlockPictures still(16, CellBlock::kStill);
    EXPECT_TRUE(same(still.of_cell(anim_cell(0)), want[0].get()));
  }
  {
    BlockPictures running(16, CellBlock::kShowing);
    EXPECT_TRUE(same(running.of_cell(anim_cell(0)), want[1].get()));
  }
  a.current_frame = -36;
  store_anim_record(0, a);
  BlockPictures running(16, CellBlock::kShowing);
  EXPECT_TRUE(same(running.of_cell(anim_cell(0)), want[2].get()));
}

// A redraw after the first copies what is kept instead of composing again,
// and two structures made of the same graphics share one picture.
TEST_F(BlockCache, PicturesAreKeptFromOneUseToTheNext) {
  use(32, 32);
  fill_random(1, 1, false);
  fill_random(2, 2, true);
  store_block_record(4, block(gsize(), 2 * gsize()));
  store_block_record(9, block(gsize(), 2 * gsize()));
  BITMAP* first;
  {
    BlockPictures pictures(32, CellBlock::kStill);
    first = pictures.of_cell(block_cell(4));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pictures.of_cell(block_cell(9)), first);
  }
  BlockPictures again(32, CellBlock::kStill);
  EXPECT_EQ(again.of_cell(block_cell(9)), first);
  EXPECT_EQ(again.of_cell(block_cell(4)), first);
}

// Whatever a picture was made from changes: the next use shows the change.
// Each case changes one thing and may set up what it needs first.
struct ChangeCase {
  const char* name;
  int depth, picture_depth;
  std::function<void()> change;
  int picture_depth_after = 0;  // when the pictures are asked for in another depth
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class BlockCacheChanges : public BlockCache, public ::testing::WithParamInterface<ChangeCase> {
 protected:
  // A case may change the screen's channel order; it is put back.
  void SetUp() override { shifts_ = {_rgb_r_shift_16, _rgb_g_shift_16, _rgb_b_shift_16}; }
  void TearDown() override {
    _rgb_r_shift_16 = shifts_[0];
    _rgb_g_shift_16 = shifts_[1];
    _rgb_b_shift_16 = shifts_[2];
    BlockCache::TearDown();
  }

 private:
  std::array<int, 3> shifts_{};
};

TEST_P(BlockCacheChanges, AreSeenByTheNextUse) {
  const ChangeCase& c = GetParam();
  use(c.depth, c.picture_depth);
  fill_random(1, 11, false);
  fill_random(2, 12, true);
  store_block_record(1, block(gsize(), 2 * gsize()));
  BitmapPtr before;
  {
    BlockPictures pictures(c.picture_depth, CellBlock::kStill);
    BITMAP* p = pictures.of_cell(block_cell(1));
    ASSERT_NE(p, nullptr);
    before = copy(p);
  }

  c.change();
  if (c.picture_depth_after) {
    picture_depth_ = c.picture_depth_after;
    set_color_depth(picture_depth_);
  }
  const BitmapPtr want = drawn(block_record(1));
  ASSERT_FALSE(same(before.get(), want.get())) << "the change must show in the picture";
  BlockPictures pictures(picture_depth_, CellBlock::kStill);
  BITMAP* now = pictures.of_cell(block_cell(1));
  ASSERT_NE(now, nullptr);
  EXPECT_TRUE(same(now, want.get()));
}

void swap_red_and_blue_16() { std::swap(_rgb_r_shift_16, _rgb_b_shift_16); }

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockCacheChanges,
    ::testing::Values(ChangeCase{"graphic_edited_and_said", 16, 16,
                                 [] {
                                   std::memset(project.graphics.get() + graphic_size(), 0x3C, 8);
                                   blocks_or_graphics_changed();
                                 }},
                      ChangeCase{"project_replaced_whole", 24, 24,
                                 [] {
                                   // What loading another map does: a reset, then new buffers
                                   // with other pixels at the same offsets.
                                   reset_project();
                                   project.block_width = 16;
                                   project.block_height = 12;
                                   project.map_depth = project.screen_depth = 24;
                                   project.graphics =
                                       std::make_unique<uint8_t[]>(kGraphicsStoreSize);
                                   project.blocks = std::make_unique<uint8_t[]>(kBlockArraySize);
                                   std::memset(project.graphics.get(), 0x55, 3 * graphic_size());
                                   store_block_record(1, block(graphic_size(), 2 * graphic_size()));
                                 }},
                      ChangeCase{"palette_of_an_8_bit_project_shown_at_16", 8, 16,
                                 [] { random_palette(99); }},
                      ChangeCase{"palette_matched_by_true_colour_pictures_at_8", 24, 8,
                                 [] { random_palette(99); }},
                      ChangeCase{"channel_order_of_the_screen", 24, 16, swap_red_and_blue_16},
                      ChangeCase{"block_size", 32, 32,
                                 [] {
                                   project.block_width = 12;
                                   project.block_height = 10;
                                 }},
                      ChangeCase{"project_depth_with_the_same_bytes", 16, 16,
                                 [] { project.map_depth = project.screen_depth = 15; }},
                      ChangeCase{"pictures_asked_for_in_another_depth", 32, 16, [] {}, 32}),
    harness::case_name);

// 128 x 128 blocks at 32 bits: 64 KB a picture, so the budget holds 512 of
// the 600 distinct structures. Structure n shows graphic n % 50 under the
// foreground graphic 50 + n / 50, so every one is distinct.
class BlockCacheBudget : public BlockCache {
 protected:
  static constexpr int kStructures = 600;
  static constexpr int kKept = static_cast<int>(kBlockPictureBudget / (128 * 128 * 4));

  void SetUp() override {
    use(32, 32, 128, 128);
    for (int n = 0; n < 62; ++n) fill_random(n, static_cast<unsigned>(n), n >= 50);
    for (int n = 0; n < kStructures; ++n)
      store_block_record(n, block(n % 50 * gsize(), (50 + n / 50) * gsize()));
  }
  // Asks for the structures in this order; returns how many got pictures,
  // and checks every picture given at the end of the use, when the later
  // ones had their chance to take room.
  int ask(BlockPictures& pictures, const std::vector<int>& order) {
    std::vector<std::pair<int, BITMAP*>> given;
    for (int n : order)
      if (BITMAP* p = pictures.of_cell(block_cell(n))) given.emplace_back(n, p);
    std::set<BITMAP*> distinct;
    for (const auto& [n, p] : given) {
      distinct.insert(p);
      const int32_t bg = block_record(n).bg_offset, fg = block_record(n).fg1_offset;
      EXPECT_EQ(getpixel(p, 5, 7), getpixel(drawn(block(bg, fg)).get(), 5, 7)) << "block " << n;
    }
    EXPECT_EQ(distinct.size(), given.size());
    return static_cast<int>(given.size());
  }
  static std::vector<int> range(int from, int to) {
    std::vector<int> r;
    for (int n = from; n < to; ++n) r.push_back(n);
    return r;
  }
};

TEST_F(BlockCacheBudget, PicturesNotInUseMakeRoomAndPicturesInUseStay) {
  ASSERT_EQ(kKept, 512);
  {
    BlockPictures first(32, CellBlock::kStill);
    EXPECT_EQ(ask(first, range(0, kStructures)), kKept);
    // The same cells again in the same use get the same answers.
    EXPECT_EQ(first.of_cell(block_cell(kStructures - 1)), nullptr);
  }
  // A later view of other blocks gets pictures in place of those it does not
  // show; the rest, once everything kept is in use, have none.
  BlockPictures second(32, CellBlock::kStill);
  EXPECT_EQ(ask(second, range(kKept, kStructures)), kStructures - kKept);
  EXPECT_EQ(ask(second, range(0, kKept)), 2 * kKept - kStructures);
}

TEST_F(BlockCacheBudget, ANestedUseLeavesTheOuterUsesPicturesAlone) {
  BlockPictures outer(32, CellBlock::kStill);
  std::vector<std::pair<int, BITMAP*>> kept;
  for (int n = 0; n < kKept; ++n) kept.emplace_back(n, outer.of_cell(block_cell(n)));
  {
    BlockPictures inner(32, CellBlock::kStill);
    EXPECT_EQ(ask(inner, range(kKept, kStructures)), 0);
    EXPECT_EQ(ask(inner, {3, 4}), 2);
  }
  {
    BlockPictures other_depth(16, CellBlock::kStill);
    EXPECT_EQ(other_depth.of_cell(block_cell(0)), nullptr);
  }
  release_block_pictures();  // refused while a use runs
  for (const auto& [n, p] : kept) {
    ASSERT_EQ(outer.of_cell(block_cell(n)), p);
    const int32_t bg = block_record(n).bg_offset, fg = block_record(n).fg1_offset;
    ASSERT_EQ(getpixel(p, 100, 3), getpixel(drawn(block(bg, fg)).get(), 100, 3)) << n;
  }
}

// --- what is made from the pictures -------------------------------------------------

class VariantPictures : public BlockCache {
 protected:
  // The picture drawing the structure leaves, averaged down to a zoom level
  // and dimmed halfway to the paper colour as box_filter.h does it.
  BitmapPtr want(const BlockRecord& b, int level, bool dimmed) const {
    const BitmapPtr full = drawn(b);
    PaletteMatch match(_current_palette);
    BitmapPtr reduced(create_bitmap_ex(picture_depth_, zoomed_size(project.block_width, level),
                                       zoomed_size(project.block_height, level)));
    reduce_picture(full.get(), reduced.get(), &match);
    if (!dimmed) return reduced;
    BitmapPtr dim(create_bitmap_ex(picture_depth_, reduced->w, reduced->h));
    dim_picture(reduced.get(), dim.get(), pixel_rgb(picture_depth_, project.ui_paper_colour),
                &match);
    return dim;
  }
  void set_paper() {
    project.ui_paper_colour =
        picture_depth_ == 8 ? 200 : makecol_depth(picture_depth_, 250, 240, 230);
  }
};

class BlockCacheVariants : public VariantPictures,
                           public ::testing::WithParamInterface<DepthCase> {};

// Every zoom level, plain and dimmed, of structures with foregrounds over
// their background, 16 x 12 blocks (which divide unevenly from 1/8 on).
TEST_P(BlockCacheVariants, AreThePictureAveragedDownAndDimmed) {
  const DepthCase& c = GetParam();
  use(c.depth, c.picture_depth);
  set_paper();
  for (int n = 0; n < 4; ++n) fill_random(n, 300 + n, n >= 2);
  store_block_record(1, block(0, 2 * gsize()));
  store_block_record(2, block(gsize(), 2 * gsize(), 3 * gsize()));
  for (bool dimmed : {false, true}) {
    for (int level = 0; level < kZoomLevels; ++level) {
      SCOPED_TRACE("level " + std::to_string(level) + (dimmed ? " dimmed" : ""));
      BlockPictures pictures(c.picture_depth, CellBlock::kStill, {level, dimmed});
      for (int n : {1, 2}) {
        BITMAP* p = pictures.of_cell(block_cell(n));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->w, zoomed_size(16, level));
        EXPECT_EQ(p->h, zoomed_size(12, level));
        const int line_bytes = p->w * bytes_per_pixel(c.picture_depth);
        EXPECT_EQ(p->line[p->h - 1], p->line[0] + (p->h - 1) * line_bytes);
        EXPECT_TRUE(same(p, want(block_record(n), level, dimmed).get())) << "block " << n;
      }
    }
  }
}

// The average colour of the whole picture, halfway to the paper when dimmed;
// a structure without a picture is averaged over colour 0.
TEST_P(BlockCacheVariants, AverageColoursAreTheMeanOfThePicture) {
  const DepthCase& c = GetParam();
  use(c.depth, c.picture_depth);
  set_paper();
  for (int n = 0; n < 3; ++n) fill_random(n, 400 + n, n == 2);
  store_block_record(1, block(gsize(), 2 * gsize()));
  store_block_record(2, block(kGraphicsStoreSize, 2 * gsize()));
  BitmapPtr over_0(create_bitmap_ex(c.picture_depth, 16, 12));
  clear_to_color(over_0.get(), 0);
  draw_block_structure_held(block_record(2), over_0.get(), 0, 0);
  const Rgb paper = pixel_rgb(c.picture_depth, project.ui_paper_colour);

  BlockPictures plain(c.picture_depth, CellBlock::kStill);
  EXPECT_EQ(plain.average_of_cell(block_cell(1)), average_colour(drawn(block_record(1)).get()));
  EXPECT_EQ(plain.average_of_cell(block_cell(2)), average_colour(over_0.get()));
  BlockPictures dimmed(c.picture_depth, CellBlock::kStill, {0, true});
  EXPECT_EQ(dimmed.average_of_cell(block_cell(1)),
            halfway(average_colour(drawn(block_record(1)).get()), paper));
}

INSTANTIATE_TEST_SUITE_P(Depths, BlockCacheVariants,
                         ::testing::Values(DepthCase{"8", 8, 8}, DepthCase{"15", 15, 15},
                                           DepthCase{"16", 16, 16}, DepthCase{"24", 24, 24},
                                           DepthCase{"32", 32, 32},
                                           DepthCase{"8_shown_at_16", 8, 16},
                                           DepthCase{"24_shown_at_8", 24, 8}),
                         harness::case_name);

// A plain use and a dimmed one running at once each keep their own answers
// for the same cell value.
TEST_F(BlockCache, PlainAndDimmedUsesAtOnceKeepTheirOwnPictures) {
  use(32, 32);
  project.ui_paper_colour = makecol32(255, 255, 255);
  fill_random(1, 5, false);
  store_block_record(1, block(gsize()));
  BlockPictures plain(32, CellBlock::kStill, {2, false});
  BlockPictures dimmed(32, CellBlock::kStill, {2, true});
  BITMAP* a = plain.of_cell(block_cell(1));
  BITMAP* b = dimmed.of_cell(block_cell(1));
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(plain.of_cell(block_cell(1)), a);
  EXPECT_EQ(dimmed.of_cell(block_cell(1)), b);
}

// What the variants are made from besides the picture changes: the next use
// shows it, at every level.
struct VariantChange {
  const char* name;
  int depth;
  bool dimmed;
  std::function<void()> change;
};

void PrintTo(const VariantChange& c, std::ostream* os) { *os << c.name; }

class BlockCacheVariantChanges : public VariantPictures,
                                 public ::testing::WithParamInterface<VariantChange> {};

TEST_P(BlockCacheVariantChanges, AreSeenByTheNextUse) {
  const VariantChange& c = GetParam();
  use(c.depth, c.depth);
  set_paper();
  fill_random(1, 21, false);
  store_block_record(1, block(gsize()));
  BitmapPtr before;
  {
    BlockPictures pictures(c.depth, CellBlock::kStill, {2, c.dimmed});
    before = copy(pictures.of_cell(block_cell(1)));
  }
  c.change();
  const BitmapPtr after = want(block_record(1), 2, c.dimmed);
  ASSERT_FALSE(same(before.get(), after.get())) << "the change must show";
  BlockPictures pictures(c.depth, CellBlock::kStill, {2, c.dimmed});
  EXPECT_TRUE(same(pictures.of_cell(block_cell(1)), after.get()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockCacheVariantChanges,
    ::testing::Values(
        VariantChange{"paper_of_the_dimmed", 32, true,
                      [] { project.ui_paper_colour = makecol32(0, 40, 255); }},
        VariantChange{"palette_of_8_bit_averages", 8, false, [] { random_palette(123); }},
        VariantChange{"graphic_edited_and_said", 16, true,
                      [] {
                        std::memset(project.graphics.get() + graphic_size(), 0x3C, 64);
                        blocks_or_graphics_changed();
                      }}),
    harness::case_name);

// A cell without a picture is drawn as its variant shows it: at block size
// the structure itself over what the place holds, zoomed out the structure
// over colour 0 averaged down.
TEST_F(BlockCache, CellsWithoutAPictureAreDrawnAsTheVariantShowsThem) {
  use(16, 16);
  fill_random(2, 8, true);
  const BlockRecord no_background = block(kGraphicsStoreSize, 2 * gsize());
  store_block_record(1, no_background);
  BitmapPtr over_0(create_bitmap_ex(16, 16, 12));
  clear_to_color(over_0.get(), 0);
  draw_block_structure_held(no_background, over_0.get(), 0, 0);
  PaletteMatch match(_current_palette);
  BitmapPtr quarter(create_bitmap_ex(16, 4, 3));
  reduce_picture(over_0.get(), quarter.get(), &match);

  BitmapPtr dest(create_bitmap_ex(16, 40, 40));
  clear_to_color(dest.get(), makecol16(10, 200, 10));
  BlockPictures pictures(16, CellBlock::kStill, {2, false});
  ASSERT_EQ(pictures.of_cell(block_cell(1)), nullptr);
  pictures.draw_without_picture(block_cell(1), dest.get(), 5, 7);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 5 && x < 9 && y >= 7 && y < 10;
      ASSERT_EQ(getpixel(dest.get(), x, y),
                inside ? getpixel(quarter.get(), x - 5, y - 7) : makecol16(10, 200, 10))
          << x << ", " << y;
    }
}

}  // namespace
