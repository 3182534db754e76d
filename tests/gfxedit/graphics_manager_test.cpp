// The graphics manager page under the harness: its two modes, deleting with
// the in-use question, "New", the sheet's press rows and the way back to the
// block editor.
#include "gfxedit/graphics_manager.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfxedit/graphic_store.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"
#include "support/harness.h"
#include "support/screen_text.h"
#include "support/ctrl_keys.h"

namespace {

using Bytes = std::vector<uint8_t>;

// On a 320 x 200 screen with 16 x 16 blocks: 20 columns; the bar's buttons.
constexpr int kBarY = 193;
// X positions to press inside each bar button, all used at height kBarY. kPaper and kInk are the
// palette numbers that the colour checks compare with.
constexpr int kEditX = 20, kDeleteX = 80, kNewX = 250, kDoneX = 300;
constexpr int kPaper = 255, kInk = 0;

// Each test queues its whole input first and then calls run_graphics_manager, which plays the
// queue back. So open comes first, because it queues the step that the entry wait uses up, and the
// step that leaves the page comes last, or the run would have no end.
class GraphicsManagerTest : public harness::ScreenTest {
 protected:
  // graphic_count graphics of 256 bytes, graphic k all bytes k + 3; block 0
  // on graphic 0 and block 1 on graphics 3, 4, 0 and 2.
  void open(int graphic_count, int panel_height = 16) {
    project.block_width = project.block_height = 16;
    project.map_depth = project.screen_depth = 8;
    project.screen_width = 320;
    project.screen_height = 200;
    project.panel_height = static_cast<int16_t>(panel_height);
    project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
    project.graphic_count = static_cast<int16_t>(graphic_count);
    // At most 64 graphics are filled; the others stay zero from make_unique. The fill bytes run
    // from 3 to 66, so each filled graphic can be told from its neighbours and from a pixel
    // painted in colour 0.
    for (int k = 0; k < graphic_count && k < 64; ++k)
      std::memset(project.graphics.get() + k * 256, k + 3, 256);
    project.blocks = std::make_unique<uint8_t[]>(kBlockArraySize);
    project.block_count = 2;
    // Offsets are in bytes, 256 to a graphic, so 768 is graphic 3 and 1024 is graphic 4. Block 0
    // is never stored: its zeroed record already points at graphic 0.
    BlockRecord b{};
    b.bg_offset = 768;
    b.fg1_offset = 1024;
    b.fg2_offset = 0;
    b.fg3_offset = 512;
    store_block_record(1, b);
    set_ui_colours();
    harness.use_screen(320, 200, 8);
    harness.idle();  // the wait for the button to be up, on entry
  }
  // Copies the 256 bytes out, so the result can be compared after the store has changed.
  Bytes graphic(int n) {
    return Bytes(project.graphics.get() + n * 256, project.graphics.get() + (n + 1) * 256);
  }
  // A press on graphic n of the sheet scrolled to 0.
  void press_graphic(int n) { harness.click(n % 20 * 16 + 8, n / 20 * 16 + 8); }
  void press_bar(int x) { harness.click(x, kBarY); }
  void leave() { harness.press(KEY_ESC); }
  // Puts the four layers in one vector, so that a single comparison covers a whole block, in the
  // order bg, fg1, fg2, fg3.
  static std::vector<int32_t> offsets(const BlockRecord& b) {
    return {b.bg_offset, b.fg1_offset, b.fg2_offset, b.fg3_offset};
  }
  const harness::AlertCall in_use = harness::alert_call(
      "This graphic is in use,", "REALLY delete it?", nullptr, "&Delete", "&Cancel", 'd', 'c');
};

// Deleting graphic 3 sends the layer that used it to graphic 0 (768 becomes 0) and moves the layer
// above it down by one graphic (1024 becomes 768). Offsets 0 and 512 lie below the deleted graphic
// and stay.
TEST_F(GraphicsManagerTest, DeletingAGraphicInUseAsksThenRenumbersTheBlocks) {
  open(6);
  press_bar(kDeleteX);
  press_graphic(3);
  harness.answer_alert(1);
  leave();
  run_graphics_manager();
  ASSERT_EQ(harness.alerts.size(), 1u);
  EXPECT_EQ(harness.alerts[0], in_use);
  EXPECT_EQ(offsets(block_record(1)), (std::vector<int32_t>{0, 768, 0, 512}));
  EXPECT_EQ(project.graphic_count, 5);
  EXPECT_EQ(graphic(3), Bytes(256, 4 + 3)) << "graphic 4 moved down";
}

TEST_F(GraphicsManagerTest, CancelLeavesEverythingAsItWas) {
  open(6);
  // Taken before the run, so that the bytes of all six graphics can be compared afterwards, not
  // just the count.
  const Bytes store(project.graphics.get(), project.graphics.get() + 6 * 256);
  press_bar(kDeleteX);
  press_graphic(3);
  harness.answer_alert(2);
  leave();
  run_graphics_manager();
  EXPECT_EQ(offsets(block_record(1)), (std::vector<int32_t>{768, 1024, 0, 512}));
  EXPECT_EQ(project.graphic_count, 6);
  EXPECT_EQ(Bytes(project.graphics.get(), project.graphics.get() + 6 * 256), store);
}

// No block uses graphic 1, yet the block still has to be renumbered: offsets above 256 drop by 256
// (768 to 512, 1024 to 768, 512 to 256) and 0 stays.
TEST_F(GraphicsManagerTest, AnUnusedGraphicGoesWithoutAQuestion) {
  open(6);
  press_bar(kDeleteX);
  press_graphic(1);
  leave();
  run_graphics_manager();
  EXPECT_TRUE(harness.alerts.empty());
  EXPECT_EQ(project.graphic_count, 5);
  EXPECT_EQ(offsets(block_record(1)), (std::vector<int32_t>{512, 768, 0, 256}));
}

// The mode the page is in when graphic 0 is pressed; the page starts in edit mode, so only the
// delete case needs a bar press.
struct ZeroCase {
  std::string name;
  bool delete_mode;
};

class PressOnGraphicZero : public GraphicsManagerTest,
                           public ::testing::WithParamInterface<ZeroCase> {};

TEST_P(PressOnGraphicZero, OnlyRedrawsThePage) {
  open(6);
  if (GetParam().delete_mode) press_bar(kDeleteX);
  // A patch of colour 77 is painted over the page while it waits. It covers cells far beyond the
  // six graphics, so a redraw turns it back to 0 and a page left alone would keep it.
  harness.at_poll([] { rectfill(screen, 100, 100, 120, 120, 77); });
  press_graphic(0);  // the editor would wait for a press, a delete would change the count
  harness.at_poll([&] { EXPECT_EQ(harness.pixel(110, 110), 0) << "redrawn"; });
  leave();
  run_graphics_manager();
  EXPECT_EQ(project.graphic_count, 6);
  EXPECT_TRUE(harness.alerts.empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, PressOnGraphicZero,
                         ::testing::Values(ZeroCase{"edit", false}, ZeroCase{"delete", true}),
                         harness::case_name);

// The clicks after the first go to the graphic editor, not to the sheet. Graphic 2 is filled with
// 5, so byte 0 turning 0 while byte 1 stays 5 shows that one pixel of the right graphic was
// changed and accepted.
TEST_F(GraphicsManagerTest, EditModeOpensTheGraphicEditorOnThePressedGraphic) {
  open(6);
  press_graphic(2);
  harness.click(5, 5);        // paints pixel (0, 0) in colour 0
  harness.click(290, kBarY);  // Accept
  leave();
  run_graphics_manager();
  EXPECT_EQ(project.graphics[2 * 256], 0);
  EXPECT_EQ(project.graphics[2 * 256 + 1], 2 + 3);
}

struct NewCase {
  std::string name;
  int source;
};

// Graphic 0 is one of the sources: it can be copied here, although a press on it in edit or delete
// mode only redraws the page.
class NewGraphic : public GraphicsManagerTest, public ::testing::WithParamInterface<NewCase> {};

TEST_P(NewGraphic, AppendsACopyOfThePressedGraphic) {
  const int source = GetParam().source;
  open(10);
  press_bar(kNewX);
  harness.answer_alert(1);
  harness.idle(2);  // the pointer wanders with the button up: nothing is chosen
  press_graphic(source);
  leave();
  run_graphics_manager();
  // An assertion that stops the test, since the next check reads alerts[0].
  ASSERT_EQ(harness.alerts.size(), 1u);
  EXPECT_EQ(harness.alerts[0],
            harness::alert_call("Click the block you want", "the new graphic to look like.",
                                "Graphic added at end", "&OK", nullptr, 'o', 0));
  // Ten graphics fill slots 0 to 9, so the copy lands in slot 10 and the count becomes 11.
  EXPECT_EQ(project.graphic_count, 11);
  EXPECT_EQ(graphic(10), graphic(source));
  EXPECT_EQ(project.graphic_strip_first, 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, NewGraphic,
                         ::testing::Values(NewCase{"graphic_2", 2}, NewCase{"blank_graphic_0", 0}),
                         harness::case_name);

TEST_F(GraphicsManagerTest, NewOnAFullStoreSaysSoAndWritesNothing) {
  open(6);
  // Only the count is raised to the limit. No graphic press is queued after the alert, because the
  // page goes back to its normal wait.
  project.graphic_count = static_cast<int16_t>(graphic_store_capacity());
  press_bar(kNewX);
  harness.answer_alert(1);
  leave();
  run_graphics_manager();
  ASSERT_EQ(harness.alerts.size(), 1u);
  EXPECT_EQ(harness.alerts[0].s1, kGraphicStoreFullAlert[0]);
  EXPECT_EQ(project.graphic_count, graphic_store_capacity());
}

TEST_F(GraphicsManagerTest, TheBarShowsTheModeAndItsButtonMarked) {
  open(6);
  // Each check runs at a poll, so it sees the page as the presses queued before it have left it.
  // The marked button shows ink at its sample pixel and the other one paper.
  harness.at_poll([&] {
    EXPECT_TRUE(harness::text_at(118, 189, "Gfx to EDIT?", kPaper, kInk));
    EXPECT_EQ(harness.pixel(1, 186), kInk) << "Edit marked";
    EXPECT_EQ(harness.pixel(51, 186), kPaper);
    EXPECT_TRUE(harness::text_at(280, 189, "Done", kInk, kPaper));
  });
  press_bar(kDeleteX);
  harness.at_poll([&] {
    EXPECT_TRUE(harness::text_at(118, 189, "Gfx to DELETE?", kPaper, kInk));
    EXPECT_EQ(harness.pixel(1, 186), kPaper);
    EXPECT_EQ(harness.pixel(51, 186), kInk) << "Delete marked";
  });
  press_bar(kEditX);
  harness.at_poll([&] { EXPECT_EQ(harness.pixel(1, 186), kInk) << "back in Edit mode"; });
  press_bar(kDoneX);
  run_graphics_manager();
}

TEST_F(GraphicsManagerTest, PressesInTheLastRowCountButNotInTheBandAboveTheBar) {
  open(300, 32);  // 10 rows of 20 cells; rows 160 to 184 are neither sheet nor bar
  harness.at_poll([] { rectfill(screen, 100, 100, 120, 120, 77); });
  harness.click(10, 170);
  harness.at_poll([&] { EXPECT_EQ(harness.pixel(110, 110), 77) << "not even redrawn"; });
  // Column 19 of row 9 is cell 199, the last on the sheet. With 300 graphics it scrolls instead of
  // choosing, and the new first graphic is 197.
  harness.click(19 * 16 + 8, 9 * 16 + 8);  // the ">" cell
  leave();
  run_graphics_manager();
  EXPECT_EQ(project.graphic_strip_first, 200 - 3);
}

TEST_F(GraphicsManagerTest, LeavingDrawsTheBlockEditorWithItsStripUnderTheTopBar) {
  open(6);
  // The three idle steps after the release must remain unread; if the page waited any longer,
  // fewer than three would be left.
  harness.key_down(KEY_ESC).idle(2).key_up(KEY_ESC).idle(3);
  run_graphics_manager();
  EXPECT_EQ(harness.steps_left(), 3u) << "it left when ESC went up";
  EXPECT_EQ(harness.pixel(200, 17), kPaper) << "the top bar reaches row bh + 1";
  EXPECT_TRUE(harness.area_is(0, 18, 16, 16, 3)) << "block 0 (graphic 0) in the strip at bh + 2";
}

// Ctrl+ESC does not leave: only the plain ESC after it does.
TEST_F(GraphicsManagerTest, CtrlEscDoesNotLeave) {
  open(6);
  // The result is dereferenced only after the run, once the queued steps have been played.
  const auto before = harness::press_with_ctrl(harness, KEY_ESC, false);
  leave();
  run_graphics_manager();
  EXPECT_EQ(harness.steps_left(), 0u) << "it left on the plain ESC";
  harness::expect_unchanged_since(*before);
}

}  // namespace
