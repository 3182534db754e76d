// The new-project procedure through the harness: the NEW/LOAD question, the
// parameter dialog typed into with Allegro's own edit objects, the size
// checks, the empty project it creates and the LOAD path.
#include "project_start/new_project.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "model/empty_project.h"
#include "model/map_file.h"
#include "model/project.h"
#include "model/records.h"
#include "model/map_file_fixture.h"
#include "platform/text_mode.h"
#include "support/harness.h"

// Prints an outcome by using its enumerator value as an index, so kNames has to follow the
// declared order of ProjectStart: 0 is made, 1 given_up, 2 failed. A new enumerator needs its name
// here too, or the lookup reads past the array. It stands outside the unnamed namespace because
// googletest finds PrintTo through the namespace of the printed type.
void PrintTo(ProjectStart result, std::ostream* os) {
  constexpr const char* kNames[] = {"made", "given_up", "failed"};
  *os << kNames[static_cast<int>(result)];
}

namespace {

using harness::AlertCall;
using harness::ModeSet;

// Table rows print as their names in test output.
template <typename Row>
requires requires(const Row& r) { r.name; }
// The constraint limits this to types with a name member, so SizeTexts and Settings, which have
// none, keep googletest's default printing.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Objects of the parameter dialog.
constexpr int kOk = 5;
constexpr int kCancel = 6;
// Positions in the dialog's object array, used to index both d[] and the recorded texts. The block
// sizes come before the map sizes here, which is also the member order of SizeTexts.
constexpr int kBlockWidthEdit = 13;
constexpr int kBlockHeightEdit = 14;
constexpr int kMapWidthEdit = 15;
constexpr int kMapHeightEdit = 16;

// Answers are button numbers as Allegro's alert returns them: 1 is &NEW and 2 is &LOAD. Tests
// compare the whole call, so a change to a line, a button or a shortcut key shows up as a
// mismatch.
const AlertCall kNewOrLoad =
    harness::alert_call("Do you want to start a new", "project, or load an old one?", nullptr,
                        "&NEW", "&LOAD", 'n', 'l');

// The alert expected for one refused size: a single line of text and a single button. It therefore
// takes answer_alert(1) in the script, once for each refusal.
AlertCall refusal(const char* message) {
  return harness::alert_call(message, nullptr, nullptr, "&OK", nullptr, 'o', 0);
}

// Empties an edit object and types the text into it key by key through
// Allegro's own edit proc, which refuses what does not fit.
void type_keys(DIALOG& edit, const char* text) {
  // The preset has to go first, or the keys would be added to it. The cursor position d2 goes back
  // to 0 along with the text, since a position left over from the longer text would lie beyond the
  // new end.
  static_cast<char*>(edit.dp)[0] = '\0';
  edit.d2 = 0;
  // The cast to unsigned char keeps a character code above 127 from reaching the edit proc as a
  // negative number.
  for (const char* p = text; *p; ++p)
    object_message(&edit, MSG_UCHAR, static_cast<unsigned char>(*p));
}

// The block sizes come first here, while the expected numbers in SizeCase start with the map. The
// row typed as "0008", "0128", "0100", "0016" therefore expects 100, 16, 8, 128.
struct SizeTexts {
  const char* block_width;
  const char* block_height;
  const char* map_width;
  const char* map_height;
};

// Returns the answer for later: nothing is typed until start_project opens the dialog. The lambda
// copies the four pointers but not the characters, so the strings behind them have to live until
// start_project has returned.
harness::DialogAnswer type_sizes(SizeTexts t) {
  return [t](DIALOG* d) {
    type_keys(d[kBlockWidthEdit], t.block_width);
    type_keys(d[kBlockHeightEdit], t.block_height);
    type_keys(d[kMapWidthEdit], t.map_width);
    type_keys(d[kMapHeightEdit], t.map_height);
    return kOk;
  };
}

// Closes the dialog without touching a field, so kOk accepts the presets. An object of -1 stands
// for ESC, which closes the dialog without any object.
harness::DialogAnswer close_with(int object) {
  return [object](DIALOG*) { return object; };
}

// Tests script the run beforehand: they queue the answers for alerts, mode selector, dialog and
// file selector in the order the procedure will ask, then call start_project and look at the
// global project and at what the harness recorded. Answers missing from the queue or queued in
// another order would describe a different conversation.
class NewProject : public harness::ScreenTest {
 protected:
  // The editor as start-up leaves it without a file: 320 x 200 at 8 bits.
  void SetUp() override {
    ScreenTest::SetUp();
    // Tests that expect harness.mode_sets to be empty rely on this mode not being counted there;
    // the list is for modes set by the code under test.
    harness.use_screen(320, 200, 8);
  }

  // NEW, then this mode in the selector.
  void answer_new(int w = 320, int h = 200, int depth = 8) {
    // Only queues the first two answers of the NEW path. The caller still has to queue the
    // dialog's answer and call start_project.
    harness.answer_alert(1);
    harness.answer_mode_select(w, h, depth);
  }

  // An open 40 x 30 project with some of everything a reset would remove.
  void open_some_project() {
    // Sets fields directly instead of calling create_empty_project, so it is open only as far as
    // these tests look: sizes, one layer of 1,200 zeroed cells, a colour map and an author. The
    // layer pointer, the colour map and the author name serve as the signs of whether a reset has
    // happened.
    project.map_width = 40;
    project.map_height = 30;
    project.block_width = project.block_height = 16;
    project.layers[0] = std::make_unique<int16_t[]>(40 * 30);
    project.current_layer = 0;
    project.colour_map = std::make_unique<uint8_t[]>(kColourMapSize);
    std::strcpy(project.author_name, "someone");
  }
};

TEST_F(NewProject, ThePresetsMakeAnEmptyHundredByHundredMapOfSixteenPixelBlocks) {
  answer_new();
  harness.answer_dialog(close_with(kOk));
  ASSERT_EQ(start_project(), ProjectStart::kMade);

  // A single alert, the opening question, means that none of the preset sizes was refused.
  EXPECT_EQ(harness.alerts, (std::vector<AlertCall>{kNewOrLoad}));
  EXPECT_EQ(project.map_width, 100);
  EXPECT_EQ(project.map_height, 100);
  EXPECT_EQ(project.block_width, 16);
  EXPECT_EQ(project.block_height, 16);
  EXPECT_EQ(project.map_depth, 8);
  // One graphic is 16 x 16 pixels at one byte each, 256 bytes, which is also the range checked for
  // pixel zeros below.
  EXPECT_EQ(graphic_size(), 256);

  ASSERT_NE(project.current_cells(), nullptr);
  EXPECT_EQ(project.current_cells(), project.layers[0].get());
  EXPECT_EQ(project.current_layer, 0);
  const int16_t* cells = project.current_cells();
  EXPECT_TRUE(std::all_of(cells, cells + 100 * 100, [](int16_t c) { return c == 0; }))
      << "every cell names block structure 0";
  const BlockRecord block0 = block_record(0);
  EXPECT_EQ(block0.bg_offset, 0) << "which shows graphic 0";
  // The four values are ORed together, so the result is 0 only if each of them is 0.
  EXPECT_EQ(block0.fg1_offset | block0.fg2_offset | block0.fg3_offset | block0.flags, 0);
  const uint8_t* pixels = graphic_pixels(0);
  ASSERT_NE(pixels, nullptr);
  EXPECT_TRUE(std::all_of(pixels, pixels + 256, [](uint8_t p) { return p == 0; }));

  EXPECT_TRUE(anim_slot_is_marker(0)) << "no anims, only the end marker";
  EXPECT_EQ(project.anim_area[kAnimTopSlot], kAnimEndMarker);
  EXPECT_EQ(project.anim_area[0], 0);
  EXPECT_EQ(project.graphic_count, 1);
  EXPECT_EQ(project.block_count, 1);
  EXPECT_EQ(project.current_block, 0);
  EXPECT_EQ(project.current_anim, -1);
  EXPECT_EQ(project.block_strip_first, 0);
  EXPECT_EQ(project.graphic_strip_first, 0);

  // Black with a white last entry, in force as the palette.
  ASSERT_TRUE(project.colour_map);
  EXPECT_EQ(std::count(project.colour_map.get(), project.colour_map.get() + kColourMapSize, 255),
            3);
  // Index 767 is the blue byte of entry 255, the last byte of the map. Together with the count of
  // exactly three bytes of 255 in the whole map, it guards against white landing in an earlier
  // entry.
  EXPECT_EQ(project.colour_map[3 * 255 + 2], 255);
  PALETTE in_force;
  get_palette(in_force);
  // Allegro's palette holds 6-bit components from 0 to 63, so a white entry adds up to 3 * 63 =
  // 189 and not 3 * 255. Entry 254 is checked as well, to show that the white does not reach
  // beyond the last colour.
  EXPECT_EQ(in_force[255].r + in_force[255].g + in_force[255].b, 3 * 63);
  EXPECT_EQ(in_force[254].r + in_force[254].g + in_force[254].b, 0);
  EXPECT_EQ(project.ui_paper_colour, 255);
  EXPECT_TRUE(harness.area_is(0, 0, 320, 200, 0)) << "the screen is left cleared for the editor";
}

// Two runs are scripted. The first types 50 into the shared map width buffer and makes a project
// from it; the second accepts the dialog untouched and gets 100, so the presets must be written
// again each time the dialog opens.
TEST_F(NewProject, TheDialogIsCentredAndShowsThePresetsEveryTime) {
  answer_new(640, 480, 16);
  harness.answer_dialog([](DIALOG* d) {
    // The 320 x 200 frame is moved to the middle of a 640 x 480 screen.
    EXPECT_EQ(d[0].x, 160);
    // Centring gives (640 - 320) / 2 = 160 across and (480 - 200) / 2 = 140 down. The sums below
    // keep an object's place within the frame apart from this shift, so that a moved object and a
    // wrong shift can be told apart.
    EXPECT_EQ(d[0].y, 140);
    EXPECT_EQ(d[0].w, 319);
    EXPECT_EQ(d[kOk].x, 16 + 160);
    EXPECT_EQ(d[kOk].y, 176 + 140);
    EXPECT_EQ(d[kOk].key, 'o');
    EXPECT_EQ(d[kCancel].key, 'c');
    EXPECT_EQ(d[kMapHeightEdit].x, 256 + 160);
    EXPECT_EQ(d[kMapHeightEdit].y, 68 + 140);
    EXPECT_EQ(d[kMapWidthEdit].dp, project.edit_map_width) << "the buffer the resize dialog shares";
    EXPECT_EQ(d[kMapHeightEdit].dp, project.edit_map_height);
    for (int i = 0; i <= 21; ++i) {
      EXPECT_EQ(d[i].fg, makecol(0, 0, 0)) << "object " << i;
      EXPECT_EQ(d[i].bg, makecol(255, 255, 255)) << "object " << i;
      // The GUI hides the pointer only over an object's area; a text
      // reaching beyond it would be drawn under the pointer and spoilt.
      if (d[i].proc == d_text_proc) {
        EXPECT_GE(d[i].w, text_length(font, static_cast<const char*>(d[i].dp))) << "object " << i;
      }
    }
    type_keys(d[kMapWidthEdit], "50");
    return kOk;
  });
  answer_new(640, 480, 16);
  harness.answer_dialog(close_with(kOk));
  ASSERT_EQ(start_project(), ProjectStart::kMade);
  EXPECT_EQ(project.map_width, 50);
  ASSERT_EQ(start_project(), ProjectStart::kMade);
  EXPECT_EQ(project.map_width, 100) << "the earlier entry is not remembered";

  ASSERT_EQ(harness.dialogs.size(), 2u);
  // The texts are those from before the answer typed anything: the first call also has to show 100
  // although 50 was entered during it.
  for (const harness::DialogCall& shown : harness.dialogs) {
    EXPECT_EQ(shown.focus, -1) << "no object has the focus";
    ASSERT_EQ(shown.texts.size(), 22u);
    EXPECT_EQ(shown.texts[7], "Please define parameters for your map");
    EXPECT_EQ(shown.texts[12], "Colour depth = screen depth");
    EXPECT_EQ(shown.texts[kBlockWidthEdit], "16");
    EXPECT_EQ(shown.texts[kBlockHeightEdit], "16");
    EXPECT_EQ(shown.texts[kMapWidthEdit], "100");
    EXPECT_EQ(shown.texts[kMapHeightEdit], "100");
  }
}

// --- the size checks -------------------------------------------------------------

struct SizeCase {
  const char* name;
  SizeTexts typed;
  // Messages in the order the checks run, which is map width, map height, block width, block
  // height, whatever the order of typing. Each one costs one OK in the script.
  std::vector<const char*> refusals;  // empty: the project is made
  // The sizes of the project afterwards: the new one's, or with refusals
  // those of the 40 x 30 project of 16 x 16 blocks that was open.
  int map_width, map_height, block_width, block_height;
};

class NewProjectSizes : public NewProject, public ::testing::WithParamInterface<SizeCase> {};

// A row with refusals runs through the question, the mode, the dialog, one alert per refusal and
// then the question again. Map width 15 with block height 7 thus gives four alerts: question, map
// width, block height, question. The second question is answered with LOAD and a cancelled
// selector, which is the way to end the run without making or loading anything.
TEST_P(NewProjectSizes, RefusedSizesAlertInOrderAndAskAgainWithTheOpenProjectWhole) {
  const SizeCase& c = GetParam();
  open_some_project();
  // Kept to compare addresses: a project that was reset and rebuilt with equal contents would have
  // another layer array and be noticed.
  const int16_t* const cells = project.current_cells();
  answer_new();
  harness.answer_dialog(type_sizes(c.typed));
  for (size_t i = 0; i < c.refusals.size(); ++i) harness.answer_alert(1);
  if (!c.refusals.empty()) {
    harness.answer_alert(2);  // the question again: LOAD, then cancel the selector
    harness.cancel_file_select();
  }
  const ProjectStart result = start_project();

  std::vector<AlertCall> expected{kNewOrLoad};
  for (const char* message : c.refusals) expected.push_back(refusal(message));
  if (!c.refusals.empty()) expected.push_back(kNewOrLoad);
  EXPECT_EQ(harness.alerts, expected);
  if (c.refusals.empty()) {
    ASSERT_EQ(result, ProjectStart::kMade);
    ASSERT_NE(project.current_cells(), nullptr);
    EXPECT_STREQ(project.author_name, "") << "the accepted sizes reset the old project";
  } else {
    // Nothing is made from refused sizes, and nothing of the open project
    // is lost to them: giving up afterwards goes on with it.
    EXPECT_EQ(result, ProjectStart::kGivenUp);
    EXPECT_EQ(project.current_cells(), cells);
    EXPECT_EQ(project.layers[0].get(), cells);
    EXPECT_TRUE(project.colour_map);
    EXPECT_STREQ(project.author_name, "someone");
  }
  EXPECT_EQ(project.map_width, c.map_width);
  EXPECT_EQ(project.map_height, c.map_height);
  EXPECT_EQ(project.block_width, c.block_width);
  EXPECT_EQ(project.block_height, c.block_height);
}

// Together the texts state the accepted ranges: 16 to 8000 for map width, 8 to 8000 for map height
// and 8 to 128 for both block sizes. They are compared whole, so wording and limits have to change
// together with the dialog's own.
const char* const kMapWidthSmall = "Map width too small (min 16)";
const char* const kMapHeightSmall = "Map height too small (min 8)";
const char* const kBlockWidthSmall = "Block width too small (min 8)";
const char* const kBlockHeightSmall = "Block height too small (min 8)";
const char* const kMapWidthBig = "Map width too big (max 8000)";
const char* const kMapHeightBig = "Map height too big (max 8000)";
const char* const kBlockWidthBig = "Block width too big (max 128)";
const char* const kBlockHeightBig = "Block height too big (max 128)";

// The rows sit on both sides of each limit: 15 is refused and 16 taken, 8001 refused and 8000
// taken, 129 refused and 128 taken. Of "99999" only 9999 gets into the field, which is still above
// 8000. Leading zeros do not mean octal: "0100" has to give 100, not 64. An empty field or one
// that is no number is reported as too small.
INSTANTIATE_TEST_SUITE_P(
    Texts, NewProjectSizes,
    ::testing::Values(
        SizeCase{"map width 15 and block height 7",
                 {"16", "7", "15", "100"},
                 {kMapWidthSmall, kBlockHeightSmall},
                 40,
                 30,
                 16,
                 16},
        SizeCase{"every size too small, in check order",
                 {"7", "0", "", "7"},
                 {kMapWidthSmall, kMapHeightSmall, kBlockWidthSmall, kBlockHeightSmall},
                 40,
                 30,
                 16,
                 16},
        SizeCase{"every size too big, in check order",
                 {"129", "9999", "8001", "9999"},
                 {kMapWidthBig, kMapHeightBig, kBlockWidthBig, kBlockHeightBig},
                 40,
                 30,
                 16,
                 16},
        SizeCase{"a fifth digit cannot be typed",
                 {"16", "16", "99999", "100"},
                 {kMapWidthBig},
                 40,
                 30,
                 16,
                 16},
        SizeCase{"an empty field", {"16", "16", "", "100"}, {kMapWidthSmall}, 40, 30, 16, 16},
        // By character codes "1a" would be 59 and "q636" 65,636, which a
        // 16-bit field would hold as 100; "~~~~" would be 86,658 and " 16"
        // negative. None of them is a number, so each is refused.
        SizeCase{"letters", {"16", "16", "1a", "100"}, {kMapWidthSmall}, 40, 30, 16, 16},
        SizeCase{"a text whose codes wrap a 16-bit field",
                 {"16", "16", "q636", "q636"},
                 {kMapWidthSmall, kMapHeightSmall},
                 40,
                 30,
                 16,
                 16},
        SizeCase{"tildes in every field",
                 {"~~~~", "~~~~", "~~~~", "~~~~"},
                 {kMapWidthSmall, kMapHeightSmall, kBlockWidthSmall, kBlockHeightSmall},
                 40,
                 30,
                 16,
                 16},
        SizeCase{"spaces and signs",
                 {" 16", "+16", "-100", "1 0"},
                 {kMapWidthSmall, kMapHeightSmall, kBlockWidthSmall, kBlockHeightSmall},
                 40,
                 30,
                 16,
                 16},
        SizeCase{"the smallest sizes", {"8", "8", "16", "8"}, {}, 16, 8, 8, 8},
        SizeCase{"leading zeros", {"0008", "0128", "0100", "0016"}, {}, 100, 16, 8, 128},
        SizeCase{"the largest sizes", {"128", "128", "8000", "8000"}, {}, 8000, 8000, 128, 128}),
    harness::case_name);

TEST_F(NewProject, AfterRefusedSizesTheOpenProjectWaitsUntilNewSucceeds) {
  open_some_project();
  answer_new();
  harness.answer_dialog(type_sizes({"16", "16", "15", "100"}));
  harness.answer_alert(1);
  answer_new();
  // Starts as false so that the test also fails if the second dialog never opens. The lambda
  // writes to it by reference, so it has to outlive the start_project call.
  bool whole_at_second_try = false;
  harness.answer_dialog([&](DIALOG*) {
    // The comparison alone would also hold with both pointers null, hence the separate test that
    // there are cells at all.
    whole_at_second_try = project.current_cells() == project.layers[0].get() &&
                          project.current_cells() && std::strcmp(project.author_name, "someone") == 0;
    return kOk;
  });
  ASSERT_EQ(start_project(), ProjectStart::kMade);
  EXPECT_EQ(harness.alerts,
            (std::vector<AlertCall>{kNewOrLoad, refusal(kMapWidthSmall), kNewOrLoad}));
  EXPECT_TRUE(whole_at_second_try) << "the refusal left the open project as it was";
  // The second dialog was accepted untouched, so 100 also shows that the refused 15 did not stay
  // in the field.
  EXPECT_EQ(project.map_width, 100);
  EXPECT_STREQ(project.author_name, "") << "the accepted sizes reset the old project";
}

// --- leaving without a new project --------------------------------------------------

struct Leaving {
  const char* name;
  int closed_by;
};

class NewProjectLeft : public NewProject, public ::testing::WithParamInterface<Leaving> {};

// The fields hold acceptable presets when the dialog closes, so it is the way of closing alone
// that decides here. The unchanged layer address shows that the reset waits for an accepted
// dialog.
TEST_P(NewProjectLeft, ReturnsBeforeTheOpenProjectIsTouched) {
  open_some_project();
  const int16_t* const cells = project.current_cells();
  answer_new();
  harness.answer_dialog(close_with(GetParam().closed_by));
  EXPECT_EQ(start_project(), ProjectStart::kGivenUp);
  EXPECT_EQ(project.current_cells(), cells);
  EXPECT_EQ(project.layers[0].get(), cells);
  EXPECT_EQ(project.map_width, 40);
  EXPECT_TRUE(project.colour_map);
  EXPECT_STREQ(project.author_name, "someone");
}

INSTANTIATE_TEST_SUITE_P(Closing, NewProjectLeft,
                         ::testing::Values(Leaving{"Cancel", kCancel}, Leaving{"ESC", -1}),
                         harness::case_name);

// Giving up undoes what the question and the mode choice changed, so that an
// open project goes on as it was; with none open the chosen mode stays.
struct Settings {
  // Depth comes first, unlike the width, height, depth order of the mode calls. The one depth is
  // checked against both the screen and the map.
  int depth, width, height, panel;
};

struct GiveUpCase {
  const char* name;
  bool project_open;
  // Queues the whole script of the row on the harness, since the rows differ in which questions
  // come up at all.
  void (*answers)(harness::ScriptedBackend&);
  Settings after;              // what start_project leaves
  std::vector<ModeSet> modes;  // every mode it set
};

void cancel_after_24_bits(harness::ScriptedBackend& h) {
  h.answer_alert(1);
  h.answer_mode_select(640, 480, 24);
  h.answer_dialog(close_with(kCancel));
}

void cancel_load(harness::ScriptedBackend& h) {
  h.answer_alert(2);
  h.cancel_file_select();
}

// With a project open, choosing 24 bits and cancelling takes two mode changes, there and back, and
// the second must equal the mode before the question. Cancelling LOAD never reaches the mode
// selector, so its list is empty. With no project there is nothing to return to, and the one
// change stays.
const GiveUpCase kGiveUps[] = {
    {"dialog cancelled after a 24-bit mode, with a project open",
     true,
     cancel_after_24_bits,
     {8, 320, 200, 16},
     {{GFX_AUTODETECT, 640, 480, 24, true}, {GFX_AUTODETECT, 320, 200, 8, true}}},
    {"selector of LOAD cancelled, with a project open", true, cancel_load, {8, 320, 200, 16}, {}},
    {"dialog cancelled after a 24-bit mode, with no project",
     false,
     cancel_after_24_bits,
     {24, 640, 480, 32},
     {{GFX_AUTODETECT, 640, 480, 24, true}}},
};

class NewProjectGivenUp : public NewProject, public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(NewProjectGivenUp, PutsBackTheModeAndColoursOfAnOpenProject) {
  const GiveUpCase& c = GetParam();
  // The depth has to be set before set_ui_colours, because the paper colour depends on it: white
  // is palette index 255 at 8 bits and 0xFFFFFF at 24.
  project.map_depth = project.screen_depth = 8;
  set_ui_colours();
  if (c.project_open) open_some_project();
  c.answers(harness);
  EXPECT_EQ(start_project(), ProjectStart::kGivenUp);
  EXPECT_EQ(harness.mode_sets, c.modes);
  EXPECT_EQ(project.screen_depth, c.after.depth);
  EXPECT_EQ(project.map_depth, c.after.depth);
  EXPECT_EQ(project.screen_width, c.after.width);
  EXPECT_EQ(project.screen_height, c.after.height);
  EXPECT_EQ(project.panel_height, c.after.panel);
  EXPECT_EQ(project.ui_paper_colour, c.after.depth == 8 ? 255 : 0xFFFFFF);
  // The check itself passes a new text mode, -1, and compares the value handed back, so it belongs
  // after start_project and should not be repeated.
  EXPECT_EQ(set_text_mode(-1), project.ui_paper_colour) << "text is drawn on the paper colour";
  EXPECT_EQ(gui_bg_color, makecol(255, 255, 255));
  if (c.project_open) {
    EXPECT_EQ(project.map_width, 40) << "the open project is untouched";
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, NewProjectGivenUp, ::testing::ValuesIn(kGiveUps),
                         harness::case_name);

// --- depth and mode ----------------------------------------------------------------

TEST_F(NewProject, TwentyFourBitsInTheSelectorMakeATwentyFourBitProject) {
  answer_new(640, 480, 24);
  harness.answer_dialog(close_with(kOk));
  ASSERT_EQ(start_project(), ProjectStart::kMade);
  EXPECT_EQ(harness.mode_sets, (std::vector<ModeSet>{{GFX_AUTODETECT, 640, 480, 24, true}}));
  EXPECT_EQ(project.map_depth, 24);
  EXPECT_EQ(project.screen_depth, 24);
  // 16 x 16 pixels at three bytes each.
  EXPECT_EQ(graphic_size(), 768);
  EXPECT_EQ(project.ui_paper_colour, 0xFFFFFF);
  EXPECT_EQ(project.panel_height, 32);
}

TEST_F(NewProject, CancellingTheSelectorKeepsTheModeAndDepthAndGoesOn) {
  // Only the screen depth is changed, so a map depth of 16 afterwards must have been taken from
  // it. A graphic then needs 16 * 16 * 2 = 512 bytes.
  project.screen_depth = 16;
  harness.answer_alert(1);
  harness.cancel_mode_select();
  harness.answer_dialog(close_with(kOk));
  ASSERT_EQ(start_project(), ProjectStart::kMade);
  EXPECT_TRUE(harness.mode_sets.empty());
  EXPECT_EQ(project.map_depth, 16);
  EXPECT_EQ(graphic_size(), 512);
}

// Start-up without a file opens 640 x 480 but offers 320 x 200: cancelling
// the offer leaves the dialog and the project on the mode in force.
TEST_F(NewProject, CancellingTheSelectorLaysTheProjectOnTheModeInForce) {
  struct Case {
    int screen_w, screen_h;  // the mode in force
    int panel;
  };
  // The frame offsets work out as 160, 140 on 640 x 480, as 240, 200 on 800 x 600 and as 0, 20 on
  // 320 x 240. The last mode keeps the 16-pixel panel of the low resolutions.
  for (const Case& c : {Case{640, 480, 32}, Case{800, 600, 32}, Case{320, 240, 16}}) {
    SCOPED_TRACE(c.screen_w);
    // Drops the project made in the previous round, which would otherwise count as open and offer
    // its own mode in the selector.
    harness::fresh_project();  // offers 320 x 200 at 8 bits
    harness.use_screen(c.screen_w, c.screen_h, 8);
    harness.answer_alert(1);
    harness.cancel_mode_select();
    harness.answer_dialog([&](DIALOG* d) {
      EXPECT_EQ(d[0].x, c.screen_w / 2 - 160) << "the frame is centred on the mode in force";
      EXPECT_EQ(d[0].y, c.screen_h / 2 - 100);
      return kOk;
    });
    ASSERT_EQ(start_project(), ProjectStart::kMade);
    // The harness keeps its records through the loop, so the last entry is the one from this
    // round, and the empty mode_sets covers the earlier rounds too.
    EXPECT_EQ(harness.mode_selects.back(), (harness::ModeChoice{GFX_AUTODETECT, 320, 200, 8}));
    EXPECT_TRUE(harness.mode_sets.empty()) << "the mode in force stays";
    EXPECT_EQ(project.screen_width, c.screen_w);
    EXPECT_EQ(project.screen_height, c.screen_h);
    EXPECT_EQ(project.panel_height, c.panel);
    EXPECT_EQ(project.map_depth, 8);
  }
}

// --- the view of the earlier project --------------------------------------------------

struct ViewCase {
  const char* name;
  int map_width, map_height;
  int view_x, view_y;
  int fitted_x, fitted_y;
};

class NewProjectView : public NewProject, public ::testing::WithParamInterface<ViewCase> {};

// 16 x 16 blocks on 320 x 200 with the 16-pixel panel: 20 columns, 11 rows.
TEST_P(NewProjectView, AnEarlierViewIsBroughtWhereScrollingCouldReach) {
  const ViewCase& c = GetParam();
  project.view_x = static_cast<int16_t>(c.view_x);
  project.view_y = static_cast<int16_t>(c.view_y);
  answer_new();
  // Named strings, not temporaries, because SizeTexts keeps only their pointers and the typing
  // happens later, inside start_project.
  const std::string w = std::to_string(c.map_width), h = std::to_string(c.map_height);
  harness.answer_dialog(type_sizes({"16", "16", w.c_str(), h.c_str()}));
  ASSERT_EQ(start_project(), ProjectStart::kMade);
  EXPECT_EQ(project.view_x, c.fitted_x);
  EXPECT_EQ(project.view_y, c.fitted_y);
}

// With 20 columns and 11 rows in view, (200 - 16) / 16 rounded down, the furthest view of a 100 x
// 100 map starts at 100 - 20 = 80 and 100 - 11 = 89. For the 16 x 8 map the same sum gives -4 and
// -3, so the limit has to be held at 0.
INSTANTIATE_TEST_SUITE_P(
    Views, NewProjectView,
    ::testing::Values(ViewCase{"inside stays", 100, 100, 50, 40, 50, 40},
                      ViewCase{"the last full screen stays", 100, 100, 80, 89, 80, 89},
                      ViewCase{"beyond it comes back to it", 100, 100, 90, 95, 80, 89},
                      ViewCase{"outside the map comes back", 100, 100, 7000, 7000, 80, 89},
                      ViewCase{"negative becomes 0", 100, 100, -5, -1, 0, 0},
                      ViewCase{"a map smaller than the view shows from 0", 16, 8, 3, 2, 0, 0}),
    harness::case_name);

// --- LOAD ---------------------------------------------------------------------------

class NewProjectLoad : public NewProject {
 protected:
  void TearDown() override {
    std::remove(path.c_str());
    std::remove(backup_file_name(path.c_str()).c_str());
    NewProject::TearDown();
  }
  // An 8-bit 50 x 40 map for a 640 x 480 screen (a map smaller than the
  // screen would be opened in 320 x 240), with colour 3 bright red.
  void write_map_file() {
    // Builds the map in the global project, saves it and then starts afresh, so that whatever the
    // test finds after LOAD came from the file. The ASSERTs leave only this helper when they fail;
    // the calling test carries on.
    project.screen_depth = project.map_depth = 8;
    project.screen_width = 640;
    project.screen_height = 480;
    project.map_width = 50;
    project.map_height = 40;
    project.block_width = project.block_height = 16;
    ASSERT_EQ(create_empty_project(), 0);
    // Byte 9 is the red of colour 3. It is stored as 252 on the 8-bit scale and comes back as 252
    // / 4 = 63 in Allegro's palette, which is what the LOAD test reads.
    project.colour_map[3 * 3] = 252;
    std::strcpy(project.map_file_name, path.c_str());
    ASSERT_EQ(save_map(), SaveResult::kSaved);
    harness::fresh_project();
  }
  // Each test its own folder: ctest runs tests side by side.
  map_test::ScratchDir dir;
  // Has to be declared after dir, since members are initialised in order of declaration and this
  // one uses it.
  const std::string path = dir / "load.fmp";
};

TEST_F(NewProjectLoad, LoadOpensTheFileInItsOwnMode) {
  write_map_file();
  harness.answer_alert(2);
  harness.answer_file_select(path);
  ASSERT_EQ(start_project(), ProjectStart::kMade);
  ASSERT_EQ(harness.file_selects.size(), 1u);
  EXPECT_EQ(harness.file_selects[0].message, "Load a zorwick file:");
  EXPECT_EQ(harness.file_selects[0].ext, "FMP");
  EXPECT_EQ(harness.file_selects[0].size, kChosenNameSize)
      << "the selector hands back a name too long to keep whole, to be refused";
  EXPECT_EQ(project.map_width, 50);
  ASSERT_NE(project.current_cells(), nullptr);
  EXPECT_EQ(harness.mode_sets, (std::vector<ModeSet>{{GFX_AUTODETECT, 640, 480, 8, true}}));
  PALETTE in_force;
  get_palette(in_force);
  EXPECT_EQ(in_force[3].r, 63);
  EXPECT_EQ(gui_bg_color, makecol(255, 255, 255));
}

TEST_F(NewProjectLoad, CancellingTheFileSelectorGivesUpWithoutAnError) {
  // Paints the screen in another colour first, so that white afterwards can only have come from
  // start_project.
  clear_to_color(screen, 5);
  harness.answer_alert(2);
  harness.cancel_file_select();
  EXPECT_EQ(start_project(), ProjectStart::kGivenUp);
  EXPECT_EQ(project.error_code, kErrNone);
  EXPECT_TRUE(harness.area_is(0, 0, 320, 200, makecol(255, 255, 255)))
      << "the question is asked over a white screen";
  EXPECT_TRUE(harness.mode_sets.empty());
}

// An alert's lines as one text.
std::string alert_text(const AlertCall& call) {
  std::string text;
  for (const auto& line : {call.s1, call.s2, call.s3})
    if (line) text += (text.empty() ? "" : " ") + *line;
  return text;
}

// Files the reader will not open, as the user may pick them.
struct Unloadable {
  const char* name;
  // The reader's error code, used as the index of the expected text in error_messages.
  int16_t code;
  // Writes the file under `path` (nothing for a file that is not there).
  void (*write)(const std::string& path);
};

const Unloadable kUnloadables[] = {
    {"missing", kErrOpen, [](const std::string&) {}},
    {"not a map", kErrBadMap,
     [](const std::string& path) {
       map_test::write_file(path, {'h', 'e', 'l', 'l', 'o'});
     }},
    {"too new", kErrTooNew,
     [](const std::string& path) {
       // Starts from a properly saved sample and changes one byte, so the version is the only
       // reason left to refuse the file. The sample lives in the global project and is cleared
       // again before the test proper begins.
       map_test::make_sample_project();
       map_test::MapFile file = map_test::MapFile::parse(map_test::save_to(path));
       harness::fresh_project();
       file.data("MPHD")[0] = 1;  // a format version this reader does not know
       map_test::write_file(path, file.pack());
     }},
};

class NewProjectUnloadable : public NewProjectLoad,
                             public ::testing::WithParamInterface<Unloadable> {
 protected:
  void SetUp() override {
    NewProjectLoad::SetUp();
    GetParam().write(bad);
  }
  void TearDown() override {
    // Removing a file that is not there merely returns an error, so the row that writes nothing
    // needs no special case.
    std::remove(bad.c_str());
    std::remove(backup_file_name(bad.c_str()).c_str());
    NewProjectLoad::TearDown();
  }
  // LOAD of the bad file, then its alert.
  void answer_bad_load() {
    // Two alerts are answered, with the file selector between them: LOAD at the question, then OK
    // at the error message. The question comes up again after that, and the test has to queue its
    // answer itself.
    harness.answer_alert(2);
    harness.answer_file_select(bad);
    harness.answer_alert(1);
  }
  const std::string bad = dir / "bad.fmp";
};

TEST_P(NewProjectUnloadable, IsToldAndTheQuestionAskedAgainWhereAnotherFileLoads) {
  write_map_file();
  answer_bad_load();
  harness.answer_alert(2);
  harness.answer_file_select(path);
  ASSERT_EQ(start_project(), ProjectStart::kMade);
  ASSERT_EQ(harness.alerts.size(), 3u);
  EXPECT_EQ(harness.alerts[0], kNewOrLoad);
  EXPECT_EQ(alert_text(harness.alerts[1]), error_messages[GetParam().code]);
  EXPECT_EQ(harness.alerts[1].b1, "&OK");
  EXPECT_EQ(harness.alerts[2], kNewOrLoad);
  EXPECT_EQ(project.map_width, 50);
  EXPECT_EQ(project.error_code, kErrNone) << "the told failure is not reported at the end";
  // One mode change in all: the refused file must not have touched the screen before the good one
  // was opened.
  EXPECT_EQ(harness.mode_sets, (std::vector<ModeSet>{{GFX_AUTODETECT, 640, 480, 8, true}}));
}

TEST_P(NewProjectUnloadable, ANewProjectCanFollowIt) {
  answer_bad_load();
  answer_new();
  harness.answer_dialog(close_with(kOk));
  ASSERT_EQ(start_project(), ProjectStart::kMade);
  EXPECT_EQ(project.map_width, 100);
  EXPECT_EQ(project.error_code, kErrNone);
}

// The reader reset the project it replaced: giving up afterwards leaves
// nothing to edit, and nothing to report.
TEST_P(NewProjectUnloadable, GivingUpAfterItLeavesNoProject) {
  open_some_project();
  answer_bad_load();
  harness.answer_alert(2);
  harness.cancel_file_select();
  // Cancelling LOAD with no project gives kGivenUp when no file was tried, but kFailed here,
  // because the bad file has cost the open project. The error code is still clear, as the user has
  // already been told.
  EXPECT_EQ(start_project(), ProjectStart::kFailed);
  EXPECT_EQ(project.error_code, kErrNone);
  EXPECT_EQ(project.current_cells(), nullptr);
  EXPECT_TRUE(harness.mode_sets.empty());
  EXPECT_TRUE(harness.area_is(0, 0, 320, 200, makecol(255, 255, 255)))
      << "the question is asked again over a white screen";
}

INSTANTIATE_TEST_SUITE_P(Files, NewProjectUnloadable, ::testing::ValuesIn(kUnloadables),
                         harness::case_name);

TEST_F(NewProjectLoad, NoScreenForTheLoadedFileEndsTheProgram) {
  write_map_file();
  // The file is 8-bit, yet 16 and 15 bits are made to fail as well, so that neither is left to
  // show it in.
  for (int depth : {8, 16, 15}) harness.fail_depth(depth);
  harness.answer_alert(2);
  harness.answer_file_select(path);
  // start_project does not return on this path, so the exit status and the message take the place
  // of a ProjectStart result.
  EXPECT_EQ(exit_status_of([] { start_project(); }), -1);
  EXPECT_EQ(harness.messages, (std::vector<std::string>{"Can't set screen"}));
}

}  // namespace
