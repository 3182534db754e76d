// A whole screen loop under the harness: the map editor's quit question and
// its redraw after a display switch.
#include <allegro.h>
#include <gtest/gtest.h>

#include <memory>

#include "mapedit/map_editor.h"
#include "model/project.h"
#include "support/harness.h"

namespace {

class MapEditorLoop : public harness::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // A small open project on a 320 x 200 screen.
    project.map_width = 16;
    project.map_height = 8;
    project.block_width = project.block_height = 16;
    project.map_depth = project.screen_depth = 8;
    project.layers[0] = std::make_unique<int16_t[]>(16 * 8);
    project.current_cells = project.layers[0].get();
    harness.use_screen(320, 200, 8);
    clear_to_color(screen, 9);
  }
  const harness::AlertCall quit_question = harness::alert_call(
      "Sure you want to quit?", "Unsaved data will be lost!", nullptr, "&OK", "&Cancel", 'o', 'c');
};

TEST_F(MapEditorLoop, EscAsksBeforeQuittingAndCancelKeepsEditing) {
  harness.idle(3).press(KEY_ESC).idle(2).press(KEY_ESC);
  harness.answer_alert(2);
  harness.answer_alert(1);
  run_map_editor();
  ASSERT_EQ(harness.alerts.size(), 2u);
  EXPECT_EQ(harness.alerts[0], quit_question);
  EXPECT_EQ(harness.alerts[1], quit_question);
  // It returned on the second ESC's poll: the release after it was never read.
  EXPECT_EQ(harness.polls(), 3 + 2 + 2 + 1);
  EXPECT_EQ(harness.steps_left(), 1u);
}

TEST_F(MapEditorLoop, ADisplaySwitchRedrawsTheScreen) {
  harness.idle()
      .at_poll([] {
        rectfill(screen, 10, 10, 40, 40, 5);  // what another program left behind
        project.display_switched = 1;
      })
      .press(KEY_ESC);
  harness.answer_alert(1);
  run_map_editor();
  EXPECT_EQ(project.display_switched, 0);
  EXPECT_TRUE(harness.area_is(0, 0, 320, 200, 0));
}

TEST_F(MapEditorLoop, WithoutAProjectItClearsTheScreenAndReturnsUnpolled) {
  project.current_cells = nullptr;
  run_map_editor();  // any poll would fail: the script is empty
  EXPECT_TRUE(harness.area_is(0, 0, 320, 200, 0));
  EXPECT_EQ(harness.polls(), 0);
}

}  // namespace
