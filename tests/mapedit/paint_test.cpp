/*
 * Checks painting on the map: a block, an anim or a brush stamp put into the cell under a pixel,
 * the straight line between two mouse samples, and the exchange with the undo copy. The tests
 * choose what to paint through the fields of project, call paint_at or paint_line with screen
 * pixels, then compare both the layer's cells and the colours on the screen. Layers are written as
 * rows of characters, one per cell: a digit for a block, 'a' for anim 0. Painting remembers the
 * last painted cell from call to call, so the order of calls in a test matters. The undo tests
 * look at the layer alone.
 */
#include "mapedit/paint.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

#include "editor_fixture.h"
#include "mapedit/map_view.h"
#include "model/project.h"
#include "model/records.h"

namespace {

using editor_test::add_anim;
using editor_test::EditorTest;
using editor_test::Geometry;
using editor_test::Rows;
using editor_test::set_brush;

// A 16 x 8 map drawn on a 320 x 200 screen with 16 x 16 blocks: the view has
// 20 x 11 cells, so the four columns and three rows past the map show no map.
class Paint : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    open({320, 200, 16, 16, 16, 8});
    set_layer({
        "1111111111111111",
        "1111111111111111",
        "1111111111111111",
        "1111111111111111",
        "1111111111111111",
        "1111111111111111",
        "1111111111111111",
        "1111111111111111",
    });
    // PaintLine compares all 128 cells with the screen, also those no line touches, so the whole
    // map has to be on the screen before the painting starts.
    draw_map_view();
  }
  // The middle of screen cell (column, row).
  static void paint_cell(int column, int row) { paint_at(column * 16 + 8, row * 16 + 8); }
};

TEST_F(Paint, ABlockOrAnAnimGoesIntoTheCellUnderThePointAndIsDrawn) {
  add_anim(5, {6, 7});
  project.current_block = 4;
  paint_cell(2, 1);
  EXPECT_EQ(cell(2, 1), block_cell(4));
  EXPECT_TRUE(cell_is(2, 1, block_colour(4)));

  // A chosen anim wins over the block and shows its reference block.
  project.current_anim = 0;
  // current_block is still 4 here, so a 4 in this cell would mean that the anim had not taken
  // precedence. The colour expected is that of block 5, the first argument of add_anim, not of 6
  // or 7 from its list.
  paint_cell(3, 1);
  EXPECT_EQ(cell(3, 1), anim_cell(0));
  EXPECT_TRUE(cell_is(3, 1, block_colour(5)));
}

TEST_F(Paint, ACellIsPaintedOncePerEntryOfTheMouse) {
  project.current_block = 4;
  paint_at(2 * 16 + 1, 16 + 1);
  // The 9 is a marker written past the painter: a second paint of the cell would turn it back into
  // 4. Both points, (33, 17) and (46, 30), lie in cell (2, 1), which covers pixels 32..47 by
  // 16..31.
  cell(2, 1) = block_cell(9);
  paint_at(2 * 16 + 14, 16 + 14);  // still the same cell
  EXPECT_EQ(cell(2, 1), block_cell(9));
  // Painting (3, 1) makes it the last painted cell, so coming back to (2, 1) counts as a new entry
  // and the 9 gives way to 4.
  paint_cell(3, 1);
  paint_cell(2, 1);  // entered again
  EXPECT_EQ(cell(2, 1), block_cell(4));
}

struct NoPaintCase {
  const char* name;
  // Screen pixels, not cells: (40, 24) is in cell (2, 1) with 16 x 16 blocks.
  int px, py;
  std::function<void()> setup;
  // In cells. The stamp cases use 40 x 30, larger than the 20 x 11 view, so that the edge of the
  // map cannot be what stops them.
  int map_w = 16, map_h = 8;
};

class PaintNothing : public Paint, public ::testing::WithParamInterface<NoPaintCase> {};

// The order of the steps matters. The layer is filled after the resize, so that every cell of the
// new size holds block 1; setup comes after current_block is set, so that a case can override it;
// and the two snapshots come last, so that nothing setup did counts as painting.
TEST_P(PaintNothing, LeavesTheLayerAndTheScreenAlone) {
  set_map_size(GetParam().map_w, GetParam().map_h);
  std::fill_n(project.current_cells(), layer_cell_count(), block_cell(1));
  draw_map_view();
  project.current_block = 4;
  // Most cases pass nullptr, and calling an empty std::function throws, hence the test first.
  if (GetParam().setup) GetParam().setup();
  const Rows before = layer_rows();
  BitmapPtr picture = copy_of_screen();
  paint_at(GetParam().px, GetParam().py);
  EXPECT_EQ(layer_rows(), before);
  // Pixel rows 0 to 175 are the view's 11 whole rows of cells; the panel starts below them, at
  // 184.
  EXPECT_TRUE(unchanged(picture.get(), 0, 0, 320, 176));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaintNothing,
    ::testing::Values(
        NoPaintCase{"on_the_panel", 40, 190, nullptr},
        NoPaintCase{"right_of_the_map", 17 * 16 + 8, 24, nullptr},
        NoPaintCase{"below_the_map", 40, 9 * 16 + 8, nullptr},
        // 24-pixel rows: the eighth row (168..191) reaches into the panel at 184.
        NoPaintCase{"row_reaching_into_the_panel", 40, 180,
                    [] { project.block_width = project.block_height = 24; }},
        // Cells name blocks up to 1023 and anims up to 2047 only; the next
        // number would wrap round into another block or anim.
        NoPaintCase{"block_a_cell_cannot_name", 40, 24, [] { project.current_block = 1024; }},
        NoPaintCase{"anim_a_cell_cannot_name", 40, 24, [] { project.current_anim = 2048; }},
        NoPaintCase{"empty_brush_slot", 40, 24, [] { project.current_brush = 6; }},
        // On a map larger than the view, a stamp must still lie wholly on it.
        NoPaintCase{"stamp_past_the_right_edge", 18 * 16 + 8, 24,
                    [] {
                      // Three wide from column 18, it needs columns 18..20, but the view ends at
                      // column 19.
                      set_brush(2, 3, 1, "222");
                      project.current_brush = 2;
                    },
                    40, 30},
        NoPaintCase{"stamp_into_the_panel", 40, 10 * 16 + 8,
                    [] {
                      // Two high from row 10, it needs row 11, whose pixels 176..191 run into the
                      // panel at 184.
                      set_brush(2, 1, 2, "22");
                      project.current_brush = 2;
                    },
                    40, 30}),
    harness::case_name);

// The painted cell takes the stamp's top left corner: 3 wide and 2 high at (2, 1), it covers
// columns 2..4 and rows 1..2. The string is read row by row, so the 0s fall on (4, 1) and (2, 2),
// where the layer keeps its 1.
TEST_F(Paint, ABrushStampWritesItsNonZeroCellsAndRedrawsEveryCoveredCell) {
  set_brush(3, 3, 2,
            "450"
            "067");
  project.current_brush = 3;
  // What the screen shows under the stamp's 0 cells must be the map again.
  rectfill(screen, 4 * 16, 16, 4 * 16 + 15, 31, 3);
  rectfill(screen, 2 * 16, 32, 2 * 16 + 15, 47, 3);

  paint_cell(2, 1);

  EXPECT_EQ(layer_rows(), (Rows{
                              "1111111111111111",
                              "1145111111111111",
                              "1116711111111111",
                              "1111111111111111",
                              "1111111111111111",
                              "1111111111111111",
                              "1111111111111111",
                              "1111111111111111",
                          }));
  // The blocks expected under the stamp, with the map's 1 where the stamp has 0. If only the
  // written cells were redrawn, colour 3 would still stand at (4, 1) and (2, 2).
  const int shown[2][3] = {{4, 5, 1}, {1, 6, 7}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_TRUE(cell_is(2 + c, 1 + r, block_colour(shown[r][c]))) << c << ", " << r;
}

// This map is narrower than the view, so column 16 is still on the screen and the stamp is cut off
// at the map's edge instead of being refused. Whole rows are compared, so a cell of row 6 that ran
// over into the start of row 7 would show up too.
TEST_F(Paint, AStampHangingOffTheMapWritesOnlyTheCellsOnIt) {
  set_brush(1, 3, 2,
            "234"
            "567");
  project.current_brush = 1;
  paint_cell(14, 6);  // columns 14..16 and rows 6..7: column 16 is past the map
  EXPECT_EQ(layer_rows()[6], "1111111111111123");
  EXPECT_EQ(layer_rows()[7], "1111111111111156");
  // Colour 0 is what the view shows where there is no map.
  EXPECT_TRUE(cell_is(16, 6, 0));
  EXPECT_TRUE(cell_is(16, 7, 0));
}

// --- the line between two samples of a stroke ---------------------------------

struct LineCase {
  const char* name;
  // Either end may lie off the map or in the panel; only the cells on the map are then painted.
  harness::Point from, to;  // screen cells
  std::function<void()> setup;
  // The whole layer after the line, not just the cells it changed.
  Rows painted;
};

// googletest finds this by argument lookup and prints the case's name in messages; without it, it
// would dump the bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class PaintLine : public Paint, public ::testing::WithParamInterface<LineCase> {};

// The block lines have one cell per step along their longer axis, at the nearest place on the
// other. From (10, 6) to (0, 2), column 7 is 3 of 10 steps along, at row 6 - 1.2 = 4.8, so its
// cell is in row 5. From (3, 0) to (5, 7), each of the eight rows gets one cell.
TEST_P(PaintLine, PaintsEveryCellBetweenTheTwoSamples) {
  project.current_block = 4;
  if (GetParam().setup) GetParam().setup();
  const harness::Point from = GetParam().from, to = GetParam().to;
  // The end point is off the middle of its cell, yet the expected cells are those of a line from
  // cell to cell: where in its cell a sample falls must not bend the path.
  paint_line(from.x * 16 + 8, from.y * 16 + 8, to.x * 16 + 3, to.y * 16 + 12);
  EXPECT_EQ(layer_rows(), GetParam().painted);
  // Every cell is drawn as it now is; the anim shows its reference block.
  const Rows now = layer_rows();
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 16; ++column) {
      const char c = now[row][column];
      // ASSERT leaves the test at the first wrong cell, so one bad line does not report dozens of
      // them.
      ASSERT_TRUE(cell_is(column, row, block_colour(c == 'a' ? 5 : c - '0')))
          << column << ", " << row;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaintLine,
    ::testing::Values(LineCase{"across",
                               {1, 1},
                               {12, 1},
                               nullptr,
                               {
                                   "1111111111111111",
                                   "1444444444444111",
                                   "1111111111111111",
                                   "1111111111111111",
                                   "1111111111111111",
                                   "1111111111111111",
                                   "1111111111111111",
                                   "1111111111111111",
                               }},
                      LineCase{"shallow_slope_backwards",
                               {10, 6},
                               {0, 2},
                               nullptr,
                               {
                                   "1111111111111111",
                                   "1111111111111111",
                                   "4411111111111111",
                                   "1144111111111111",
                                   "1111444111111111",
                                   "1111111441111111",
                                   "1111111114411111",
                                   "1111111111111111",
                               }},
                      LineCase{"steep",
                               {3, 0},
                               {5, 7},
                               nullptr,
                               {
                                   "1114111111111111",
                                   "1114111111111111",
                                   "1111411111111111",
                                   "1111411111111111",
                                   "1111411111111111",
                                   "1111411111111111",
                                   "1111141111111111",
                                   "1111141111111111",
                               }},
                      // Only the cells on the map: past its right edge, the line goes on
                      // where there is no map.
                      LineCase{"off_the_right_edge",
                               {12, 0},
                               {19, 7},
                               nullptr,
                               {
                                   "1111111111114111",
                                   "1111111111111411",
                                   "1111111111111141",
                                   "1111111111111114",
                                   "1111111111111111",
                                   "1111111111111111",
                                   "1111111111111111",
                                   "1111111111111111",
                               }},
                      // Rows of the panel are passed over: the line comes back onto the map.
                      LineCase{"out_of_the_panel",
                               {2, 11},
                               {2, 5},
                               nullptr,
                               {
                                   "1111111111111111",
                                   "1111111111111111",
                                   "1111111111111111",
                                   "1111111111111111",
                                   "1111111111111111",
                                   "1141111111111111",
                                   "1141111111111111",
                                   "1141111111111111",
                               }},
                      LineCase{"an_anim",
                               {0, 0},
                               {3, 3},
                               [] {
                                 add_anim(5, {6, 7});
                                 project.current_anim = 0;
                               },
                               {
                                   "a111111111111111",
                                   "1a11111111111111",
                                   "11a1111111111111",
                                   "111a111111111111",
                                   "1111111111111111",
                                   "1111111111111111",
                                   "1111111111111111",
                                   "1111111111111111",
                               }},
                      // A stamp at every cell of the line, wherever it fits.
                      LineCase{"a_brush",
                               {1, 1},
                               {9, 1},
                               [] {
                                 // The stamp is 5 0 above 0 6. Painted at column c, it writes 5 at
                                 // (c, 1) and 6 at (c + 1, 2), and its 0s spare what the stamp
                                 // before it wrote. Columns 1..9 thus end up as 5 in row 1, and
                                 // columns 2..10 as 6 in row 2.
                                 set_brush(2, 2, 2, "5006");
                                 project.current_brush = 2;
                               },
                               {
                                   "1111111111111111",
                                   "1555555555111111",
                                   "1166666666611111",
                                   "1111111111111111",
                                   "1111111111111111",
                                   "1111111111111111",
                                   "1111111111111111",
                                   "1111111111111111",
                               }}),
    harness::case_name);

// Successive lines of a stroke share an end point, and that cell must not be painted twice: a line
// skips its first cell when it was the last one painted. The marker 9 at (2, 1) therefore
// survives, and only columns 3..5 become 4.
TEST_F(Paint, ALinesFirstCellPaintedLastIsLeftAlone) {
  project.current_block = 4;
  paint_cell(2, 1);
  cell(2, 1) = block_cell(9);
  paint_line(2 * 16 + 8, 16 + 8, 5 * 16 + 8, 16 + 8);
  EXPECT_EQ(layer_rows()[1], "1194441111111111");
  // A line that starts elsewhere paints its first cell too.
  paint_line(2 * 16 + 8, 16 + 8, 2 * 16 + 8, 3 * 16 + 8);
  // The last painted cell was (5, 1) by now, so the line from (2, 1) paints that cell as well and
  // the 9 is gone.
  EXPECT_EQ(layer_rows()[1], "1144441111111111");
  EXPECT_EQ(layer_rows()[2], "1141111111111111");
  EXPECT_EQ(layer_rows()[3], "1141111111111111");
}

// --- undo ------------------------------------------------------------------

class Undo : public Paint {};

// The copy has to be taken before the change. The first undo puts the old cells into the layer and
// the changed ones into the copy, which is what the second undo brings back.
TEST_F(Undo, SwapsWithTheCopySoASecondUndoRedoes) {
  make_undo_copy();
  const Rows before = layer_rows();
  cell(3, 3) = block_cell(7);
  const Rows after = layer_rows();

  ASSERT_TRUE(undo_last_change());
  EXPECT_EQ(layer_rows(), before);
  ASSERT_TRUE(undo_last_change());
  EXPECT_EQ(layer_rows(), after);
}

TEST_F(Undo, DoesNothingWithoutACopyOfThisLayersSize) {
  cell(3, 3) = block_cell(7);
  const Rows painted = layer_rows();
  EXPECT_FALSE(undo_last_change());  // no copy yet

  make_undo_copy();
  discard_undo_copy();
  EXPECT_FALSE(undo_last_change());
  // Discarding releases the copy itself, so the pointer is null again.
  EXPECT_FALSE(project.undo_cells);
  EXPECT_EQ(layer_rows(), painted);

  // A copy left over from a smaller map is never exchanged with a larger
  // layer (it would be read and written past its end), and is made anew.
  make_undo_copy();
  // The layer grows from 128 to 512 cells while the copy still has 128. Cell (31, 15) is the far
  // corner, which the old copy does not reach.
  set_map_size(32, 16);
  cell(31, 15) = block_cell(2);
  EXPECT_FALSE(undo_last_change());
  make_undo_copy();
  // The new copy was taken while the corner held 2, so undoing this change must bring back 2; that
  // shows the copy covers the larger layer to its end.
  cell(31, 15) = block_cell(3);
  ASSERT_TRUE(undo_last_change());
  EXPECT_EQ(cell(31, 15), block_cell(2));
}

}  // namespace
