#include "draw/view_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "model/project.h"
#include "support/harness.h"

namespace {

// Screens as the editor lays them out: 320 x 200 with the 16-pixel panel,
// 640 x 480 and 800 x 600 with the 32-pixel one.
constexpr ViewSettings screen_320(int bw, int bh, int view_x = 0, int view_y = 0, int zoom = 1) {
  return {320, 200, 16, bw, bh, view_x, view_y, zoom};
}
constexpr ViewSettings screen_640(int bw, int bh, int view_x = 0, int view_y = 0, int zoom = 1) {
  return {640, 480, 32, bw, bh, view_x, view_y, zoom};
}
constexpr ViewSettings screen_800(int bw, int bh, int view_x = 0, int view_y = 0, int zoom = 1) {
  return {800, 600, 32, bw, bh, view_x, view_y, zoom};
}

// --- the cells shown ---------------------------------------------------------------

struct LayoutCase {
  const char* name;
  ViewSettings settings;
  int cell_width, cell_height;
  int columns, rows;
};

class ViewLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ViewLayout, ShowsTheWholeCellsThatFit) {
  const LayoutCase& c = GetParam();
  const ViewGeometry g = view_geometry(c.settings);
  EXPECT_EQ(g.cell_width, c.cell_width);
  EXPECT_EQ(g.cell_height, c.cell_height);
  EXPECT_EQ(g.columns, c.columns);
  EXPECT_EQ(g.rows, c.rows);
  EXPECT_EQ(g.usable(), c.cell_width > 0 && c.cell_height > 0);
  EXPECT_EQ(g.area_height, c.settings.screen_height - c.settings.panel_height);
  // The rows shown are exactly the rows above the panel.
  if (g.usable()) {
    EXPECT_TRUE(g.rows == 0 || g.row_above_panel(g.rows - 1));
    EXPECT_FALSE(g.row_above_panel(g.rows));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ViewLayout,
    ::testing::Values(
        // 11 x 16 = 176 fits in 184 rows above the panel, 12 x 16 = 192 does not.
        LayoutCase{"blocks_16_on_320", screen_320(16, 16), 16, 16, 20, 11},
        // 14 x 32 = 448 = 480 - 32: the last row ends on the panel's top line.
        LayoutCase{"blocks_32_fill_640_to_the_panel", screen_640(32, 32), 32, 32, 20, 14},
        // 13 x 24 = 312 leaves 8 columns of pixels, 7 x 24 = 168 a strip of 16 rows.
        LayoutCase{"blocks_24_leave_strips", screen_320(24, 24), 24, 24, 13, 7},
        LayoutCase{"narrow_tall_blocks", screen_800(8, 128), 8, 128, 100, 4},
        LayoutCase{"largest_blocks", screen_320(128, 128), 128, 128, 2, 1},
        LayoutCase{"view_offset_changes_nothing_here", screen_640(16, 16, -7, 300), 16, 16, 40, 28},
        LayoutCase{"no_block_size", screen_320(0, 16), 0, 16, 0, 11},
        // Zoomed out: a fraction of the block size, never less than a pixel.
        LayoutCase{"half_size", screen_320(16, 16, 0, 0, 2), 8, 8, 40, 23},
        LayoutCase{"quarter_size_uneven", screen_320(24, 12, 0, 0, 4), 6, 3, 53, 61},
        LayoutCase{"sixteenth_of_8_is_a_pixel", screen_320(8, 8, 0, 0, 16), 1, 1, 320, 184},
        LayoutCase{"no_block_size_at_any_zoom", screen_320(16, 0, 0, 0, 8), 2, 0, 160, 0}),
    harness::case_name);

// --- positions and cells --------------------------------------------------------------

struct PositionCase {
  const char* name;
  ViewSettings settings;
  int x, y;
  int column, row;    // the screen cell under (x, y)
  int map_x, map_y;   // the map cell it shows
  bool above_panel;   // on the map area, the strip above the panel included
  bool on_whole_row;  // on a row of whole cells
};

class ViewPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(ViewPosition, NamesTheCellUnderIt) {
  const PositionCase& c = GetParam();
  const ViewGeometry g = view_geometry(c.settings);
  EXPECT_EQ(g.column_at(c.x), c.column);
  EXPECT_EQ(g.row_at(c.y), c.row);
  EXPECT_EQ(g.map_x_at(c.x), c.map_x);
  EXPECT_EQ(g.map_y_at(c.y), c.map_y);
  EXPECT_EQ(g.above_panel(c.y), c.above_panel);
  EXPECT_EQ(g.on_whole_row(c.x, c.y), c.on_whole_row);

  // And back: the cell's pixels hold the position, its map cell is that cell.
  EXPECT_LE(g.cell_left(c.column), c.x);
  EXPECT_GT(g.cell_left(c.column + 1), c.x);
  EXPECT_LE(g.cell_top(c.row), c.y);
  EXPECT_GT(g.cell_top(c.row + 1), c.y);
  EXPECT_EQ(g.map_x(c.column), c.map_x);
  EXPECT_EQ(g.map_y(c.row), c.map_y);
  EXPECT_EQ(g.column_of(c.map_x), c.column);
  EXPECT_EQ(g.row_of(c.map_y), c.row);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, ViewPosition,
    ::testing::Values(
        PositionCase{"top_left", screen_320(16, 16, 3, 2), 0, 0, 0, 0, 3, 2, true, true},
        PositionCase{"last_pixel_of_a_cell", screen_320(16, 16, 3, 2), 15, 31, 0, 1, 3, 3, true,
                     true},
        PositionCase{"first_pixel_of_the_next", screen_320(16, 16, 3, 2), 16, 32, 1, 2, 4, 4, true,
                     true},
        PositionCase{"last_whole_cell", screen_320(16, 16, 3, 2), 319, 175, 19, 10, 22, 12, true,
                     true},
        PositionCase{"strip_above_the_panel", screen_320(16, 16, 3, 2), 40, 176, 2, 11, 5, 13, true,
                     false},
        PositionCase{"last_line_above_the_panel", screen_320(16, 16, 3, 2), 40, 183, 2, 11, 5, 13,
                     true, false},
        PositionCase{"panel_16", screen_320(16, 16, 3, 2), 40, 184, 2, 11, 5, 13, false, false},
        PositionCase{"bottom_line", screen_320(16, 16, 3, 2), 319, 199, 19, 12, 22, 14, false,
                     false},
        // The column right of the last whole one names the next map cell.
        PositionCase{"partial_column", screen_320(24, 24), 315, 10, 13, 0, 13, 0, true, true},
        PositionCase{"partial_column_on_the_strip", screen_320(24, 24), 312, 170, 13, 7, 13, 7,
                     true, false},
        PositionCase{"last_whole_row_of_24", screen_320(24, 24), 0, 167, 0, 6, 0, 6, true, true},
        PositionCase{"last_row_ends_on_panel_32", screen_640(32, 32, 5, 4), 639, 447, 19, 13, 24,
                     17, true, true},
        PositionCase{"panel_32", screen_640(32, 32, 5, 4), 639, 448, 19, 14, 24, 18, false, false},
        PositionCase{"view_before_the_map", screen_640(32, 32, -3, -2), 40, 40, 1, 1, -2, -1, true,
                     true},
        PositionCase{"view_far_into_the_map", screen_800(8, 128, 7000, 6000), 799, 511, 99, 3, 7099,
                     6003, true, true},
        PositionCase{"half_size", screen_320(16, 16, 10, 20, 2), 17, 183, 2, 22, 12, 42, true,
                     true},
        // Half of 24 leaves 4 pixel rows above the panel and 8 columns at the right.
        PositionCase{"half_size_strips", screen_320(24, 24, 10, 20, 2), 319, 181, 26, 15, 36, 35,
                     true, false}),
    harness::case_name);

TEST(ViewOffScreen, LeftOrAboveIsNotOnTheMap) {
  const ViewGeometry g = view_geometry(screen_320(16, 16, 3, 2));
  EXPECT_FALSE(g.on_whole_row(-1, 0));
  EXPECT_FALSE(g.on_whole_row(0, -1));
  EXPECT_FALSE(g.on_whole_row(-16, -16));
  EXPECT_FALSE(view_geometry(screen_320(0, 16)).on_whole_row(0, 0)) << "no block size";
  EXPECT_FALSE(view_geometry(screen_320(16, 0)).on_whole_row(0, 0)) << "no block size";
}

// --- rectangles of cells ----------------------------------------------------------------

struct FitCase {
  const char* name;
  ViewSettings settings;
  int column, row, width, height;
  bool fits;
};

class ViewFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ViewFit, CellsFitOnlyWithinWholeColumnsAndRows) {
  const FitCase& c = GetParam();
  EXPECT_EQ(view_geometry(c.settings).cells_fit(c.column, c.row, c.width, c.height), c.fits);
}

INSTANTIATE_TEST_SUITE_P(
    Fits, ViewFit,
    ::testing::Values(FitCase{"to_the_right_edge", screen_320(16, 16), 17, 0, 3, 2, true},
                      FitCase{"past_the_right_edge", screen_320(16, 16), 18, 0, 3, 2, false},
                      FitCase{"to_the_last_row", screen_320(16, 16), 0, 9, 3, 2, true},
                      FitCase{"onto_the_strip", screen_320(16, 16), 0, 10, 3, 2, false},
                      FitCase{"onto_the_partial_column", screen_320(24, 24), 11, 0, 3, 1, false},
                      FitCase{"to_the_last_whole_column", screen_320(24, 24), 10, 6, 3, 1, true},
                      FitCase{"down_to_panel_32", screen_640(32, 32, 9, 9), 0, 12, 20, 2, true},
                      FitCase{"into_panel_32", screen_640(32, 32, 9, 9), 0, 13, 1, 2, false},
                      FitCase{"the_whole_view", screen_640(32, 32), 0, 0, 20, 14, true},
                      // 5 x 37 = 185 and 3 x 107 = 321: one pixel too many.
                      FitCase{"a_pixel_into_the_panel", screen_320(16, 37), 0, 0, 1, 5, false},
                      FitCase{"a_pixel_past_the_edge", screen_320(107, 16), 0, 0, 3, 1, false},
                      FitCase{"view_offset_changes_nothing", screen_640(32, 32, -5, 50), 0, 0, 20,
                              14, true}),
    harness::case_name);

// --- the project's view ------------------------------------------------------------------

TEST(CurrentView, IsTheGeometryOfTheProjectsSettings) {
  reset_project();
  project.screen_width = 640;
  project.screen_height = 480;
  project.panel_height = 32;
  project.block_width = 24;
  project.block_height = 20;
  project.view_x = 12;
  project.view_y = -3;
  const ViewGeometry want = view_geometry(screen_640(24, 20, 12, -3));
  const ViewGeometry got = current_view();
  reset_project();
  EXPECT_EQ(got.cell_width, 24);
  EXPECT_EQ(got.cell_height, 20);
  EXPECT_EQ(got.columns, 26);
  EXPECT_EQ(got.rows, 22);
  EXPECT_EQ(got.view_x, 12);
  EXPECT_EQ(got.view_y, -3);
  EXPECT_EQ(got, want);
}

// The geometry of the same settings through view_geometry, at a level.
ViewGeometry current_view_at_settings(int level) {
  return view_geometry({640, 480, 32, 16, 16, 100, 40, zoom_divisor(level)});
}

// --- zoom levels ------------------------------------------------------------------------

// Every level of the 640 x 480 screen with 16 x 16 blocks and the 32-pixel
// panel, and what the position under the pointer names at each: 448 rows
// above the panel hold whole cells at every level.
struct LevelCase {
  const char* name;
  int level;
  int cell, columns, rows;
  int column_at_333, row_at_250;  // the screen cell under (333, 250)
};

class ZoomLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ZoomLevels, DivideTheBlockAndMultiplyTheCellsShown) {
  const LevelCase& c = GetParam();
  reset_project();
  project.screen_width = 640;
  project.screen_height = 480;
  project.panel_height = 32;
  project.block_width = project.block_height = 16;
  project.view_x = 100;
  project.view_y = 40;
  project.zoom_level = static_cast<int16_t>(c.level);
  const ViewGeometry g = current_view();
  reset_project();
  EXPECT_EQ(g, current_view_at_settings(c.level));
  EXPECT_EQ(g.cell_width, c.cell);
  EXPECT_EQ(g.cell_height, c.cell);
  EXPECT_EQ(g.columns, c.columns);
  EXPECT_EQ(g.rows, c.rows);
  EXPECT_TRUE(g.row_above_panel(c.rows - 1));
  EXPECT_FALSE(g.row_above_panel(c.rows));
  EXPECT_TRUE(g.above_panel(447));
  EXPECT_FALSE(g.above_panel(448));
  // Screen position to cell and back.
  EXPECT_EQ(g.column_at(333), c.column_at_333);
  EXPECT_EQ(g.row_at(250), c.row_at_250);
  EXPECT_EQ(g.map_x_at(333), 100 + c.column_at_333);
  EXPECT_EQ(g.map_y_at(250), 40 + c.row_at_250);
  EXPECT_LE(g.cell_left(c.column_at_333), 333);
  EXPECT_GT(g.cell_left(c.column_at_333 + 1), 333);
  EXPECT_LE(g.cell_top(c.row_at_250), 250);
  EXPECT_GT(g.cell_top(c.row_at_250 + 1), 250);
  // The arrows' furthest reach on a 1000 x 600 map, and on one smaller than
  // the view.
  EXPECT_EQ(g.furthest_view_x(1000), std::max(0, 1000 - c.columns));
  EXPECT_EQ(g.furthest_view_y(600), std::max(0, 600 - c.rows));
  EXPECT_EQ(g.furthest_view_x(c.columns - 1), 0);
  EXPECT_EQ(g.furthest_view_y(c.rows), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ZoomLevels,
    ::testing::Values(LevelCase{"block_size", 0, 16, 40, 28, 20, 15},
                      LevelCase{"half", 1, 8, 80, 56, 41, 31},
                      LevelCase{"quarter", 2, 4, 160, 112, 83, 62},
                      LevelCase{"eighth", 3, 2, 320, 224, 166, 125},
                      LevelCase{"sixteenth", 4, 1, 640, 448, 333, 250}),
    harness::case_name);

struct DeepestCase {
  const char* name;
  int bw, bh;
  int deepest;
};

class DeepestZoom : public ::testing::TestWithParam<DeepestCase> {};

TEST_P(DeepestZoom, IsTheLastLevelThatMakesCellsSmaller) {
  const DeepestCase& c = GetParam();
  EXPECT_EQ(deepest_zoom_level(c.bw, c.bh), c.deepest);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, DeepestZoom,
    ::testing::Values(DeepestCase{"blocks_16", 16, 16, 4},
                      // 8, 4, 2, 1, and 1 again: the fifth level shows nothing new.
                      DeepestCase{"blocks_8", 8, 8, 3}, DeepestCase{"blocks_128", 128, 128, 4},
                      // 24: 12, 6, 3, 1.
                      DeepestCase{"blocks_24", 24, 24, 4},
                      // 8 high but 32 wide: the width still shrinks at 1/16.
                      DeepestCase{"wide_blocks", 32, 8, 4}, DeepestCase{"blocks_12", 12, 12, 3},
                      DeepestCase{"no_block_size", 0, 16, 0}),
    harness::case_name);

// A zoom step from one level to the next keeps the map cell under the
// anchor under it, unless a map edge stops the view; the view then stays
// within the map as the arrows keep it.
struct KeepCase {
  const char* name;
  int from_level, to_level;
  int view_x, view_y;
  int x, y;           // the anchor
  int map_w, map_h;   // the map
  int want_x, want_y;  // the view after the step
};

class ZoomKeepsTheCell : public ::testing::TestWithParam<KeepCase> {};

TEST_P(ZoomKeepsTheCell, UnderTheAnchor) {
  const KeepCase& c = GetParam();
  auto at = [&](int level, int vx, int vy) {
    return view_geometry({640, 480, 32, 16, 16, vx, vy, zoom_divisor(level)});
  };
  const ViewGeometry from = at(c.from_level, c.view_x, c.view_y);
  const ViewGeometry to = at(c.to_level, 0, 0);
  const ::ViewPosition got = view_keeping_cell(from, to, c.x, c.y, c.map_w, c.map_h);
  EXPECT_EQ(got, (::ViewPosition{c.want_x, c.want_y}));
  const ViewGeometry after = at(c.to_level, got.x, got.y);
  const bool edge = got.x == 0 || got.y == 0 || got.x == after.furthest_view_x(c.map_w) ||
                    got.y == after.furthest_view_y(c.map_h);
  if (!edge) {
    EXPECT_EQ(after.map_x_at(c.x), from.map_x_at(c.x));
    EXPECT_EQ(after.map_y_at(c.y), from.map_y_at(c.y));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ZoomKeepsTheCell,
    ::testing::Values(
        // Cell (120 + 20, 50 + 15) is under (333, 250); at 1/2 it is screen
        // cell (41, 31), so the view starts at (99, 34).
        KeepCase{"out_to_half", 0, 1, 120, 50, 333, 250, 1000, 600, 99, 34},
        KeepCase{"and_back_in", 1, 0, 99, 34, 333, 250, 1000, 600, 120, 50},
        KeepCase{"out_to_sixteenth", 3, 4, 500, 300, 100, 100, 8000, 8000, 450, 250},
        KeepCase{"in_from_sixteenth", 4, 3, 450, 250, 100, 100, 8000, 8000, 500, 300},
        // The anchor's cell would need the view left of the map.
        KeepCase{"stopped_at_the_left_and_top", 0, 2, 10, 5, 320, 240, 1000, 600, 0, 0},
        // 1/4 shows 160 x 112 cells: the furthest on a 300 x 200 map is (140, 88).
        KeepCase{"stopped_at_the_right_and_bottom", 0, 2, 260, 172, 600, 400, 300, 200, 140, 88},
        KeepCase{"map_smaller_than_the_view", 0, 1, 0, 0, 320, 240, 60, 40, 0, 0}),
    harness::case_name);

}  // namespace
