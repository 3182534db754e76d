// The cells of the line between two samples of a drag.
#include "mapedit/stroke_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/harness.h"

namespace {

using Cells = std::vector<GridCell>;

struct LineCase {
  std::string name;
  GridCell from, to;
  Cells cells;
};

class Line : public ::testing::TestWithParam<LineCase> {};

TEST_P(Line, PassesThroughTheseCellsInOrder) {
  const LineCase& c = GetParam();
  EXPECT_EQ(cells_on_line(c.from, c.to), c.cells);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, Line,
    ::testing::Values(
        LineCase{"one_cell", {4, 7}, {4, 7}, {{4, 7}}},
        LineCase{"right", {2, 3}, {6, 3}, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
        LineCase{"left", {6, 3}, {3, 3}, {{6, 3}, {5, 3}, {4, 3}, {3, 3}}},
        LineCase{"down", {1, 1}, {1, 4}, {{1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        LineCase{"up", {1, 4}, {1, 2}, {{1, 4}, {1, 3}, {1, 2}}},
        LineCase{"diagonal_down_right", {0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        LineCase{"diagonal_up_left", {3, 3}, {1, 1}, {{3, 3}, {2, 2}, {1, 1}}},
        LineCase{"diagonal_up_right", {0, 2}, {2, 0}, {{0, 2}, {1, 1}, {2, 0}}},
        LineCase{"diagonal_down_left", {2, 0}, {0, 2}, {{2, 0}, {1, 1}, {0, 2}}},
        // y = 2x / 5: 0, 0.4, 0.8, 1.2, 1.6, 2 rounded.
        LineCase{"shallow", {0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        LineCase{"steep", {0, 0}, {2, 5}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        LineCase{
            "shallow_backwards", {5, 2}, {0, 0}, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        LineCase{"one_step_aside", {3, 3}, {4, 3}, {{3, 3}, {4, 3}}},
        LineCase{"one_step_diagonal", {3, 3}, {2, 4}, {{3, 3}, {2, 4}}},
        LineCase{"negative_cells", {-2, -1}, {1, 0}, {{-2, -1}, {-1, -1}, {0, 0}, {1, 0}}}),
    harness::case_name);

// For every pair of end cells in a square around the origin: the line starts
// and ends there, has one cell per column or per row of its longer side, and
// each cell is a step across, along or diagonally on from the one before,
// never back, and never further from the true line than half a cell.
TEST(LineShape, EveryLineIsUnbrokenAndClosestToTheTrueLine) {
  constexpr int kReach = 7;
  for (int x0 = -kReach; x0 <= kReach; x0 += 3)
    for (int y0 = -kReach; y0 <= kReach; y0 += 2)
      for (int x1 = -kReach; x1 <= kReach; ++x1)
        for (int y1 = -kReach; y1 <= kReach; ++y1) {
          const Cells cells = cells_on_line({x0, y0}, {x1, y1});
          const int dx = x1 - x0, dy = y1 - y0;
          SCOPED_TRACE(testing::Message()
                       << "(" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ")");
          ASSERT_EQ(cells.size(), static_cast<size_t>(std::max(std::abs(dx), std::abs(dy)) + 1));
          EXPECT_EQ(cells.front(), (GridCell{x0, y0}));
          EXPECT_EQ(cells.back(), (GridCell{x1, y1}));
          for (size_t i = 1; i < cells.size(); ++i) {
            const int sx = cells[i].x - cells[i - 1].x, sy = cells[i].y - cells[i - 1].y;
            ASSERT_TRUE(sx == 0 || sx == (dx > 0 ? 1 : -1)) << "step " << i;
            ASSERT_TRUE(sy == 0 || sy == (dy > 0 ? 1 : -1)) << "step " << i;
            ASSERT_TRUE(sx != 0 || sy != 0) << "step " << i;
          }
          // Distance from the true line along the shorter side, in cells:
          // |cross product| / longer side, at most one half.
          const int longer = std::max(std::abs(dx), std::abs(dy));
          for (const GridCell& c : cells) {
            const long cross = static_cast<long>(c.x - x0) * dy - static_cast<long>(c.y - y0) * dx;
            EXPECT_LE(2 * std::abs(cross), longer) << "cell (" << c.x << ", " << c.y << ")";
          }
        }
}

// The far corners of int: the sums the line needs do not overflow.
TEST(LineShape, EndsFarApartStillGiveTheirCount) {
  int count = 0;
  GridCell last{};
  for_each_cell_on_line({INT_MAX - 3, INT_MIN}, {INT_MAX, INT_MIN + 2}, [&](GridCell c) {
    ++count;
    last = c;
  });
  EXPECT_EQ(count, 4);
  EXPECT_EQ(last, (GridCell{INT_MAX, INT_MIN + 2}));
}

}  // namespace
