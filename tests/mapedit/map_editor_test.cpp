// The map editor's loop under the scripted harness: keys, buttons, painting,
// undo, dumps, loading and saving.
#include "mapedit/map_editor.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "model/map_file.h"
#include "model/map_file_fixture.h"
#include "support/ctrl_keys.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"

namespace {

using editor_test::EditorTest;
using editor_test::Geometry;
using editor_test::Rows;
using editor_test::set_brush;
using harness::alert_call;

class MapEditor : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    open({});
  }
  // Ends the script with a confirmed ESC and runs the editor.
  void run_then_quit() {
    harness.press(KEY_ESC);
    harness.answer_alert(1);
    run_map_editor();
  }
  // The top-left screen cell shows the map cell at the view position.
  bool view_shows_its_position() const {
    return cell_is(0, 0, block_colour(pattern_block(project.view_x, project.view_y)));
  }
  const harness::AlertCall quit_question = alert_call(
      "Sure you want to quit?", "Unsaved data will be lost!", nullptr, "&OK", "&Cancel", 'o', 'c');
};

// Runs a test inside a scratch directory, where the dumps go.
class InScratchDir {
 public:
  InScratchDir() : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
  }
  ~InScratchDir() { std::filesystem::current_path(old_); }
  std::string operator/(const std::string& name) const { return dir_ / name; }

 private:
  map_test::ScratchDir dir_;
  std::filesystem::path old_;
};

// --- the loop itself ---------------------------------------------------------

TEST_F(MapEditor, EscAsksBeforeQuittingAndCancelKeepsEditing) {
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

TEST_F(MapEditor, WithoutAProjectItAsksForOneAndReturnsWhenTheUserGivesUp) {
  // A layer the map does not have: no cells to edit.
  project.current_layer = 1;
  harness.answer_alert(2);  // LOAD
  harness.cancel_file_select();
  run_map_editor();  // any poll would fail: the script is empty
  ASSERT_EQ(harness.alerts.size(), 1u);
  EXPECT_EQ(harness.alerts[0].s1, "Do you want to start a new");
  EXPECT_EQ(harness.polls(), 0);
}

TEST_F(MapEditor, WithoutAProjectItEditsTheOneItIsGiven) {
  InScratchDir dir;
  map_test::set_map_file_name(dir / "given.fmp");
  cell(3, 2) = block_cell(8);
  ASSERT_EQ(save_map(), SaveResult::kSaved);
  reset_project();
  harness.answer_alert(2);
  harness.answer_file_select(dir / "given.fmp");
  run_then_quit();
  EXPECT_TRUE(cell_is(3, 2, block_colour(8)));
  EXPECT_TRUE(text_at(6, 185, "NEW", false, 7));
}

TEST_F(MapEditor, ADisplaySwitchRedrawsTheWholeScreen) {
  harness.idle().at_poll([] {
    rectfill(screen, 10, 10, 40, 190, 5);  // what another program left behind
    project.display_switched = 1;
  });
  harness.idle();
  run_then_quit();
  EXPECT_EQ(project.display_switched, 0);
  EXPECT_TRUE(cell_is(1, 1, block_colour(pattern_block(1, 1))));
  EXPECT_TRUE(text_at(6, 185, "NEW", false, 7));
}

TEST_F(MapEditor, ExitAsksAndQuitsOnOk) {
  harness.click(10, 195);
  harness.answer_alert(1);
  run_map_editor();
  ASSERT_EQ(harness.alerts.size(), 1u);
  EXPECT_EQ(harness.alerts[0], alert_call("This will exit Zorwick", "Unsaved data will be lost!",
                                          nullptr, "&OK", "&Cancel", 'o', 'c'));
}

TEST_F(MapEditor, NewAsksFirstThenStartsAnotherProject) {
  InScratchDir dir;
  map_test::set_map_file_name(dir / "next.fmp");
  cell(0, 0) = block_cell(6);
  ASSERT_EQ(save_map(), SaveResult::kSaved);
  cell(0, 0) = block_cell(0);

  harness.click(10, 188);
  harness.answer_alert(2);  // Cancel: the project stays
  harness.click(10, 188);
  harness.answer_alert(1);
  harness.answer_alert(2);  // LOAD, in the new-project question
  harness.answer_file_select(dir / "next.fmp");
  run_then_quit();

  ASSERT_GE(harness.alerts.size(), 3u);
  EXPECT_EQ(harness.alerts[0],
            alert_call("This will erase the current project!", "Unsaved data will be lost!",
                       nullptr, "&OK", "&Cancel", 'o', 'c'));
  EXPECT_EQ(harness.alerts[2].s1, "Do you want to start a new");
  EXPECT_EQ(cell(0, 0), block_cell(6));
  EXPECT_TRUE(cell_is(0, 0, block_colour(6)));
}

TEST_F(MapEditor, IOpensTheAuthorDialogAndRedrawsAfterIt) {
  harness.press(KEY_I);
  harness.answer_dialog([](DIALOG* d) {
    rectfill(screen, 0, 0, 319, 199, 3);  // the dialog's picture
    return harness::find_dialog_object(d, "&Done");
  });
  run_then_quit();
  ASSERT_EQ(harness.dialogs.size(), 1u);
  EXPECT_TRUE(cell_is(2, 2, block_colour(pattern_block(2, 2))));
  EXPECT_TRUE(text_at(6, 185, "NEW", false, 7));
}

TEST_F(MapEditor, ScreenChangesTheModeAndRedrawsInTheNewLayout) {
  harness.click(180, 188);
  harness.answer_alert(1);
  harness.answer_mode_select(640, 480, 16);
  run_then_quit();
  EXPECT_EQ(project.panel_height, 32);
  EXPECT_EQ(project.screen_depth, 8);  // the project keeps its depth
  ASSERT_EQ(screen->w, 640);
  EXPECT_TRUE(text_at(22, 480 - 27, "NEW"));
  EXPECT_TRUE(cell_is(19, 13, block_colour(pattern_block(19, 13))));
}

// --- screens that take over and return ----------------------------------------------

struct SubScreenCase {
  const char* name;
  std::function<void(harness::ScriptedBackend&)> open;
};

void PrintTo(const SubScreenCase& c, std::ostream* os) { *os << c.name; }

class SubScreens : public MapEditor, public ::testing::WithParamInterface<SubScreenCase> {};

// A dialog that covers the whole screen before it is closed with `object`.
harness::DialogAnswer cover_then_close(int object) {
  return [object](DIALOG*) {
    rectfill(screen, 0, 0, 319, 199, 3);
    return object;
  };
}

// Each of them draws over the whole screen and returns to the editor, which
// then draws its own screen again: the panel, and the map with the anim cell
// by its reference block, as before.
TEST_P(SubScreens, TheEditorRedrawsItselfAfterThem) {
  editor_test::add_anim(3, {4});
  cell(1, 1) = anim_cell(0);
  GetParam().open(harness);
  bool panel = false, map = false;
  harness.at_poll([&] {
    panel = harness.area_is(0, 186, 2, 6, kPaper) && harness.pixel(1, 198) == kPaper &&
            text_at(6, 185, "NEW", false, 7);
    map = cell_is(1, 1, block_colour(3)) && cell_is(2, 2, block_colour(pattern_block(2, 2)));
  });
  run_then_quit();
  EXPECT_TRUE(panel);
  EXPECT_TRUE(map);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SubScreens,
    ::testing::Values(SubScreenCase{"export cancelled",
                                    [](harness::ScriptedBackend& h) {
                                      h.click(180, 195);
                                      h.answer_dialog(cover_then_close(16));  // &Cancel
                                    }},
                      SubScreenCase{"resize cancelled",
                                    [](harness::ScriptedBackend& h) {
                                      h.click(120, 195);
                                      h.answer_dialog(cover_then_close(12));  // &Cancel
                                    }},
                      SubScreenCase{"resize refused",
                                    [](harness::ScriptedBackend& h) {
                                      h.click(120, 195);
                                      h.answer_dialog([](DIALOG* d) {
                                        harness::type_into(d[17], "0015");
                                        return cover_then_close(11)(d);  // &Resize
                                      });
                                      h.answer_alert(1);  // "Map width too small (min 16)"
                                    }},
                      // The preview plays the anim: after one tick its cell shows frame 4.
                      SubScreenCase{
                          "anim preview",
                          [](harness::ScriptedBackend& h) { h.press(KEY_A).press(KEY_ESC); }}),
    harness::case_name);

// --- scrolling -----------------------------------------------------------------

struct ArrowCase {
  const char* name;
  int scancode;
  int dx, dy;
};

class Arrows : public MapEditor, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(Arrows, MoveOneBlockPerPressHoweverLongTheKeyIsHeld) {
  project.view_x = project.view_y = 5;
  harness.hold(GetParam().scancode, 40).press(GetParam().scancode);
  run_then_quit();
  EXPECT_EQ(project.view_x, 5 + 2 * GetParam().dx);
  EXPECT_EQ(project.view_y, 5 + 2 * GetParam().dy);
  EXPECT_TRUE(view_shows_its_position());
}

INSTANTIATE_TEST_SUITE_P(Directions, Arrows,
                         ::testing::Values(ArrowCase{"left", KEY_LEFT, -1, 0},
                                           ArrowCase{"right", KEY_RIGHT, 1, 0},
                                           ArrowCase{"up", KEY_UP, 0, -1},
                                           ArrowCase{"down", KEY_DOWN, 0, 1}),
                         harness::case_name);

struct ScrollCase {
  const char* name;
  int map_w, map_h;
  int scancode;
  bool shift;
  int from_x, from_y;
  int to_x, to_y;
};

class Scrolling : public MapEditor, public ::testing::WithParamInterface<ScrollCase> {};

// A 20 x 11 view: a screenful is 20 columns or 11 rows, and the view stops
// where the map's last column or row is at its edge.
TEST_P(Scrolling, StopsAtTheMapsEdges) {
  const ScrollCase& c = GetParam();
  set_map_size(c.map_w, c.map_h);
  project.view_x = static_cast<int16_t>(c.from_x);
  project.view_y = static_cast<int16_t>(c.from_y);
  harness.press(c.scancode, c.shift ? KB_SHIFT_FLAG : 0);
  run_then_quit();
  EXPECT_EQ(project.view_x, c.to_x);
  EXPECT_EQ(project.view_y, c.to_y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Scrolling,
    ::testing::Values(ScrollCase{"shift_right", 100, 100, KEY_RIGHT, true, 70, 0, 80, 0},
                      ScrollCase{"shift_right_at_the_edge", 100, 100, KEY_RIGHT, true, 80, 0, 80,
                                 0},
                      ScrollCase{"shift_left", 100, 100, KEY_LEFT, true, 25, 0, 5, 0},
                      ScrollCase{"shift_left_clamps_at_0", 100, 100, KEY_LEFT, true, 5, 0, 0, 0},
                      ScrollCase{"shift_down", 100, 100, KEY_DOWN, true, 0, 50, 0, 61},
                      ScrollCase{"shift_down_clamps", 100, 100, KEY_DOWN, true, 0, 85, 0, 89},
                      ScrollCase{"shift_up_clamps_at_0", 100, 100, KEY_UP, true, 0, 3, 0, 0},
                      ScrollCase{"right_at_the_edge", 100, 100, KEY_RIGHT, false, 80, 0, 80, 0},
                      ScrollCase{"down_at_the_edge", 100, 100, KEY_DOWN, false, 0, 89, 0, 89},
                      ScrollCase{"left_at_0", 100, 100, KEY_LEFT, false, 0, 0, 0, 0},
                      // A map smaller than the view keeps the view at 0.
                      ScrollCase{"shift_right_small_map", 16, 8, KEY_RIGHT, true, 0, 0, 0, 0},
                      ScrollCase{"shift_down_small_map", 16, 8, KEY_DOWN, true, 0, 0, 0, 0},
                      ScrollCase{"right_small_map", 16, 8, KEY_RIGHT, false, 0, 0, 0, 0}),
    harness::case_name);

// --- painting and undo -----------------------------------------------------------

class Strokes : public MapEditor {
 protected:
  void SetUp() override {
    MapEditor::SetUp();
    set_layer({
        "1111111111111111",
        "1111111111111111",
        "1122221111111111",
        "1122221111111111",
        "1111111111111111",
        "1111111111111111",
        "1111111111111111",
        "1111111111111111",
    });
    project.current_block = 4;
  }
};

TEST_F(Strokes, AStrokeIsOneUndoStepAndASecondUndoRedoes) {
  const Rows before = layer_rows();
  harness.drag_cells({{1, 0}, {2, 0}, {2, 1}, {9, 1}}, 16, 16);
  Rows painted;
  harness.at_poll([&] { painted = layer_rows(); });
  harness.press_shift(KEY_Z);
  Rows undone;
  harness.at_poll([&] { undone = layer_rows(); });
  harness.at_poll([&] { EXPECT_TRUE(cell_is(2, 1, block_colour(1))); });
  harness.press_shift(KEY_Z);
  run_then_quit();

  EXPECT_EQ(painted[0], "1441111111111111");
  // The jump from (2, 1) to (9, 1) between two samples paints every cell
  // between them.
  EXPECT_EQ(painted[1], "1144444444111111");
  EXPECT_EQ(undone, before);
  EXPECT_EQ(layer_rows(), painted);
  EXPECT_TRUE(cell_is(2, 1, block_colour(4)));
}

TEST_F(Strokes, UndoBeforeAnyPaintOrAfterALoadDoesNothing) {
  InScratchDir dir;
  map_test::set_map_file_name(dir / "saved.fmp");
  cell(5, 5) = block_cell(9);
  ASSERT_EQ(save_map(), SaveResult::kSaved);
  const Rows saved = layer_rows();
  cell(5, 5) = block_cell(1);

  harness.press_shift(KEY_Z);
  harness.drag_cells({{0, 0}}, 16, 16);
  // LOAD replaces the project, and with it the undo copy.
  harness.click(40, 188);
  harness.answer_alert(1);
  harness.answer_file_select(dir / "saved.fmp");
  harness.press_shift(KEY_Z);
  run_then_quit();

  EXPECT_EQ(layer_rows(), saved);
  EXPECT_FALSE(project.undo_cells);
}

TEST_F(Strokes, FUndoesLikeAStroke) {
  harness.move(3 * 16 + 4, 2 * 16 + 4).press(KEY_F);
  Rows filled;
  harness.at_poll([&] { filled = layer_rows(); });
  harness.press_shift(KEY_Z);
  run_then_quit();
  EXPECT_EQ(filled[2], "1144441111111111");
  EXPECT_EQ(filled[3], "1144441111111111");
  EXPECT_EQ(layer_rows()[2], "1122221111111111");
}

TEST_F(Strokes, BrushNumbersChooseOnlySlotsThatHoldABrush) {
  set_brush(2, 1, 1, "5");
  harness.click(245, 188);  // brush 3: empty
  int after_empty = -1;
  harness.at_poll([&] { after_empty = project.current_brush; });
  harness.click(236, 188);  // brush 2
  harness.drag_cells({{0, 0}}, 16, 16);
  run_then_quit();
  EXPECT_EQ(after_empty, 0);
  EXPECT_EQ(project.current_brush, 2);
  EXPECT_TRUE(text_at(235, 185, "2", true, 7));
  EXPECT_EQ(layer_rows()[0], "5111111111111111");
}

TEST_F(Strokes, TheRightButtonsPickerChoosesTheBlockToPaintWith) {
  harness.click(100, 100, 2);
  harness.click(3 * 16 + 8, 8);  // block 3 on the picker's first page
  harness.drag_cells({{5, 5}}, 16, 16);
  run_then_quit();
  EXPECT_EQ(project.current_block, 3);
  EXPECT_EQ(cell(5, 5), block_cell(3));
  EXPECT_TRUE(cell_is(4, 5, block_colour(1)));  // the editor's own picture is back
}

TEST_F(Strokes, PTakesTheBlockUnderThePointerAndFullStopTheNextOne) {
  harness.move(2 * 16 + 8, 2 * 16 + 8).press(KEY_P);
  int picked = -1;
  harness.at_poll([&] { picked = project.current_block; });
  harness.press(KEY_STOP);
  harness.drag_cells({{0, 0}}, 16, 16);
  run_then_quit();
  EXPECT_EQ(picked, 2);
  EXPECT_EQ(cell(0, 0), block_cell(3));
}

struct BlockEditorCase {
  const char* name;
  std::function<void(harness::ScriptedBackend&)> open;
};

class LeavingTheBlockEditor : public Strokes,
                              public ::testing::WithParamInterface<BlockEditorCase> {};

// The block editor may renumber the blocks, so an undo copy made before it
// would bring back cells of the old numbering: there is none afterwards.
TEST_P(LeavingTheBlockEditor, DropsTheUndoCopyAndRedraws) {
  harness.drag_cells({{0, 0}}, 16, 16);
  GetParam().open(harness);
  harness.press(KEY_1);  // leaves the block editor
  harness.press_shift(KEY_Z);
  run_then_quit();
  EXPECT_EQ(cell(0, 0), block_cell(4));
  EXPECT_FALSE(project.undo_cells);
  EXPECT_TRUE(cell_is(0, 0, block_colour(4)));
  EXPECT_TRUE(text_at(6, 185, "NEW", false, 7));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LeavingTheBlockEditor,
    ::testing::Values(BlockEditorCase{"key_2", [](harness::ScriptedBackend& h) { h.press(KEY_2); }},
                      BlockEditorCase{"blks_button",
                                      [](harness::ScriptedBackend& h) { h.click(80, 188); }}),
    harness::case_name);

// --- keys that show things ---------------------------------------------------------

TEST_F(MapEditor, GridTogglesTheCrossUnderTheMouse) {
  harness.move(5 * 16 + 3, 2 * 16 + 3).press(KEY_G);
  bool cross = false;
  harness.at_poll([&] { cross = harness.pixel(5 * 16, 2 * 16) == kPaper; });
  harness.press(KEY_G);
  run_then_quit();
  EXPECT_TRUE(cross);
  EXPECT_EQ(project.grid_on, 0);
  EXPECT_TRUE(cell_is(5, 2, block_colour(pattern_block(5, 2))));
}

TEST_F(MapEditor, RShowsTheAnimLetterWhileHeld) {
  editor_test::add_anim(3, {4});
  cell(1, 1) = anim_cell(0);
  bool shown = false;
  harness.key_down(KEY_R).at_poll([&] { shown = text_at(16 + 4, 16 + 4, "A"); }).key_up(KEY_R);
  run_then_quit();
  EXPECT_TRUE(shown);
  EXPECT_EQ(project.reveal_anims, 0);
  EXPECT_TRUE(cell_is(1, 1, block_colour(3)));
}

TEST_F(MapEditor, HelpPageShowsWhileF1IsHeldAndTheScreenComesBack) {
  BitmapPtr before;
  harness.idle().at_poll([&] { before = copy_of_screen(); });
  bool shown = false;
  harness.key_down(KEY_F1)
      .at_poll([&] {
        shown = text_at(10 + 34, 10 + 10, "Hotkeys for Map Editor screen") &&
                text_at(10 + 16, 10 + 160, "SHIFT + Arrow keys = Move 1 screen") &&
                text_at(10 + 16, 10 + 170, "Ctrl + Z = Undo, Y = Redo, S = Save");
      })
      .key_up(KEY_F1);
  run_then_quit();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(unchanged(before.get(), 0, 0, 320, 184));
}

TEST_F(MapEditor, DumpWritesTheMapAreaWithoutThePanel) {
  InScratchDir dir;
  open({640, 480, 32, 32, 40, 30});
  BitmapPtr shown;
  harness.idle().at_poll([&] { shown = copy_of_screen(); });
  harness.press(KEY_D);
  run_then_quit();

  PALETTE pal;
  BitmapPtr dump(load_bitmap("scrndump.tga", pal));
  ASSERT_TRUE(dump);
  EXPECT_EQ(dump->w, 640);
  EXPECT_EQ(dump->h, 448);
  for (int y = 0; y < 448; y += 7)
    for (int x = 0; x < 640; x += 5)
      ASSERT_EQ(getpixel(dump.get(), x, y), getpixel(shown.get(), x, y)) << x << ", " << y;
}

TEST_F(MapEditor, ShiftDDumpsTheWholeLayerAndRedrawsTheEditor) {
  InScratchDir dir;
  open({320, 200, 16, 16, 40, 30});
  harness.press_shift(KEY_D);
  run_then_quit();

  EXPECT_TRUE(harness.alerts.size() == 1u);  // only the quit question
  PALETTE pal;
  BitmapPtr dump(load_bitmap("scrndump.tga", pal));
  ASSERT_TRUE(dump);
  EXPECT_EQ(dump->w, 40 * 16);
  EXPECT_EQ(dump->h, 30 * 16);
  for (int y = 0; y < 30; y += 3)
    for (int x = 0; x < 40; x += 3)
      ASSERT_EQ(getpixel(dump.get(), x * 16 + 8, y * 16 + 8), block_colour(pattern_block(x, y)))
          << x << ", " << y;
  // The "This may take a long time..." line is gone again.
  EXPECT_TRUE(cell_is(0, 0, block_colour(pattern_block(0, 0))));
}

// --- keys with Ctrl ---------------------------------------------------------------

// Every key of the editor's tables pressed with Ctrl does nothing of what it
// does alone: no change of the map, the view, the current block or layer or
// the grid, nothing shown while it is held, no question, no sub-screen, no
// file, and the undo copy is still there (Shift+Z with Ctrl undoes nothing).
// The scene is set so that each key alone would show: a view that can move
// every way, a second layer that is current, an anim, a stroke to undo, and
// the pointer over a cell of another block than the current one.
class CtrlKeys : public MapEditor, public ::testing::WithParamInterface<harness::CtrlCase> {};

TEST_P(CtrlKeys, DoNothingOfWhatTheKeyDoesAlone) {
  InScratchDir dir;
  const size_t cells = static_cast<size_t>(project.map_width) * project.map_height;
  project.layers[1].reset(new int16_t[cells]);
  std::copy_n(project.layers[0].get(), cells, project.layers[1].get());
  project.current_layer = 1;
  editor_test::add_anim(7, {8, 9});
  cell(10, 9) = anim_cell(0);
  project.view_x = project.view_y = 5;
  project.current_block = 5;
  harness.drag_cells({{2, 2}, {3, 2}}, 16, 16);
  harness.move(8 * 16 + 4, 6 * 16 + 4);
  const auto before = harness::press_with_ctrl(harness, GetParam().scancode, GetParam().shift);
  run_then_quit();

  harness::expect_unchanged_since(*before);
  EXPECT_EQ(harness.steps_left(), 1u) << "it quit at the last ESC, on its press";
  ASSERT_EQ(harness.alerts.size(), 1u);
  EXPECT_EQ(harness.alerts[0], quit_question);
  EXPECT_TRUE(harness.dialogs.empty());
  EXPECT_TRUE(harness.file_selects.empty());
  EXPECT_FALSE(std::filesystem::exists("scrndump.tga"));
  EXPECT_EQ(cell(7, 7), block_cell(5)) << "the stroke is still there";
}

INSTANTIATE_TEST_SUITE_P(
    EveryRow, CtrlKeys,
    ::testing::Values(
        harness::CtrlCase{"comma", KEY_COMMA}, harness::CtrlCase{"stop", KEY_STOP},
        harness::CtrlCase{"slash", KEY_SLASH}, harness::CtrlCase{"f1", KEY_F1},
        harness::CtrlCase{"2", KEY_2}, harness::CtrlCase{"i", KEY_I}, harness::CtrlCase{"3", KEY_3},
        harness::CtrlCase{"8", KEY_8}, harness::CtrlCase{"9", KEY_9}, harness::CtrlCase{"0", KEY_0},
        harness::CtrlCase{"g", KEY_G}, harness::CtrlCase{"r", KEY_R}, harness::CtrlCase{"p", KEY_P},
        harness::CtrlCase{"a", KEY_A}, harness::CtrlCase{"esc", KEY_ESC},
        harness::CtrlCase{"left", KEY_LEFT}, harness::CtrlCase{"right", KEY_RIGHT},
        harness::CtrlCase{"up", KEY_UP}, harness::CtrlCase{"down", KEY_DOWN},
        harness::CtrlCase{"d", KEY_D}, harness::CtrlCase{"f", KEY_F},
        harness::CtrlCase{"shift_left", KEY_LEFT, true},
        harness::CtrlCase{"shift_right", KEY_RIGHT, true},
        harness::CtrlCase{"shift_up", KEY_UP, true},
        harness::CtrlCase{"shift_down", KEY_DOWN, true}, harness::CtrlCase{"shift_d", KEY_D, true},
        harness::CtrlCase{"shift_f", KEY_F, true}, harness::CtrlCase{"shift_z", KEY_Z, true}),
    harness::case_name);

// --- load and save ------------------------------------------------------------------

TEST_F(MapEditor, SaveWritesUnderTheChosenNameAndGoesOn) {
  InScratchDir dir;
  cell(0, 0) = block_cell(9);
  harness.click(40, 195);
  harness.answer_file_select(dir / "mine.fmp");
  harness.click(40, 195);
  harness.cancel_file_select();
  run_then_quit();

  ASSERT_EQ(harness.file_selects.size(), 2u);
  EXPECT_EQ(harness.file_selects[0].message, "Save a zorwick file:");
  EXPECT_EQ(harness.file_selects[0].ext, "FMP");
  EXPECT_EQ(harness.file_selects[0].size, kChosenNameSize)
      << "the selector hands back a name too long to keep whole, to be refused";
  reset_project();
  map_test::set_map_file_name(dir / "mine.fmp");
  ASSERT_EQ(load_map(), 0);
  EXPECT_EQ(cell(0, 0), block_cell(9));
}

// With too little to save (no colour map here), SAVE says so and touches no
// file, and editing goes on under the name the project had.
TEST_F(MapEditor, SaveWithTooLittleToSaveSaysSoAndWritesNothing) {
  InScratchDir dir;
  map_test::set_map_file_name(dir / "old.fmp");
  project.colour_map.reset();
  harness.click(40, 195);
  harness.answer_file_select(dir / "mine.fmp");
  harness.answer_alert(1);
  run_then_quit();

  ASSERT_EQ(harness.alerts.size(), 2u);
  EXPECT_EQ(harness.alerts[0], alert_call("Not enough to save!", "Try making some blocks", nullptr,
                                          "&OK", nullptr, 'o', 0));
  EXPECT_EQ(harness.alerts[1], quit_question) << "the editor went on";
  EXPECT_FALSE(std::filesystem::exists(dir / "mine.fmp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "mine.BAK"));
  EXPECT_EQ(std::string(project.map_file_name), dir / "old.fmp");
  EXPECT_EQ(project.error_code, kErrNone);
}

// A SAVE that fails is told and editing goes on with everything as it was:
// the project, its name, the current layer and the undo copy. The map on
// disk under the old name is untouched, and a SAVE to a good place then
// holds the edits made before the failure.
struct FailedSaveCase {
  const char* name;
  // The name picked in the selector, in the scratch folder `dir`; it may
  // make things in the folder first.
  std::string (*chosen)(const std::string& dir);
  int16_t code;
};

void PrintTo(const FailedSaveCase& c, std::ostream* os) { *os << c.name; }

class FailedSave : public MapEditor, public ::testing::WithParamInterface<FailedSaveCase> {};

TEST_P(FailedSave, IsToldAndTheEditorGoesOnWithItsProjectAsItWas) {
  InScratchDir dir;
  map_test::set_map_file_name(dir / "old.fmp");
  cell(0, 0) = block_cell(3);
  ASSERT_EQ(save_map(), SaveResult::kSaved);
  const map_test::Bytes old_file = map_test::read_file(dir / "old.fmp");
  // A second layer is current, with an undo copy of its own.
  const size_t cells = static_cast<size_t>(project.map_width) * project.map_height;
  project.layers[1].reset(new int16_t[cells]());
  project.current_layer = 1;
  project.undo_cells.reset(new int16_t[cells]());
  project.undo_cells[2] = block_cell(5);
  const int16_t* undo_before = project.undo_cells.get();
  cell(1, 0) = block_cell(9);

  const std::string chosen = GetParam().chosen(dir / "");
  harness.click(40, 195);
  harness.answer_file_select(chosen);
  harness.answer_alert(1);  // OK to the alert that tells why
  harness.click(40, 195);   // then SAVE again, to a good place
  harness.answer_file_select(dir / "good.fmp");
  run_then_quit();

  ASSERT_GE(harness.alerts.size(), 2u);
  const AlertLines why = error_alert(GetParam().code);
  EXPECT_EQ(harness.alerts[0],
            alert_call(why.line(0), why.line(1), why.line(2), "&OK", nullptr, 'o', 0));
  EXPECT_EQ(harness.alerts[1], quit_question) << "the editor went on after the failure";
  EXPECT_EQ(project.error_code, kErrNone) << "a failure told is not reported again at the end";
  EXPECT_EQ(project.current_layer, 1);
  EXPECT_EQ(project.current_cells(), project.layers[1].get());
  EXPECT_EQ(project.undo_cells.get(), undo_before);
  EXPECT_EQ(project.undo_cells[2], block_cell(5));
  EXPECT_EQ(map_test::read_file(dir / "old.fmp"), old_file);
  EXPECT_EQ(std::string(project.map_file_name), dir / "good.fmp");

  reset_project();
  map_test::set_map_file_name(dir / "good.fmp");
  ASSERT_EQ(load_map(), 0);
  EXPECT_EQ(project.layers[0][0], block_cell(3));
  ASSERT_TRUE(project.layers[1]);
  EXPECT_EQ(project.layers[1][1], block_cell(9));
}

INSTANTIATE_TEST_SUITE_P(
    MapEditor, FailedSave,
    ::testing::Values(FailedSaveCase{"a missing folder",
                                     [](const std::string& dir) {
                                       return dir + "no-such-folder/mine.fmp";
                                     },
                                     kErrOpen},
                      FailedSaveCase{"a folder at the backup name",
                                     [](const std::string& dir) {
                                       std::filesystem::create_directory(dir + "old.BAK");
                                       return dir + "old.fmp";
                                     },
                                     kErrBackup},
                      FailedSaveCase{"a name longer than a map file name holds",
                                     [](const std::string& dir) {
                                       return dir + std::string(kMapFileNameLen, 'n') + ".fmp";
                                     },
                                     kErrNameTooLong}),
    [](const ::testing::TestParamInfo<FailedSaveCase>& info) {
      std::string name = info.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// --- Ctrl+S ---------------------------------------------------------------------------

// The cells of layer 0 of the map file at `path`, read with the model's reader
// into the project.
std::vector<int16_t> saved_cells(const std::string& path) {
  reset_project();
  map_test::set_map_file_name(path);
  if (load_map() != 0) return {};
  return std::vector<int16_t>(project.layers[0].get(),
                              project.layers[0].get() + layer_cell_count());
}

// A map loaded through the question is its own file: Ctrl+S saves over it
// without a selector, keeping the file before under the backup name, and
// editing goes on. Ctrl+Shift+S is no save.
TEST_F(MapEditor, CtrlSSavesTheLoadedMapOverItsOwnFileWithoutAsking) {
  InScratchDir dir;
  map_test::set_map_file_name(dir / "mine.fmp");
  project.current_block = 4;
  ASSERT_EQ(save_map(), SaveResult::kSaved);
  const map_test::Bytes loaded = map_test::read_file(dir / "mine.fmp");
  reset_project();
  harness.answer_alert(2);  // LOAD
  harness.answer_file_select(dir / "mine.fmp");

  harness.drag_cells({{1, 0}}, 16, 16);
  harness.press(KEY_S, KB_CTRL_FLAG | KB_SHIFT_FLAG);
  harness.at_poll([&] { EXPECT_EQ(map_test::read_file(dir / "mine.fmp"), loaded); });
  harness.press(KEY_S, KB_CTRL_FLAG);
  harness.at_poll([&] { EXPECT_EQ(map_test::read_file(dir / "mine.BAK"), loaded); });
  harness.drag_cells({{2, 0}}, 16, 16);
  harness.press(KEY_S, KB_CTRL_FLAG);
  run_then_quit();

  ASSERT_EQ(harness.file_selects.size(), 1u) << "only the load's";
  ASSERT_EQ(harness.alerts.size(), 2u);
  EXPECT_EQ(harness.alerts[1], quit_question);
  EXPECT_EQ(std::string(project.map_file_name), dir / "mine.fmp");
  const std::vector<int16_t> saved = saved_cells(dir / "mine.fmp");
  ASSERT_EQ(saved.size(), 40u * 30u);
  EXPECT_EQ(saved[1], block_cell(4));
  EXPECT_EQ(saved[2], block_cell(4));
  const std::vector<int16_t> backup = saved_cells(dir / "mine.BAK");
  ASSERT_EQ(backup.size(), 40u * 30u);
  EXPECT_EQ(backup[1], block_cell(4)) << "the backup is the first Ctrl+S";
  EXPECT_NE(backup[2], block_cell(4));
}

// A Ctrl+S that writes nothing is told as SAVE's is, and editing goes on
// with the map, its name and the file on disk as they were; once the cause
// is gone, Ctrl+S saves.
struct FailedCtrlSaveCase {
  const char* name;
  void (*spoil)(const std::string& dir);
  void (*mend)(const std::string& dir);
  AlertLines (*told)();
};

void PrintTo(const FailedCtrlSaveCase& c, std::ostream* os) { *os << c.name; }

class FailedCtrlSave : public MapEditor,
                       public ::testing::WithParamInterface<FailedCtrlSaveCase> {};

TEST_P(FailedCtrlSave, IsToldAndEditingGoesOn) {
  InScratchDir dir;
  map_test::set_map_file_name(dir / "old.fmp");
  ASSERT_EQ(save_map(), SaveResult::kSaved);
  project.has_map_file = true;
  const map_test::Bytes old_file = map_test::read_file(dir / "old.fmp");
  cell(0, 0) = block_cell(9);
  GetParam().spoil(dir / "");

  harness.idle().press(KEY_S, KB_CTRL_FLAG);
  harness.answer_alert(1);
  harness.at_poll([&] {
    EXPECT_EQ(map_test::read_file(dir / "old.fmp"), old_file);
    EXPECT_TRUE(cell_is(0, 0, block_colour(9))) << "the editor is drawn again after the alert";
    GetParam().mend(dir / "");
  });
  harness.press(KEY_S, KB_CTRL_FLAG);
  run_then_quit();

  ASSERT_EQ(harness.alerts.size(), 2u);
  const AlertLines why = GetParam().told();
  EXPECT_EQ(harness.alerts[0],
            alert_call(why.line(0), why.line(1), why.line(2), "&OK", nullptr, 'o', 0));
  EXPECT_EQ(harness.alerts[1], quit_question);
  EXPECT_TRUE(harness.file_selects.empty());
  EXPECT_EQ(project.error_code, kErrNone);
  EXPECT_EQ(std::string(project.map_file_name), dir / "old.fmp");
  const std::vector<int16_t> saved = saved_cells(dir / "old.fmp");
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved[0], block_cell(9)) << "the second Ctrl+S saved";
}

INSTANTIATE_TEST_SUITE_P(
    MapEditor, FailedCtrlSave,
    ::testing::Values(FailedCtrlSaveCase{
                          "a_folder_at_the_backup_name",
                          [](const std::string& dir) {
                            std::filesystem::create_directory(dir + "old.BAK");
                          },
                          [](const std::string& dir) { std::filesystem::remove(dir + "old.BAK"); },
                          [] { return error_alert(kErrBackup); }},
                      FailedCtrlSaveCase{"too_little_to_save",
                                         [](const std::string&) { project.colour_map.reset(); },
                                         [](const std::string&) {
                                           project.colour_map =
                                               std::make_unique<uint8_t[]>(kColourMapSize);
                                         },
                                         nothing_to_save_alert}),
    harness::case_name);

// A new project has no file of its own, even where the name of the one
// before is still offered: Ctrl+S asks with SAVE's selector (as often as it
// is cancelled) and never saves over the file of the project before. Once
// saved, the project's file is the one chosen.
TEST_F(MapEditor, CtrlSOnANewProjectAsksForANameWithSavesSelector) {
  InScratchDir dir;
  map_test::set_map_file_name(dir / "before.fmp");
  ASSERT_EQ(save_map(), SaveResult::kSaved);
  project.has_map_file = true;
  const map_test::Bytes before = map_test::read_file(dir / "before.fmp");

  harness.click(10, 188);  // NEW
  harness.answer_alert(1);
  harness.answer_alert(1);  // NEW in the question
  harness.answer_mode_select(320, 200, 8);
  harness.answer_dialog([](DIALOG*) { return 5; });  // &OK to the preset sizes
  harness.press(KEY_S, KB_CTRL_FLAG);
  harness.cancel_file_select();
  harness.press(KEY_S, KB_CTRL_FLAG);
  harness.answer_file_select(dir / "new.fmp");
  harness.press(KEY_S, KB_CTRL_FLAG);
  run_then_quit();

  ASSERT_EQ(harness.file_selects.size(), 2u) << "the third Ctrl+S did not ask";
  for (const harness::FileSelectCall& asked : harness.file_selects) {
    EXPECT_EQ(asked.message, "Save a zorwick file:");
    EXPECT_EQ(asked.path, dir / "before.fmp");
    EXPECT_EQ(asked.ext, "FMP");
  }
  EXPECT_EQ(map_test::read_file(dir / "before.fmp"), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "before.BAK"));
  EXPECT_TRUE(std::filesystem::exists(dir / "new.BAK")) << "the third Ctrl+S saved over it";
  EXPECT_EQ(std::string(project.map_file_name), dir / "new.fmp");
  EXPECT_EQ(saved_cells(dir / "new.fmp").size(), 100u * 100u);
}

// A name too long to keep is refused before anything is read: the open
// project is not touched, from the LOAD button and from the LOAD answer of
// the new-project question alike.
TEST_F(MapEditor, LoadRefusesANameTooLongAndKeepsTheOpenProject) {
  InScratchDir dir;
  map_test::set_map_file_name(dir / "mine.fmp");
  cell(0, 0) = block_cell(4);
  const std::string too_long = dir / (std::string(kMapFileNameLen, 'n') + ".fmp");
  harness.click(40, 188);  // LOAD
  harness.answer_alert(1);
  harness.answer_file_select(too_long);
  harness.answer_alert(1);  // OK to the refusal
  harness.click(10, 188);   // NEW, then LOAD in the question
  harness.answer_alert(1);
  harness.answer_alert(2);
  harness.answer_file_select(too_long);
  harness.answer_alert(1);  // OK to the refusal; the question is asked again
  harness.answer_alert(2);  // LOAD, and give up in the selector
  harness.cancel_file_select();
  run_then_quit();

  const AlertLines why = error_alert(kErrNameTooLong);
  const auto refusal = alert_call(why.line(0), why.line(1), why.line(2), "&OK", nullptr, 'o', 0);
  ASSERT_EQ(harness.file_selects.size(), 3u);
  for (const harness::FileSelectCall& call : harness.file_selects) {
    EXPECT_EQ(call.size, kChosenNameSize);
    EXPECT_EQ(call.path, dir / "mine.fmp") << "the selector starts from the map's own name";
  }
  ASSERT_GE(harness.alerts.size(), 6u);
  EXPECT_EQ(harness.alerts[1], refusal);
  EXPECT_EQ(harness.alerts[4], refusal);
  EXPECT_EQ(harness.alerts[5], harness.alerts[3]) << "the new-or-load question, again";
  EXPECT_EQ(std::string(project.map_file_name), dir / "mine.fmp");
  EXPECT_EQ(project.error_code, kErrNone);
  EXPECT_EQ(cell(0, 0), block_cell(4));
}

// LOAD of a file the reader will not open: the reader has reset the project,
// so the user is told why and asked for another, as at start-up.
struct FailedLoadCase {
  const char* name;
  int16_t code;
  // The file picked, made from the bytes of a good map.
  map_test::Bytes (*bad_file)(const map_test::Bytes& good);
};

void PrintTo(const FailedLoadCase& c, std::ostream* os) { *os << c.name; }

class FailedLoad : public MapEditor, public ::testing::WithParamInterface<FailedLoadCase> {
 protected:
  void SetUp() override {
    MapEditor::SetUp();
    map_test::set_map_file_name(dir / "good.fmp");
    cell(0, 0) = block_cell(7);
    ASSERT_EQ(save_map(), SaveResult::kSaved);
    map_test::write_file(dir / "bad.fmp",
                         GetParam().bad_file(map_test::read_file(dir / "good.fmp")));
    cell(0, 0) = block_cell(0);
  }
  // LOAD, yes to erasing, the bad file, OK to the alert that tells why.
  void load_the_bad_file() {
    harness.click(40, 188);
    harness.answer_alert(1);
    harness.answer_file_select(dir / "bad.fmp");
    harness.answer_alert(1);
  }
  // The alert that told the failure, as one text.
  std::string told() const {
    const harness::AlertCall& call = harness.alerts.at(1);
    std::string text;
    for (const auto& line : {call.s1, call.s2, call.s3})
      if (line) text += (text.empty() ? "" : " ") + *line;
    return text;
  }
  InScratchDir dir;
};

TEST_P(FailedLoad, IsToldThenTheQuestionOpensAnotherMapToEdit) {
  load_the_bad_file();
  harness.answer_alert(2);  // LOAD in the question
  harness.answer_file_select(dir / "good.fmp");
  run_then_quit();

  ASSERT_EQ(harness.alerts.size(), 4u);
  EXPECT_EQ(told(), error_messages[GetParam().code]);
  EXPECT_EQ(harness.alerts[2].s1, "Do you want to start a new");
  EXPECT_EQ(harness.alerts[3], quit_question) << "the editor went on with the loaded map";
  EXPECT_EQ(cell(0, 0), block_cell(7));
  EXPECT_TRUE(cell_is(0, 0, block_colour(7)));
  EXPECT_EQ(project.error_code, kErrNone) << "nothing is left for the report at the end";
}

// With no project left, giving up at the question ends the editor as it
// does at start-up: quietly, with nothing to report.
TEST_P(FailedLoad, GivingUpAtTheQuestionEndsTheEditorWithNothingToReport) {
  load_the_bad_file();
  harness.answer_alert(2);
  harness.cancel_file_select();
  run_map_editor();  // returns without the quit question

  ASSERT_EQ(harness.alerts.size(), 3u);
  EXPECT_EQ(told(), error_messages[GetParam().code]);
  EXPECT_EQ(harness.alerts[2].s1, "Do you want to start a new");
  EXPECT_EQ(project.current_cells(), nullptr);
  EXPECT_EQ(project.error_code, kErrNone);
}

INSTANTIATE_TEST_SUITE_P(Files, FailedLoad,
                         ::testing::Values(FailedLoadCase{"not_a_map", kErrBadMap,
                                                          [](const map_test::Bytes&) {
                                                            return map_test::Bytes{'n', 'o', 't',
                                                                                   ' ', 'a', ' ',
                                                                                   'm', 'a', 'p'};
                                                          }},
                                           FailedLoadCase{"too_new", kErrTooNew,
                                                          [](const map_test::Bytes& good) {
                                                            map_test::MapFile file =
                                                                map_test::MapFile::parse(good);
                                                            // A format version this reader does not
                                                            // know.
                                                            file.data("MPHD")[0] = 1;
                                                            return file.pack();
                                                          }},
                                           FailedLoadCase{"a_layer_cut_short", kErrBadMap,
                                                          [](const map_test::Bytes& good) {
                                                            map_test::MapFile file =
                                                                map_test::MapFile::parse(good);
                                                            file.data("BODY").resize(10);
                                                            return file.pack();
                                                          }}),
                         harness::case_name);

TEST_F(MapEditor, LoadAsksFirstAndShowsTheLoadedMap) {
  InScratchDir dir;
  map_test::set_map_file_name(dir / "other.fmp");
  cell(0, 0) = block_cell(7);
  ASSERT_EQ(save_map(), SaveResult::kSaved);
  cell(0, 0) = block_cell(0);

  harness.click(40, 188);
  harness.answer_alert(2);  // Cancel: nothing happens
  harness.click(40, 188);
  harness.answer_alert(1);
  harness.answer_file_select(dir / "other.fmp");
  run_then_quit();

  const auto erase = alert_call("This will erase the current project!",
                                "Unsaved data will be lost!", nullptr, "&OK", "&Cancel", 'o', 'c');
  EXPECT_EQ(harness.alerts[0], erase);
  EXPECT_EQ(harness.alerts[1], erase);
  ASSERT_EQ(harness.file_selects.size(), 1u);
  EXPECT_EQ(harness.file_selects[0].message, "Load a zorwick file:");
  EXPECT_EQ(cell(0, 0), block_cell(7));
  EXPECT_TRUE(cell_is(0, 0, block_colour(7)));
  ASSERT_FALSE(harness.mode_sets.empty());
  EXPECT_EQ(harness.mode_sets.back(), (harness::ModeSet{GFX_AUTODETECT, 320, 200, 8, true}));
}

TEST_F(MapEditor, GivingUpANewProjectKeepsEditingTheOpenOneInItsMode) {
  struct Case {
    const char* name;
    void (*answers)(harness::ScriptedBackend&);
  };
  const Case cases[] = {
      {"cancel in the parameter dialog after a 24-bit mode",
       [](harness::ScriptedBackend& h) {
         h.answer_alert(1);  // NEW
         h.answer_mode_select(640, 480, 24);
         h.answer_dialog([](DIALOG*) { return 6; });  // &Cancel
       }},
      {"cancel in the file selector of LOAD",
       [](harness::ScriptedBackend& h) {
         h.answer_alert(2);  // LOAD
         h.cancel_file_select();
       }},
      // A mistyped size is told, and the question asked again, before
      // anything of the open project is reset.
      {"a refused size in a 24-bit mode, then cancel in the file selector of LOAD",
       [](harness::ScriptedBackend& h) {
         h.answer_alert(1);  // NEW
         h.answer_mode_select(640, 480, 24);
         h.answer_dialog([](DIALOG* d) {
           harness::type_into(d[15], "15");  // the map width
           return 5;                         // &OK
         });
         h.answer_alert(1);  // "Map width too small (min 16)"
         h.answer_alert(2);  // LOAD in the question asked again
         h.cancel_file_select();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open({});
    harness.alerts.clear();
    harness.click(10, 188);  // NEW
    harness.answer_alert(1);  // yes, erase
    c.answers(harness);
    harness.idle();
    run_then_quit();

    // The editor went on to the quit question with the project untouched.
    EXPECT_EQ(harness.alerts.back(), quit_question);
    ASSERT_NE(project.current_cells(), nullptr);
    EXPECT_EQ(cell(3, 2), block_cell(pattern_block(3, 2)));
    EXPECT_EQ(project.screen_depth, 8);
    EXPECT_EQ(project.map_depth, 8);
    EXPECT_EQ(project.screen_width, 320);
    EXPECT_EQ(project.panel_height, 16);
    EXPECT_EQ(bitmap_color_depth(screen), 8);
    EXPECT_EQ(screen->w, 320);
    EXPECT_TRUE(cell_is(0, 0, block_colour(pattern_block(0, 0))));
  }
}

}  // namespace
