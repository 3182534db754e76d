/*
 * Checks the panel at the bottom of the map editor in its two layouts, narrow and wide: what is
 * drawn where, and which button a click names. The layout tests open a screen of the case's
 * geometry, draw, and compare labels and single pixels with a table of positions measured from the
 * screen's edges. The click tests draw nothing: they set the screen and panel sizes in project and
 * ask panel_button_at. Drawing and clicking are thus held to separate tables, and moving a box
 * means changing both.
 */
#include "mapedit/panel.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <vector>

#include "editor_fixture.h"
#include "model/project.h"

namespace {

using editor_test::EditorTest;
using editor_test::Geometry;

// A label expected at a place. On the 320 x 200 screen, {-47, 15, "X"} stands for pixel (273,
// 185).
struct Text {
  int x, y;  // y up from the bottom edge; x from the left, or back from the right when negative
  const char* text;
  // How many pixel rows of the label are compared. A narrow top label starts at 185 and its eighth
  // row is 192, where the divider runs, so those entries say 7.
  int rows = 8;  // the narrow divider is drawn over the last row of the top labels
};

// One pixel to probe. Points in the gaps expect 0, so they also catch a box drawn too wide.
struct Point {
  int x, y;    // as for Text
  bool paper;  // paper, or the cleared screen's 0
};

struct LayoutCase {
  const char* name;
  Geometry g;
  std::vector<Text> texts;
  std::vector<Point> points;
  // In order from brush 1, since the test takes the number from the position in the list. They are
  // kept apart from texts because their look depends on the current brush.
  std::vector<Text> brush_digits;  // "1" .. "8"
};

// The narrow panel is 16 pixels high and the wide one 32, so a rise of 15 or 31 is the row just
// below the panel's top edge and a rise of 1 is the last row of the screen.
const LayoutCase kLayouts[] = {
    {"narrow",
     {320, 200, 16, 16, 40, 30},
     {{6, 15, "NEW", 7},
      {2, 7, "EXIT"},
      {37, 15, "LOAD", 7},
      {37, 7, "SAVE"},
      {73, 15, "BLKS", 7},
      {73, 7, "ANIM"},
      {109, 15, "BRUSHES", 7},
      {113, 7, "RESIZE"},
      {171, 15, "SCREEN", 7},
      {171, 7, "EXPORT"},
      {-47, 15, "X"},
      {-31, 15, "0000"},
      {-47, 7, "Y"},
      {-31, 7, "0000"},
      {-58, 11, "3"}},
     // Box corners, the gaps between boxes, and the counters box from 272 to 319.
     {{0, 15, true},
      {33, 1, true},
      {34, 12, false},
      {35, 15, true},
      {69, 1, true},
      {70, 12, false},
      {106, 12, false},
      {107, 15, true},
      {167, 1, true},
      {168, 12, false},
      {219, 1, true},
      {220, 12, false},
      {271, 12, false},
      {272, 15, true},
      {319, 1, true}},
     {{226, 15, "1", 7},
      {235, 15, "2", 7},
      {244, 15, "3", 7},
      {253, 15, "4", 7},
      {226, 7, "5"},
      {235, 7, "6"},
      {244, 7, "7"},
      {253, 7, "8"}}},
    {"wide",
     {640, 480, 32, 32, 40, 30},
     {{22, 27, "NEW"},
      {18, 11, "EXIT"},
      {84, 27, "LOAD"},
      {84, 11, "SAVE"},
      {144, 27, "BLOCKS"},
      {148, 11, "ANIMS"},
      {220, 27, "BRUSHES"},
      {224, 11, "RESIZE"},
      {312, 27, "SCREEN"},
      {312, 11, "EXPORT"},
      {-90, 26, "X"},
      {-40, 26, "0000"},
      {-90, 12, "Y"},
      {-40, 12, "0000"},
      {-110, 11, "3"}},
     // Box corners, gaps, the brush boxes ending at 465, the counters box from 544.
     {{0, 31, true},    {65, 1, true},    {66, 20, false},  {67, 20, false},  {68, 31, true},
      {133, 1, true},   {135, 20, false}, {201, 1, true},   {203, 20, false}, {293, 1, true},
      {295, 20, false}, {377, 1, true},   {378, 20, false}, {390, 31, true},  {405, 17, true},
      {406, 20, false}, {390, 15, true},  {465, 1, true},   {466, 1, false},  {543, 20, false},
      {544, 31, true},  {639, 1, true}},
     {{394, 27, "1"},
      {414, 27, "2"},
      {434, 27, "3"},
      {454, 27, "4"},
      {394, 11, "5"},
      {414, 11, "6"},
      {434, 11, "7"},
      {454, 11, "8"}}},
};

class PanelLayout : public EditorTest, public ::testing::WithParamInterface<LayoutCase> {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    open(GetParam().g);
  }
  // Turns a table x into a pixel: -110 on the 640-pixel screen gives 530.
  static int sx(int x) { return x < 0 ? project.screen_width + x : x; }
  // Turns a rise into a pixel row: 15 on the 200-pixel screen gives 185. It reads project, so the
  // screen must be open first.
  static int sy(int rise) { return project.screen_height - rise; }
};

TEST_P(PanelLayout, BoxesLabelsCountersAndLayerDigit) {
  // Set before drawing, because both tables expect the digit 3 as the layer's number.
  project.current_layer = 3;
  draw_panel();
  for (const Text& t : GetParam().texts)
    EXPECT_TRUE(text_at(sx(t.x), sy(t.y), t.text, false, t.rows))
        << t.text << " at " << t.x << ", " << t.y;
  for (const Point& p : GetParam().points)
    EXPECT_EQ(harness.pixel(sx(p.x), sy(p.y)), p.paper ? kPaper : 0) << p.x << ", " << p.y;
  // Nothing above the panel.
  EXPECT_TRUE(harness.area_is(0, 0, project.screen_width, sy(project.panel_height), 0));
}

TEST_P(PanelLayout, TheDividerRunsUnderTheTopRowUpToTheCounters) {
  draw_panel();
  const bool wide = project.panel_height == 32;
  // The divider is at row 192 and ends at x = 270 on the narrow screen; on the wide one it is at
  // 464 and ends at 540. The end pixel itself is still ink, and the next one must be untouched.
  const int y = sy(wide ? 16 : 8), end = project.screen_width - (wide ? 100 : 50);
  // On the narrow screen 34 and 106 are gaps between boxes, so the line has to run across the gaps
  // too.
  for (int x : {0, 34, 106, end}) EXPECT_EQ(harness.pixel(x, y), kInk) << x;
  EXPECT_EQ(harness.pixel(end + 1, y), 0);
}

// The screen is not cleared between the rounds, so a digit that was reversed must be drawn plain
// again: after brush 3, the round for brush 8 expects a normal 3. With 0, no digit is reversed, as
// the numbers start at 1.
TEST_P(PanelLayout, OnlyTheCurrentBrushIsReversed) {
  for (int current : {0, 3, 8}) {
    project.current_brush = static_cast<int16_t>(current);
    draw_brush_numbers();
    for (size_t i = 0; i < GetParam().brush_digits.size(); ++i) {
      const Text& t = GetParam().brush_digits[i];
      const bool reversed = static_cast<int>(i) + 1 == current;
      EXPECT_TRUE(text_at(t.x, sy(t.y), t.text, reversed, t.rows))
          << "brush " << t.text << " with brush " << current << " current";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PanelLayout, ::testing::ValuesIn(kLayouts), harness::case_name);

// --- click areas -----------------------------------------------------------

struct ClickCase {
  const char* name;
  int sw, sh;
  int x, y;
  PanelButton button;
  // Only compared for kBrush; the 0 in the other cases is a filler.
  int brush;
};

// Needs no editor screen: the test itself sets the three sizes it works with.
class PanelClicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P(PanelClicks, NameTheButtonUnderTheClick) {
  const ClickCase& c = GetParam();
  project.screen_width = static_cast<int16_t>(c.sw);
  project.screen_height = static_cast<int16_t>(c.sh);
  project.panel_height = static_cast<int16_t>(editor_test::panel_for(c.sw));
  const PanelHit hit = panel_button_at(c.x, c.y);
  EXPECT_EQ(hit.button, c.button);
  // For the other buttons the test makes no demand on hit.brush.
  if (c.button == PanelButton::kBrush) {
    EXPECT_EQ(hit.brush, c.brush);
  }
}

using B = PanelButton;
// The cases sit on or next to the edges, where a changed comparison shows first. The divider's own
// row belongs to the bottom buttons: y = 192 is already EXIT, and 464 is SAVE on the wide screen.
// The two rows need not share their edges: x = 105 is a gap at y = 190 but RESIZE at y = 195. In
// the bottom row the brushes count on from 5, so its third box, at x = 245, is brush 7.
INSTANTIATE_TEST_SUITE_P(
    Areas, PanelClicks,
    ::testing::Values(
        // Narrow: top row is y < 192, the panel starts at 184.
        ClickCase{"narrow_above_the_panel", 320, 200, 10, 183, B::kNone, 0},
        ClickCase{"narrow_new_at_its_left_edge", 320, 200, 0, 184, B::kNew, 0},
        ClickCase{"narrow_new", 320, 200, 33, 191, B::kNew, 0},
        ClickCase{"narrow_gap_new_load", 320, 200, 34, 188, B::kNone, 0},
        ClickCase{"narrow_load", 320, 200, 35, 188, B::kLoad, 0},
        ClickCase{"narrow_exit", 320, 200, 20, 192, B::kExit, 0},
        ClickCase{"narrow_save", 320, 200, 67, 199, B::kSave, 0},
        ClickCase{"narrow_blocks", 320, 200, 103, 190, B::kBlockEditor, 0},
        ClickCase{"narrow_anims", 320, 200, 69, 195, B::kAnimEditor, 0},
        ClickCase{"narrow_top_gap_at_105", 320, 200, 105, 190, B::kNone, 0},
        ClickCase{"narrow_resize_at_105", 320, 200, 105, 195, B::kResize, 0},
        ClickCase{"narrow_brushes", 320, 200, 107, 190, B::kBrushes, 0},
        ClickCase{"narrow_screen", 320, 200, 218, 190, B::kScreen, 0},
        ClickCase{"narrow_export", 320, 200, 170, 195, B::kExport, 0},
        ClickCase{"narrow_gap_before_the_brushes", 320, 200, 226, 190, B::kNone, 0},
        ClickCase{"narrow_brush_1", 320, 200, 227, 190, B::kBrush, 1},
        ClickCase{"narrow_brush_4", 320, 200, 260, 190, B::kBrush, 4},
        ClickCase{"narrow_brush_7", 320, 200, 245, 195, B::kBrush, 7},
        ClickCase{"narrow_gap_between_brushes", 320, 200, 234, 190, B::kNone, 0},
        ClickCase{"narrow_counters", 320, 200, 300, 190, B::kNone, 0},
        // Wide: the panel starts at 448, the top row is y < 464.
        ClickCase{"wide_above_the_panel", 640, 480, 10, 447, B::kNone, 0},
        ClickCase{"wide_new", 640, 480, 65, 463, B::kNew, 0},
        ClickCase{"wide_gap_new_load", 640, 480, 66, 450, B::kNone, 0},
        ClickCase{"wide_save", 640, 480, 132, 464, B::kSave, 0},
        ClickCase{"wide_blocks", 640, 480, 134, 450, B::kBlockEditor, 0},
        ClickCase{"wide_gap_before_brushes", 640, 480, 204, 450, B::kNone, 0},
        ClickCase{"wide_resize", 640, 480, 291, 470, B::kResize, 0},
        ClickCase{"wide_export", 640, 480, 376, 479, B::kExport, 0},
        ClickCase{"wide_brush_2", 640, 480, 424, 450, B::kBrush, 2},
        ClickCase{"wide_brush_8", 640, 480, 451, 470, B::kBrush, 8},
        ClickCase{"wide_gap_between_brushes", 640, 480, 405, 450, B::kNone, 0},
        ClickCase{"wide_layer_digit", 640, 480, 532, 470, B::kNone, 0}),
    harness::case_name);

}  // namespace
