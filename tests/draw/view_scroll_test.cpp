// A scroll's plan: the pixels it keeps come from the cells that show the
// same map cells afterwards, and the strips it draws are exactly the other
// cells of the new view, each once.
#include "draw/view_scroll.h"

#include <gtest/gtest.h>

#include <vector>

#include "draw/view_geometry.h"
#include "support/harness.h"

namespace {

// 320 x 200 with the 16-pixel panel: 20 x 11 cells of 16 x 16, 80 x 46 of
// 4 x 4 at 1/4.
ViewGeometry view_at(int x, int y, int zoom_divisor = 1, int block = 16) {
  return view_geometry({320, 200, 16, block, block, x, y, zoom_divisor});
}

struct MoveCase {
  const char* name;
  int dx, dy;
  int zoom_divisor;
  int block;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class ScrollPlanMoves : public ::testing::TestWithParam<MoveCase> {};

// Every screen cell of the new view is drawn by exactly one strip or lies
// in the copied pixels, whose source is the cell that showed the same map
// cell before.
TEST_P(ScrollPlanMoves, KeepsWhatStaysInSightAndDrawsTheRestOnce) {
  const MoveCase& c = GetParam();
  const ViewGeometry from = view_at(30, 30, c.zoom_divisor, c.block);
  const ViewGeometry to = view_at(30 + c.dx, 30 + c.dy, c.zoom_divisor, c.block);
  const ScrollPlan plan = plan_scroll(from, to);
  ASSERT_TRUE(plan.moves);
  EXPECT_EQ(plan.width % to.cell_width, 0);
  EXPECT_EQ(plan.height % to.cell_height, 0);
  for (int row = 0; row < to.rows; ++row)
    for (int column = 0; column < to.columns; ++column) {
      int drawn = 0;
      for (const CellRect& s : plan.strips)
        drawn += column >= s.first_column && column < s.end_column && row >= s.first_row &&
                 row < s.end_row;
      const int x = to.cell_left(column), y = to.cell_top(row);
      const bool copied = x >= plan.to_x && x < plan.to_x + plan.width && y >= plan.to_y &&
                          y < plan.to_y + plan.height;
      ASSERT_EQ(drawn + (copied ? 1 : 0), 1) << column << ", " << row;
      if (!copied) continue;
      // The pixels came from where this map cell was shown before.
      const int from_column = from.column_of(to.map_x(column));
      const int from_row = from.row_of(to.map_y(row));
      ASSERT_EQ(plan.from_x + (x - plan.to_x), from.cell_left(from_column));
      ASSERT_EQ(plan.from_y + (y - plan.to_y), from.cell_top(from_row));
      ASSERT_TRUE(from_column >= 0 && from_column < from.columns && from_row >= 0 &&
                  from_row < from.rows);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, ScrollPlanMoves,
    ::testing::Values(MoveCase{"right", 1, 0, 1, 16}, MoveCase{"left", -1, 0, 1, 16},
                      MoveCase{"down", 0, 1, 1, 16}, MoveCase{"up", 0, -1, 1, 16},
                      MoveCase{"three_wheel_rows_down", 0, 3, 1, 16},
                      MoveCase{"up_and_right", 2, -1, 1, 16},
                      MoveCase{"down_and_left", -5, 4, 1, 16},
                      MoveCase{"all_but_one_column", 19, 0, 1, 16},
                      MoveCase{"all_but_one_row", 0, -10, 1, 16},
                      MoveCase{"right_at_a_quarter", 1, 0, 4, 16},
                      MoveCase{"a_drag_at_a_sixteenth", -37, 12, 16, 16},
                      MoveCase{"uneven_blocks", 3, 2, 1, 13}),
    harness::case_name);

struct StayCase {
  const char* name;
  ViewGeometry from, to;
};

void PrintTo(const StayCase& c, std::ostream* os) { *os << c.name; }

class ScrollPlanRedraws : public ::testing::TestWithParam<StayCase> {};

TEST_P(ScrollPlanRedraws, KeepsNothing) {
  const ScrollPlan plan = plan_scroll(GetParam().from, GetParam().to);
  EXPECT_FALSE(plan.moves);
  EXPECT_TRUE(plan.strips.empty());
}

ViewGeometry without_cells() { return view_geometry({320, 200, 16, 0, 0, 0, 0, 1}); }

INSTANTIATE_TEST_SUITE_P(
    Redraws, ScrollPlanRedraws,
    ::testing::Values(StayCase{"a_screenful_across", view_at(0, 0), view_at(20, 0)},
                      StayCase{"a_screenful_down", view_at(0, 20), view_at(0, 9)},
                      StayCase{"not_moved", view_at(4, 4), view_at(4, 4)},
                      StayCase{"zoomed", view_at(4, 4), view_at(5, 4, 2)},
                      StayCase{"other_blocks", view_at(4, 4), view_at(5, 4, 1, 8)},
                      StayCase{"no_block_size", without_cells(), without_cells()}),
    harness::case_name);

}  // namespace
