// The anim editor screen: entry and exit rules for current_anim, the keys,
// the click regions and buttons, the top bar, refusals and the help page.
#include "animedit/anim_editor.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "anim/anim_list.h"
#include "animedit/anim_screen_fixture.h"
#include "platform/bitmap.h"
#include "support/ctrl_keys.h"

namespace {

using harness::InputScript;

// Each test queues its input and screen checks on the harness first and then calls
// run_anim_editor, which uses them up as it polls. Steps must therefore be queued in the order in
// which the editor will reach them, and a script needs a step that leaves the screen, or it runs
// out.
class AnimEditor : public AnimScreenTest {
 protected:
  void SetUp() override {
    AnimScreenTest::SetUp();
    // Queued after the base set-up has made the project and the screen, so that this poll comes
    // before anything a test adds to the script.
    entry();
  }
  // The screen starts by waiting for the left button's release: one poll.
  void entry() { harness.idle(); }
  // Three anims of different types, references 11..13.
  void three_anims(int current) {
    // The values are type, delay, reference block and frames. No block number occurs twice, so the
    // colour of a cell tells which anim and which frame it came from.
    build_anims({{kAnimLoopF, 2, 11, {21, 22, 23}},
                 {kAnimPpFwd, 5, 12, {31, 32}},
                 {kAnimOnce, 1, 13, {41}}});
    project.current_anim = static_cast<int16_t>(current);
  }
  // n anims without frames, reference i % 150 for anim i.
  void plain_anims(int n, int current) {
    // The remainder keeps references below the 200 blocks that the fixture makes. Anim 197 gets
    // block 47 and anim 201 gets block 51, which is how the scrolling tests recognise a cell.
    std::vector<AnimDef> defs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) defs[static_cast<size_t>(i)].reference = i % 150;
    build_anims(defs);
    project.current_anim = static_cast<int16_t>(current);
  }
  // The caller owns the copy. It is a bitmap of its own, so later drawing on the screen leaves it
  // as it was.
  BitmapPtr snapshot() const {
    BitmapPtr copy(create_bitmap_ex(8, screen->w, screen->h));
    blit(screen, copy.get(), 0, 0, 0, 0, screen->w, screen->h);
    return copy;
  }
  // Compares over the size of b, which must be no larger than the screen for the result to mean
  // anything about the screen's own pixels.
  static bool same_as(BITMAP* b) {
    for (int y = 0; y < b->h; ++y)
      for (int x = 0; x < b->w; ++x)
        if (getpixel(screen, x, y) != getpixel(b, x, y)) return false;
    return true;
  }
  // The top bar's number, ink on paper.
  static bool number_shown(const char* digits) { return ink_text_at(320 - 36, 16 / 2 - 3, digits); }
  // The type field is drawn the other way round from the number, paper on ink, so a name in the
  // wrong colours counts as not shown.
  static bool type_shown(const char* name) { return paper_text_at(272, 200 - 11, name); }
};

// --- entry and exit ------------------------------------------------------

struct ExitCase {
  const char* name;
  int anims;
  int current;  // on entry
  std::function<void(InputScript&)> input;
  int current_after;
  int count_after;
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class AnimEditorExit : public AnimEditor, public ::testing::WithParamInterface<ExitCase> {};

// The count of steps left matters as much as the project state. If the editor left too early, the
// ESC behind the tested input would remain in the script, and the check for 0 would fail.
TEST_P(AnimEditorExit, LeavesCurrentAnimOnAnAnimOrOnAStillBlock) {
  const ExitCase& c = GetParam();
  plain_anims(c.anims, c.current);
  c.input(harness);
  run_anim_editor();
  EXPECT_EQ(project.current_anim, c.current_after);
  EXPECT_EQ(project.anim_count, c.count_after);
  EXPECT_EQ(harness.steps_left(), 0u);
}

const auto kEsc = [](InputScript& s) { s.press(KEY_ESC); };
// The key list is captured by value because the returned function is kept in the test case and
// runs long after this call has ended.
const auto keys_then_esc = [](std::vector<int> keys) {
  return [=](InputScript& s) {
    for (int k : keys) s.press(k);
    s.press(KEY_ESC);
  };
};

// On leaving, current_anim is a valid index, or -1 when the list is empty: with 3 anims, 7 becomes
// 2 and -1 becomes 0, while 5 in an empty list becomes -1. New and paste put their anim behind the
// current one and select it, so from 1 of 3 both end on 2 of 4. Cutting the last anim steps back
// from 2 to 1. Key 1 and MAP have no ESC behind them, since they leave by themselves.
INSTANTIATE_TEST_SUITE_P(
    Rules, AnimEditorExit,
    ::testing::Values(ExitCase{"empty list with a still block selected", 0, -1, kEsc, -1, 0},
                      ExitCase{"empty list with a number out of a file", 0, 5, kEsc, -1, 0},
                      ExitCase{"anims with a still block selected", 3, -1, kEsc, 0, 3},
                      ExitCase{"a number beyond the list", 3, 7, kEsc, 2, 3},
                      ExitCase{"key 1 leaves", 3, 1, [](InputScript& s) { s.press(KEY_1); }, 1, 3},
                      ExitCase{"MAP leaves", 3, 1, [](InputScript& s) { s.click(160, 192); }, 1, 3},
                      ExitCase{"right stops on the last anim", 3, 1,
                               keys_then_esc({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}), 2, 3},
                      ExitCase{"left stops on anim 0", 3, 1,
                               keys_then_esc({KEY_LEFT, KEY_LEFT, KEY_LEFT}), 0, 3},
                      ExitCase{"new on an empty list", 0, -1, keys_then_esc({KEY_N}), 0, 1},
                      ExitCase{"new after the current anim", 3, 1, keys_then_esc({KEY_N}), 2, 4},
                      ExitCase{"cutting the only anim", 1, 0, keys_then_esc({KEY_X}), -1, 0},
                      ExitCase{"cutting the last of three", 3, 2, keys_then_esc({KEY_X}), 1, 2},
                      ExitCase{"copy then paste", 3, 1, keys_then_esc({KEY_C, KEY_V}), 2, 4}),
    harness::case_name);

TEST_F(AnimEditor, EntryMakesAnEmptyAnimAreaWhenThereIsNone) {
  project.anim_area.reset();
  // A count without an area behind it is stale. The editor has to reset it along with making the
  // area, or it would go on to read four anims that do not exist.
  project.anim_count = 4;
  harness.press(KEY_ESC);
  run_anim_editor();
  ASSERT_TRUE(project.anim_area);
  EXPECT_EQ(project.anim_area[kAnimTopSlot], kAnimEndMarker);
  int nonzero = 0;
  // Counting the nonzero bytes covers the whole area at once: one is allowed, the end marker
  // checked above, so the rest must be zero.
  for (int i = 0; i < kAnimAreaSize; ++i) nonzero += project.anim_area[i] != 0;
  EXPECT_EQ(nonzero, 1);
  EXPECT_EQ(project.anim_count, 0);
  EXPECT_EQ(project.current_anim, -1);
}

// --- the button bar and the click regions ---------------------------------

struct ClickCase {
  const char* name;
  int x, y;
  int count_after;
  int current_after;
  uint8_t clipboard_type;  // LOOPF: still anim 0's copy; PPFWD: anim 1 was copied
  bool leaves;
};
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class AnimEditorClick : public AnimEditor, public ::testing::WithParamInterface<ClickCase> {};

// Anim 0 is put on the clipboard and then anim 1 is made current, so the type in the clipboard's
// first byte shows whether the click copied anything. CUT copies too: it differs from COPY by the
// anim count, which falls from 3 to 2.
TEST_P(AnimEditorClick, ButtonsActInsideTheirClickRangesOnly) {
  const ClickCase& c = GetParam();
  three_anims(0);
  ASSERT_EQ(copy_anim(), AnimEditResult::kDone);  // anim 0 on the clipboard
  project.current_anim = 1;
  harness.click(c.x, c.y);
  // A click that leaves takes no ESC after it, because the unused key would show up in the steps
  // left.
  if (!c.leaves) harness.press(KEY_ESC);
  run_anim_editor();
  EXPECT_EQ(project.anim_count, c.count_after);
  EXPECT_EQ(project.current_anim, c.current_after);
  EXPECT_EQ(project.anim_clipboard[0], c.clipboard_type);
  EXPECT_EQ(harness.steps_left(), 0u);
}

constexpr uint8_t kOld = kAnimLoopF, kNew = kAnimPpFwd;

// The click ranges differ from the drawn boxes, so the cases sit on both sides of the edges: CUT
// acts at x 39 but not at 40, PASTE at 91 but not at 90, next at 260 but not at 261. A strip click
// at (40, 30) falls in column 40 / 16 = 2 of the first row and picks anim 2. At x 100 it is column
// 6, past the three anims, and the selection stays on 1.
INSTANTIATE_TEST_SUITE_P(
    Bar, AnimEditorClick,
    ::testing::Values(ClickCase{"CUT at its left edge", 0, 192, 2, 1, kNew, false},
                      ClickCase{"CUT at its right edge", 39, 192, 2, 1, kNew, false},
                      ClickCase{"gap after CUT", 40, 192, 3, 1, kOld, false},
                      ClickCase{"COPY", 41, 192, 3, 1, kNew, false},
                      ClickCase{"COPY's box beyond its range", 88, 192, 3, 1, kOld, false},
                      ClickCase{"PASTE's box before its range", 90, 192, 3, 1, kOld, false},
                      ClickCase{"PASTE", 91, 192, 4, 2, kOld, false},
                      ClickCase{"PASTE at its right edge", 144, 192, 4, 2, kOld, false},
                      ClickCase{"MAP's box before its range", 147, 192, 3, 1, kOld, false},
                      ClickCase{"MAP", 148, 192, 3, 1, kOld, true},
                      ClickCase{"NEW", 189, 192, 4, 2, kOld, false},
                      ClickCase{"NEW's box beyond its range", 227, 192, 3, 1, kOld, false},
                      ClickCase{"previous", 230, 192, 3, 0, kOld, false},
                      ClickCase{"next", 260, 192, 3, 2, kOld, false},
                      ClickCase{"next's box beyond its range", 261, 192, 3, 1, kOld, false},
                      ClickCase{"type field", 300, 199, 3, 1, kOld, false},
                      ClickCase{"the row between strip and bar", 0, 184, 3, 1, kOld, false},
                      ClickCase{"the row between top bar and strip", 40, 18, 3, 1, kOld, false},
                      ClickCase{"a strip cell picks its anim", 40, 30, 3, 2, kOld, false},
                      ClickCase{"a strip cell after the end", 100, 30, 3, 1, kOld, false}),
    harness::case_name);

// After scrolling, cell 0 holds the "<" marker, so the anims start one cell later: cell k shows
// anim 197 + k - 1. Cell 5 is therefore anim 201, and a pick that ignored the marker would give
// 202.
TEST_F(AnimEditor, StripScrollsForwardThenPicksByTheNewPosition) {
  plain_anims(250, 0);  // 20 x 10 cells of the strip hold 200
  bool scrolled_drawn = false, picked_drawn = false;
  harness.click(319, 18 + 9 * 16 + 8);  // the last cell: ">"
  // The check is only queued here and runs inside run_anim_editor, at the poll that follows the
  // click, when the strip has been redrawn. The flag starts as false, so a check that is not
  // reached fails the test too.
  harness.at_poll([&] {
    // Cell 1 now shows anim 197, whose reference block is 47.
    scrolled_drawn = marker_at(0, 18, "<") && cell_shows(16, 18, 47);
  });
  harness.click(5 * 16 + 3, 20);  // cell 5: anim 201
  harness.at_poll([&] { picked_drawn = number_shown("0201") && cell_shows(1, 1, 201 % 150); });
  harness.press(KEY_ESC);
  run_anim_editor();
  EXPECT_EQ(project.anim_strip_first, 197);
  EXPECT_EQ(project.current_anim, 201);
  EXPECT_TRUE(scrolled_drawn);
  EXPECT_TRUE(picked_drawn);
}

// The first turn has to give the same page as a click on ">". The second must change nothing,
// because the 250 - 197 = 53 anims left fit into the strip. The click on cell 5 then proves it,
// since it still finds anim 201.
TEST_F(AnimEditor, TheWheelScrollsTheStripAsItsArrowsDo) {
  plain_anims(250, 0);
  bool scrolled_drawn = false;
  harness.wheel(-1);
  harness.at_poll([&] { scrolled_drawn = marker_at(0, 18, "<") && cell_shows(16, 18, 47); });
  harness.wheel(-1);  // 53 left of 200 cells: nothing more to scroll
  harness.click(5 * 16 + 3, 20);
  harness.press(KEY_ESC);
  run_anim_editor();
  EXPECT_EQ(project.anim_strip_first, 197);
  EXPECT_EQ(project.current_anim, 201);
  EXPECT_TRUE(scrolled_drawn);
}

// --- the top bar -----------------------------------------------------------

TEST_F(AnimEditor, TopBarShowsReferenceFramesNumberAndType) {
  three_anims(1);
  bool shown = false;
  harness.at_poll([&] {
    // Anim 1 has two frames, at x 20 and 36, so the frame field must be plain ink from x 52 to its
    // end at 279. This catches frames left behind by a longer anim as well as a field that is not
    // cleared.
    shown = cell_shows(1, 1, 12) && cell_shows(20, 1, 31) && cell_shows(36, 1, 32) &&
            area_is(52, 1, 279 - 52 + 1, 16, kInk) && number_shown("0001") && type_shown("PPFWD");
  });
  harness.press(KEY_ESC);
  run_anim_editor();
  EXPECT_TRUE(shown);
}

// Frame k starts at x = 20 + 16 * k. Frame 16 starts at 276, left of the number at 284, and is
// expected as a whole cell. Frame 17 would start at 292 and must not be drawn.
TEST_F(AnimEditor, TopBarShowsOnlyTheFramesThatStartLeftOfTheNumber) {
  std::vector<int> frames;
  for (int k = 0; k < 20; ++k) frames.push_back(50 + k);
  build_anims({{kAnimLoopF, 0, 9, frames}});
  project.current_anim = 0;
  bool first_ones = false;
  // Starts at -1, so that a check that did not run cannot be mistaken for a count of 0 pixels.
  int later_pixels = -1;
  harness.at_poll([&] {
    // Frames 0..16 start at x = 20, 36, ..., 276; the last reaches x = 291.
    first_ones = cell_shows(20, 1, 50) && cell_shows(260, 1, 65) && cell_shows(276, 1, 66);
    // Looks for block 67, the block of frame 17, as the first frame that has to be left out. The
    // count covers the full width of the bar, so the frame is found wherever it might be drawn.
    later_pixels = 0;
    for (int y = 0; y < 18; ++y)
      for (int x = 0; x < 320; ++x) later_pixels += getpixel(screen, x, y) == colour_of(67);
  });
  harness.press(KEY_ESC);
  run_anim_editor();
  EXPECT_TRUE(first_ones);
  EXPECT_EQ(later_pixels, 0);
}

// Types 0 to 6 have names. For any other stored value, such as 10 or 200, the field has to show
// the question marks instead of reading past the names.
TEST_F(AnimEditor, TypeFieldNamesTheStoredTypesAndMarksOthers) {
  struct Case {
    uint8_t type;
    const char* name;
  };
  const Case cases[] = {{0, "NONE"},  {1, "LOOPF"}, {2, "LOOPR"}, {3, "ONCE"},  {4, "ONCEH"},
                        {5, "PPFWD"}, {6, "PPREV"}, {10, "????"}, {200, "????"}};
  for (const Case& c : cases) {
    build_anims({{c.type, 0, 9, {1}}});
    project.current_anim = 0;
    bool shown = false;
    harness.at_poll([&] { shown = type_shown(c.name); });
    harness.press(KEY_ESC);
    run_anim_editor();
    EXPECT_TRUE(shown) << "type " << int(c.type);
    // SetUp queued the release poll for one run only, and this loop runs the editor once for each
    // case.
    entry();  // for the next run
  }
}

// With no anim to read, the fields must still be drawn, as plain ink. The type field reaches from
// (263, 185) to the screen's corner, so 57 x 15 pixels cover it to the last one.
TEST_F(AnimEditor, EmptyListShowsNumberZeroAndEmptyFields) {
  bool shown = false;
  harness.at_poll([&] {
    shown = area_is(1, 1, 15, 16, kInk) && area_is(20, 1, 279 - 20 + 1, 16, kInk) &&
            number_shown("0000") && area_is(263, 185, 57, 15, kInk);
  });
  harness.press(KEY_ESC);
  run_anim_editor();
  EXPECT_TRUE(shown);
}

// A patch of a colour the editor does not draw here tells whether the top bar was redrawn: it
// survives if nothing was drawn and turns to ink otherwise. Ink is expected because these anims
// have no frames, which leaves the frame field empty at that place.
TEST_F(AnimEditor, PreviousOnAnimZeroRedrawsNothingNextOnTheLastRedraws) {
  plain_anims(2, 0);
  // The corners given to rectfill are both included, so the patch is 11 x 7 pixels, the size that
  // the checks below ask for.
  const auto scribble = [] { rectfill(screen, 100, 4, 110, 10, 77); };
  bool kept_after_left = false, gone_after_right = false;
  harness.at_poll(scribble).press(KEY_LEFT);
  harness.at_poll([&] { kept_after_left = area_is(100, 4, 11, 7, 77); });
  harness.press(KEY_RIGHT).press(KEY_RIGHT);  // to anim 1, then on the last anim
  // The patch is made again only after the two moves, since the redraw on reaching anim 1 would
  // already have removed it and proved nothing about the last anim.
  harness.at_poll(scribble).press(KEY_RIGHT);
  harness.at_poll([&] { gone_after_right = area_is(100, 4, 11, 7, kInk); });
  harness.press(KEY_ESC);
  run_anim_editor();
  EXPECT_TRUE(kept_after_left);
  EXPECT_TRUE(gone_after_right);
  EXPECT_EQ(project.current_anim, 1);
}

// --- refusals ----------------------------------------------------------------

struct RefusalCase {
  const char* name;
  int anims;   // without frames, except anim 0
  int frames;  // of anim 0
  int key;
  const char* alert;  // nullptr: nothing to tell
  int count_after;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class AnimEditorRefusal : public AnimEditor, public ::testing::WithParamInterface<RefusalCase> {};

// Compares the whole anim area byte by byte with a copy taken before the run, so an operation that
// moves data first and refuses afterwards is caught even if the anim count is right.
TEST_P(AnimEditorRefusal, RefusedOperationsTellWhyAndChangeNothing) {
  const RefusalCase& c = GetParam();
  std::vector<AnimDef> defs(static_cast<size_t>(c.anims));
  // The guard is for the cases without anims, where there is no first element to give frames to.
  if (c.anims > 0) defs[0].frames.assign(static_cast<size_t>(c.frames), 3);
  build_anims(defs);
  project.current_anim = 0;
  const std::vector<uint8_t> before(project.anim_area.get(),
                                    project.anim_area.get() + kAnimAreaSize);
  harness.press(c.key).press(KEY_ESC);
  if (c.alert) harness.answer_alert(1);
  run_anim_editor();
  if (c.alert) {
    ASSERT_EQ(harness.alerts.size(), 1u);
    EXPECT_EQ(harness.alerts[0],
              harness::alert_call(c.alert, nullptr, nullptr, "&OK", nullptr, 'o', 0));
  } else {
    EXPECT_TRUE(harness.alerts.empty());
  }
  EXPECT_EQ(project.anim_count, c.count_after);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), project.anim_area.get()));
}

// One anim of 16,371 frames leaves 16 bytes free, too few for a new anim.
constexpr int kFillingFrames = 16371;

// The 510-frame anim is refused by cut as well as by copy, and stays in the list, so a cut does
// not lose an anim that the clipboard cannot take. An operation with nothing to work on, such as a
// paste before any copy, is passed over without an alert.
INSTANTIATE_TEST_SUITE_P(
    Model, AnimEditorRefusal,
    ::testing::Values(
        RefusalCase{"new in a full area", 1, kFillingFrames, KEY_N, kAnimAreaFullText, 1},
        RefusalCase{"new after 2048 anims", kMaxAnims, 0, KEY_N, kTooManyAnimsText, kMaxAnims},
        RefusalCase{"copy of 510 frames", 1, 510, KEY_C, kTooLongToCopyText, 1},
        RefusalCase{"cut of 510 frames", 1, 510, KEY_X, kTooLongToCopyText, 1},
        RefusalCase{"paste before anything was copied", 1, 2, KEY_V, nullptr, 1},
        RefusalCase{"cut without anims", 0, 0, KEY_X, nullptr, 0},
        RefusalCase{"copy without anims", 0, 0, KEY_C, nullptr, 0}),
    harness::case_name);

// --- the rest of the keys -----------------------------------------------------

TEST_F(AnimEditor, HelpShowsWhileF1IsHeldAndRestoresTheScreen) {
  three_anims(0);
  BitmapPtr before;
  bool shown = false, restored = false;
  // Taken at a poll, when the editor has drawn itself. Taken before the run it would hold only the
  // cleared screen, and the comparison after the help page would fail.
  harness.at_poll([&] { before = snapshot(); });
  harness.key_down(KEY_F1);
  harness.at_poll([&] {
    shown = ink_text_at(10 + 30, 10 + 10, "Hotkeys for Anim Editor screen") &&
            ink_text_at(10 + 16, 10 + 130, "F1 = Show this help page");
  });
  harness.key_up(KEY_F1);
  harness.at_poll([&] { restored = same_as(before.get()); });
  harness.press(KEY_ESC);
  run_anim_editor();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(restored);
}

TEST_F(AnimEditor, GTogglesTheGridAndRedrawsTheStripWithBevels) {
  three_anims(0);
  bool bevelled = false;
  harness.press(KEY_G);
  harness.at_poll([&] {
    // Strip cell 0 covers (0, 18) to (15, 33). The bevel is read at these two corners, paper at
    // the top left and ink at the bottom right, and the third pixel shows that the inside keeps
    // the colour of reference block 11.
    bevelled = getpixel(screen, 0, 18) == kPaper && getpixel(screen, 15, 33) == kInk &&
               getpixel(screen, 5, 25) == colour_of(11);
  });
  harness.press(KEY_G).press(KEY_ESC);
  run_anim_editor();
  EXPECT_TRUE(bevelled);
  EXPECT_EQ(project.grid_on, 0);
}

// Wiping the screen together with setting the flag stands for a switch that lost the picture. The
// editor must draw both the top bar and the button bar again and clear the flag, or it would
// redraw at every turn.
TEST_F(AnimEditor, ADisplaySwitchRedrawsEverything) {
  three_anims(0);
  bool redrawn = false;
  harness.at_poll([] {
    clear_to_color(screen, 77);
    project.display_switched = 1;
  });
  harness.at_poll([&] { redrawn = cell_shows(1, 1, 11) && ink_text_at(8, 189, "CUT"); });
  harness.press(KEY_ESC);
  run_anim_editor();
  EXPECT_TRUE(redrawn);
  EXPECT_EQ(project.display_switched, 0);
}

struct FrameEditorCase {
  const char* name;
  int anims;
  std::function<void(InputScript&)> open;
};
void PrintTo(const FrameEditorCase& c, std::ostream* os) { *os << c.name; }

class AnimEditorOpensFrames : public AnimEditor,
                              public ::testing::WithParamInterface<FrameEditorCase> {};

TEST_P(AnimEditorOpensFrames, TheFrameEditorRunsAndTheEditorIsRedrawnAfter) {
  const FrameEditorCase& c = GetParam();
  plain_anims(c.anims, 0);
  bool frame_editor_shown = false, editor_back = false;
  c.open(harness);
  // Without anims the frame editor does not open, so its check and its ESC must stay out of the
  // script. That ESC would close the anim editor instead and leave the later steps unused.
  if (c.anims > 0) {
    harness.at_poll([&] { frame_editor_shown = ink_text_at(320 - 39, 189, "Done"); });
    harness.press(KEY_ESC);
  }
  // The two screens are told apart by their buttons: "CUT" stands at the left in this one, "Done"
  // at the right in the frame editor.
  harness.at_poll([&] { editor_back = ink_text_at(8, 189, "CUT"); });
  harness.press(KEY_ESC);
  run_anim_editor();
  EXPECT_EQ(frame_editor_shown, c.anims > 0);
  EXPECT_TRUE(editor_back);
}

// The click at y 17 still belongs to the top bar, while the click cases above show that y 18 does
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Ways, AnimEditorOpensFrames,
    ::testing::Values(
        FrameEditorCase{"key E", 2, [](InputScript& s) { s.press(KEY_E); }},
        FrameEditorCase{"a click on the top bar", 2, [](InputScript& s) { s.click(100, 17); }},
        FrameEditorCase{"key E without anims", 0, [](InputScript& s) { s.press(KEY_E); }}),
    harness::case_name);

TEST_F(AnimEditor, DoneInTheFrameEditorComesBackToThisScreenRedrawn) {
  three_anims(1);
  harness.press(KEY_E);
  harness.click(320 - 47, 195);  // "Done"
  bool back = false;
  harness.at_poll([&] {
    // Both screens show the reference block at (1, 1), so the cell alone would not prove the
    // return. The "CUT" button does that, and the cell shows that anim 1 is still the current one.
    back = ink_text_at(8, 189, "CUT") && cell_shows(1, 1, 12);  // anim 1's reference
  });
  harness.press(KEY_ESC);
  run_anim_editor();
  EXPECT_TRUE(back);
  EXPECT_EQ(harness.steps_left(), 0u);
}

}  // namespace

namespace {

// Letters and ESC typed in the frame editor go to Allegro's key buffer too;
// the anim editor goes on only once ESC is up and the buffer is empty, so
// that nothing typed there acts on the next dialog to read the buffer.
TEST_F(AnimEditor, KeysTypedInTheFrameEditorAreGoneWhenTheAnimEditorResumes) {
  {
    const int held = 30;  // polls ESC stays down after it closed the frame editor
    plain_anims(3, 1);
    bool buffer_empty = false, esc_up = false;
    // The three keys are put into Allegro's buffer while the frame editor is open. A buffered key
    // is its scancode shifted left by 8 plus its character, so the last one is a complete ESC and
    // the two letters carry a character alone.
    harness.press(KEY_E).at_poll([] {
      simulate_keypress('e');
      simulate_keypress('c');
      simulate_keypress(KEY_ESC << 8 | 27);
    });
    // ESC closes the frame editor at once but stays down for 30 polls. The check behind it must
    // find the key up and the buffer empty. An anim editor that went on earlier would take the
    // held key as its own ESC and leave, with steps still in the script.
    harness.hold(KEY_ESC, held).at_poll([&] {
      buffer_empty = !keypressed();
      esc_up = !key[KEY_ESC];
    });
    harness.press(KEY_ESC);
    run_anim_editor();
    EXPECT_TRUE(buffer_empty);
    EXPECT_TRUE(esc_up);
    EXPECT_EQ(harness.steps_left(), 0u) << "the anim editor left on the second ESC only";
  }
}

// Every key of the editor pressed with Ctrl does nothing of what it does
// alone: no edit, no copy, no move, no frame editor, nothing shown; the editor
// is left by the plain ESC after it. The clipboard holds another anim than
// the current one, so that a copy or a paste would show.
class AnimEditorCtrlKeys : public AnimEditor,
                           public ::testing::WithParamInterface<harness::CtrlCase> {};

TEST_P(AnimEditorCtrlKeys, DoNothingOfWhatTheKeyDoesAlone) {
  // Four anims, so that the current one, anim 2 after the RIGHT below, has a neighbour on each
  // side. Otherwise an unwanted move to the left or right could be stopped by the end of the list
  // and go unseen.
  build_anims({{kAnimLoopF, 2, 11, {21, 22, 23}},
               {kAnimPpFwd, 5, 12, {31, 32}},
               {kAnimOnce, 1, 13, {41}},
               {kAnimLoopR, 3, 14, {51, 52}}});
  project.current_anim = 1;
  harness.press(KEY_C).press(KEY_RIGHT);
  // The result is read only after the run, since the state to compare with is the one in the
  // middle of the script, after C and RIGHT have acted.
  const auto before = harness::press_with_ctrl(harness, GetParam().scancode, GetParam().shift);
  harness.press(KEY_ESC);
  run_anim_editor();
  EXPECT_EQ(harness.steps_left(), 0u) << "it left on the plain ESC";
  harness::expect_unchanged_since(*before);
  EXPECT_TRUE(harness.alerts.empty());
}

// ESC and 1 would leave the editor if Ctrl were ignored, which shows as an unused plain ESC. The
// other keys would show in the project, on the screen or as an alert.
INSTANTIATE_TEST_SUITE_P(
    EveryKey, AnimEditorCtrlKeys,
    ::testing::Values(harness::CtrlCase{"g", KEY_G}, harness::CtrlCase{"esc", KEY_ESC},
                      harness::CtrlCase{"1", KEY_1}, harness::CtrlCase{"f1", KEY_F1},
                      harness::CtrlCase{"e", KEY_E}, harness::CtrlCase{"x", KEY_X},
                      harness::CtrlCase{"c", KEY_C}, harness::CtrlCase{"v", KEY_V},
                      harness::CtrlCase{"n", KEY_N}, harness::CtrlCase{"left", KEY_LEFT},
                      harness::CtrlCase{"right", KEY_RIGHT}),
    harness::case_name);

}  // namespace
