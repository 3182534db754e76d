// Where the wheel and a drag of the map take the view: whole cells, stopped
// at the map's edges as the arrow keys stop.
#include "mapedit/view_moves.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/harness.h"

namespace {

// The editor's usual view: 320 x 200 with the narrow panel and 16 x 16
// blocks, 20 columns and 11 rows, over a 40 x 30 map: the view runs from
// (0, 0) to (20, 19).
ViewGeometry view_at(int x, int y) {
  ViewSettings s;
  s.screen_width = 320;
  s.screen_height = 200;
  s.panel_height = 16;
  s.block_width = s.block_height = 16;
  s.view_x = x;
  s.view_y = y;
  return view_geometry(s);
}

constexpr int kMapW = 40, kMapH = 30;

struct WheelCase {
  const char* name;
  ViewPosition from;
  int notches;
  bool sideways;
  ViewPosition to;
};

void PrintTo(const WheelCase& c, std::ostream* os) { *os << c.name; }

const WheelCase kWheelCases[] = {
    {"a notch down, three rows on", {5, 5}, -1, false, {5, 8}},
    {"a notch up, three rows back", {5, 5}, 1, false, {5, 2}},
    {"two notches at once", {5, 5}, -2, false, {5, 11}},
    {"sideways down goes right", {5, 5}, -1, true, {8, 5}},
    {"sideways up goes left", {5, 5}, 1, true, {2, 5}},
    {"up stops at the top", {5, 2}, 1, false, {5, 0}},
    {"down stops where the bottom edge shows", {5, 18}, -1, false, {5, 19}},
    {"right stops where the right edge shows", {19, 5}, -3, true, {20, 5}},
    {"left stops at the first column", {1, 5}, 4, true, {0, 5}},
    {"at the edge nothing moves", {20, 19}, -1, false, {20, 19}},
    {"no notch, no move", {7, 7}, 0, false, {7, 7}},
    // Beyond the range (a position from a file) the view only comes back.
    {"from beyond the bottom, down stays", {5, 25}, -1, false, {5, 25}},
    {"from beyond the bottom, up comes back", {5, 25}, 1, false, {5, 22}},
};

class Wheel : public ::testing::TestWithParam<WheelCase> {};

TEST_P(Wheel, MovesThreeCellsANotchToTheEdges) {
  const WheelCase& c = GetParam();
  EXPECT_EQ(wheel_view(view_at(c.from.x, c.from.y), kMapW, kMapH, c.notches, c.sideways), c.to);
}

INSTANTIATE_TEST_SUITE_P(Notches, Wheel, ::testing::ValuesIn(kWheelCases), harness::case_name);

TEST(ViewMoves, AMapSmallerThanTheScreenKeepsItsView) {
  // 10 x 5 cells on 20 x 11: every move stops at 0.
  for (const int notches : {1, -1})
    for (const bool sideways : {false, true})
      EXPECT_EQ(wheel_view(view_at(0, 0), 10, 5, notches, sideways), (ViewPosition{0, 0}));
}

struct DragCase {
  const char* name;
  ViewPosition start;  // the view when the middle button went down at (100, 100)
  ViewPosition now;
  int to_x, to_y;  // the pointer now
  ViewPosition view;
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

const DragCase kDragCases[] = {
    {"five cells left shows five further right", {5, 5}, {5, 5}, 20, 100, {10, 5}},
    {"five cells right shows five further left", {10, 5}, {10, 5}, 180, 100, {5, 5}},
    {"up and down alike", {5, 5}, {5, 5}, 100, 100 + 3 * 16, {5, 2}},
    {"less than a cell moves nothing", {5, 5}, {5, 5}, 100 - 15, 100 + 15, {5, 5}},
    {"a cell and a half moves one", {5, 5}, {5, 5}, 100 - 24, 100 - 24, {6, 6}},
    {"both ways at once", {5, 5}, {5, 5}, 100 - 32, 100 + 48, {7, 2}},
    {"stops at the left edge", {2, 5}, {2, 5}, 100 + 10 * 16, 100, {0, 5}},
    {"stops at the right edge", {18, 5}, {18, 5}, 100 - 10 * 16, 100, {20, 5}},
    {"back from the edge follows the pointer", {18, 5}, {20, 5}, 100 - 16, 100, {19, 5}},
    {"back where it began", {5, 5}, {9, 5}, 100, 100, {5, 5}},
};

class Drag : public ::testing::TestWithParam<DragCase> {};

TEST_P(Drag, FollowsThePointerByWholeCells) {
  const DragCase& c = GetParam();
  EXPECT_EQ(
      dragged_view(view_at(c.start.x, c.start.y), c.now, kMapW, kMapH, 100, 100, c.to_x, c.to_y),
      c.view);
}

INSTANTIATE_TEST_SUITE_P(Pointer, Drag, ::testing::ValuesIn(kDragCases), harness::case_name);

TEST(ViewMoves, ADragWithoutABlockSizeMovesNothing) {
  ViewGeometry none = view_at(3, 4);
  none.cell_width = none.cell_height = 0;
  EXPECT_EQ(dragged_view(none, {3, 4}, kMapW, kMapH, 0, 0, 200, 200), (ViewPosition{3, 4}));
}

}  // namespace
