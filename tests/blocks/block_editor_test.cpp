// The block editor screen: its keys, clicks and buttons, and the
// renumbering of cells, brush cells and anim frames that its insertions and
// cuts do, seen through the screen.
#include "blocks/block_editor.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "blocks/block_table.h"
#include "mapkit/map_builder.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"
#include "support/block_screen_fixture.h"
#include "support/ctrl_keys.h"
#include "support/harness.h"
#include "support/screen_text.h"

namespace {

// A cell names a block by the byte offset of its record, not by its number, so every expected cell
// below goes through this. The product has to fit 16 bits: with 32-byte records block 1023 gives
// 32736, while block 1024 would give 32768 and wrap to a negative value, which reads as an anim
// cell.
constexpr int16_t B(int block) { return static_cast<int16_t>(block * kBlockRecordSize); }

// The bar's buttons, at a point inside each (the screen is 200 high).
constexpr harness::Point kCutButton{80, 192}, kCopyButton{130, 192}, kPasteButton{180, 192},
    kMapButton{230, 192}, kNewButton{270, 192};

// Centre of cell c of the block strip under the top bar (20 columns of 16).
harness::Point strip_cell(int c) { return {c % 20 * 16 + 8, 18 + c / 20 * 16 + 8}; }

using Input = std::function<void(harness::ScriptedBackend&)>;
// Gives back a closure instead of pressing at once, because the parameter tables below are built
// outside the tests, where no fixture and no harness exist yet. The press joins the script only
// when run() calls the closure with its harness.
Input key_press(int scancode) {
  return [scancode](harness::ScriptedBackend& h) { h.press(scancode); };
}
// The point is captured by value, so a temporary such as {2, 8} may be passed.
Input click_at(harness::Point p) {
  return [p](harness::ScriptedBackend& h) { h.click(p.x, p.y); };
}

// Everything the block editor may change, to compare before and after.
struct ModelState {
  // Both vectors hold the whole arrays, unused records included, so a stray write beyond
  // block_count also makes two snapshots differ.
  std::vector<uint8_t> blocks, anims;
  std::vector<int16_t> layer0, layer2, brush;
  int block_count, current_block;
  BlockRecord clipboard;
  // The clipboard is compared as raw bytes, any padding included. The other members compare by
  // value.
  bool operator==(const ModelState& o) const {
    return blocks == o.blocks && anims == o.anims && layer0 == o.layer0 && layer2 == o.layer2 &&
           brush == o.brush && block_count == o.block_count && current_block == o.current_block &&
           std::memcmp(&clipboard, &o.clipboard, sizeof clipboard) == 0;
  }
};

// The 8-bit block screen project with six block structures (block k has
// user1 = 100 + k and shows graphic k % 8, filled with colour 40 + k % 8), a
// 4 x 2 map with layers 0 and 2, brush 1 of 2 x 1 and one anim whose
// reference is block 3 and whose frames are 5 and 3.
class BlockEditor : public harness::BlockScreenTest {
 protected:
  // The base SetUp has to run first: the graphics and the block table are written here but not
  // allocated here.
  void SetUp() override {
    BlockScreenTest::SetUp();
    // Each graphic is one flat colour, 40 to 47, so a single area check on the screen tells which
    // graphic a block shows. Blocks 0 to 5 use graphics 0 to 5, which leaves 6 and 7 free for a
    // test that needs a colour no other block has.
    project.graphic_count = 8;
    for (int n = 0; n < 8; ++n)
      std::memset(project.graphics.get() + n * graphic_size(), 40 + n, graphic_size());
    set_block_count(6);

    project.map_width = 4;
    project.map_height = 2;
    project.layers[0] = std::make_unique<int16_t[]>(8);
    project.layers[2] = std::make_unique<int16_t[]>(8);
    // With block 3 current, the cells cover each case of a renumbering: the block itself, later
    // ones (4 and 5), earlier ones (0, 1 and 2) and an anim cell, which must keep its value.
    const int16_t layer0[8] = {B(3), B(5), anim_cell(0), B(2), B(4), 0, B(3), B(1)};
    const int16_t layer2[8] = {B(5), 0, 0, 0, 0, 0, 0, B(3)};
    std::memcpy(project.layers[0].get(), layer0, sizeof layer0);
    std::memcpy(project.layers[2].get(), layer2, sizeof layer2);
    project.current_layer = 0;
    map_builder::set_brush(1, 2, 1, {B(3), B(5)});
    map_builder::set_anims({{kAnimLoopF, 0, 3, {5, 3}}});

    project.current_block = 3;
    project.current_anim = 0;
    // Anim, brush and cursor start at values that entering the editor replaces, so the reset can
    // be seen.
    project.current_brush = 1;
    project.cursor_cell_x = project.cursor_cell_y = 2;
  }
  // Writes records 0 to n - 1 and leaves those above as they were; cells, brush and frames are not
  // adjusted. Graphics repeat after eight blocks, so block 11 shows graphic 3.
  static void set_block_count(int n) {
    project.block_count = static_cast<int16_t>(n);
    for (int k = 0; k < n; ++k) {
      BlockRecord r{};
      r.bg_offset = k % 8 * graphic_size();
      r.user1 = 100 + k;
      store_block_record(k, r);
    }
  }
  // Block 197 gives 40 + 5 = 45. The number is the one the block had when set_block_count() made
  // it: after a cut of block 3, the block now at 3 still has the colour of 4.
  static int colour_of(int block) { return 40 + block % 8; }

  // Enters the editor, gives the input, leaves with ESC.
  void run(const Input& input) {
    harness.idle();  // the wait for the left button on entry
    // The whole script is queued before the editor starts. A check that must see the screen or the
    // project midway therefore has to be queued too, with at_poll; a plain statement in the input
    // would run before the editor does.
    input(harness);
    harness.press(KEY_ESC);
    // Returns once the editor is left. If the input itself already made it leave, the ESC stays
    // unused and the steps_left check fails, so each test that uses run() also proves that its
    // input keeps the editor open.
    run_block_editor();
    EXPECT_EQ(harness.steps_left(), 0u) << "the editor left on the ESC after the input";
  }

  static std::vector<int16_t> cells(const int16_t* p, int n) { return {p, p + n}; }
  static std::vector<int16_t> layer(int l) { return cells(project.layers[l].get(), 8); }
  static std::vector<int16_t> brush() { return cells(brush_cells(project.brushes[1]), 2); }
  static std::vector<int> anim_list() {  // reference, then frames, as block numbers
    // Entries are 32 bits wide, hence the steps of 4, and hold record offsets: 160 / 32 is block
    // 5.
    return {frame_entry(-44) / 32, frame_entry(-40) / 32, frame_entry(-36) / 32};
  }
  // The values must stand in the order of ModelState's members, and layers 0 and 2 and brush 1
  // must exist. The current anim, current brush and cursor are left out because merely entering
  // the editor changes them, which would make every comparison fail.
  static ModelState state() {
    return {{project.blocks.get(), project.blocks.get() + kBlockArraySize},
            {project.anim_area.get(), project.anim_area.get() + kAnimAreaSize},
            layer(0),
            layer(2),
            brush(),
            project.block_count,
            project.current_block,
            project.block_clipboard};
  }
  // True when the text stands at (x, y) in ink on paper.
  static bool text_at(int x, int y, const char* text) {
    return harness::text_at(x, y, text, kInk, kPaper);
  }
  // The top bar shows block n at (1, 1).
  bool top_bar_shows(int n) const { return harness.area_is(1, 1, 16, 16, colour_of(n)); }
};

struct NamedInput {
  const char* name;
  Input input;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NamedInput. Without it a failing case would be printed as the bytes of the struct.
void PrintTo(const NamedInput& n, std::ostream* os) { *os << n.name; }

class BlockEditorPaste : public BlockEditor, public ::testing::WithParamInterface<NamedInput> {};

// The block goes in at 3 + 1 = 4, so references to 4 and 5 become 5 and 6, while those to 3 and
// below, and the anim cell, stay.
TEST_P(BlockEditorPaste, PasteAfterThreeMovesEveryLaterReferenceUp) {
  project.block_clipboard = BlockRecord{};
  // No block of the table shows graphic 7, so colour 47 on the screen can come only from the
  // pasted record.
  project.block_clipboard.bg_offset = 7 * graphic_size();
  project.block_clipboard.user1 = 999;
  run(GetParam().input);
  EXPECT_EQ(project.block_count, 7);
  EXPECT_EQ(project.current_block, 4);
  EXPECT_EQ(block_record(4).user1, 999u);
  EXPECT_EQ(block_record(5).user1, 104u);
  EXPECT_EQ(block_record(6).user1, 105u);
  EXPECT_EQ(layer(0), (std::vector<int16_t>{B(3), B(6), anim_cell(0), B(2), B(5), 0, B(3), B(1)}));
  EXPECT_EQ(layer(2), (std::vector<int16_t>{B(6), 0, 0, 0, 0, 0, 0, B(3)}));
  EXPECT_EQ(brush(), (std::vector<int16_t>{B(3), B(6)}));
  EXPECT_EQ(anim_list(), (std::vector<int>{3, 6, 3}));
  EXPECT_EQ(project.block_clipboard.user1, 999u) << "a paste leaves the clipboard";
  EXPECT_TRUE(harness.area_is(1, 1, 16, 16, 40 + 7)) << "the top bar shows the pasted block";
  EXPECT_TRUE(harness.area_is(4 * 16, 18, 16, 16, 40 + 7)) << "and so does the strip";
}

INSTANTIATE_TEST_SUITE_P(Inputs, BlockEditorPaste,
                         ::testing::Values(NamedInput{"V", key_press(KEY_V)},
                                           NamedInput{"PASTE", click_at(kPasteButton)}),
                         harness::case_name);

class BlockEditorCut : public BlockEditor, public ::testing::WithParamInterface<NamedInput> {};

// References to 3 become 0, and those to 4 and 5 become 3 and 4. The current number stays 3 but
// now means the old block 4, which is why the top bar is checked for the colour of 4.
TEST_P(BlockEditorCut, CutThreeSendsItsReferencesToBlockZeroAndLaterOnesDown) {
  run(GetParam().input);
  EXPECT_EQ(project.block_count, 5);
  EXPECT_EQ(project.current_block, 3);
  EXPECT_EQ(block_record(3).user1, 104u) << "the block after the cut one is current";
  EXPECT_EQ(project.block_clipboard.user1, 103u);
  EXPECT_EQ(layer(0), (std::vector<int16_t>{0, B(4), anim_cell(0), B(2), B(3), 0, 0, B(1)}));
  EXPECT_EQ(layer(2), (std::vector<int16_t>{B(4), 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(brush(), (std::vector<int16_t>{0, B(4)}));
  EXPECT_EQ(anim_list(), (std::vector<int>{0, 4, 0}));
  EXPECT_TRUE(top_bar_shows(4));
}

INSTANTIATE_TEST_SUITE_P(Inputs, BlockEditorCut,
                         ::testing::Values(NamedInput{"X", key_press(KEY_X)},
                                           NamedInput{"CUT", click_at(kCutButton)}),
                         harness::case_name);

// Block 0 is where references to a cut block are sent, and it is never cut itself. The snapshot
// includes the clipboard, so the refused cut must not copy the block either.
TEST_F(BlockEditor, CutOfBlockZeroDoesNothingAndCutOfTheLastMovesToTheNewLast) {
  project.current_block = 0;
  const ModelState before = state();
  run(key_press(KEY_X));
  EXPECT_TRUE(state() == before);

  // The refused cut left all six blocks in place, so block 5 is still the last one here.
  project.current_block = 5;
  run(click_at(kCutButton));
  EXPECT_EQ(project.block_count, 5);
  EXPECT_EQ(project.current_block, 4);
  EXPECT_EQ(project.block_clipboard.user1, 105u);
  EXPECT_EQ(layer(0)[1], 0) << "cells that showed block 5 show block 0";
}

TEST_F(BlockEditor, CopyThenCutThenPasteInsertsTheCutBlock) {
  run([](harness::ScriptedBackend& h) {
    h.press(KEY_C);  // copies block 3
    h.press(KEY_RIGHT).press(KEY_RIGHT);
    h.click(kCutButton.x, kCutButton.y);  // cuts block 5, the last: 4 is current
    // With 5 gone, 4 is current and is copied (104); the step left makes 3 current, and its cut
    // replaces the clipboard with 103. The old 104 is then current at number 3, so the paste lands
    // at 4.
    h.click(kCopyButton.x, kCopyButton.y).press(KEY_LEFT).press(KEY_X);  // copy 4, cut 3
    h.press(KEY_V);
  });
  // Left 100 101 102 104; the clipboard holds the cut 103, not the copied 104.
  std::vector<int> users;
  for (int k = 0; k < project.block_count; ++k) users.push_back(block_record(k).user1);
  EXPECT_EQ(users, (std::vector<int>{100, 101, 102, 104, 103}));
  EXPECT_EQ(project.current_block, 4);
}

class BlockEditorNew : public BlockEditor, public ::testing::WithParamInterface<NamedInput> {};

TEST_P(BlockEditorNew, OpensTheDialogOnAClearedBlockAfterTheCurrentOne) {
  // Stays empty if no dialog opens, which makes the comparison after the run fail.
  std::vector<std::string> shown;
  harness.answer_dialog([&](DIALOG* d) {
    // Copied into strings while the dialog is open, so the later check does not depend on its
    // buffers. Object 26 is the field whose text ends up in user1.
    shown = {static_cast<const char*>(d[3].dp), static_cast<const char*>(d[26].dp)};
    // Allegro reports -1 for a dialog closed without choosing an object. The new block stays in
    // the table all the same, as the count of 7 shows.
    return -1;
  });
  run(GetParam().input);
  EXPECT_EQ(shown, (std::vector<std::string>{"Please edit your block structure 0004", "00000000"}));
  const BlockRecord fresh = block_record(4);
  EXPECT_TRUE(fresh.bg_offset == 0 && fresh.fg1_offset == 0 && fresh.fg2_offset == 0 &&
              fresh.fg3_offset == 0 && fresh.user1 == 0 && fresh.flags == 0);
  EXPECT_EQ(block_record(5).user1, 104u);
  EXPECT_EQ(project.block_count, 7);
  EXPECT_EQ(project.current_block, 4);
  EXPECT_EQ(layer(0)[1], B(6));
  EXPECT_EQ(anim_list(), (std::vector<int>{3, 6, 3}));
}

INSTANTIATE_TEST_SUITE_P(Inputs, BlockEditorNew,
                         ::testing::Values(NamedInput{"N", key_press(KEY_N)},
                                           NamedInput{"NEW", click_at(kNewButton)}),
                         harness::case_name);

struct Refusal {
  const char* name;
  Input input;
  bool full_table;  // else a cell that already shows block 1023
  // Points to the three text lines of the expected alert.
  const char* const* lines;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class BlockEditorRefusal : public BlockEditor, public ::testing::WithParamInterface<Refusal> {};

TEST_P(BlockEditorRefusal, RefusedInsertionAlertsAndChangesNothing) {
  const Refusal& r = GetParam();
  if (r.full_table) {
    set_block_count(kMaxBlocks);
  } else {
    // The table has free records at 1200, so the only ground for refusal is the cell below. An
    // insertion after block 3 would turn its 1023 into 1024, which no cell can hold.
    set_block_count(1200);
    project.layers[2][3] = B(kMaxCellBlock);
  }
  // Taken after the table and the cell are prepared, so it holds just what the refused insertion
  // must leave alone.
  const ModelState before = state();
  harness.answer_alert(1);
  run(r.input);
  ASSERT_EQ(harness.alerts.size(), 1u);
  EXPECT_EQ(harness.alerts[0],
            harness::alert_call(r.lines[0], r.lines[1], r.lines[2], "&OK", nullptr, 'o', 0));
  EXPECT_TRUE(harness.dialogs.empty()) << "no properties dialog for a block that was not made";
  EXPECT_TRUE(state() == before);
}

// Both grounds for refusal are tried with both operations, and each operation once by key and once
// by button.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockEditorRefusal,
    ::testing::Values(
        Refusal{"new_in_a_full_table", key_press(KEY_N), true, kBlockTableFullAlert},
        Refusal{"paste_in_a_full_table", click_at(kPasteButton), true, kBlockTableFullAlert},
        Refusal{"new_past_block_1023", click_at(kNewButton), false, kBlockCellLimitAlert},
        Refusal{"paste_past_block_1023", key_press(KEY_V), false, kBlockCellLimitAlert}),
    harness::case_name);

TEST_F(BlockEditor, ArrowsAndTopBarButtonsStepWithinTheTable) {
  struct Case {
    const char* what;
    int from;
    Input input;
    int to;
  };
  // The arrows stop at the ends of the table instead of wrapping round. The clicks take in the
  // last pixel column, 319, and row 16, which is no longer part of the bar.
  const Case cases[] = {
      {"left arrow", 3, key_press(KEY_LEFT), 2},
      {"left arrow at block 0", 0, key_press(KEY_LEFT), 0},
      {"right arrow", 3, key_press(KEY_RIGHT), 4},
      {"right arrow at the last block", 5, key_press(KEY_RIGHT), 5},
      {"the < button", 3, click_at({320 - 30, 8}), 2},
      {"the > button", 3, click_at({320 - 10, 8}), 4},
      {"the > button at the last block", 5, click_at({320 - 1, 8}), 5},
      {"between the buttons", 3, click_at({320 - 20, 8}), 3},
      {"beside EDIT THIS", 3, click_at({320 - 50, 8}), 3},
      {"on the strip row below the bar", 3, click_at({320 - 10, 16}), 3},
  };
  // The table is never changed, only the current block, so all cases can share one fixture and the
  // colour checked belongs to the real block number.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    project.current_block = static_cast<int16_t>(c.from);
    run(c.input);
    EXPECT_EQ(project.current_block, c.to);
    EXPECT_TRUE(top_bar_shows(c.to));
    EXPECT_TRUE(harness.dialogs.empty());
  }
}

TEST_F(BlockEditor, EAndTheTopBarOpenThePropertiesOfTheCurrentBlock) {
  // The second point lies near the left end of the bar, the third on its last row, 15; one row
  // lower a click no longer counts as the bar.
  for (const Input& input : {key_press(KEY_E), click_at({2, 8}), click_at({320 - 61, 15})}) {
    // Emptied in each round so that the count of one dialog refers to this input alone.
    harness.dialogs.clear();
    harness.answer_dialog([](DIALOG* d) {
      // The field is read as hexadecimal: the text 1234 becomes 0x1234.
      harness::type_into(d[26], "1234");
      return 2;  // Done
    });
    // With the screen filled with 9 beforehand, the 0 expected at (65, 190), in a gap of the
    // button bar, can come only from a clear during the run.
    clear_to_color(screen, 9);
    run(input);
    ASSERT_EQ(harness.dialogs.size(), 1u);
    EXPECT_EQ(harness.dialogs[0].texts[3], "Please edit your block structure 0003");
    EXPECT_EQ(block_record(3).user1, 0x1234u);
    EXPECT_EQ(harness.pixel(65, 190), 0) << "the screen was cleared and redrawn after the dialog";
  }
}

TEST_F(BlockEditor, StripClicksPickABlockOrScroll) {
  // More blocks than the strip's 200 cells, so that it has something to scroll to.
  set_block_count(300);
  run(click_at(strip_cell(7)));
  EXPECT_EQ(project.current_block, 7);
  EXPECT_TRUE(top_bar_shows(7));

  // 200 cells: the last one scrolls on by 197, then cell 1 is block 197.
  run([this](harness::ScriptedBackend& h) {
    h.click(strip_cell(199).x, strip_cell(199).y);
    // Runs between the two clicks, while the editor is open. Unscrolled, cell 1 would show block 1
    // in colour 41; block 197 has 45.
    h.at_poll([this] {
      EXPECT_TRUE(harness.area_is(16, 18, 16, 16, colour_of(197))) << "cell 1 after the scroll";
    });
    // Once scrolled, the blocks begin at cell 1 and not at cell 0, so a cell c picks block first +
    // c - 1: here 197 + 1 - 1 = 197.
    h.click(strip_cell(1).x, strip_cell(1).y);
  });
  EXPECT_EQ(project.block_strip_first, 197);
  EXPECT_EQ(project.current_block, 197);
}

// The wheel scrolls the strip as its arrows do and the screen is drawn from
// there; picking goes by the new position.
TEST_F(BlockEditor, TheWheelScrollsTheStripAsItsArrowsDo) {
  set_block_count(300);
  run([this](harness::ScriptedBackend& h) {
    h.wheel(-1);
    h.at_poll([this] {
      EXPECT_TRUE(harness.area_is(16, 18, 16, 16, colour_of(197))) << "cell 1 after the scroll";
    });
    h.wheel(3);  // back to 0, and no further
    // Also proves the stop at 0: had the wheel gone below it, this step would not end at 197
    // again.
    h.wheel(-1);
    // Picks 197 + 2 - 1 = 198.
    h.click(strip_cell(2).x, strip_cell(2).y);
  });
  EXPECT_EQ(project.block_strip_first, 197);
  EXPECT_EQ(project.current_block, 198);
}

TEST_F(BlockEditor, EnteringSelectsTheStillBlockAndEmptiesTheAnimClipboard) {
  for (const Input& leave : {key_press(KEY_1), click_at(kMapButton), key_press(KEY_ESC)}) {
    // Entering empties or resets all of these, so they are set again for each way of leaving;
    // otherwise the later rounds would find them already reset.
    project.anim_clipboard = std::make_unique<uint8_t[]>(kAnimClipboardSize);
    project.current_anim = 0;
    project.current_brush = 1;
    project.cursor_cell_x = project.cursor_cell_y = 2;
    clear_to_color(screen, 9);
    // The script is built by hand because run() would add an ESC, which would be left over after a
    // key or button that already leaves the editor.
    harness.idle();
    leave(harness);
    run_block_editor();
    EXPECT_EQ(harness.steps_left(), 0u) << "it left after the key's or button's release";
    EXPECT_FALSE(project.anim_clipboard);
    EXPECT_EQ(project.current_anim, -1);
    EXPECT_EQ(project.current_brush, 0);
    EXPECT_EQ(project.cursor_cell_x, -1);
    EXPECT_EQ(project.cursor_cell_y, -1);
    EXPECT_TRUE(top_bar_shows(3));
    EXPECT_TRUE(harness.area_is(0, 18, 16, 16, colour_of(0)));
    EXPECT_EQ(harness.pixel(65, 190), 0) << "gaps of the button bar keep the cleared colour";
    EXPECT_EQ(harness.pixel(70, 186), kPaper);
  }
}

TEST_F(BlockEditor, ACurrentBlockOutsideTheTableBecomesBlockZero) {
  // The first number past the last block, one far beyond it and a negative one. The cut shows that
  // the number was replaced before the key was handled: it met block 0 and removed nothing, so
  // each round starts with six blocks.
  for (int stale : {6, 2000, -3}) {
    project.current_block = static_cast<int16_t>(stale);
    run(key_press(KEY_X));  // a cut of block 0 does nothing
    EXPECT_EQ(project.current_block, 0) << "from " << stale;
    EXPECT_EQ(project.block_count, 6);
    EXPECT_TRUE(top_bar_shows(0));
  }
}

TEST_F(BlockEditor, GridKeyTogglesTheBevelOnTheStrip) {
  run([this](harness::ScriptedBackend& h) {
    // Looked at between the two presses, since the second turns the grid off again. The two pixels
    // are opposite corners of strip cell 1, which spans (16, 18) to (31, 33): paper at the top
    // left, ink at the bottom right.
    h.press(KEY_G).at_poll([this] {
      EXPECT_EQ(project.grid_on, -1);
      EXPECT_EQ(harness.pixel(16, 18), kPaper);
      EXPECT_EQ(harness.pixel(31, 33), kInk);
    });
    h.press(KEY_G);
  });
  EXPECT_EQ(project.grid_on, 0);
}

TEST_F(BlockEditor, HelpPageShowsWhileF1IsHeldAndTheScreenComesBack) {
  BitmapPtr before(create_bitmap(320, 200));
  // Starts at -1 so that the test fails, and does not pass with 0 differences, if the last poll
  // never runs.
  int changed = -1;
  run([&](harness::ScriptedBackend& h) {
    // Keeps the screen as the editor drew it before the key went down, for the comparison after
    // its release.
    h.at_poll([&] { blit(screen, before.get(), 0, 0, 0, 0, 320, 200); });
    // The 300 x 180 page is centred: its corner is at (10, 10).
    h.key_down(KEY_F1).at_poll([] {
      EXPECT_TRUE(text_at(10 + 26, 10 + 10, "Hotkeys for Block Editor screen"));
      EXPECT_TRUE(text_at(10 + 16, 10 + 80, "v = Paste AFTER current block"));
      EXPECT_TRUE(text_at(10 + 16, 10 + 130, "F1 = Show this help page"));
    });
    h.key_up(KEY_F1).at_poll([&] {
      changed = 0;
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
          changed += getpixel(screen, x, y) != getpixel(before.get(), x, y);
    });
  });
  EXPECT_EQ(changed, 0);
}

TEST_F(BlockEditor, DisplaySwitchRedrawsTheWholeScreen) {
  run([](harness::ScriptedBackend& h) {
    // Spoils the screen and raises the flag with no key or click, so only the editor's own check
    // of display_switched can bring the picture back. The editor must also lower the flag again.
    h.at_poll([] {
      clear_to_color(screen, 9);
      project.display_switched = 1;
    });
  });
  EXPECT_EQ(project.display_switched, 0);
  EXPECT_TRUE(top_bar_shows(3));
  EXPECT_EQ(harness.pixel(65, 190), 0);
}

TEST_F(BlockEditor, GapsOfTheButtonBarDoNothing) {
  const ModelState before = state();
  run([](harness::ScriptedBackend& h) {
    // Points left of CUT, between neighbouring buttons and right of NEW; 380 lies beyond the 320
    // pixel wide screen. A gap that acted as MAP would leave the editor early and fail the
    // steps_left check in run().
    for (int x : {64, 106, 156, 214, 256, 298, 300, 380}) h.click(x, 192);
  });
  EXPECT_TRUE(state() == before);
  EXPECT_TRUE(harness.dialogs.empty());
  EXPECT_TRUE(harness.alerts.empty());
}

// Every key of the editor pressed with Ctrl does nothing of what it does
// alone: no edit, no step, no copy, no dialog or file selector, nothing shown,
// and the editor is left by the plain ESC after it.
class BlockEditorCtrlKeys : public BlockEditor,
                            public ::testing::WithParamInterface<harness::CtrlCase> {};

TEST_P(BlockEditorCtrlKeys, DoNothingOfWhatTheKeyDoesAlone) {
  // Handed out while the script is being built but read after the run, so it is declared outside
  // the lambda.
  std::shared_ptr<harness::BeforeCtrlPress> before;
  run([&](harness::ScriptedBackend& h) {
    before = harness::press_with_ctrl(h, GetParam().scancode, GetParam().shift);
  });
  // For the keys that leave the editor when pressed alone, ESC and 1, the proof is in run(): had
  // one of them worked with Ctrl, its plain ESC would have been left over.
  harness::expect_unchanged_since(*before);
  EXPECT_TRUE(harness.alerts.empty());
  EXPECT_TRUE(harness.dialogs.empty());
  EXPECT_TRUE(harness.file_selects.empty());
}

INSTANTIATE_TEST_SUITE_P(
    EveryKey, BlockEditorCtrlKeys,
    ::testing::Values(harness::CtrlCase{"g", KEY_G}, harness::CtrlCase{"esc", KEY_ESC},
                      harness::CtrlCase{"1", KEY_1}, harness::CtrlCase{"f1", KEY_F1},
                      harness::CtrlCase{"e", KEY_E}, harness::CtrlCase{"x", KEY_X},
                      harness::CtrlCase{"c", KEY_C}, harness::CtrlCase{"v", KEY_V},
                      harness::CtrlCase{"n", KEY_N}, harness::CtrlCase{"i", KEY_I},
                      harness::CtrlCase{"left", KEY_LEFT}, harness::CtrlCase{"right", KEY_RIGHT}),
    harness::case_name);

}  // namespace
