// Choosing the screen mode through the scripted mode selector: the minimum
// resolution, the panel height, the depth rule, the fallback and what is
// restored after the change.
#include "project_start/screen_mode.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "model/project.h"
#include "platform/text_mode.h"
#include "support/harness.h"

namespace {

using harness::ModeChoice;
using harness::ModeSet;
using harness::ModeSet;

// Table rows print as their names in test output.
template <typename Row>
requires requires(const Row& r) { r.name; }
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// that holds the row structs; outside it, a failing row would print as raw bytes. The constraint
// limits it to types with a name member.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Alerts are compared as whole calls, so a change to the text, the button or its shortcut key in
// the program fails the tests that expect this one.
const harness::AlertCall kMinimumResolution =
    harness::alert_call("Minimum resolution 320*200", nullptr, nullptr, "&OK", nullptr, 'o', 0);

class ScreenMode : public harness::ScreenTest {
 protected:
  // A 16-bit project on an 800 x 600 screen with colours EDHD could have left.
  void SetUp() override {
    // The base set-up runs first so that the values below are the last ones written before the
    // test body.
    ScreenTest::SetUp();
    project.screen_depth = project.map_depth = 16;
    project.screen_width = 800;
    project.screen_height = 600;
    project.panel_height = 32;
    // Neither colour is one that an accepted pick produces (paper 0xFFFF at 16 bits, ink 0), so a
    // test can tell colours that were reset from colours left alone.
    project.ui_paper_colour = 0x1234;
    project.ui_ink_colour = 0x4321;
    harness.use_screen(800, 600, 16);
  }
};

// --- the minimum resolution ----------------------------------------------------

struct SmallPick {
  const char* name;
  int w, h;
  // One alert for each side below the minimum: 319 x 200 gives 1, 319 x 199 gives 2.
  size_t alerts;
};

class ScreenModeTooSmall : public ScreenMode, public ::testing::WithParamInterface<SmallPick> {};

// The answers are queued before the call and used up as the program asks: the refused pick, its
// alerts, then 320 x 200, which is accepted because the minimum itself is allowed. The selector
// therefore opens twice, first preset to the project's 800 x 600 and then to the refused size.
TEST_P(ScreenModeTooSmall, AlertsOncePerShortSideAndReopensOnThePick) {
  const SmallPick& pick = GetParam();
  harness.answer_mode_select(pick.w, pick.h, 16);
  for (size_t i = 0; i < pick.alerts; ++i) harness.answer_alert(1);
  harness.answer_mode_select(320, 200, 16);
  select_screen_mode(true);

  EXPECT_EQ(harness.alerts, std::vector<harness::AlertCall>(pick.alerts, kMinimumResolution));
  ASSERT_EQ(harness.mode_selects.size(), 2u);
  EXPECT_EQ(harness.mode_selects[0], (ModeChoice{GFX_AUTODETECT, 800, 600, 16}));
  EXPECT_EQ(harness.mode_selects[1], (ModeChoice{GFX_AUTODETECT, pick.w, pick.h, 16}))
      << "the selector opens again on what was just chosen";
  EXPECT_EQ(harness.mode_sets, (std::vector<ModeSet>{{GFX_AUTODETECT, 320, 200, 16, true}}))
      << "no mode is set for the refused pick";
  EXPECT_EQ(project.screen_width, 320);
  EXPECT_EQ(project.screen_height, 200);
}

// The first two rows are one pixel short on a single side, which pins both limits. The last shows
// that zero counts as short and still gives two alerts, not an endless or special case.
INSTANTIATE_TEST_SUITE_P(Picks, ScreenModeTooSmall,
                         ::testing::Values(SmallPick{"320 x 199", 320, 199, 1},
                                           SmallPick{"319 x 200", 319, 200, 1},
                                           SmallPick{"319 x 199", 319, 199, 2},
                                           SmallPick{"0 x 0", 0, 0, 2}),
                         harness::case_name);

// The refused pick asks for 8 bits as well as a small size, so a depth stored before the size is
// accepted would show up here as a changed project.
TEST_F(ScreenMode, CancellingTheReopenedSelectorChangesNothing) {
  harness.answer_mode_select(319, 199, 8);
  harness.answer_alert(1);
  harness.answer_alert(1);
  harness.cancel_mode_select();
  select_screen_mode(true);
  EXPECT_TRUE(harness.mode_sets.empty());
  EXPECT_EQ(project.screen_width, 800);
  EXPECT_EQ(project.screen_height, 600);
  EXPECT_EQ(project.screen_depth, 16);
  EXPECT_EQ(project.panel_height, 32);
  EXPECT_EQ(project.ui_paper_colour, 0x1234) << "not even the colours are reset";
}

// --- what an accepted pick sets ------------------------------------------------

struct Pick {
  const char* name;
  int w, h, depth;
  // Passed straight to select_screen_mode. When false, the picked depth is ignored and the
  // project's 16 bits stay, as the open project rows show.
  bool take_depth;
  int panel_height;
  int depth_after;  // screen_depth and map_depth
  // White at the resulting depth: 255 at 8 bits, 0xFFFF at 16 and 0xFFFFFF at 24.
  int paper;
};

class ScreenModePick : public ScreenMode, public ::testing::WithParamInterface<Pick> {};

TEST_P(ScreenModePick, SetsSizePanelDepthAndColours) {
  const Pick& pick = GetParam();
  harness.answer_mode_select(pick.w, pick.h, pick.depth);
  select_screen_mode(pick.take_depth);

  // The mode is requested at the depth the project ends up with, not the one picked. An open
  // project that picks 1024 x 768 at 8 bits gets a single request at 16.
  EXPECT_EQ(harness.mode_sets,
            (std::vector<ModeSet>{{GFX_AUTODETECT, pick.w, pick.h, pick.depth_after, true}}));
  EXPECT_EQ(project.screen_width, pick.w);
  EXPECT_EQ(project.screen_height, pick.h);
  EXPECT_EQ(project.panel_height, pick.panel_height);
  EXPECT_EQ(project.screen_depth, pick.depth_after);
  EXPECT_EQ(project.map_depth, pick.depth_after);
  EXPECT_EQ(project.ui_paper_colour, pick.paper);
  EXPECT_EQ(project.ui_ink_colour, 0);
  // The call gives back the mode that was in force, which is how the test reads what
  // select_screen_mode left behind.
  EXPECT_EQ(set_text_mode(-1), pick.paper) << "text is drawn on the paper colour";
  // makecol packs for the current colour depth, so these expected values only hold when computed
  // after the mode change.
  EXPECT_EQ(gui_fg_color, makecol(0, 0, 0));
  EXPECT_EQ(gui_mg_color, makecol(127, 127, 127));
  EXPECT_EQ(gui_bg_color, makecol(255, 255, 255));
}

// The 640 and 639 rows share a height, so the width alone decides between a panel of 32 and one of
// 16. In the last row take_depth is true, yet 12 is not a depth Allegro has a pixel format for, so
// the project keeps 16.
INSTANTIATE_TEST_SUITE_P(
    Picks, ScreenModePick,
    ::testing::Values(Pick{"640 x 480 has the tall panel", 640, 480, 16, true, 32, 16, 0xFFFF},
                      Pick{"639 x 480 has the short panel", 639, 480, 16, true, 16, 16, 0xFFFF},
                      Pick{"320 x 200 has the short panel", 320, 200, 16, true, 16, 16, 0xFFFF},
                      Pick{"new project takes 24 bits", 640, 480, 24, true, 32, 24, 0xFFFFFF},
                      Pick{"new project takes 8 bits", 320, 240, 8, true, 16, 8, 255},
                      Pick{"open project ignores 8 bits", 1024, 768, 8, false, 32, 16, 0xFFFF},
                      Pick{"open project ignores 32 bits", 320, 200, 32, false, 16, 16, 0xFFFF},
                      Pick{"a depth without pixels is not taken", 640, 480, 12, true, 32, 16,
                           0xFFFF}),
    harness::case_name);

// AL_ID packs four characters into an integer driver id. An id other than GFX_AUTODETECT shows
// that the card comes from the selector's answer and is not fixed in the program.
TEST_F(ScreenMode, TheCardChosenInTheSelectorIsTheOneSet) {
  const int card = AL_ID('T', 'E', 'S', 'T');
  harness.answer_mode_select(640, 480, 16, card);
  select_screen_mode(true);
  EXPECT_EQ(harness.mode_sets, (std::vector<ModeSet>{{card, 640, 480, 16, true}}));
}

// The map holds three bytes for each colour in red, green, blue order, so 3 * 9 + 2 is the blue of
// entry 9 and 3 * 255 the red of entry 255. Allegro's palette runs from 0 to 63, so values are
// divided by four: 128 becomes 32 and 255 becomes 63. make_unique zeroes the rest, which is why
// entry 0 is expected to be black.
TEST_F(ScreenMode, AnEightBitModeBringsBackTheColourMap) {
  project.colour_map = std::make_unique<uint8_t[]>(kColourMapSize);
  project.colour_map[3 * 9 + 2] = 128;  // entry 9: blue 128 -> 32 of 63
  project.colour_map[3 * 255] = 255;
  harness.answer_mode_select(320, 200, 8);
  select_screen_mode(true);
  PALETTE in_force;
  get_palette(in_force);
  EXPECT_EQ(in_force[9].b, 32);
  EXPECT_EQ(in_force[255].r, 63);
  EXPECT_EQ(in_force[0].r + in_force[0].g + in_force[0].b, 0);
}

// --- the fallback ----------------------------------------------------------------

TEST_F(ScreenMode, AModeThatFailsFallsBackWithoutChangingTheProjectsDepth) {
  harness.fail_depth(24);
  harness.answer_mode_select(640, 480, 24);
  select_screen_mode(true);
  // The last field of a ModeSet tells whether the attempt succeeded: 24 bits is refused, then 16
  // works at the same size.
  EXPECT_EQ(harness.mode_sets, (std::vector<ModeSet>{{GFX_AUTODETECT, 640, 480, 24, false},
                                                     {GFX_AUTODETECT, 640, 480, 16, true}}));
  // From here the screen's real depth and the project's differ: the mode runs at 16 bits while
  // both project fields hold the 24 that was picked.
  EXPECT_EQ(project.screen_depth, 24);
  EXPECT_EQ(project.map_depth, 24);
  EXPECT_TRUE(harness.messages.empty());
}

// With 32, 16 and 15 bits all refused the chain has nothing left, so select_screen_mode does not
// return: it reports the message and exits with -1. exit_status_of catches that exit so the test
// can go on and look at the three attempts.
TEST_F(ScreenMode, NoModeAtAllEndsTheProgramWithCantSetScreen) {
  for (int depth : {32, 16, 15}) harness.fail_depth(depth);
  harness.answer_mode_select(640, 480, 32);
  EXPECT_EQ(exit_status_of([] { select_screen_mode(true); }), -1);
  EXPECT_EQ(harness.messages, (std::vector<std::string>{"Can't set screen"}));
  EXPECT_EQ(harness.mode_sets.size(), 3u);
}

// --- the SCREEN button -----------------------------------------------------------

const harness::AlertCall kSaveFirst =
    harness::alert_call("WARNING: Best to save your map", "before doing this. Only",
                        "click OK after saving!", "&OK", "&Cancel", 'o', 'c');

// The button goes through the save warning first, and only OK leads to the selector. The pick asks
// for 8 bits, but just its 640 x 480 is used, as with take_depth false.
TEST_F(ScreenMode, ScreenButtonChangesOnlyTheResolutionOfASixteenBitProject) {
  harness.answer_alert(1);
  harness.answer_mode_select(640, 480, 8);
  change_screen_mode();
  EXPECT_EQ(harness.alerts, (std::vector<harness::AlertCall>{kSaveFirst}));
  EXPECT_EQ(harness.mode_selects, (std::vector<ModeChoice>{{GFX_AUTODETECT, 800, 600, 16}}))
      << "the selector is preset to the project's mode";
  EXPECT_EQ(harness.mode_sets, (std::vector<ModeSet>{{GFX_AUTODETECT, 640, 480, 16, true}}));
  // mode_sets shows what was requested; this looks at the screen bitmap that resulted.
  EXPECT_EQ(bitmap_color_depth(screen), 16);
  EXPECT_EQ(project.screen_depth, 16);
  EXPECT_EQ(project.map_depth, 16);
  EXPECT_EQ(project.screen_width, 640);
}

TEST_F(ScreenMode, ScreenButtonCancelledLeavesTheScreenAsItWas) {
  clear_to_color(screen, 0x0F0F);
  // Setting a mode replaces Allegro's screen bitmap, so an equal pointer shows that none was set,
  // and the fill colour shows that nothing was drawn over it.
  BITMAP* const before = screen;
  harness.answer_alert(2);
  change_screen_mode();  // any selector would fail: none is scripted
  EXPECT_TRUE(harness.mode_selects.empty());
  EXPECT_EQ(screen, before);
  EXPECT_TRUE(harness.area_is(0, 0, 800, 600, 0x0F0F));
  EXPECT_EQ(project.screen_width, 800);
  EXPECT_EQ(project.ui_paper_colour, 0x1234);
}

// --- the fallback chain -----------------------------------------------------

struct FallbackCase {
  const char* name;
  std::vector<int> failing;
  std::vector<int> tried;  // depths in the order set_gfx_mode saw them
  // What set_mode_with_fallback returns: 0 once a depth works, -1 when none does. Ending the
  // program is left to its callers.
  int result;
};

class ModeFallbackProject : public harness::ScreenTest {};

class ModeFallback : public harness::ScreenTest,
                     public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(ModeFallback, TriesTheDepthThen16Then15) {
  for (int depth : GetParam().failing) harness.fail_depth(depth);
  EXPECT_EQ(set_mode_with_fallback(24, 400, 300), GetParam().result);
  std::vector<int> tried;
  for (const ModeSet& m : harness.mode_sets) {
    // Both sides are packed into one number, 400 * 1000 + 300 = 400300, so a single check covers
    // width and height.
    EXPECT_EQ(m.w * 1000 + m.h, 400300) << "every attempt has the requested size";
    tried.push_back(m.depth);
  }
  EXPECT_EQ(tried, GetParam().tried);
}

INSTANTIATE_TEST_SUITE_P(
    StartupMode, ModeFallback,
    ::testing::Values(FallbackCase{"requested depth works", {}, {24}, 0},
                      FallbackCase{"falls back to 16", {24}, {24, 16}, 0},
                      FallbackCase{"falls back to 15", {24, 16}, {24, 16, 15}, 0},
                      FallbackCase{"nothing works", {24, 16, 15}, {24, 16, 15}, -1}),
    harness::case_name);

// Here size and depth come from the project itself. 32 bits is refused and the screen opens at 16,
// but the project still says 32.
TEST_F(ModeFallbackProject, AFallbackKeepsTheProjectsDepth) {
  project.screen_depth = project.map_depth = 32;
  project.screen_width = 320;
  project.screen_height = 240;
  harness.fail_depth(32);
  set_project_screen_mode();
  EXPECT_EQ(bitmap_color_depth(screen), 16);
  EXPECT_EQ(project.screen_depth, 32);
  EXPECT_EQ(project.map_depth, 32);
  EXPECT_TRUE(harness.messages.empty());
}

// --- a loaded map's screen on the desktop ----------------------------------------

struct DesktopCase {
  const char* name;
  int stored_w, stored_h, stored_panel;
  int desktop_w, desktop_h;  // 0: the system cannot tell
  int w, h, panel;           // what the mode is set at
};

// A size equal to the desktop counts as fitting. One that is too large on either side is replaced
// by the whole desktop, not trimmed: 1600 x 1200 on 1920 x 1080 is too tall only, yet opens wider
// than stored. In the last row 320 x 200 wins over a 300 x 190 desktop, and the panel drops from
// 32 to 16 with the new width.
const DesktopCase kDesktopCases[] = {
    {"a stored 1920 x 1080 opens as stored on 2560 x 1600", 1920, 1080, 32, 2560, 1600, 1920, 1080,
     32},
    {"and on a desktop of its own size", 1920, 1080, 32, 1920, 1080, 1920, 1080, 32},
    {"a stored 4000 x 3000 opens on the whole 2560 x 1600", 4000, 3000, 32, 2560, 1600, 2560, 1600,
     32},
    {"and on the whole 1920 x 1080", 4000, 3000, 32, 1920, 1080, 1920, 1080, 32},
    {"too tall for the desktop by a row", 1600, 1200, 32, 1920, 1080, 1920, 1080, 32},
    {"the narrow panel stays with a size that fits", 320, 200, 16, 1920, 1080, 320, 200, 16},
    {"an unknown desktop holds up to 1600 x 1200", 1600, 1200, 32, 0, 0, 1600, 1200, 32},
    {"beyond it the editor opens 1600 x 1200", 1920, 1080, 32, 0, 0, 1600, 1200, 32},
    {"a desktop smaller than any laid-out size still gets the smallest", 800, 600, 32, 300, 190,
     320, 200, 16},
};

class LoadedScreen : public harness::ScreenTest,
                     public ::testing::WithParamInterface<DesktopCase> {};

TEST_P(LoadedScreen, FitsTheDesktop) {
  const DesktopCase& c = GetParam();
  // A zero width leaves the harness without a desktop size, which stands for a system that cannot
  // tell.
  if (c.desktop_w) harness.set_desktop(c.desktop_w, c.desktop_h);
  project.screen_depth = project.map_depth = 16;
  project.screen_width = static_cast<int16_t>(c.stored_w);
  project.screen_height = static_cast<int16_t>(c.stored_h);
  project.panel_height = static_cast<int16_t>(c.stored_panel);
  set_loaded_screen_mode();
  EXPECT_EQ(harness.mode_sets, (std::vector<ModeSet>{{GFX_AUTODETECT, c.w, c.h, 16, true}}));
  EXPECT_EQ(project.screen_width, c.w);
  EXPECT_EQ(project.screen_height, c.h);
  EXPECT_EQ(project.panel_height, c.panel);
}

INSTANTIATE_TEST_SUITE_P(Desktops, LoadedScreen, ::testing::ValuesIn(kDesktopCases),
                         harness::case_name);

// A stored size that fits but cannot be set at any depth gives way to the
// largest size that fits, with its own fallback chain, before the program
// ends; that size is not tried twice.
class LoadedScreenFallback : public harness::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    harness.set_desktop(1920, 1080);
    project.screen_depth = project.map_depth = 24;
    project.screen_width = 1024;
    project.screen_height = 768;
    // A panel of 16 differs from the 32 that goes with a width of 1920, so the test can see the
    // panel being worked out again when the size changes.
    project.panel_height = 16;
  }
};

// 1024 x 768 fails at every depth and 24 bits fails at every size. The stored size uses up its
// three depths, then the desktop's size starts again from the project's 24 and succeeds at 16,
// five attempts in all.
TEST_F(LoadedScreenFallback, AStoredSizeThatCannotBeSetOpensOnTheLargestThatFits) {
  harness.fail_size(1024, 768);
  harness.fail_depth(24);
  set_loaded_screen_mode();
  EXPECT_EQ(harness.mode_sets, (std::vector<ModeSet>{{GFX_AUTODETECT, 1024, 768, 24, false},
                                                     {GFX_AUTODETECT, 1024, 768, 16, false},
                                                     {GFX_AUTODETECT, 1024, 768, 15, false},
                                                     {GFX_AUTODETECT, 1920, 1080, 24, false},
                                                     {GFX_AUTODETECT, 1920, 1080, 16, true}}));
  EXPECT_EQ(project.screen_width, 1920);
  EXPECT_EQ(project.screen_height, 1080);
  EXPECT_EQ(project.panel_height, 32);
  EXPECT_EQ(project.screen_depth, 24) << "the fallback keeps the project's depth";
  EXPECT_TRUE(harness.messages.empty());
}

// Two sizes at three depths each make six attempts before the exit.
TEST_F(LoadedScreenFallback, WhenNoSizeWorksTheProgramEndsWithCantSetScreen) {
  for (int depth : {24, 16, 15}) harness.fail_depth(depth);
  EXPECT_EQ(exit_status_of([] { set_loaded_screen_mode(); }), -1);
  EXPECT_EQ(harness.mode_sets.size(), 6u) << "the stored size, then the largest";
  EXPECT_EQ(harness.messages, (std::vector<std::string>{"Can't set screen"}));
}

// The stored size is already the largest that fits, so a second round would only repeat the same
// requests: three attempts, not six.
TEST_F(LoadedScreenFallback, TheLargestSizeIsNotTriedTwice) {
  project.screen_width = 1920;
  project.screen_height = 1080;
  for (int depth : {24, 16, 15}) harness.fail_depth(depth);
  EXPECT_EQ(exit_status_of([] { set_loaded_screen_mode(); }), -1);
  EXPECT_EQ(harness.mode_sets.size(), 3u);
}

}  // namespace
