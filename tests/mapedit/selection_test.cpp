/*
 * Checks what the current selection puts on the map: the cell values for painting and filling, the
 * cells a brush stamp writes, and whether a stamp fits the visible map. The tests set the shared
 * project by hand, call one operation and compare its result with the layer or the returned
 * rectangle. Map rows and brushes are written as digits, one to a cell.
 */
#include "mapedit/selection.h"

#include <gtest/gtest.h>

#include <vector>

#include "editor_fixture.h"
#include "model/project.h"
#include "model/records.h"

namespace {

using editor_test::Rows;
using editor_test::set_brush;

using Selection = editor_test::EditorTest;

TEST_F(Selection, PaintAndFillValuesFollowTheSelection) {
  struct Case {
    int block, anim;
    bool anim_area;
    int16_t paint, fill;
  };
  // Block 5 is stored as 5 * 32 = 160 and anim 2 as -16 * (2 + 1) = -48; an anim of -1 means none
  // is selected, so the block counts.
  const Case cases[] = {
      {5, -1, false, 160, 160},
      {5, -1, true, 160, 160},
      {5, 2, true, -48, -48},
      {5, 2, false, -48, 160},  // painting needs no anim area, a fill does
  };
  for (const Case& c : cases) {
    project.current_block = static_cast<int16_t>(c.block);
    project.current_anim = static_cast<int16_t>(c.anim);
    if (c.anim_area)
      project.anim_area.reset(new uint8_t[kAnimAreaSize]());
    else
      project.anim_area.reset();
    EXPECT_EQ(paint_cell_value(), c.paint) << c.block << " " << c.anim << " " << c.anim_area;
    EXPECT_EQ(fill_cell_value(), c.fill) << c.block << " " << c.anim << " " << c.anim_area;
  }
}

TEST_F(Selection, StampWritesNonZeroBrushCellsThatLandOnTheMap) {
  struct Case {
    const char* name;
    int x, y;
    Rows after;
    CellRect covered;
  };
  // Brush cells of 0 leave the map as it is. At (-1, -1) just the brush's lower right part is on
  // the map: its 5 lands on (0, 0) and its 6 on (1, 0), so the covered rectangle is 2 x 1 from the
  // corner.
  const Case cases[] = {
      {"inside", 1, 1, {"77777", "71737", "77567", "77777"}, {1, 1, 3, 2}},
      {"clipped right and bottom", 3, 3, {"77777", "77777", "77777", "77717"}, {3, 3, 2, 1}},
      {"clipped left and top", -1, -1, {"56777", "77777", "77777", "77777"}, {0, 0, 2, 1}},
      {"wholly off the map", 5, 0, {"77777", "77777", "77777", "77777"}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_layer(Rows(4, "77777"));
    set_brush(6, 3, 2,
              "103"
              "056");
    const CellRect r = stamp_brush_cells(6, c.x, c.y);
    EXPECT_EQ(layer_rows(), c.after);
    EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}),
              (std::vector<int>{c.covered.x, c.covered.y, c.covered.width, c.covered.height}));
  }
  // An empty slot stamps nothing and returns a rectangle of width 0.
  project.brushes[6].reset();
  EXPECT_EQ(stamp_brush_cells(6, 0, 0).width, 0);
  EXPECT_EQ(layer_rows(), Rows(4, "77777"));
}

TEST_F(Selection, StampFitsOnlyWhollyOnTheMapView) {
  // 320 x 200 with a 16-pixel panel and 16 x 16 blocks: 20 columns and
  // 184 pixels above the panel.
  project.screen_width = 320;
  project.screen_height = 200;
  project.panel_height = 16;
  project.block_width = 16;
  project.block_height = 16;
  set_brush(1, 3, 2, "111111");
  set_brush(2, 3, 0, "");
  struct Case {
    int brush, column, row;
    bool fits;
  };
  // Brush 1 ends at column 17 + 3 = 20, the last that fits. From row 9 it reaches down to (9 + 2)
  // * 16 = 176 pixels, within 184; from row 10 it would need 192.
  const Case cases[] = {
      {1, 17, 0, true}, {1, 18, 0, false},  // right screen edge
      {1, 0, 9, true},  {1, 0, 10, false},  // top of the panel
      {2, 0, 0, false},                     // no rows
      {3, 0, 0, false},                     // empty slot
  };
  for (const Case& c : cases)
    EXPECT_EQ(brush_stamp_fits(c.brush, c.column, c.row), c.fits)
        << "brush " << c.brush << " at " << c.column << "," << c.row;
}

}  // namespace
