// The frame editor screen: deleting and inserting frames through clicks, the
// type and delay fields, the reference block, the wrapped frame grid, and
// leaving.
#include "animedit/frame_editor.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "anim/anim_list.h"
#include "animedit/anim_screen_fixture.h"
#include "support/ctrl_keys.h"

namespace {

using harness::InputScript;

// Top-left corner of frame grid cell k (20 columns of 16 pixels from y 18).
harness::Point cell(int k) { return {k % 20 * 16, 18 + k / 20 * 16}; }
// Clicks the middle of the cell. Cell 25 has its corner at (80, 34), so the click goes to (88,
// 42). The 20 columns are fixed here, which also fits the 330 pixel wide screen.
void click_cell(InputScript& s, int k) { s.click(cell(k).x + 8, cell(k).y + 8); }
// Insert mode: pick these blocks from the block strip (block n in cell n),
// then the right button again.
void insert_blocks(InputScript& s, const std::vector<int>& blocks) {
  // In insert mode the blocks start at the top edge of the screen and not at y 18 as the frames
  // do. Block 50 is in column 10 of row 2, so its click goes to (168, 40). The closing right click
  // is needed because ESC is ignored while insert mode is open.
  s.click(100, 100, 2);
  for (int b : blocks) s.click(b % 20 * 16 + 8, b / 20 * 16 + 8);
  s.click(100, 100, 2);
}

class FrameEditor : public AnimScreenTest {
 protected:
  // The edited anim, anim 1, has its list between its neighbours' lists
  // (anim 2's above it, anim 0's below), so that every edit moves one of them
  // and leaves the other in place.
  const AnimDef below{kAnimLoopF, 2, 11, {21, 22, 23}};
  const AnimDef above{kAnimPpFwd, 4, 13, {41, 42}};
  // The defaults give a type and a delay that differ from both neighbours, so a field written to
  // the wrong record shows in expect_neighbours_intact.
  void edit(const std::vector<int>& frames, uint8_t type = kAnimOnce, int8_t delay = 5) {
    build_anims({below, AnimDef{type, delay, 12, frames}, above});
    project.current_anim = 1;
  }
  // Compares complete anims, frames included, and so finds a list that was moved without its
  // record being adjusted, or the other way round.
  void expect_neighbours_intact() {
    EXPECT_EQ(anim_content(0), below);
    EXPECT_EQ(anim_content(2), above);
  }
  // Reads the current anim and not always anim 1, since the test with the full area has a single
  // anim, number 0.
  std::vector<int> frames() const { return anim_content(project.current_anim).frames; }

  // The screen starts by waiting for the left button's release: one poll.
  void start() { harness.idle(); }

  // Offsets count from x 16, the right edge of the reference cell, as the field positions in the
  // drawing checks do.
  void click_top(int dx) { harness.click(16 + dx, 8); }
  // Each offset lies inside the text it clicks: "+" is drawn from offset 112 to 119 and "-" from
  // 152 to 159, while the type name starts at 8.
  static constexpr int kTypeField = 20, kPlus = 115, kMinus = 155;
};

// --- frame positions --------------------------------------------------------

struct PositionCase {
  const char* name;
  int screen_w;
  std::vector<int> frames;
  std::function<void(InputScript&)> input;
  std::vector<int> frames_after;
  // Where the arrow stands after the run, as a frame index. The number of frames is a valid value
  // too: it is the end cell.
  int pos_after;
};
void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

// Frame k shows block k + 1, so the list that remains tells exactly which frame was removed.
std::vector<int> one_to(int n) {
  std::vector<int> v;
  for (int i = 1; i <= n; ++i) v.push_back(i);
  return v;
}
// Works on a copy. The index counts from 0, so without(one_to(25), 20) lacks block 21.
std::vector<int> without(std::vector<int> v, size_t index) {
  v.erase(v.begin() + static_cast<long>(index));
  return v;
}

class FramePositions : public FrameEditor, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(FramePositions, ClicksAndPicksEditAtTheArrow) {
  const PositionCase& c = GetParam();
  // The sizes and the map have to suit the screen before the anims are built and the editor runs.
  // SetUp has already done this for a width of 320.
  if (c.screen_w != 320) use_screen(c.screen_w, 200);
  edit(c.frames);
  start();
  c.input(harness);
  harness.press(KEY_ESC);
  run_frame_editor();
  EXPECT_EQ(frames(), c.frames_after);
  EXPECT_EQ(project.frame_insert_pos, c.pos_after);
  expect_neighbours_intact();
  EXPECT_EQ(harness.steps_left(), 0u);
}

// The arrow starts at frame 0 in these cases. A click on another cell up to the end cell moves it
// there, a click on the cell where it stands deletes that frame, and each picked block goes in at
// the arrow and moves it on by one. For an anim without frames the end cell is cell 0, so a pick
// of block 7 gives one frame and arrow position 1.
INSTANTIATE_TEST_SUITE_P(
    Clicks, FramePositions,
    ::testing::Values(PositionCase{"a second click deletes and the arrow stays",
                                   320,
                                   {1, 2, 3, 4},
                                   [](InputScript& t) {
                                     click_cell(t, 2);
                                     // The arrow is on frame 2 by now, so this click deletes block
                                     // 3. Block 4 moves down into the cell, and the arrow stays at
                                     // 2.
                                     click_cell(t, 2);
                                   },
                                   {1, 2, 4},
                                   2},
                      PositionCase{"each further click deletes the next frame",
                                   320,
                                   {1, 2, 3, 4},
                                   [](InputScript& t) {
                                     // The first click sets the arrow on frame 1, the second
                                     // deletes block 2, and the third deletes block 3, which has
                                     // moved into the same cell.
                                     for (int i = 0; i < 3; ++i) click_cell(t, 1);
                                   },
                                   {1, 4},
                                   1},
                      PositionCase{"picks at the start go in order before the old frames",
                                   320,
                                   {1, 2},
                                   [](InputScript& t) {
                                     // Block 50 goes in at 0, 51 at 1 and 52 at 2. If the arrow
                                     // did not move with each pick, the blocks would end up in
                                     // reverse order.
                                     insert_blocks(t, {50, 51, 52});
                                   },
                                   {50, 51, 52, 1, 2},
                                   3},
                      PositionCase{"picks on the end cell are appended",
                                   320,
                                   {1, 2},
                                   [](InputScript& t) {
                                     // Two frames fill cells 0 and 1, so cell 2 is the end cell.
                                     // The arrow may stand there, which is the way to append.
                                     click_cell(t, 2);
                                     insert_blocks(t, {50, 51});
                                   },
                                   {1, 2, 50, 51},
                                   4},
                      PositionCase{"a second click on the end cell deletes nothing",
                                   320,
                                   {1, 2},
                                   [](InputScript& t) {
                                     click_cell(t, 2);
                                     // There is no frame under the end cell. A deletion here would
                                     // take bytes that belong to the neighbouring list.
                                     click_cell(t, 2);
                                   },
                                   {1, 2},
                                   2},
                      PositionCase{"a click beyond the end cell does nothing",
                                   320,
                                   {1, 2},
                                   [](InputScript& t) {
                                     click_cell(t, 5);
                                     // The click on cell 5 was past the end cell 2 and left the
                                     // arrow at 0, so block 50 goes in at the front.
                                     insert_blocks(t, {50});
                                   },
                                   {50, 1, 2},
                                   1},
                      PositionCase{"picks into an anim without frames",
                                   320,
                                   {},
                                   [](InputScript& t) { insert_blocks(t, {7}); },
                                   {7},
                                   1},
                      PositionCase{"right of the last whole column is the next row's first cell",
                                   330, one_to(25),
                                   [](InputScript& t) {
                                     // A width of 330 holds 20 whole columns and 10 pixels more.
                                     // The click is in column 325 / 16 = 20 of row 0, which counts
                                     // as position 0 * 20 + 20 = 20, the first cell of the second
                                     // row.
                                     t.click(325, 26);
                                     // The same position reached by its own cell. It deletes frame
                                     // 20 only if the click before it had really set the arrow
                                     // there.
                                     click_cell(t, 20);
                                   },
                                   without(one_to(25), 20), 20}),
    harness::case_name);

TEST_F(FrameEditor, AnInsertionIntoAFullAreaIsRefusedWithAnAlert) {
  // One anim whose 16,375 frames leave no free byte.
  build_anims({{kAnimLoopF, 0, 9, std::vector<int>(16375, 3)}});
  // These are four frames more than the 16,371 that leave 16 bytes free in the anim editor's
  // tests, so at 4 bytes a frame nothing is left. One more frame must be refused before anything
  // in the area is moved.
  project.current_anim = 0;
  start();
  insert_blocks(harness, {5});
  harness.answer_alert(1);
  harness.press(KEY_ESC);
  run_frame_editor();
  ASSERT_EQ(harness.alerts.size(), 1u);
  EXPECT_EQ(harness.alerts[0],
            harness::alert_call(kAnimAreaFullText, nullptr, nullptr, "&OK", nullptr, 'o', 0));
  EXPECT_EQ(frames().size(), 16375u);
}

// --- type and delay ------------------------------------------------------------

struct TypeCase {
  uint8_t start;
  int clicks;
  uint8_t after;
  const char* name;
};
void PrintTo(const TypeCase& c, std::ostream* os) {
  *os << int(c.start) << " clicked " << c.clicks << " times";
}

class FrameTypes : public FrameEditor, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(FrameTypes, TypeFieldClicksStepTheTypeAndShowItsName) {
  const TypeCase& c = GetParam();
  edit({1, 2}, c.start);
  start();
  // The clicks are queued here and take effect during the run. The check queued after them sees
  // the field after the last one.
  for (int i = 0; i < c.clicks; ++i) click_top(kTypeField);
  bool shown = false;
  harness.at_poll([&] { shown = ink_text_at(16 + 8, 5, c.name); });
  harness.press(KEY_ESC);
  run_frame_editor();
  EXPECT_EQ(anim_record(1).type, c.after);
  EXPECT_TRUE(shown);
  expect_neighbours_intact();
}

// The seven types 0 to 6 form a ring, so seven clicks come back to the start and one click on 6
// gives 0. An unknown type steps by one as well, 200 to 201, and keeps the question marks. 254
// goes to NONE and not to 255.
INSTANTIATE_TEST_SUITE_P(Clicks, FrameTypes,
                         ::testing::Values(TypeCase{kAnimNone, 7, kAnimNone, "NONE"},
                                           TypeCase{kAnimOnce, 7, kAnimOnce, "ONCE"},
                                           TypeCase{kAnimLoopR, 1, kAnimOnce, "ONCE"},
                                           TypeCase{kAnimPpRev, 1, kAnimNone, "NONE"},
                                           TypeCase{200, 1, 201, "????"},
                                           TypeCase{254, 1, kAnimNone, "NONE"}));

struct DelayCase {
  int start;
  int ups, downs;
  int after;
  const char* digits;
  bool redrawn;
};
void PrintTo(const DelayCase& c, std::ostream* os) {
  *os << c.start << " +" << c.ups << " -" << c.downs;
}

class FrameDelays : public FrameEditor, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(FrameDelays, PlusAndMinusKeepTheDelayWithinZeroTo99) {
  const DelayCase& c = GetParam();
  edit({1}, kAnimLoopF, static_cast<int8_t>(c.start));
  start();
  // The patch covers x 146 to 156 and y 9 to 12, inside the two digits drawn from (144, 5). It is
  // gone once the field is redrawn and stays if a click at a limit did nothing.
  harness.at_poll([] { rectfill(screen, 16 + 130, 9, 16 + 140, 12, 77); });  // in the field
  for (int i = 0; i < c.ups; ++i) click_top(kPlus);
  for (int i = 0; i < c.downs; ++i) click_top(kMinus);
  bool digits = false, scribble_kept = false;
  harness.at_poll([&] {
    scribble_kept = area_is(16 + 130, 9, 11, 4, 77);
    digits = paper_text_at(16 + 128, 5, c.digits);
  });
  harness.press(KEY_ESC);
  run_frame_editor();
  EXPECT_EQ(anim_record(1).delay, c.after);
  EXPECT_EQ(scribble_kept, !c.redrawn);
  // Without a redraw the patch still covers part of the digits, so they can be compared only when
  // the field was drawn again.
  if (c.redrawn) {
    EXPECT_TRUE(digits);
  }
}

// A click past a limit is refused without a redraw, so 98 with two clicks on plus ends at 99. A
// value already out of range may still move towards it: 120 ignores plus and goes down to 119, and
// -5 goes up to -4. Only the display is held to two digits, and the stored value keeps its own
// number.
INSTANTIATE_TEST_SUITE_P(
    Clicks, FrameDelays,
    ::testing::Values(DelayCase{99, 1, 0, 99, "99", false}, DelayCase{0, 0, 1, 0, "00", false},
                      DelayCase{98, 2, 0, 99, "99", true}, DelayCase{5, 0, 2, 3, "03", true},
                      DelayCase{50, 3, 1, 52, "52", true},
                      // Out of a damaged file: shown as 00..99.
                      DelayCase{120, 1, 1, 119, "99", true}, DelayCase{-5, 1, 0, -4, "00", true}));

// --- the reference block ----------------------------------------------------------

TEST_F(FrameEditor, APickedReferenceBlockReplacesTheReferenceOnly) {
  edit({1, 2, 3});
  // A brush other than 0 and other than the picked block, so that the 0 expected at the end must
  // come from the pick.
  project.current_brush = 3;
  start();
  harness.click(5, 8);           // the reference cell
  harness.click(7 * 16 + 8, 8);  // block 7 on the strip
  bool shown = false;
  harness.at_poll([&] { shown = cell_shows(1, 1, 7); });  // the frame editor's release wait
  harness.press(KEY_ESC);
  run_frame_editor();
  EXPECT_TRUE(shown);
  EXPECT_EQ(anim_content(1).reference, 7);
  EXPECT_EQ(frames(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(project.current_brush, 0);
  expect_neighbours_intact();
}

TEST_F(FrameEditor, TheRightButtonCancelsTheReferencePickWithoutOpeningInsertMode) {
  edit({1, 2, 3});
  start();
  // The button stays down for some polls after the cancel. The frame editor must wait for its
  // release, because a button still held would look like a new right click and open insert mode.
  harness.click(5, 8).mouse_down(2).idle(3).mouse_up().idle();  // right held a while
  harness.press(KEY_ESC);  // would be ignored in insert mode, and the script would run out
  run_frame_editor();
  EXPECT_EQ(anim_content(1).reference, 12);
  EXPECT_EQ(harness.steps_left(), 0u);
}

// --- drawing -------------------------------------------------------------------------

TEST_F(FrameEditor, ScreenShowsTheFieldsAndTheInstructions) {
  edit({4, 5}, kAnimPpRev, 7);
  start();
  bool shown = false;
  // Frame 0 is left out, since the arrow covers part of its cell. Frame 1 shows block 5, and the
  // end marker follows in cell 2.
  harness.at_poll([&] {
    shown = cell_shows(1, 1, 12) && ink_text_at(16 + 8, 5, "PPREV") &&
            ink_text_at(16 + 60, 5, "Delay") && ink_text_at(16 + 112, 5, "+") &&
            ink_text_at(16 + 152, 5, "-") && paper_text_at(16 + 128, 5, "07") &&
            ink_text_at(320 - 36, 5, "0001") && ink_text_at(320 - 39, 189, "Done") &&
            paper_text_at(0, 185, "1st lclick = set, 2nd lclick = del") &&
            paper_text_at(0, 193, "rclick = select blocks to insert") &&
            cell_shows(cell(1).x, cell(1).y, 5) && marker_at(cell(2).x, cell(2).y, "E");
  });
  harness.press(KEY_ESC);
  run_frame_editor();
  EXPECT_TRUE(shown);
}

TEST_F(FrameEditor, ManyFramesWrapOverTheFirstCellsAndTheEndCellFollowsTheLast) {
  // 20 x 11 = 220 cells; frame k shows block k % 150.
  std::vector<int> many;
  // Frames 220 to 222 do not fit into the 220 cells and go over cells 0 to 2, showing blocks 70 to
  // 72. The end cell lands on cell 3, and from cell 4 on the earlier frames stay, which is why
  // cell 4 still shows block 4.
  for (int k = 0; k < 223; ++k) many.push_back(k % 150);
  edit(many);
  start();
  bool wrapped = false;
  harness.at_poll([&] {
    wrapped = area_is(9, 18, 7, 16, colour_of(220 % 150)) &&  // right of the arrow
              cell_shows(cell(1).x, cell(1).y, 221 % 150) &&
              cell_shows(cell(2).x, cell(2).y, 222 % 150) && marker_at(cell(3).x, cell(3).y, "E") &&
              cell_shows(cell(4).x, cell(4).y, 4) &&
              cell_shows(cell(219).x, cell(219).y, 219 % 150);
  });
  harness.press(KEY_ESC);
  run_frame_editor();
  EXPECT_TRUE(wrapped);
}

TEST_F(FrameEditor, AnAnimWithoutFramesShowsTheEndCellUnderTheArrow) {
  edit({});
  start();
  bool shown = false;
  // The end marker itself is not compared because the arrow lies over it. The last check wants
  // cell 1 to be plain colour 0, since nothing follows the end cell.
  harness.at_poll([&] {
    // The arrow's ink edge and tip, its paper inside, the cell's paper beyond.
    shown = getpixel(screen, 0, 26) == kInk && getpixel(screen, 7, 26) == kInk &&
            getpixel(screen, 3, 26) == kPaper && getpixel(screen, 14, 20) == kPaper &&
            area_is(16, 18, 16, 16, 0);
  });
  harness.press(KEY_ESC);
  run_frame_editor();
  EXPECT_TRUE(shown);
}

TEST_F(FrameEditor, GTogglesTheGridBevelOnFrameCells) {
  edit({4, 5});
  start();
  bool bevelled = false;
  harness.press(KEY_G);
  harness.at_poll([&] {
    // Read on cell 1, from (16, 18) to (31, 33), because the arrow on cell 0 would hide part of
    // the bevel.
    bevelled = getpixel(screen, 16, 18) == kPaper && getpixel(screen, 31, 33) == kInk &&
               getpixel(screen, 20, 25) == colour_of(5);
  });
  harness.press(KEY_ESC);
  run_frame_editor();
  EXPECT_TRUE(bevelled);
  // Grid on is stored as -1 and off as 0, so code that compares the field with 1 would miss it.
  EXPECT_EQ(project.grid_on, -1);
}

// --- leaving ---------------------------------------------------------------------------

// The anim editor redraws itself afterwards (tests/anim/anim_editor_test.cpp).
TEST_F(FrameEditor, DoneLeaves) {
  edit({4});
  start();
  // The button's click range starts at x 273. This click at 272 must do nothing: if it left the
  // editor, the next click would remain in the script and the check for 0 steps would fail.
  harness.click(320 - 48, 195);  // just left of "Done"
  harness.click(320 - 47, 195);
  EXPECT_TRUE(run_frame_editor());
  EXPECT_EQ(harness.steps_left(), 0u);
}

TEST_F(FrameEditor, ARecordWhoseFramesSpanMoreThanTheAreaOpensAndLeaves) {
  edit({1, 2});
  AnimRecord a = anim_record(1);
  // The distance between the two ends is 2^32 - 8, which does not fit into a signed 32-bit number.
  // A frame count taken by plain 32-bit subtraction would overflow, so the editor must cope with
  // such a record when it draws and when it is clicked.
  a.first_frame = INT32_MIN + 4;
  a.end_frame = INT32_MAX - 3;
  store_anim_record(1, a);
  start();
  click_cell(harness, 0);  // frames outside the area cannot be edited
  harness.press(KEY_ESC);
  run_frame_editor();
  EXPECT_EQ(anim_record(1).first_frame, INT32_MIN + 4);
  expect_neighbours_intact();
}

TEST_F(FrameEditor, WithoutAnimsItDoesNotOpen) {
  build_anims({});
  project.current_anim = 0;
  // A mark that has to survive: together with the untouched screen it shows that the editor turned
  // back before it changed anything. The false result tells the caller that no screen was opened,
  // whereas leaving by "Done" gives true.
  project.frame_insert_pos = 3;
  EXPECT_FALSE(run_frame_editor());  // any poll would fail: the script is empty
  EXPECT_EQ(project.frame_insert_pos, 3);
  EXPECT_TRUE(area_is(0, 0, 320, 200, kClear));
}

// ESC and G pressed with Ctrl do nothing: the grid stays, the screen too,
// and the editor is left by the plain ESC after them.
class FrameEditorCtrlKeys : public FrameEditor,
                            public ::testing::WithParamInterface<harness::CtrlCase> {};

TEST_P(FrameEditorCtrlKeys, DoNothingOfWhatTheKeyDoesAlone) {
  edit({4, 5});
  start();
  // Nothing is edited before this, so the grid is still off. A G that acted in spite of Ctrl would
  // switch it on and change the pixels of the frame cells, and an ESC that acted would leave the
  // plain ESC below unused.
  const auto before = harness::press_with_ctrl(harness, GetParam().scancode, GetParam().shift);
  harness.press(KEY_ESC);
  EXPECT_TRUE(run_frame_editor());
  EXPECT_EQ(harness.steps_left(), 0u) << "it left on the plain ESC";
  harness::expect_unchanged_since(*before);
}

INSTANTIATE_TEST_SUITE_P(EveryKey, FrameEditorCtrlKeys,
                         ::testing::Values(harness::CtrlCase{"esc", KEY_ESC},
                                           harness::CtrlCase{"g", KEY_G}),
                         harness::case_name);

}  // namespace
