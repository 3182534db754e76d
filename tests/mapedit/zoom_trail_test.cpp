// Zoom steps out and back in: the cell under the anchor stays, and the steps
// in retrace the steps out exactly, also where an edge of the map stopped
// one; anything else in between (a scroll, another anchor cell) makes the
// step in follow the anchor instead.
#include "mapedit/zoom_trail.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "support/harness.h"

namespace {

constexpr int kMapW = 1000, kMapH = 600;

ViewGeometry at(int level, ViewPosition v) {
  return view_geometry({640, 480, 32, 16, 16, v.x, v.y, zoom_divisor(level)});
}

// One step: to a level with the anchor at (x, y), or (level -1) a scroll of
// the view to (x, y) between steps; then the view expected.
struct Step {
  int level;
  int x, y;
  ViewPosition want;
};

struct TrailCase {
  const char* name;
  ViewPosition start;
  std::vector<Step> steps;
};

void PrintTo(const TrailCase& c, std::ostream* os) { *os << c.name; }

class ZoomTrailSteps : public ::testing::TestWithParam<TrailCase> {};

TEST_P(ZoomTrailSteps, LeadWhereTheyShould) {
  const TrailCase& c = GetParam();
  ZoomTrail trail;
  int level = 0;
  ViewPosition view = c.start;
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    if (s.level < 0) {
      view = {s.x, s.y};
      continue;
    }
    view = trail.step(at(level, view), level, at(s.level, {0, 0}), s.level, s.x, s.y, kMapW,
                      kMapH);
    level = s.level;
    ASSERT_EQ(view, s.want) << "step " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Trails, ZoomTrailSteps,
    ::testing::Values(
        // The pointer's cell (120 + 20, 300 + 15) under (320, 240) stays
        // until the left edge stops the view at 1/8.
        TrailCase{"out_and_in_in_the_middle",
                  {120, 300},
                  {{1, 320, 240, {100, 285}},
                   {2, 320, 240, {60, 255}},
                   {3, 320, 240, {0, 195}},  // stopped by the left edge
                   {2, 320, 240, {60, 255}},
                   {1, 320, 240, {100, 285}},
                   {0, 320, 240, {120, 300}}}},
        // Cell (406, 306) under (100, 100) at every level, until 1/16, where
        // the view stops at the bottom (600 - 448 rows).
        TrailCase{"every_level_and_back",
                  {400, 300},
                  {{1, 100, 100, {394, 294}},
                   {2, 100, 100, {381, 281}},
                   {3, 100, 100, {356, 256}},
                   {4, 100, 100, {306, 152}},
                   {3, 100, 100, {356, 256}},
                   {2, 100, 100, {381, 281}},
                   {1, 100, 100, {394, 294}},
                   {0, 100, 100, {400, 300}}}},
        // Near the top-left corner the steps out stop at 0; the steps in
        // still come back to where they started.
        TrailCase{"stopped_by_the_corner_and_back",
                  {12, 9},
                  {{1, 600, 400, {0, 0}},
                   {2, 600, 400, {0, 0}},
                   {1, 600, 400, {0, 0}},
                   {0, 600, 400, {12, 9}}}},
        // A scroll in between: the step in keeps the cell under the anchor.
        TrailCase{"a_scroll_in_between",
                  {12, 9},
                  {{1, 600, 400, {0, 0}}, {-1, 5, 5, {}}, {0, 600, 400, {43, 30}}}},
        // The pointer on another cell: the same.
        TrailCase{"another_cell_under_the_pointer",
                  {12, 9},
                  {{1, 600, 400, {0, 0}}, {0, 300, 200, {19, 13}}}},
        // Half way back, then out again and all the way in.
        TrailCase{"back_and_forth",
                  {12, 9},
                  {{1, 600, 400, {0, 0}},
                   {2, 600, 400, {0, 0}},
                   {1, 600, 400, {0, 0}},
                   {2, 600, 400, {0, 0}},
                   {1, 600, 400, {0, 0}},
                   {0, 600, 400, {12, 9}}}}),
    harness::case_name);

}  // namespace
