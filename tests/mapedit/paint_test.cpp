#include "mapedit/paint.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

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
  paint_cell(3, 1);
  EXPECT_EQ(cell(3, 1), anim_cell(0));
  EXPECT_TRUE(cell_is(3, 1, block_colour(5)));
}

TEST_F(Paint, ACellIsPaintedOncePerEntryOfTheMouse) {
  project.current_block = 4;
  paint_at(2 * 16 + 1, 16 + 1);
  cell(2, 1) = block_cell(9);
  paint_at(2 * 16 + 14, 16 + 14);  // still the same cell
  EXPECT_EQ(cell(2, 1), block_cell(9));
  paint_cell(3, 1);
  paint_cell(2, 1);  // entered again
  EXPECT_EQ(cell(2, 1), block_cell(4));
}

struct NoPaintCase {
  const char* name;
  int px, py;
  std::function<void()> setup;
  int map_w = 16, map_h = 8;
};

class PaintNothing : public Paint, public ::testing::WithParamInterface<NoPaintCase> {};

TEST_P(PaintNothing, LeavesTheLayerAndTheScreenAlone) {
  set_map_size(GetParam().map_w, GetParam().map_h);
  std::fill_n(project.current_cells(), layer_cell_count(), block_cell(1));
  draw_map_view();
  project.current_block = 4;
  if (GetParam().setup) GetParam().setup();
  const Rows before = layer_rows();
  BitmapPtr picture = copy_of_screen();
  paint_at(GetParam().px, GetParam().py);
  EXPECT_EQ(layer_rows(), before);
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
                      set_brush(2, 3, 1, "222");
                      project.current_brush = 2;
                    },
                    40, 30},
        NoPaintCase{"stamp_into_the_panel", 40, 10 * 16 + 8,
                    [] {
                      set_brush(2, 1, 2, "22");
                      project.current_brush = 2;
                    },
                    40, 30}),
    harness::case_name);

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
  const int shown[2][3] = {{4, 5, 1}, {1, 6, 7}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_TRUE(cell_is(2 + c, 1 + r, block_colour(shown[r][c]))) << c << ", " << r;
}

TEST_F(Paint, AStampHangingOffTheMapWritesOnlyTheCellsOnIt) {
  set_brush(1, 3, 2,
            "234"
            "567");
  project.current_brush = 1;
  paint_cell(14, 6);  // columns 14..16 and rows 6..7: column 16 is past the map
  EXPECT_EQ(layer_rows()[6], "1111111111111123");
  EXPECT_EQ(layer_rows()[7], "1111111111111156");
  EXPECT_TRUE(cell_is(16, 6, 0));
  EXPECT_TRUE(cell_is(16, 7, 0));
}

// --- undo ------------------------------------------------------------------

class Undo : public Paint {};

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
  EXPECT_FALSE(project.undo_cells);
  EXPECT_EQ(layer_rows(), painted);

  // A copy left over from a smaller map is never exchanged with a larger
  // layer (it would be read and written past its end), and is made anew.
  make_undo_copy();
  set_map_size(32, 16);
  cell(31, 15) = block_cell(2);
  EXPECT_FALSE(undo_last_change());
  make_undo_copy();
  cell(31, 15) = block_cell(3);
  ASSERT_TRUE(undo_last_change());
  EXPECT_EQ(cell(31, 15), block_cell(2));
}

}  // namespace
