// The map editor zoomed out: - and = (and Ctrl with the wheel) keep the
// cell under the pointer, and every tool works on the zoomed view as at
// block size: the arrows, painting, fill, pick, the cursor cross, reveal;
// l shows the layers below, dimmed, with the panel's mark.
#include <allegro.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "draw/box_filter.h"
#include "draw/view_geometry.h"
#include "editor_fixture.h"
#include "mapedit/map_editor.h"
#include "mapedit/map_view.h"
#include "model/project.h"
#include "model/records.h"

namespace {

using editor_test::add_anim;
using editor_test::EditorTest;
using editor_test::Rows;

// The zoom level and the view at some poll of the script.
struct Seen {
  int level = -1, view_x = -1, view_y = -1;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
  *os << "level " << s.level << " at (" << s.view_x << ", " << s.view_y << ")";
}

// A 200 x 150 map on the 320 x 200 screen with 16 x 16 blocks; every
// palette entry a colour of its own, so that a block's picture averaged down
// keeps its index.
class Zoom : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    open({320, 200, 16, 16, 200, 150});
    distinct_colours();
  }
  void distinct_colours() {
    for (int i = 0; i < 256; ++i) {
      uint8_t* e = project.colour_map.get() + 3 * i;
      e[0] = static_cast<uint8_t>(4 * (i % 64));
      e[1] = static_cast<uint8_t>(64 * (i / 64));
      e[2] = static_cast<uint8_t>(252 - 4 * (i % 64));
    }
    std::memset(project.colour_map.get() + 3 * 255, 255, 3);
  }
  void run_then_quit() {
    harness.press(KEY_ESC);
    harness.answer_alert(1);
    run_map_editor();
  }
  // True when every pixel of screen cell (column, row) at the current zoom
  // has this colour.
  bool zoomed_cell_is(int column, int row, int colour) const {
    const ViewGeometry v = current_view();
    return harness.area_is(v.cell_left(column), v.cell_top(row), v.cell_width, v.cell_height,
                           colour);
  }
  // The zoom level and the view at this poll of the script.
  void note(Seen& s) {
    harness.at_poll([&s] {
      s = {project.zoom_level, project.view_x, project.view_y};
    });
  }
};

// --- the keys -----------------------------------------------------------------------

TEST_F(Zoom, MinusAndEqualsKeepTheCellUnderThePointer) {
  project.view_x = 50;
  project.view_y = 40;
  // (100, 90) is on map cell (50 + 6, 40 + 5) at every level: at 1/2 it is
  // screen cell (12, 11), at 1/4 (25, 22).
  harness.move(100, 90);
  Seen half, quarter, back_half, back;
  harness.press(KEY_MINUS);
  note(half);
  harness.press(KEY_MINUS_PAD);
  note(quarter);
  harness.press(KEY_EQUALS);
  note(back_half);
  harness.press(KEY_PLUS_PAD);
  note(back);
  run_then_quit();
  EXPECT_EQ(half, (Seen{1, 44, 34}));
  EXPECT_EQ(quarter, (Seen{2, 31, 23}));
  EXPECT_EQ(back_half, (Seen{1, 44, 34}));
  EXPECT_EQ(back, (Seen{0, 50, 40}));
}

// Near the map's corner the view cannot keep the cell in place going out;
// coming back in gives the view it started from all the same. Shift with =
// is the + key.
TEST_F(Zoom, OutAndBackInAtTheEdgeGivesTheSameView) {
  project.view_x = 3;
  project.view_y = 2;
  harness.move(300, 150);
  Seen out;
  harness.press(KEY_MINUS).press(KEY_MINUS).press(KEY_MINUS);
  note(out);
  harness.press(KEY_EQUALS, KB_SHIFT_FLAG).press(KEY_EQUALS).press(KEY_EQUALS);
  run_then_quit();
  EXPECT_EQ(out, (Seen{3, 0, 0}));
  EXPECT_EQ(project.zoom_level, 0);
  EXPECT_EQ(project.view_x, 3);
  EXPECT_EQ(project.view_y, 2);
}

// Off the map (on the panel) the anchor is the middle of the view: cell
// (60 + 10, 30 + 5) of the 20 x 11 cells at block size.
TEST_F(Zoom, OffTheMapTheMiddleOfTheViewStays) {
  project.view_x = 60;
  project.view_y = 30;
  harness.move(100, 190);
  Seen half;
  harness.press(KEY_MINUS);
  note(half);
  run_then_quit();
  // At 1/2 the middle of the 40 x 23 cells is screen cell (20, 11).
  EXPECT_EQ(half, (Seen{1, 50, 24}));
}

TEST_F(Zoom, StopsAtTheDeepestLevelAndAtBlockSize) {
  harness.move(100, 90);
  harness.press(KEY_EQUALS);
  Seen at_block_size;
  note(at_block_size);
  for (int i = 0; i < 6; ++i) harness.press(KEY_MINUS);
  run_then_quit();
  EXPECT_EQ(at_block_size, (Seen{0, 0, 0}));
  EXPECT_EQ(project.zoom_level, 4);
  // 8 x 8 blocks go no further than 1/8: a pixel a cell.
  open({320, 200, 8, 8, 200, 150});
  project.zoom_level = 0;
  harness.move(100, 90);
  for (int i = 0; i < 6; ++i) harness.press(KEY_MINUS);
  run_then_quit();
  EXPECT_EQ(project.zoom_level, 3);
}

// The wheel with Ctrl: down zooms out, up back in, a level a notch; without
// Ctrl the wheel zooms nothing (what else it does is not the zoom's).
TEST_F(Zoom, CtrlWithTheWheelZooms) {
  project.view_x = 50;
  project.view_y = 40;
  harness.move(100, 90);
  Seen down_two, up_one;
  harness.set_shifts(KB_CTRL_FLAG).wheel(-2);
  harness.idle();
  note(down_two);
  harness.wheel(1);
  harness.idle();
  note(up_one);
  harness.set_shifts(0).wheel(-1);
  harness.idle();
  int level_after_plain_wheel = -1;
  harness.at_poll([&] { level_after_plain_wheel = project.zoom_level; });
  run_then_quit();
  EXPECT_EQ(down_two, (Seen{2, 31, 23}));
  EXPECT_EQ(up_one, (Seen{1, 44, 34}));
  EXPECT_EQ(level_after_plain_wheel, 1);
}

// The zoom belongs to the editor, not to the map: another map opens at block
// size.
TEST_F(Zoom, ANewProjectOpensAtBlockSize) {
  project.zoom_level = 3;
  reset_project();
  EXPECT_EQ(project.zoom_level, 0);
}

// --- the view ------------------------------------------------------------------------

// Every whole cell shows its block's colour at every level; nothing of the
// larger cells is left in the strips after zooming in.
TEST_F(Zoom, EveryCellShowsItsBlockAtEveryLevel) {
  std::vector<int> levels;
  for (int level = 1; level <= 4; ++level) {
    harness.move(160, 90).press(KEY_MINUS);
    harness.at_poll([&] {
      const ViewGeometry v = current_view();
      bool all = true;
      for (int row = 0; row < v.rows && all; ++row)
        for (int column = 0; column < v.columns && all; ++column) {
          const int mx = v.map_x(column), my = v.map_y(row);
          all = zoomed_cell_is(column, row,
                               mx < 200 && my < 150 ? block_colour(pattern_block(mx, my)) : 0);
        }
      if (all) levels.push_back(project.zoom_level);
    });
  }
  // 24-pixel blocks at block size leave an 8-pixel strip right and a
  // 16-pixel one above the panel; at 1/2 cells of 12 cover 4 of the 8.
  run_then_quit();
  EXPECT_EQ(levels, (std::vector<int>{1, 2, 3, 4}));

  open({320, 200, 24, 24, 200, 150});
  distinct_colours();
  project.zoom_level = 0;
  harness.move(100, 90).press(KEY_MINUS).press(KEY_EQUALS);
  run_then_quit();
  EXPECT_TRUE(harness.area_is(312, 0, 8, 168, 0));
  EXPECT_TRUE(harness.area_is(0, 168, 320, 16, 0));
}

// Shift+arrows move by a screenful of the zoomed view, the arrows by one
// of its cells, and both stop at the map's edge as at block size.
struct ArrowCase {
  const char* name;
  int level;
  int scancode;
  bool shift;
  int from_x, from_y;
  int to_x, to_y;
};

void PrintTo(const ArrowCase& c, std::ostream* os) { *os << c.name; }

class ZoomedArrows : public Zoom, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(ZoomedArrows, StepByTheZoomedView) {
  const ArrowCase& c = GetParam();
  project.zoom_level = static_cast<int16_t>(c.level);
  project.view_x = static_cast<int16_t>(c.from_x);
  project.view_y = static_cast<int16_t>(c.from_y);
  harness.press(c.scancode, c.shift ? KB_SHIFT_FLAG : 0);
  run_then_quit();
  EXPECT_EQ(project.view_x, c.to_x);
  EXPECT_EQ(project.view_y, c.to_y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZoomedArrows,
    ::testing::Values(
        // 1/2: 40 x 23 cells; 1/4: 80 x 46; 1/16: 320 x 184, more than the map.
        ArrowCase{"right_at_half", 1, KEY_RIGHT, false, 10, 10, 11, 10},
        ArrowCase{"shift_right_at_half", 1, KEY_RIGHT, true, 10, 10, 50, 10},
        ArrowCase{"shift_right_at_half_stops", 1, KEY_RIGHT, true, 150, 10, 160, 10},
        ArrowCase{"right_at_the_edge_at_quarter", 2, KEY_RIGHT, false, 120, 0, 120, 0},
        ArrowCase{"shift_down_at_quarter", 2, KEY_DOWN, true, 0, 20, 0, 66},
        ArrowCase{"shift_down_at_quarter_stops", 2, KEY_DOWN, true, 0, 90, 0, 104},
        ArrowCase{"shift_left_at_eighth", 3, KEY_LEFT, true, 30, 0, 0, 0},
        ArrowCase{"down_at_sixteenth_on_a_smaller_map", 4, KEY_DOWN, false, 0, 0, 0, 0},
        ArrowCase{"up_at_quarter", 2, KEY_UP, false, 5, 5, 5, 4}),
    harness::case_name);

// --- the tools ----------------------------------------------------------------------

class ZoomedTools : public Zoom {
 protected:
  void SetUp() override {
    Zoom::SetUp();
    set_map_size(40, 30);
    Rows rows(30, std::string(40, '1'));
    for (int y = 10; y < 14; ++y) rows[y].replace(8, 6, "222222");
    set_layer(rows);
    project.zoom_level = 2;  // 4 x 4 cells
    project.current_block = 4;
  }
};

// A stroke over cells of 4 pixels paints exactly the cells the pointer
// passed over, and draws them.
TEST_F(ZoomedTools, AStrokePaintsTheCellsUnderThePointer) {
  harness.drag_cells({{1, 0}, {2, 0}, {2, 1}, {3, 1}, {4, 1}}, 4, 4);
  harness.drag_cells({{39, 29}}, 4, 4);
  run_then_quit();
  Rows want(30, std::string(40, '1'));
  for (int y = 10; y < 14; ++y) want[y].replace(8, 6, "222222");
  want[0].replace(1, 2, "44");
  want[1].replace(2, 3, "444");
  want[29][39] = '4';
  EXPECT_EQ(layer_rows(), want);
  EXPECT_TRUE(zoomed_cell_is(4, 1, block_colour(4)));
  EXPECT_TRUE(zoomed_cell_is(39, 29, block_colour(4)));
  EXPECT_TRUE(zoomed_cell_is(5, 1, block_colour(1)));
}

TEST_F(ZoomedTools, FFillsTheRegionUnderThePointer) {
  harness.move(10 * 4 + 1, 11 * 4 + 2).press(KEY_F);
  run_then_quit();
  const Rows rows = layer_rows();
  for (int y = 0; y < 30; ++y) {
    const bool region = y >= 10 && y < 14;
    EXPECT_EQ(rows[y], region ? std::string(8, '1') + "444444" + std::string(26, '1')
                              : std::string(40, '1'))
        << "row " << y;
  }
  EXPECT_TRUE(zoomed_cell_is(9, 12, block_colour(4)));
}

TEST_F(ZoomedTools, PPicksTheBlockUnderThePointer) {
  harness.move(13 * 4 + 3, 13 * 4).press(KEY_P);
  int on_region = -1;
  harness.at_poll([&] { on_region = project.current_block; });
  harness.move(14 * 4, 13 * 4).press(KEY_P);
  run_then_quit();
  EXPECT_EQ(on_region, 2);
  EXPECT_EQ(project.current_block, 1);
}

// A brush stamp's top-left cell lands on the cell under the pointer.
TEST_F(ZoomedTools, BrushStampsLandOnTheZoomedCells) {
  editor_test::set_brush(1, 2, 2, "5656");
  project.current_brush = 1;
  harness.drag_cells({{3, 3}}, 4, 4);
  run_then_quit();
  const Rows rows = layer_rows();
  EXPECT_EQ(rows[3].substr(0, 6), "111561");
  EXPECT_EQ(rows[4].substr(0, 6), "111561");
  EXPECT_EQ(rows[5], std::string(40, '1'));
  EXPECT_TRUE(zoomed_cell_is(4, 4, block_colour(6)));
}

// The cross marks the cell under the pointer inside that cell even when a
// cell is a pixel or two, and leaves nothing behind when it moves on; the
// counters show the map cell.
TEST_F(ZoomedTools, TheCursorCrossStaysInsideItsCell) {
  project.grid_on = -1;
  project.zoom_level = 4;  // a pixel a cell
  harness.move(30, 5);
  bool marked = false;
  harness.at_poll([&] { marked = !zoomed_cell_is(30, 5, block_colour(1)); });
  harness.move(20, 20);
  run_then_quit();
  EXPECT_TRUE(marked);
  for (int row = 3; row < 8; ++row)
    for (int column = 28; column < 33; ++column)
      EXPECT_TRUE(zoomed_cell_is(column, row, block_colour(1))) << column << ", " << row;
  for (int row = 19; row < 22; ++row)
    for (int column = 19; column < 22; ++column) {
      if (column != 20 || row != 20) {
        EXPECT_TRUE(zoomed_cell_is(column, row, block_colour(1))) << column << ", " << row;
      }
    }
  EXPECT_TRUE(text_at(320 - 31, 200 - 15, "0020"));
  EXPECT_TRUE(text_at(320 - 31, 200 - 7, "0020"));
}

// R marks anim cells: with the letter where a cell can hold it, filled with
// its paper where it cannot.
TEST_F(ZoomedTools, RevealMarksAnimCellsAtEverySize) {
  add_anim(5, {6});
  cell(2, 1) = anim_cell(0);
  bool letter = false, filled = false;
  project.zoom_level = 1;  // 8 x 8 cells: room for the letter
  harness.key_down(KEY_R).at_poll([&] { letter = text_at(16, 8, "A"); }).key_up(KEY_R);
  harness.press(KEY_MINUS);  // 4 x 4
  harness.key_down(KEY_R)
      .at_poll([&] { filled = zoomed_cell_is(2, 1, project.ui_paper_colour); })
      .key_up(KEY_R);
  run_then_quit();
  EXPECT_TRUE(letter);
  EXPECT_TRUE(filled);
  EXPECT_TRUE(zoomed_cell_is(2, 1, block_colour(5)));
}

// The animation preview plays the anims on the zoomed cells.
TEST_F(ZoomedTools, ThePreviewPlaysOnTheZoomedCells) {
  add_anim(5, {6, 7});
  cell(2, 1) = anim_cell(0);
  bool still = false;
  harness.at_poll([&] { still = zoomed_cell_is(2, 1, block_colour(5)); });
  harness.press(KEY_A);
  harness.poll_until(
      [&] {
        return zoomed_cell_is(2, 1, block_colour(6)) || zoomed_cell_is(2, 1, block_colour(7));
      },
      "the anim's frame on its 4 x 4 cell", 50);
  harness.press(KEY_ESC);
  run_then_quit();
  EXPECT_TRUE(still);
  EXPECT_TRUE(zoomed_cell_is(3, 1, block_colour(1)));
}

// A redraw from the known pictures keeps to the screen's clipping as the
// ordinary drawing does.
TEST_F(ZoomedTools, RedrawsKeepToTheScreensClipping) {
  colour_map_to_palette(project.colour_map.get());
  set_palette(project.palette);
  draw_map_view();  // the pictures known
  clear_to_color(screen, 3);
  set_clip_rect(screen, 0, 0, 49, 199);
  draw_map_view();
  set_clip_rect(screen, 0, 0, 319, 199);
  EXPECT_TRUE(zoomed_cell_is(5, 5, block_colour(1)));
  EXPECT_TRUE(harness.area_is(50, 0, 270, 180, 3));
}

// --- the layers below --------------------------------------------------------------------

class LayersBelow : public Zoom {
 protected:
  void SetUp() override {
    Zoom::SetUp();
    set_map_size(20, 11);
    set_layer(Rows(11, "33333333333333333333"));
    int16_t* upper = map_builder::add_layer(1);
    for (int x = 0; x < 20; ++x) upper[x] = block_cell(x < 10 ? 7 : 0);  // row 0
    project.current_layer = 1;
  }
  int dimmed(int colour) const {
    PaletteMatch match(_current_palette);
    return rgb_pixel(8, halfway(pixel_rgb(8, colour), pixel_rgb(8, project.ui_paper_colour)),
                     &match);
  }
};

TEST_F(LayersBelow, LShowsTheLowerLayerDimmedWhereTheCurrentHasBlock0) {
  bool before = false, shown = false, mark = false, hidden = false, no_mark = false;
  harness.at_poll([&] { before = cell_is(12, 0, block_colour(0)) && cell_is(12, 3, block_colour(0)); });
  harness.press(KEY_L);
  harness.at_poll([&] {
    const int d = dimmed(block_colour(3));
    shown = cell_is(3, 0, block_colour(7)) && cell_is(12, 0, d) && cell_is(12, 5, d) &&
            d != block_colour(3) && d != block_colour(0);
    // Two paper lines above the layer digit at (320 - 58, 200 - 11).
    mark = harness.area_is(262, 200 - 13, 8, 1, project.ui_paper_colour) &&
           harness.area_is(262, 200 - 15, 8, 1, project.ui_paper_colour) &&
           harness.area_is(262, 200 - 14, 8, 1, 0);
  });
  harness.press(KEY_L);
  harness.at_poll([&] {
    hidden = cell_is(12, 0, block_colour(0));
    no_mark = harness.area_is(262, 200 - 15, 8, 3, 0);
  });
  run_then_quit();
  EXPECT_TRUE(before);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(mark);
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(no_mark);
}

// Painting and picking act on the current layer alone; the cell painted
// with block 0 shows the layer below again.
TEST_F(LayersBelow, PaintingAndPickingActOnTheCurrentLayerOnly) {
  project.current_block = 9;
  harness.press(KEY_L);
  harness.move(12 * 16 + 4, 2 * 16 + 4).press(KEY_P);  // block 0 of layer 1 over block 3
  int picked = -1;
  harness.at_poll([&] {
    picked = project.current_block;
    project.current_block = 9;
  });
  harness.drag_cells({{12, 2}}, 16, 16);
  harness.at_poll([] { project.current_block = 0; });
  harness.drag_cells({{3, 0}}, 16, 16);
  run_then_quit();
  EXPECT_EQ(picked, 0);
  EXPECT_EQ(project.layers[1][2 * 20 + 12], block_cell(9));
  EXPECT_EQ(project.layers[1][3], block_cell(0));
  for (int i = 0; i < 20 * 11; ++i) ASSERT_EQ(project.layers[0][i], block_cell(3)) << i;
  EXPECT_TRUE(cell_is(12, 2, block_colour(9)));
  EXPECT_TRUE(cell_is(3, 0, dimmed(block_colour(3))));
}

}  // namespace
