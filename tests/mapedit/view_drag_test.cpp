// The wheel and the middle button in the running map editor: the view moves
// as stated and the screen shows the map from there; a turn of the wheel
// made before the editor or inside a dialog moves nothing.
#include "mapedit/view_drag.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <vector>

#include "editor_fixture.h"
#include "mapedit/map_editor.h"
#include "model/project.h"
#include "platform/platform.h"

namespace {

using editor_test::EditorTest;

constexpr int kMiddle = 4;

class ViewDrag : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    open({});  // 40 x 30 cells on 320 x 200: the view runs up to (20, 19)
    project.view_x = 5;
    project.view_y = 5;
  }
  void run_then_quit() {
    harness.press(KEY_ESC);
    harness.answer_alert(1);
    run_map_editor();
  }
  // The screen shows the map from the view position, in its corners.
  bool shows_view() const {
    const int x = project.view_x, y = project.view_y;
    return cell_is(0, 0, block_colour(pattern_block(x, y))) &&
           cell_is(19, 10, block_colour(pattern_block(x + 19, y + 10)));
  }
};

TEST_F(ViewDrag, TheWheelScrollsThreeRowsANotchAndSidewaysWithShift) {
  harness.move(100, 100).wheel(-1).idle();
  harness.poll_until([] { return project.view_y == 8; }, "three rows down", 1);
  harness.wheel(1).wheel(1).idle();
  harness.set_shifts(KB_SHIFT_FLAG).wheel(-2).set_shifts(0);
  run_then_quit();
  EXPECT_EQ(project.view_x, 11);
  EXPECT_EQ(project.view_y, 2);
  EXPECT_TRUE(shows_view());
}

TEST_F(ViewDrag, TheWheelStopsAtTheMapsEdges) {
  harness.move(100, 100).wheel(-20).idle().set_shifts(KB_SHIFT_FLAG).wheel(-20).set_shifts(0);
  run_then_quit();
  EXPECT_EQ(project.view_x, 20);
  EXPECT_EQ(project.view_y, 19);
  EXPECT_TRUE(shows_view());
}



TEST_F(ViewDrag, CtrlWithTheWheelZoomsInsteadOfScrolling) {
  harness.move(100, 100).set_shifts(KB_CTRL_FLAG).wheel(-2).idle().set_shifts(0).idle(2);
  run_then_quit();
  EXPECT_EQ(project.zoom_level, 2);  // two notches down: two levels out, no scrolling
}

// Notches turned before the editor opened (while another screen, which did
// not look at the wheel, was up) move nothing.
TEST_F(ViewDrag, NotchesTurnedBeforeTheEditorOpenedMoveNothing) {
  mouse_z = 0;
  platform::take_wheel_notches();
  mouse_z = 7;  // turned since, elsewhere; the script goes on from there
  harness.wheel(7).move(100, 100).idle(2);
  run_then_quit();
  EXPECT_EQ(project.view_y, 5);
}

// A notch that moves the view redraws it; one that cannot move it (at the
// edge) draws nothing.
TEST_F(ViewDrag, ANotchRedrawsTheViewOnlyWhenItMoves) {
  project.view_y = 19;
  int seen = 0;
  harness.move(100, 100).at_poll([] {
    rectfill(screen, 0, 0, 15, 15, 3);  // a mark that only a redraw removes
  });
  harness.wheel(-1).idle();  // at the bottom already: nothing moves
  harness.at_poll([&] { seen += cell_is(0, 0, 3); });
  harness.wheel(1).idle();
  harness.at_poll([&] { seen += !cell_is(0, 0, 3); });
  run_then_quit();
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(project.view_y, 16);
}

TEST_F(ViewDrag, TheMiddleButtonDragsTheMapByWholeCells) {
  // Down at (100, 100), five cells left and two up, then a little more (not
  // a whole cell), then let go.
  harness.move(100, 100).mouse_down(kMiddle).move(100 - 5 * 16, 100 - 2 * 16);
  harness.move(100 - 5 * 16 - 10, 100 - 40).mouse_up().idle();
  run_then_quit();
  EXPECT_EQ(project.view_x, 10);
  EXPECT_EQ(project.view_y, 7);
  EXPECT_TRUE(shows_view());
  EXPECT_TRUE(harness.alerts.size() == 1) << "nothing but the quit question";
}

TEST_F(ViewDrag, ADragStopsAtTheEdgesAndComesBackWithThePointer) {
  // Eight cells right: the view would be -3 and stops at 0; then back six
  // cells: the map follows from the edge, ending two cells right of the start.
  harness.move(100, 100).mouse_down(kMiddle).move(100 + 8 * 16, 100);
  harness.poll_until([] { return project.view_x == 0; }, "the view at the left edge", 3);
  harness.move(100 + 2 * 16, 100).mouse_up().idle();
  run_then_quit();
  EXPECT_EQ(project.view_x, 3);
  EXPECT_EQ(project.view_y, 5);
  EXPECT_TRUE(shows_view());
}

TEST_F(ViewDrag, ADragPaintsNothing) {
  const std::vector<int16_t> before(project.current_cells(), project.current_cells() + 40 * 30);
  harness.move(100, 100).mouse_down(kMiddle).move(20, 20).move(200, 150).mouse_up().idle();
  run_then_quit();
  EXPECT_EQ(std::vector<int16_t>(project.current_cells(), project.current_cells() + 40 * 30),
            before);
}

// Moves within a cell after a change draw nothing more: the view is drawn
// once per change, not once per poll.
TEST_F(ViewDrag, ADragRedrawsOncePerChange) {
  int seen = 0;
  harness.move(100, 100).mouse_down(kMiddle).move(100 - 16, 100);
  harness.at_poll([] { rectfill(screen, 0, 0, 15, 15, 3); });
  harness.move(100 - 20, 100).move(100 - 30, 100);
  harness.at_poll([&] { seen += cell_is(0, 0, 3); });
  harness.move(100 - 32, 100).idle();
  harness.at_poll([&] { seen += !cell_is(0, 0, 3); });
  harness.mouse_up().idle();
  run_then_quit();
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(project.view_x, 7);
}

}  // namespace
