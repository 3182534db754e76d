// The history in the map editor: every change the editor makes is one step,
// Ctrl+Z takes the newest back and Ctrl+Y or Ctrl+Shift+Z makes it again,
// each time to exactly the document there was; the view comes to the cells
// that changed; a change too large to keep is told once; the window title
// follows the file and its unsaved changes.
#include "mapedit/undo.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "mapedit/map_editor.h"
#include "model/history.h"
#include "model/map_file.h"
#include "model/map_file_fixture.h"
#include "model/project.h"
#include "model/records.h"
#include "project_start/window_title.h"

namespace {

using editor_test::EditorTest;
using harness::alert_call;

constexpr int kCtrl = KB_CTRL_FLAG;
constexpr int kCtrlShift = KB_CTRL_FLAG | KB_SHIFT_FLAG;

class EditorHistory : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    open({});
    project.current_block = 7;
    map_builder::set_brush(1, 2, 2, "3450");
    map_builder::add_layer(1);
    map_builder::add_layer(2)[5] = anim_cell(1);
    map_builder::set_anims({{kAnimLoopF, 0, 3, {4, 8}}, {kAnimOnce, 1, 5, {9}}});
    cell(6, 6) = anim_cell(0);
    cell(7, 6) = anim_cell(1);
  }
  void TearDown() override {
    history().set_budget(kDefaultHistoryMegabytes << 20);
    EditorTest::TearDown();
  }
  void run_then_quit() {
    harness.press(KEY_ESC);
    harness.answer_alert(1);
    run_map_editor();
  }
  // The document at this point of the script, kept for the end.
  void keep(std::vector<Document>& into) {
    harness.at_poll([&into] { into.push_back(clone_document(project)); });
  }
  void undo() { harness.press(KEY_Z, kCtrl); }
  void redo_y() { harness.press(KEY_Y, kCtrl); }
  void redo_z() { harness.press(KEY_Z, kCtrlShift); }
};

::testing::AssertionResult same(const Document& a, const Document& b) {
  if (a == b) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the documents differ";
}

// One change the editor makes, from the input that makes it.
struct ChangeCase {
  const char* name;
  std::function<void(harness::ScriptedBackend&)> make;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

const ChangeCase kChanges[] = {
    {"a stroke",
     [](harness::ScriptedBackend& h) {
       h.drag_cells({{1, 1}, {2, 1}, {2, 2}}, 16, 16);
     }},
    {"a fill", [](harness::ScriptedBackend& h) { h.move(5 * 16 + 3, 4 * 16 + 3).press(KEY_F); }},
    {"a scattered fill with a brush",
     [](harness::ScriptedBackend& h) {
       h.click(230, 188);  // brush 1
       h.move(7 * 16 + 3, 3).press(KEY_F, KB_SHIFT_FLAG);
     }},
    {"a brush stamp",
     [](harness::ScriptedBackend& h) {
       h.click(230, 188);
       h.drag_cells({{3, 3}}, 16, 16);
     }},
    // From whichever layer is current, down to layer 0 first; layers 1 and 2
    // are there.
    {"a layer made",
     [](harness::ScriptedBackend& h) {
       for (int i = 0; i < 3; ++i) h.press(KEY_9);
       for (int i = 0; i < 3; ++i) h.press(KEY_0);
       h.answer_alert(1);  // make layer #3
     }},
    {"a layer deleted",
     [](harness::ScriptedBackend& h) {
       for (int i = 0; i < 3; ++i) h.press(KEY_9);
       for (int i = 0; i < 2; ++i) h.press(KEY_0);
       h.press(KEY_8);
       h.answer_alert(1);  // delete layer 2
     }},
    {"a resize",
     [](harness::ScriptedBackend& h) {
       h.click(120, 195);
       h.answer_dialog([](DIALOG* d) {
         harness::type_into(d[17], "0017");
         harness::type_into(d[18], "0025");
         return 11;  // &Resize, centred
       });
     }},
    {"a block cut in the block editor",
     [](harness::ScriptedBackend& h) {
       h.press(KEY_2);
       h.idle();
       h.press(KEY_X);  // cuts block 7: later blocks move down, its cells name block 0
       h.press(KEY_1);
     }},
    {"an anim cut in the anim editor",
     [](harness::ScriptedBackend& h) {
       h.press(KEY_3);
       h.idle();
       h.press(KEY_X);  // cuts anim 0: its cells name block 0, anim 1's become anim 0's
       h.press(KEY_1);
     }},
    {"a brush grabbed on the brush screen",
     [](harness::ScriptedBackend& h) {
       h.click(130, 188);
       h.idle();
       h.click(239, 188);  // slot 2
       h.drag_cells({{2, 2}, {4, 3}}, 16, 16);
       h.click(315, 195);  // Done
     }},
    {"the author text",
     [](harness::ScriptedBackend& h) {
       h.press(KEY_I);
       h.answer_dialog([](DIALOG* d) {
         harness::type_into(d[7], "me");
         return 11;  // &Done
       });
     }},
};

class EachChange : public EditorHistory, public ::testing::WithParamInterface<ChangeCase> {};

// Ctrl+Z takes the change back to the document before it; Ctrl+Y and
// Ctrl+Shift+Z make it again; a second Ctrl+Z after the first does nothing
// more.
TEST_P(EachChange, IsOneStepUndoneAndRedoneExactly) {
  std::vector<Document> seen;
  keep(seen);
  GetParam().make(harness);
  keep(seen);
  undo();
  keep(seen);
  undo();
  keep(seen);
  redo_y();
  keep(seen);
  undo();
  redo_z();
  keep(seen);
  redo_y();
  keep(seen);
  run_then_quit();

  ASSERT_EQ(seen.size(), 7u);
  EXPECT_FALSE(same(seen[0], seen[1])) << "the change changed something";
  EXPECT_TRUE(same(seen[2], seen[0])) << "undone";
  EXPECT_TRUE(same(seen[3], seen[0])) << "nothing older to undo";
  EXPECT_TRUE(same(seen[4], seen[1])) << "redone with Ctrl+Y";
  EXPECT_TRUE(same(seen[5], seen[1])) << "redone with Ctrl+Shift+Z";
  EXPECT_TRUE(same(seen[6], seen[1])) << "nothing newer to redo";
}

INSTANTIATE_TEST_SUITE_P(Changes, EachChange, ::testing::ValuesIn(kChanges), harness::case_name);

// All of them one after another, undone to the document the editor started
// with and redone to the last, step by step.
TEST_F(EditorHistory, StepsOfEveryKindUndoInTurnToTheFirstDocumentAndRedoToTheLast) {
  std::vector<Document> seen, undone, redone;
  keep(seen);
  for (const ChangeCase& c : kChanges) {
    c.make(harness);
    keep(seen);
  }
  for (size_t i = 0; i < std::size(kChanges); ++i) {
    undo();
    keep(undone);
  }
  for (size_t i = 0; i < std::size(kChanges); ++i) {
    redo_y();
    keep(redone);
  }
  run_then_quit();

  const size_t n = std::size(kChanges);
  ASSERT_EQ(seen.size(), n + 1);
  ASSERT_EQ(undone.size(), n);
  ASSERT_EQ(redone.size(), n);
  for (size_t i = 0; i < n; ++i) {
    EXPECT_TRUE(same(undone[i], seen[n - 1 - i])) << "undo " << i + 1;
    EXPECT_TRUE(same(redone[i], seen[i + 1])) << "redo " << i + 1;
  }
}

// A new change after an undo drops the step that could have been redone.
TEST_F(EditorHistory, ANewChangeAfterAnUndoLeavesNothingToRedo) {
  std::vector<Document> seen;
  harness.drag_cells({{0, 0}}, 16, 16);
  undo();
  harness.drag_cells({{4, 4}}, 16, 16);
  keep(seen);
  redo_y();
  keep(seen);
  run_then_quit();
  EXPECT_TRUE(same(seen[0], seen[1]));
  EXPECT_EQ(cell(0, 0), block_cell(pattern_block(0, 0)));
  EXPECT_EQ(cell(4, 4), block_cell(7));
}

// The cells and the layer an undo brings back are shown: the layer the step
// changed becomes current, and the view comes to its cells when none of
// them is in view.
TEST_F(EditorHistory, TheViewAndTheLayerComeToTheCellsTheStepChanged) {
  harness.press(KEY_0);  // to layer 1
  harness.drag_cells({{2, 3}}, 16, 16);
  harness.press(KEY_9);  // back to layer 0
  harness.hold(KEY_RIGHT, 2).press(KEY_RIGHT, KB_SHIFT_FLAG);
  harness.press(KEY_DOWN, KB_SHIFT_FLAG);
  int layer = -1, view_x = -1, view_y = -1;
  bool shown = false;
  undo();
  harness.at_poll([&] {
    layer = project.current_layer;
    view_x = project.view_x;
    view_y = project.view_y;
    // The undone cell is drawn where the view now shows map cell (2, 3).
    shown = cell_is(2 - view_x, 3 - view_y, block_colour(0));
  });
  run_then_quit();
  EXPECT_EQ(layer, 1);
  EXPECT_EQ(view_x, 0);
  EXPECT_EQ(view_y, 0);
  EXPECT_TRUE(shown);
}

TEST_F(EditorHistory, TheViewStaysWhereTheChangedCellsAreInView) {
  project.view_x = 3;
  project.view_y = 2;
  harness.drag_cells({{0, 0}, {1, 0}}, 16, 16);  // map cells (3, 2) and (4, 2)
  harness.press(KEY_RIGHT);
  undo();
  int view_x = -1;
  harness.at_poll([&] { view_x = project.view_x; });
  run_then_quit();
  EXPECT_EQ(view_x, 4);
  EXPECT_EQ(cell(3, 2), block_cell(pattern_block(3, 2)));
}

// Shift+Z keeps its meaning beside the history, and what it does is itself
// a step that Ctrl+Z takes back.
TEST_F(EditorHistory, ShiftZIsAStepOfItsOwn) {
  std::vector<Document> seen;
  harness.drag_cells({{1, 1}}, 16, 16);
  keep(seen);
  harness.press_shift(KEY_Z);
  keep(seen);
  undo();
  keep(seen);
  undo();
  keep(seen);
  run_then_quit();
  EXPECT_EQ(seen[1].layers[0][1 * 40 + 1], block_cell(pattern_block(1, 1)));
  EXPECT_TRUE(same(seen[2], seen[0])) << "Ctrl+Z took the Shift+Z back";
  EXPECT_EQ(seen[3].layers[0][1 * 40 + 1], block_cell(pattern_block(1, 1)));
}

// After Ctrl+Z the Shift+Z copy belongs to another document: Shift+Z then
// does nothing until the next stroke or fill.
TEST_F(EditorHistory, AfterCtrlZShiftZDoesNothingUntilTheNextStroke) {
  harness.drag_cells({{1, 1}}, 16, 16);
  harness.drag_cells({{2, 2}}, 16, 16);
  undo();
  harness.press_shift(KEY_Z);
  run_then_quit();
  EXPECT_EQ(cell(1, 1), block_cell(7));
  EXPECT_EQ(cell(2, 2), block_cell(pattern_block(2, 2)));
  EXPECT_FALSE(project.undo_cells);
}

// A change larger than the budget is told once, when it is made, and leaves
// nothing to undo: not even the steps before it.
TEST_F(EditorHistory, AChangeTooLargeToKeepIsToldOnceAndNothingIsUndone) {
  history().set_budget(2000);  // less than the 2,400 bytes of a layer
  std::fill_n(project.layers[0].get(), layer_cell_count(), block_cell(0));
  harness.drag_cells({{0, 0}}, 16, 16);
  // A pattern over every cell but (0, 0): each cell's new value is kept.
  harness.click(230, 188);  // brush 1
  harness.move(5 * 16, 5 * 16).press(KEY_F);
  harness.answer_alert(1);
  std::vector<Document> seen;
  keep(seen);
  undo();
  keep(seen);
  harness.drag_cells({{1, 0}}, 16, 16);  // a stamp, small again: kept, and not told
  undo();
  keep(seen);
  run_then_quit();
  const NotKeptAlert* text = not_kept_alert(StepEnd::kTooLarge);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(harness.alerts.size(), 2u);
  EXPECT_EQ(harness.alerts[0],
            alert_call(text->line1, text->line2, text->line3, "&OK", nullptr, 'o', 0));
  EXPECT_TRUE(same(seen[0], seen[1])) << "nothing to undo, not even the stroke before";
  EXPECT_TRUE(same(seen[0], seen[2]));
  EXPECT_EQ(seen[0].layers[0][0], block_cell(7));
}

// An undo that cannot get the grids a resize needs says so and changes
// nothing; the same Ctrl+Z works once there is memory.
TEST_F(EditorHistory, AnUndoWithoutMemoryForItsGridsSaysSo) {
  std::vector<Document> seen;
  for (const ChangeCase& c : kChanges)
    if (c.name == std::string("a resize")) c.make(harness);
  keep(seen);
  harness.at_poll([] { history().set_grid_allocator([](size_t) { return CellBuffer(); }); });
  undo();
  harness.answer_alert(1);
  keep(seen);
  harness.at_poll([] { history().set_grid_allocator(nullptr); });
  undo();
  run_then_quit();
  ASSERT_EQ(harness.alerts.size(), 2u);
  EXPECT_EQ(harness.alerts[0],
            alert_call("Not enough memory to undo this", nullptr, nullptr, "&OK", nullptr, 'o', 0));
  EXPECT_TRUE(same(seen[0], seen[1]));
  EXPECT_EQ(project.map_width, 40);
}

// The texts of what cannot be kept fit the narrowest alert box.
TEST(NotKeptAlert, FitsAnAlertOnTheNarrowestScreen) {
  for (StepEnd end : {StepEnd::kTooLarge, StepEnd::kNoMemory}) {
    const NotKeptAlert* text = not_kept_alert(end);
    ASSERT_NE(text, nullptr);
    for (const char* line : {text->line1, text->line2, text->line3})
      EXPECT_LE(std::strlen(line), static_cast<size_t>(kAlertLineChars)) << line;
  }
  for (StepEnd end : {StepEnd::kKept, StepEnd::kUnchanged, StepEnd::kNotRecorded})
    EXPECT_EQ(not_kept_alert(end), nullptr);
}

TEST(ViewToShow, MovesOnlyAlongAnAxisWhereTheCellsAreOutOfView) {
  struct Case {
    const char* name;
    CellArea area;
    ViewPosition view;
    ViewPosition want;
  };
  // A 20 x 11 view of a 100 x 50 map.
  const Case cases[] = {
      {"inside", {25, 12, 2, 2}, {20, 10}, {20, 10}},
      {"reaching in from the left", {15, 12, 6, 1}, {20, 10}, {20, 10}},
      {"right of it: centred across", {60, 12, 1, 1}, {20, 10}, {50, 10}},
      {"below it: centred down", {25, 40, 3, 3}, {20, 10}, {20, 36}},
      {"above and left: both", {2, 1, 1, 1}, {20, 10}, {0, 0}},
      {"near the far corner: held at the edges", {99, 49, 1, 1}, {0, 0}, {80, 39}},
      {"larger than the view", {40, 0, 60, 50}, {0, 0}, {60, 0}},
      {"nothing changed", {}, {7, 8}, {7, 8}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(view_to_show(c.area, c.view, 20, 11, 100, 50), c.want) << c.name;
}

// --- the window title ------------------------------------------------------------

TEST(WindowTitle, NamesTheFileWithoutFoldersAndStarsUnsavedChanges) {
  struct Case {
    const char* name;
    bool has_file, unsaved;
    const char* want;
  };
  const Case cases[] = {
      {"/home/me/maps/level1.fmp", true, false, "Zorwick - level1.fmp"},
      {"level1.fmp", true, true, "Zorwick - level1.fmp *"},
      {"old/name.fmp", false, false, "Zorwick - new map"},
      {"", false, true, "Zorwick - new map *"},
      {"maps/", true, false, "Zorwick - new map"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(window_title(c.name, c.has_file, c.unsaved), c.want) << c.name;
}

// The title is set when it changes, not on every pass: a change stars it,
// undoing back to the file takes the star away, a save names the new file.
TEST_F(EditorHistory, TheTitleFollowsTheFileAndItsUnsavedChanges) {
  map_test::ScratchDir dir;
  map_test::set_map_file_name(dir / "first.fmp");
  ASSERT_EQ(save_map(), SaveResult::kSaved);
  harness.idle(3);
  harness.drag_cells({{1, 1}}, 16, 16);
  harness.idle(3);
  undo();
  redo_y();
  harness.click(40, 195);  // SAVE
  harness.answer_file_select(dir / "second.fmp");
  harness.idle(3);
  run_then_quit();
  EXPECT_EQ(harness.titles,
            (std::vector<std::string>{"Zorwick - first.fmp", "Zorwick - first.fmp *",
                                      "Zorwick - first.fmp", "Zorwick - first.fmp *",
                                      "Zorwick - second.fmp"}));
}

// A new project is a new map until it is saved.
TEST_F(EditorHistory, ANewProjectIsANewMapUntilItIsSaved) {
  map_test::ScratchDir dir;
  map_test::set_map_file_name(dir / "first.fmp");
  ASSERT_EQ(save_map(), SaveResult::kSaved);
  harness.click(10, 188);  // NEW
  harness.answer_alert(1);
  harness.answer_alert(1);  // a new project
  harness.cancel_mode_select();
  harness.answer_dialog([](DIALOG* d) { return harness::find_dialog_object(d, "&OK"); });
  harness.at_poll([] { project.current_block = 1; });  // the new map is all block 0
  harness.drag_cells({{1, 1}}, 16, 16);
  harness.idle(2);
  run_then_quit();
  ASSERT_EQ(harness.titles.size(), 3u);
  EXPECT_EQ(harness.titles[0], "Zorwick - first.fmp");
  EXPECT_EQ(harness.titles[1], "Zorwick - new map");
  EXPECT_EQ(harness.titles[2], "Zorwick - new map *");
}

}  // namespace
