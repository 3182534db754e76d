// One press acts once across screens: the key that closes a dialog opened
// from the map editor is over before the editor reads the keyboard again.
#include <allegro.h>
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "mapedit/map_editor.h"
#include "model/project.h"

namespace {

class OnePress : public editor_test::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    open({});
  }
};

// ESC closes the author dialog and stays down for a while: the editor does
// not take it for its own ESC and ask to quit; only the next ESC does.
TEST_F(OnePress, EscThatClosesTheAuthorDialogIsNotSeenByTheEditor) {
  for (const int held : {1, 30}) {
    SCOPED_TRACE(held);
    // The dialog opens once "i" is released; the ESC that closes it is still
    // down for `held` polls after it returns.
    harness.press(KEY_I).key_down(KEY_ESC).idle(held - 1).key_up(KEY_ESC);
    harness.answer_dialog([](DIALOG*) {
      key[KEY_ESC] = 1;
      return -1;
    });
    harness.idle(2).press(KEY_ESC);
    harness.answer_alert(1);
    harness.alerts.clear();
    run_map_editor();
    EXPECT_EQ(harness.alerts.size(), 1u);
    EXPECT_EQ(harness.steps_left(), 1u) << "it quit at the second ESC, before its release";
    while (harness.steps_left()) harness.poll();
  }
}

}  // namespace
