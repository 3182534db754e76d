// The overview from the map editor: m shows the whole layer with the view's
// box; ESC or m go back unchanged; a click or a drag moves the view there;
// F1 shows its keys.
#include "mapedit/overview.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>

#include "editor_fixture.h"
#include "mapedit/map_editor.h"
#include "model/project.h"
#include "model/records.h"

namespace {

using editor_test::EditorTest;

// An 80 x 40 map on the 320 x 200 screen: the overview is 320 x 160 at
// (0, 12), four pixels a cell. The palette gives every entry a colour of
// its own, so that a cell's average is its block's index.
class Overview : public EditorTest {
 protected:
  static constexpr int kTop = 12;

  void SetUp() override {
    EditorTest::SetUp();
    open({320, 200, 16, 16, 80, 40});
    for (int i = 0; i < 255; ++i) {
      uint8_t* e = project.colour_map.get() + 3 * i;
      e[0] = static_cast<uint8_t>(4 * (i % 64));
      e[1] = static_cast<uint8_t>(64 * (i / 64));
      e[2] = static_cast<uint8_t>(252 - 4 * (i % 64));
    }
  }
  void run_then_quit() {
    harness.press(KEY_ESC);
    harness.answer_alert(1);
    run_map_editor();
  }
  // True when the screen shows the overview's cell (x, y) at its place.
  bool shows_cell(int x, int y) const {
    return harness.area_is(4 * x, kTop + 4 * y, 4, 4, block_colour(pattern_block(x, y)));
  }
  // The ink box from (x1, y1) to (x2, y2) of the overview, edged with paper
  // outside.
  bool box_at(int x1, int y1, int x2, int y2) const {
    const int ink = project.ui_ink_colour, paper = project.ui_paper_colour;
    auto pixel = [](int x, int y) { return getpixel(screen, x, y + kTop); };
    return pixel(x1, y1) == ink && pixel(x2, y2) == ink && pixel((x1 + x2) / 2, y1) == ink &&
           pixel(x1, (y1 + y2) / 2) == ink && pixel((x1 + x2) / 2, y2 + 1) == paper &&
           pixel(x2 + 1, (y1 + y2) / 2) == paper;
  }
};

TEST_F(Overview, MShowsTheWholeLayerWithTheViewsBox) {
  project.view_x = 30;
  project.view_y = 10;
  bool layer = false, box = false, above = false;
  harness.press(KEY_M);
  harness.at_poll([&] {
    layer = shows_cell(0, 0) && shows_cell(79, 39) && shows_cell(5, 30) && shows_cell(60, 2);
    // The view's 20 x 11 cells from (30, 10): pixels 120..199 and 40..83.
    box = box_at(120, 40, 199, 83);
    above = harness.area_is(0, 0, 320, kTop - 1, 0);
  });
  harness.press(KEY_ESC);
  run_then_quit();
  EXPECT_TRUE(layer);
  EXPECT_TRUE(box);
  EXPECT_TRUE(above);
  EXPECT_EQ(project.view_x, 30);
  EXPECT_EQ(project.view_y, 10);
  EXPECT_TRUE(cell_is(0, 0, block_colour(pattern_block(30, 10))));  // the editor is back
}

TEST_F(Overview, EscOrMGoBackWithTheViewUnchanged) {
  project.view_x = 7;
  project.view_y = 3;
  // The m that opened it does not close it, however long it is held.
  harness.hold(KEY_M, 5);
  bool still_open = false;
  harness.at_poll([&] { still_open = shows_cell(79, 39); });
  harness.press(KEY_M);
  bool back_after_m = false;
  harness.at_poll([&] { back_after_m = cell_is(0, 0, block_colour(pattern_block(7, 3))); });
  harness.press(KEY_M).move(200, 100).press(KEY_ESC);
  run_then_quit();
  EXPECT_TRUE(still_open);
  EXPECT_TRUE(back_after_m);
  EXPECT_EQ(project.view_x, 7);
  EXPECT_EQ(project.view_y, 3);
  EXPECT_TRUE(cell_is(0, 0, block_colour(pattern_block(7, 3))));
}

// A click centres the view on the cell under the pointer, as far as the
// map allows (the view's 20 x 11 cells go no further than (60, 29)).
struct ClickCase {
  const char* name;
  int x, y;  // in the overview
  int view_x, view_y;
};

class OverviewClicks : public Overview, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(OverviewClicks, ShowThatPlace) {
  const ClickCase& c = GetParam();
  harness.press(KEY_M).click(c.x, kTop + c.y);
  run_then_quit();
  EXPECT_EQ(project.view_x, c.view_x);
  EXPECT_EQ(project.view_y, c.view_y);
  EXPECT_TRUE(cell_is(0, 0, block_colour(pattern_block(c.view_x, c.view_y))));
}

INSTANTIATE_TEST_SUITE_P(
    Places, OverviewClicks,
    ::testing::Values(ClickCase{"middle", 200, 88, 40, 17},  // cell (50, 22)
                      ClickCase{"last_cell", 318, 158, 60, 29},
                      ClickCase{"first_cell", 0, 0, 0, 0},
                      // Above the picture: the nearest row of it.
                      ClickCase{"above_the_picture", 100, -5, 15, 0}),
    harness::case_name);

// While the button is held the box follows the pointer; the release leaves
// with the view where the box was.
TEST_F(Overview, ADragMovesTheBoxAndTheReleaseGoesThere) {
  bool followed = false;
  harness.press(KEY_M).move(100, kTop + 60).mouse_down();
  harness.move(150, kTop + 70);
  harness.at_poll([&] {
    // Cell (37, 17) in the middle: the box from (27, 12), pixels 108..187, 48..91.
    followed = box_at(108, 48, 187, 91);
  });
  harness.move(40, kTop + 20).mouse_up();
  run_then_quit();
  EXPECT_TRUE(followed);
  // Cell (10, 5) in the middle: the view from (0, 0).
  EXPECT_EQ(project.view_x, 0);
  EXPECT_EQ(project.view_y, 0);
}

TEST_F(Overview, AClickOnThePanelDoesNothing) {
  project.view_x = 5;
  harness.press(KEY_M).click(40, 190);
  bool still_open = false;
  harness.at_poll([&] { still_open = shows_cell(79, 39); });
  harness.press(KEY_ESC);
  run_then_quit();
  EXPECT_TRUE(still_open);
  EXPECT_EQ(project.view_x, 5);
  EXPECT_EQ(harness.alerts.size(), 1u);  // only the quit question: no EXIT
}

TEST_F(Overview, F1ShowsItsKeysWhileHeld) {
  bool shown = false, gone = false;
  harness.press(KEY_M).key_down(KEY_F1);
  harness.at_poll([&] {
    shown = text_at(10 + 54, 55 + 10, "Keys for the Map Overview") &&
            text_at(10 + 16, 55 + 60, "ESC or m = Back, view unchanged");
  });
  harness.key_up(KEY_F1);
  harness.at_poll([&] { gone = shows_cell(20, 20) && shows_cell(60, 20); });
  harness.press(KEY_ESC);
  run_then_quit();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(gone);
}

// Zoomed out, the box covers the cells the zoomed view shows: at 1/4 the
// 80 x 46 cells hold the whole map.
TEST_F(Overview, TheBoxIsTheZoomedView) {
  project.zoom_level = 2;
  bool box = false;
  harness.press(KEY_M);
  harness.at_poll([&] {
    const int ink = project.ui_ink_colour;
    box = getpixel(screen, 0, kTop) == ink && getpixel(screen, 319, kTop + 159) == ink &&
          getpixel(screen, 160, kTop + 159) == ink && getpixel(screen, 319, kTop + 80) == ink &&
          getpixel(screen, 160, kTop + 160) == project.ui_paper_colour;
  });
  harness.press(KEY_ESC);
  run_then_quit();
  EXPECT_TRUE(box);
}

}  // namespace
