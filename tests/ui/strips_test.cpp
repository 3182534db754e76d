/*
 * Pins down how strips of blocks, graphics and anims are laid out, marked, clicked, scrolled and
 * drawn, and how the block editor's bars look. The first tests are plain arithmetic:
 * strip_geometry turns sizes into a grid of cells, and that grid goes with a scroll position and
 * an item count to strip_markers, strip_click and strip_wheel. The StripScreen tests then run the
 * drawing and hit functions, which work on the global project and Allegro's global screen, so each
 * of them calls use() first.
 */
#include "ui/strips.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mapkit/map_builder.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"

namespace {

// --- geometry, markers and the click rule ------------------------------------

TEST(StripGeometry, WholeCellsOnlyBetweenTheTopLineAndThePanel) {
  struct Case {
    int sw, sh, ph, bw, bh, y0;
    int columns, rows;
  };
  // Columns are sw / bw and rows are (sh - ph - y0) / bh, both rounded down. With blocks of 128
  // below y0 130 just 54 rows of pixels are left, so there are 2 columns but 0 rows and no cells.
  // A block width of 0 must give an empty grid instead of a division by zero.
  const Case cases[] = {
      {320, 200, 16, 32, 32, 0, 10, 5},     // 184 / 32
      {330, 200, 16, 32, 32, 0, 10, 5},     // the 10 spare pixels are never a column
      {320, 200, 16, 32, 32, 34, 10, 4},    // below a top bar of bh + 2 rows
      {640, 480, 32, 16, 16, 18, 40, 26},   // (480 - 32 - 18) / 16
      {320, 200, 16, 128, 128, 130, 2, 0},  // no room at all
      {320, 200, 16, 0, 16, 0, 0, 0},       // no project
  };
  for (const Case& c : cases) {
    const StripGeometry g = strip_geometry(c.sw, c.sh, c.ph, c.bw, c.bh, c.y0);
    EXPECT_EQ(g.columns, c.columns) << c.sw << " wide, blocks " << c.bw;
    EXPECT_EQ(g.rows, c.rows) << c.sh << " high, y0 " << c.y0;
    EXPECT_EQ(g.cells, c.columns * c.rows);
  }
}

TEST(StripMarkers, BackForwardAndEndFollowTheItemsLeft) {
  const StripGeometry g = strip_geometry(320, 200, 16, 32, 32, 0);  // 10 x 5 = 50 cells
  struct Case {
    int first, count;
    bool back, forward, end;
    int end_column, end_row;
  };
  // With 50 cells, more than 50 items left gives ">", fewer gives "E", and exactly 50 gives
  // neither. The place of "E" comes from the items left, then moves one column right when "<" is
  // shown: 22 left is row 22 / 10 = 2, column 22 % 10 + 1 = 3. With 9 left that makes column 10,
  // past the last one, and it does not wrap to the next row.
  const Case cases[] = {
      {0, 50, false, false, false, 0, 0},  // exactly full: no marker
      {0, 51, false, true, false, 0, 0},
      {0, 7, false, false, true, 7, 0},
      {0, 0, false, false, true, 0, 0},   // an empty list still shows its end
      {5, 5, true, false, true, 1, 0},    // "<" then "E" in cell 1
      {1, 10, true, false, true, 10, 0},  // last item in the last column: "E" off the strip
      {3, 25, true, false, true, 3, 2},   // 22 left: row 2, one column right
      {4, 54, true, false, false, 0, 0},  // 50 left
      {4, 55, true, true, false, 0, 0},
      {80, 5, true, false, true, 1, 0},   // a stale position past the end acts as 5
      {-4, 7, false, false, true, 7, 0},  // and one below 0 as 0
  };
  for (const Case& c : cases) {
    const StripMarkers m = strip_markers(g, c.first, c.count);
    SCOPED_TRACE("first " + std::to_string(c.first) + " count " + std::to_string(c.count));
    EXPECT_EQ(m.back, c.back);
    EXPECT_EQ(m.forward, c.forward);
    EXPECT_EQ(m.end, c.end);
    // The place is compared when there is an end marker; the zeros in the other cases are fillers.
    if (c.end) {
      EXPECT_EQ(m.end_column, c.end_column);
      EXPECT_EQ(m.end_row, c.end_row);
    }
  }
  // A position of 3 would call for "<", but a strip without cells has nowhere to show any marker.
  const StripMarkers none = strip_markers(strip_geometry(320, 200, 16, 128, 128, 130), 3, 9);
  EXPECT_FALSE(none.back || none.forward || none.end);
}

TEST(StripClick, ScrollsByCellsLessThreeAndPicksTheItemUnderTheCell) {
  // 10 columns x 3 rows of 32 x 16 at y0 = 18: 30 cells, step 27.
  const StripGeometry g = strip_geometry(320, 90, 16, 32, 16, 18);
  ASSERT_EQ(g.cells, 30);
  // Five pixels into column 9 and row 2, which is cell 29, the last of the 30.
  const int last_x = 9 * 32 + 5, last_y = 18 + 2 * 16 + 5;
  using R = StripHitResult;
  struct Case {
    const char* what;
    int first, count, x, y;
    R result;
    int item, new_first;
  };
  // Forward needs more than 27 items left: 28 scroll, 27 do not. A pick past the first page counts
  // "<" as cell 0, so x 97, y 34 is column 3, row 1, cell 13, and item 27 + 13 - 1 = 39. The row
  // division rounds towards zero: 15 pixels above y0 still give row 0, while 16 give row -1 and no
  // hit.
  const Case cases[] = {
      {"cell 0 at the start picks item 0", 0, 100, 3, 20, R::kPicked, 0, 0},
      {"cell 0 scrolls back", 40, 100, 3, 20, R::kScrolledBack, -1, 13},
      {"scrolling back stops at 0", 10, 100, 3, 20, R::kScrolledBack, -1, 0},
      {"last cell scrolls forward", 0, 100, last_x, last_y, R::kScrolledForward, -1, 27},
      {"forward from first > 0", 27, 100, last_x, last_y, R::kScrolledForward, -1, 54},
      {"forward even when the last cell shows an item", 0, 28, last_x, last_y, R::kScrolledForward,
       -1, 27},
      {"with cells - 3 left the last cell is an item", 0, 27, last_x, last_y, R::kNothing, -1, 0},
      {"with first > 0 cell c is item first + c - 1", 27, 100, 3 * 32 + 1, 18 + 16, R::kPicked, 39,
       27},
      {"a click after E picks nothing", 5, 5, 2 * 32 + 1, 20, R::kNothing, -1, 5},
      {"the last item before E", 5, 7, 2 * 32 + 1, 20, R::kPicked, 6, 5},
      {"less than a cell above y0 is row 0", 0, 100, 40, 18 - 15, R::kPicked, 1, 0},
      {"a whole cell above y0 is nothing", 0, 100, 40, 18 - 16, R::kNothing, -1, 0},
      {"the spare pixels right of the columns", 0, 100, 321, 20, R::kNothing, -1, 0},
      {"below the last whole row", 0, 100, 40, 18 + 3 * 16, R::kNothing, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StripClick click = strip_click(g, c.first, c.count, c.x, c.y);
    EXPECT_EQ(click.result, c.result);
    if (c.result == R::kPicked) {
      EXPECT_EQ(click.item, c.item);
    }
    // The position is checked for every result, so a pick or a miss that moved the strip would
    // fail too.
    EXPECT_EQ(click.first, c.new_first);
  }
}

// This is the reason for the step of cells less three. The grid has 110 cells, so from first 1
// cell 108 holds item 108; the scroll moves first to 1 + 107 = 108, the item cell 1 then shows.
// From first 0 there is no "<" to shift the items, and item 108 would land in cell 2, so 0 is not
// among the starts.
TEST(StripClick, ForwardScrollBringsTheNextToLastCellIntoCellOne) {
  const StripGeometry g = strip_geometry(320, 200, 16, 32, 16, 0);
  for (int first : {1, 7, 40}) {
    const int c = g.cells - 2;
    const StripClick before =
        strip_click(g, first, 500, (c % g.columns) * 32 + 1, (c / g.columns) * 16 + 1);
    ASSERT_EQ(before.result, StripHitResult::kPicked);
    const StripClick scrolled =
        strip_click(g, first, 500, (g.columns - 1) * 32 + 1, (g.rows - 1) * 16 + 1);
    ASSERT_EQ(scrolled.result, StripHitResult::kScrolledForward);
    const StripClick after = strip_click(g, scrolled.first, 500, 32 + 1, 1);
    EXPECT_EQ(after.item, before.item) << "from first " << first;
  }
}

// The wheel scrolls as the arrows' clicks do, a notch a click, and picks
// nothing: up as "<", down as the last cell while that scrolls.
TEST(StripWheel, EachNotchScrollsAsItsArrowDoes) {
  // 30 cells, step 27, as above.
  const StripGeometry g = strip_geometry(320, 90, 16, 32, 16, 18);
  struct Case {
    const char* what;
    int first, count, notches, new_first;
  };
  // Each notch applies the rule again to the position the last one left. Three notches down from
  // 54 reach 81, where 19 items are left and the other two do nothing. A position of 900 is first
  // brought down to the count, 100, and one notch up gives 100 - 27 = 73.
  const Case cases[] = {
      {"a notch down scrolls forward", 0, 100, -1, 27},
      {"two notches down twice", 0, 100, -2, 54},
      {"down stops once the last cell would be an item", 54, 100, -3, 81},
      {"down with cells - 3 left does nothing", 0, 27, -1, 0},
      {"down even when the last cell shows an item", 0, 28, -1, 27},
      {"a notch up scrolls back", 54, 100, 1, 27},
      {"up stops at 0", 40, 100, 5, 0},
      {"up at 0 does nothing", 0, 100, 1, 0},
      {"no notch", 13, 100, 0, 13},
      {"a stale position is used as the clicks use it", 900, 100, 1, 73},
  };
  for (const Case& c : cases)
    EXPECT_EQ(strip_wheel(g, c.first, c.count, c.notches), c.new_first) << c.what;

  // Tiny strips cannot scroll, whatever the wheel does.
  const StripGeometry tiny = strip_geometry(384, 200, 16, 128, 128, 0);
  // Three columns and one row make a step of 3 - 3 = 0, so neither direction may change the
  // position.
  EXPECT_EQ(strip_wheel(tiny, 4, 10, -3), 4);
  EXPECT_EQ(strip_wheel(tiny, 4, 10, 3), 4);
  const StripGeometry empty = strip_geometry(320, 200, 16, 128, 128, 130);
  EXPECT_EQ(strip_wheel(empty, 2, 10, -1), 2);
}

TEST(StripClick, TinyStripsNeverMoveTheirPosition) {
  // 2 columns x 1 row, and 3 x 1: steps below 1 must neither scroll backwards
  // nor take the position below 0.
  for (int sw : {256, 384}) {
    // The step would be 2 - 3 = -1 for the 256-pixel strip and 0 for the 384-pixel one. A negative
    // step used as it is would turn a scroll back into a move forward.
    const StripGeometry g = strip_geometry(sw, 200, 16, 128, 128, 0);
    for (int first : {0, 1, 4}) {
      for (int x : {1, sw - 129}) {
        const StripClick click = strip_click(g, first, 10, x, 5);
        EXPECT_EQ(click.first, first) << sw << " wide, first " << first << ", x " << x;
      }
    }
  }
  const StripGeometry empty = strip_geometry(320, 200, 16, 128, 128, 130);
  EXPECT_EQ(strip_click(empty, 2, 10, 1, 131).result, StripHitResult::kNothing);
}

// --- drawing on a headless screen --------------------------------------------

constexpr int kClear = 7;
// Paper, ink and kClear lie outside the item colours, which run from 20 to 219 for the 200 blocks,
// so one pixel tells an item, a marker and an untouched cell apart.
constexpr int kPaper = 255;
constexpr int kInk = 0;

// An 8-bit project whose graphic n is filled with colour 20 + n and whose
// block structure n shows graphic n, drawn on a memory screen.
class StripScreen : public ::testing::Test {
 protected:
  // Builds project and screen from scratch, so a test may call it again for another size. It sets
  // the same count for blocks and graphics; tests that need them to differ change one afterwards.
  void use(int sw, int sh, int bw, int bh, int count) {
    reset_project();
    map_builder::set_sizes(sw, sh, 16, bw, bh, 8);  // paper kPaper, ink kInk
    project.grid_on = 0;
    project.block_strip_first = project.graphic_strip_first = project.anim_strip_first = 0;
    // Makes more blocks than any test counts, so an item drawn past the count would show its own
    // colour instead of going unnoticed.
    map_builder::set_solid_blocks(200, colour_of(0));
    project.block_count = project.graphic_count = static_cast<int16_t>(count);
    // Must come before create_bitmap, which makes bitmaps at the depth in force.
    set_color_depth(8);
    screen_bmp_.reset(create_bitmap(sw, sh));
    // Allegro's global just borrows the bitmap; screen_bmp_ owns it and must outlive the drawing.
    screen = screen_bmp_.get();
    clear_to_color(screen, kClear);
  }
  void TearDown() override {
    // Cleared before the bitmap is freed, so the global does not point at freed memory.
    screen = nullptr;
    screen_bmp_.reset();
    reset_project();
  }
  static int colour_of(int n) { return 20 + n; }

  // Top-left corner of cell c of a strip at y0.
  int cell_x(int c) const { return (c % (project.screen_width / project.block_width)) * bw(); }
  // Uses the same whole columns as strip_geometry: at 320 wide with blocks of 32, cell 13 is
  // column 3, row 1, at (96, y0 + 32).
  int cell_y(int c, int y0) const {
    return y0 + (c / (project.screen_width / project.block_width)) * bh();
  }
  int bw() const { return project.block_width; }
  int bh() const { return project.block_height; }

  // Every pixel has to match. Allegro's getpixel gives -1 outside the bitmap, so a cell that runs
  // off the screen does not count as filled.
  bool cell_filled(int x, int y, int colour) const {
    for (int py = y; py < y + bh(); ++py)
      for (int px = x; px < x + bw(); ++px)
        if (getpixel(screen, px, py) != colour) return false;
    return true;
  }
  bool cell_is_item(int c, int y0, int item) const {
    return cell_filled(cell_x(c), cell_y(c, y0), colour_of(item));
  }
  bool cell_untouched(int c, int y0) const { return cell_filled(cell_x(c), cell_y(c, y0), kClear); }
  // A paper cell with the one-character marker in ink at its centre.
  bool marker_at(int x, int y, const char* marker) const {
    // Draws the expected cell with Allegro itself and compares all of it, so the marker's place
    // and its paper are checked as well. The glyph is 8 x 8, hence the 4 taken off the centre: in
    // a cell of 32 it starts at 12.
    BitmapPtr want(create_bitmap(bw(), bh()));
    clear_to_color(want.get(), kPaper);
    textout_ex(want.get(), font, marker, bw() / 2 - 4, bh() / 2 - 4, kInk, kPaper);
    for (int py = 0; py < bh(); ++py)
      for (int px = 0; px < bw(); ++px)
        if (getpixel(screen, x + px, y + py) != getpixel(want.get(), px, py)) return false;
    return true;
  }
  bool cell_is_marker(int c, int y0, const char* marker) const {
    return marker_at(cell_x(c), cell_y(c, y0), marker);
  }

  BitmapPtr screen_bmp_;
};

TEST_F(StripScreen, FirstFiveOfFiveShowsBackThenEnd) {
  use(320, 200, 32, 32, 5);
  project.block_strip_first = 5;
  draw_block_strip(0);
  EXPECT_TRUE(cell_is_marker(0, 0, "<"));
  EXPECT_TRUE(cell_is_marker(1, 0, "E"));
  // Drawing stops at "E": the cells after it are left as they were, not painted with paper.
  for (int c = 2; c < 50; ++c) EXPECT_TRUE(cell_untouched(c, 0)) << c;
}

TEST_F(StripScreen, FullStripShowsEveryItemAndNoMarker) {
  use(320, 200, 32, 32, 50);
  draw_block_strip(0);
  for (int c = 0; c < 50; ++c) EXPECT_TRUE(cell_is_item(c, 0, c)) << c;
  // The 16 panel rows stay as they were.
  EXPECT_EQ(getpixel(screen, 5, 200 - 16), kClear);
}

TEST_F(StripScreen, ScrolledStripShowsItemsAfterBackAndForwardInTheLastCell) {
  use(320, 200, 32, 32, 100);
  project.block_strip_first = 10;
  draw_block_strip(0);
  EXPECT_TRUE(cell_is_marker(0, 0, "<"));
  // Cell 1 shows item 10 and cell 48 shows item 57; the last cell gives up its item to ">".
  for (int c = 1; c < 49; ++c) EXPECT_TRUE(cell_is_item(c, 0, 10 + c - 1)) << c;
  EXPECT_TRUE(cell_is_marker(49, 0, ">"));
}

TEST_F(StripScreen, EndAfterTheLastColumnFallsOffTheStrip) {
  use(320, 200, 32, 32, 10);
  project.block_strip_first = 1;
  draw_block_strip(0);
  EXPECT_TRUE(cell_is_marker(0, 0, "<"));
  EXPECT_TRUE(cell_is_item(9, 0, 9));
  // Nine items fill cells 1 to 9, so "E" belongs in column 10, beyond the right edge. Cell 10, the
  // start of the next row, must stay clear.
  EXPECT_TRUE(cell_untouched(10, 0));
}

TEST_F(StripScreen, GridBevelsItemCellsButNotMarkers) {
  use(320, 200, 32, 32, 3);
  project.grid_on = -1;
  project.block_strip_first = 1;
  draw_block_strip(0);
  EXPECT_TRUE(cell_is_marker(0, 0, "<"));
  for (int c : {1, 2}) {
    const int x = cell_x(c);
    // The light edges own the corners they share with the dark ones, at the bottom left and top
    // right, so the dark edges are probed one pixel further in.
    EXPECT_EQ(getpixel(screen, x, 0), kPaper);
    EXPECT_EQ(getpixel(screen, x, 31), kPaper);      // left edge, light
    EXPECT_EQ(getpixel(screen, x + 31, 0), kPaper);  // top edge, light
    EXPECT_EQ(getpixel(screen, x + 31, 1), kInk);    // right edge, dark
    EXPECT_EQ(getpixel(screen, x + 1, 31), kInk);    // bottom edge, dark
    EXPECT_EQ(getpixel(screen, x + 5, 5), colour_of(c));
  }
  EXPECT_TRUE(cell_is_marker(3, 0, "E"));
}

TEST_F(StripScreen, RunStartsAtItsXWrapsToTheLeftAndStopsAboveThePanel) {
  use(320, 200, 32, 32, 100);
  draw_block_run(0, 64, 40);
  EXPECT_EQ(getpixel(screen, 63, 41), kClear);
  EXPECT_TRUE(cell_filled(64, 40, colour_of(0)));
  // Blocks 0 to 7 fill the first row from x 64 to 319. Later rows start at x 0 with ten blocks
  // each, so y 72, 104 and 136 begin with blocks 8, 18 and 28.
  EXPECT_TRUE(cell_filled(288, 40, colour_of(7)));
  EXPECT_TRUE(cell_filled(0, 72, colour_of(8)));
  EXPECT_TRUE(cell_filled(0, 136, colour_of(28)));  // 136 + 32 <= 184
  EXPECT_EQ(getpixel(screen, 0, 168), kClear);      // a row there would reach the panel

  clear_to_color(screen, kClear);
  // A run has no markers: after blocks 98 and 99 it just stops at the count. Starts outside the
  // list, 100 and -1 below, draw nothing.
  draw_block_run(98, 0, 0);
  EXPECT_TRUE(cell_filled(32, 0, colour_of(99)));
  EXPECT_EQ(getpixel(screen, 64, 0), kClear);
  clear_to_color(screen, kClear);
  draw_block_run(100, 0, 0);
  draw_block_run(-1, 0, 0);
  EXPECT_EQ(getpixel(screen, 0, 0), kClear);
}

TEST_F(StripScreen, GraphicStripUsesItsOwnPositionAndCount) {
  use(320, 200, 32, 32, 100);
  // Count and position both differ from those of the blocks, so a strip that read the wrong pair
  // would show other cells.
  project.graphic_count = 4;
  project.graphic_strip_first = 2;
  project.block_strip_first = 0;
  draw_graphic_strip(0);
  EXPECT_TRUE(cell_is_marker(0, 0, "<"));
  EXPECT_TRUE(cell_is_item(1, 0, 2));
  EXPECT_TRUE(cell_is_item(2, 0, 3));
  EXPECT_TRUE(cell_is_marker(3, 0, "E"));
}

TEST_F(StripScreen, AnimStripShowsReferenceBlocksBelowTheTopBar) {
  use(320, 200, 16, 16, 40);
  // Anim i's reference entry names block 30 + i, its one frame block 0.
  map_builder::set_anims(
      {{kAnimNone, 0, 30, {0}}, {kAnimNone, 0, 31, {0}}, {kAnimNone, 0, 32, {0}}});
  draw_anim_strip();
  const int y0 = 16 + 2;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(cell_is_item(i, y0, 30 + i)) << i;
  EXPECT_TRUE(cell_is_marker(3, y0, "E"));
  for (int y = 0; y < y0; ++y) ASSERT_EQ(getpixel(screen, 8, y), kClear);

  // Without an anim area the strip has no items, whatever the count says.
  clear_to_color(screen, kClear);
  // The count is left as it was, so an empty strip here comes from the absent area alone.
  project.anim_area.reset();
  draw_anim_strip();
  EXPECT_TRUE(cell_is_marker(0, y0, "E"));
  EXPECT_TRUE(cell_untouched(1, y0));
}

TEST_F(StripScreen, StaleScrollPositionsDrawInsideTheStrip) {
  use(320, 200, 32, 32, 5);
  project.block_strip_first = 300;
  draw_block_strip(32);
  EXPECT_TRUE(cell_is_marker(0, 32, "<"));
  EXPECT_TRUE(cell_is_marker(1, 32, "E"));
  // Without the clamp, first 300 of 5 would leave -295 items and could put "E" in a row above y0.
  for (int y = 0; y < 32; ++y) ASSERT_EQ(getpixel(screen, 40, y), kClear);

  clear_to_color(screen, kClear);
  project.block_strip_first = -3;
  draw_block_strip(32);
  EXPECT_TRUE(cell_is_item(0, 32, 0));
  EXPECT_TRUE(cell_is_marker(5, 32, "E"));
}

TEST_F(StripScreen, StripWithoutRoomDrawsNothing) {
  use(320, 200, 128, 128, 10);
  project.block_strip_first = 2;
  draw_block_strip(130);
  // A step of 7 pixels is enough, as any block drawn here would be 128 wide.
  for (int y = 0; y < 200; y += 7)
    for (int x = 0; x < 320; x += 7) ASSERT_EQ(getpixel(screen, x, y), kClear) << x << "," << y;
}

TEST_F(StripScreen, StripHitMovesOnlyTheScrollPositionOfItsKind) {
  use(320, 200, 32, 32, 100);  // 50 cells at y0 = 0
  project.graphic_count = 100;
  // The anim strip has no items without an area, whatever the count, so one is needed for the 100
  // anims to be hit.
  project.anim_area = std::make_unique<uint8_t[]>(kAnimAreaSize);
  project.anim_count = 100;
  struct Case {
    StripKind kind;
    int16_t* field;
  };
  const Case cases[] = {
      {StripKind::kBlocks, &project.block_strip_first},
      {StripKind::kGraphics, &project.graphic_strip_first},
      {StripKind::kAnims, &project.anim_strip_first},
  };
  for (const Case& c : cases) {
    project.block_strip_first = project.graphic_strip_first = project.anim_strip_first = 0;
    // Column 3, row 1 is cell 13, and with the position at 0 that is item 13. The next click hits
    // cell 49, the last, and moves the position by 50 - 3 = 47.
    const StripHit pick = strip_hit(3 * 32 + 1, 32 + 1, 0, c.kind);
    EXPECT_EQ(pick.result, StripHitResult::kPicked);
    EXPECT_EQ(pick.item, 13);
    EXPECT_EQ(*c.field, 0);

    const StripHit forward = strip_hit(9 * 32 + 1, 4 * 32 + 1, 0, c.kind);
    EXPECT_EQ(forward.result, StripHitResult::kScrolledForward);
    EXPECT_EQ(*c.field, 47);
    EXPECT_EQ(project.block_strip_first + project.graphic_strip_first + project.anim_strip_first,
              47)
        << "another strip's position moved";

    const StripHit back = strip_hit(1, 1, 0, c.kind);
    EXPECT_EQ(back.result, StripHitResult::kScrolledBack);
    EXPECT_EQ(*c.field, 0);
  }
}

TEST_F(StripScreen, TheWheelMovesOnlyTheScrollPositionOfItsKind) {
  use(320, 200, 32, 32, 100);  // 50 cells at y0 = 0, step 47
  project.graphic_count = 100;
  project.anim_area = std::make_unique<uint8_t[]>(kAnimAreaSize);
  project.anim_count = 100;
  for (int16_t* field :
       {&project.block_strip_first, &project.graphic_strip_first, &project.anim_strip_first}) {
    const StripKind kind = field == &project.block_strip_first     ? StripKind::kBlocks
                           : field == &project.graphic_strip_first ? StripKind::kGraphics
                                                                   : StripKind::kAnims;
    project.block_strip_first = project.graphic_strip_first = project.anim_strip_first = 0;
    // The return value tells whether the position moved: false at either end and for no notch,
    // true otherwise. Two notches up from 94 go by way of 47 to 0.
    EXPECT_FALSE(strip_scroll_by_wheel(1, 0, kind)) << "nothing before the first item";
    EXPECT_TRUE(strip_scroll_by_wheel(-1, 0, kind));
    EXPECT_EQ(*field, 47);
    EXPECT_EQ(project.block_strip_first + project.graphic_strip_first + project.anim_strip_first,
              47)
        << "another strip's position moved";
    EXPECT_TRUE(strip_scroll_by_wheel(-1, 0, kind));
    EXPECT_EQ(*field, 94);
    EXPECT_FALSE(strip_scroll_by_wheel(-1, 0, kind)) << "6 left: the last cell is no arrow";
    EXPECT_FALSE(strip_scroll_by_wheel(0, 0, kind));
    EXPECT_TRUE(strip_scroll_by_wheel(2, 0, kind));
    EXPECT_EQ(*field, 0);
  }
}

// --- the block editor's bars ---------------------------------------------------

TEST_F(StripScreen, TopBarShowsTheBlockItsNumberCollisionsAndButtons) {
  use(320, 200, 32, 32, 60);
  BlockRecord b = block_record(42);
  // The high bits are set on purpose: the two right-hand quadrants must stay outlined, which fails
  // if anything but the low four bits is read.
  b.flags = 0x05 | 0xF0;  // top-left and bottom-left, plus non-collision flags
  store_block_record(42, b);
  project.current_block = 42;
  draw_block_top_bar();

  EXPECT_EQ(getpixel(screen, 0, 0), kPaper);
  EXPECT_EQ(getpixel(screen, 319, 33), kPaper);
  EXPECT_EQ(getpixel(screen, 5, 34), kClear);
  EXPECT_TRUE(cell_filled(1, 1, colour_of(42)));

  // Needs no clearing first: four glyphs of 8 x 8 on a paper background cover the whole 32 x 8
  // bitmap.
  BitmapPtr digits(create_bitmap(32, 8));
  textout_ex(digits.get(), font, "0042", 0, 0, kInk, kPaper);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(getpixel(screen, 34 + x, 13 + y), getpixel(digits.get(), x, y)) << x << "," << y;

  // Quadrants: h = v = 16, from x = 67; set bits are filled, clear ones outlined.
  struct Quadrant {
    int left, top, right, bottom;
    bool set;
  };
  const Quadrant quadrants[] = {{67, 1, 82, 16, true},
                                {83, 1, 98, 16, false},
                                {67, 17, 82, 32, true},
                                {83, 17, 98, 32, false}};
  for (const Quadrant& q : quadrants) {
    EXPECT_EQ(getpixel(screen, q.left, q.top), kInk);
    EXPECT_EQ(getpixel(screen, q.right, q.bottom), kInk);
    // The corners are ink either way, so the centre decides: for the first quadrant that is (74,
    // 8), ink when filled and paper when outlined.
    EXPECT_EQ(getpixel(screen, (q.left + q.right) / 2, (q.top + q.bottom) / 2),
              q.set ? kInk : kPaper)
        << q.left << "," << q.top;
  }

  // Button frames: EDIT THIS from 2bw + 36 to 2bw + 116, "<" and ">" at the right.
  for (int x : {100, 180, 280, 298, 300, 318}) {
    EXPECT_EQ(getpixel(screen, x, 1), kInk) << x;
    EXPECT_EQ(getpixel(screen, x, 32), kInk) << x;
  }
  EXPECT_EQ(getpixel(screen, 299, 10), kPaper);  // between "<" and ">"
}

TEST_F(StripScreen, ButtonBarLabelsTheLastButtonByScreenWidth) {
  struct Case {
    int sw;
    int last_right;
    const char* label;
  };
  // The label changes at a width of 400: at 399 the bar still ends at x 319 with "G", at 400 it
  // reaches 379 and has room for the 64 pixels of "GRAPHICS" from x 306.
  for (const Case& c : {Case{320, 319, "G"}, Case{399, 319, "G"}, Case{400, 379, "GRAPHICS"}}) {
    SCOPED_TRACE(c.sw);
    use(c.sw, 200, 16, 16, 1);
    draw_block_buttons();
    // The bar is 15 rows high in a panel of 16, so row 184 above it must stay clear.
    const int top = 200 - 15;
    EXPECT_EQ(getpixel(screen, 0, top), kPaper);
    EXPECT_EQ(getpixel(screen, 64, 199), kPaper);
    for (int gap : {65, 107, 157, 215, 257, 299})
      EXPECT_EQ(getpixel(screen, gap, top + 2), kClear) << gap;
    EXPECT_EQ(getpixel(screen, 5, top - 1), kClear);
    EXPECT_EQ(getpixel(screen, c.last_right, top), kPaper);
    if (c.last_right + 1 < c.sw) {
      EXPECT_EQ(getpixel(screen, c.last_right + 1, top), kClear);
    }

    BitmapPtr label(create_bitmap(80, 8));
    clear_to_color(label.get(), kPaper);
    textout_ex(label.get(), font, c.label, 0, 0, kInk, kPaper);
    const int width = static_cast<int>(8 * std::strlen(c.label));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(getpixel(screen, 306 + x, 200 - 11 + y), getpixel(label.get(), x, y));
  }
}

TEST(BlockButtons, ClickRangesLeaveOutTheGaps) {
  struct Case {
    int x;
    BlockButton button;
  };
  // Probes both ends of each button's range and a pixel in the gap beside it. The last range
  // reaches 379 whatever the screen's width, since the test sets up no screen and passes just x.
  const Case cases[] = {
      {0, BlockButton::kImport},  {63, BlockButton::kImport},    {64, BlockButton::kNone},
      {65, BlockButton::kCut},    {105, BlockButton::kCut},      {106, BlockButton::kNone},
      {107, BlockButton::kCopy},  {155, BlockButton::kCopy},     {156, BlockButton::kNone},
      {157, BlockButton::kPaste}, {213, BlockButton::kPaste},    {214, BlockButton::kNone},
      {215, BlockButton::kMap},   {255, BlockButton::kMap},      {256, BlockButton::kNone},
      {257, BlockButton::kNew},   {297, BlockButton::kNew},      {298, BlockButton::kNone},
      {300, BlockButton::kNone},  {301, BlockButton::kGraphics}, {379, BlockButton::kGraphics},
      {380, BlockButton::kNone},  {-1, BlockButton::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(block_button_at(c.x), c.button) << c.x;
}

}  // namespace
