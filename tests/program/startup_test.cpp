// Start-up and shutdown through the harness, with the map file reader and
// the map editor replaced by steps that record what start-up handed them.
#include "program/startup.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mapedit/map_editor.h"
#include "model/history.h"
#include "model/project.h"
#include "platform/text_mode.h"
#include "program/command_line.h"
#include "support/harness.h"

namespace {

using harness::ModeSet;

// Drives run_zorwick from its arguments to its end, with the map reader, the editor and the
// environment lookup passed in as StartupSteps and the harness in place of the display and
// dialogs. Startup::run captures both output streams and turns a return or a fatal exit into an
// Outcome. The steps and the program meet in the global project: the reader step fills it,
// start-up takes the mode and palette from it, and the editor step looks at it. Since the project
// is released before the run returns, checks on the running state sit inside the editor step, and
// a counter or flag tested afterwards shows that they were reached.
struct Outcome {
  int status;  // run_zorwick's result, or the fatal exit's status
  // True when run_zorwick was left by harness::FatalExit instead of returning, which the status
  // alone doesn't show.
  bool exited;
  std::string out;  // standard output
  std::string err;  // standard error
};

// GoogleTest builds a new fixture for each test, so the counters start at 0 and the environment
// empty; several runs within one test add to the same counters.
class Startup : public harness::ScreenTest {
 protected:
  // Runs the program on these arguments (the program name comes first).
  Outcome run(std::vector<std::string> args) {
    // The pointers lead into the strings of args, which isn't resized after this, so they stay
    // valid for the whole run. The closing null isn't counted in argc.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Outcome r{0, false, {}, {}};
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    try {
      // The harness throws at a fatal exit instead of ending the process, so the test can still
      // read the output and the project afterwards.
      r.status = run_zorwick(static_cast<int>(args.size()), argv.data(), steps);
    } catch (const harness::FatalExit& e) {
      r.status = e.status;
      r.exited = true;
    } catch (...) {
      ::testing::internal::GetCapturedStderr();
      ::testing::internal::GetCapturedStdout();
      // Both captures must be closed before the exception goes on: GoogleTest allows one at a time
      // for each stream, and one left open would break the next run.
      throw;
    }
    r.err = ::testing::internal::GetCapturedStderr();
    r.out = ::testing::internal::GetCapturedStdout();
    return r;
  }

  // A reader that opens a project of this depth and screen size without touching disk.
  void load_succeeds(int depth = 16, int w = 800, int h = 600) {
    // The arguments are copied into the step, since it is called after this function has returned.
    steps.load_map = [=, this] {
      ++loads;
      // Start-up has stored the name by now; copying it here records what the reader itself would
      // see.
      loaded_name = project.map_file_name;
      // The mode is set from the screen fields, so the defaults lead to 800 x 600 at 16 bits.
      project.map_depth = project.screen_depth = static_cast<int16_t>(depth);
      project.screen_width = static_cast<int16_t>(w);
      project.screen_height = static_cast<int16_t>(h);
      set_ui_colours();
      // A layer makes this an open project, so that a null current_cells() after the run shows its
      // release.
      project.layers[0] = std::make_unique<int16_t[]>(16 * 8);
      project.current_layer = 0;
      return 0;
    };
  }

  int loads = 0;
  int editor_runs = 0;
  std::string loaded_name;
  // The environment start-up sees: only what a test puts here.
  std::map<std::string, std::string> environment;
  // The default reader succeeds without touching the project; a test that needs a mode or a map
  // from the file calls load_succeeds first.
  StartupSteps steps{[this] {
                       ++loads;
                       return 0;
                     },
                     [this] { ++editor_runs; },
                     [this](const char* name) -> const char* {
                       const auto it = environment.find(name);
                       // nullptr stands for an unset variable, as with getenv. The pointer leads
                       // into the map's own string, so the entry must not change while a run uses
                       // it.
                       return it == environment.end() ? nullptr : it->second.c_str();
                     }};
};

TEST_F(Startup, WithoutAFileTheEditorOpensOnAnEmptyProjectIn640x480) {
  // These checks can't wait for the return: by then the callback is removed and the colour map
  // released. The editor_runs count below shows that they ran.
  steps.run_map_editor = [this] {
    ++editor_runs;
    EXPECT_EQ(harness.mode_sets, (std::vector<ModeSet>{{GFX_AUTODETECT, 640, 480, 8, true}}));
    EXPECT_EQ(harness.titles, (std::vector<std::string>{"Zorwick - new map"}));
    EXPECT_EQ(harness.switch_in_callback, &on_display_switch_in);
    // The new-project dialog offers 320 x 200 at 8 bits.
    EXPECT_EQ(project.screen_depth, 8);
    // The offer's size, not the window's. Once a project is made in the 640 x 480 window, the size
    // becomes the window's and the panel 32 rows high, as the next test shows.
    EXPECT_EQ(project.screen_width, 320);
    EXPECT_EQ(project.screen_height, 200);
    EXPECT_EQ(project.panel_height, 16);
    EXPECT_EQ(project.current_cells(), nullptr);
    // A black colour map with a white last entry, in force as the palette.
    ASSERT_TRUE(project.colour_map);
    // Each entry takes three bytes, red first: 3 * 255 is the red of the last entry, 3 * 254 + 2
    // the blue of the one before it, which must still be black.
    EXPECT_EQ(project.colour_map[3 * 255], 255);
    EXPECT_EQ(project.colour_map[3 * 254 + 2], 0);
    PALETTE in_force;
    get_palette(in_force);
    // Allegro's palette parts go from 0 to 63, so a white entry adds up to 3 * 63 = 189.
    EXPECT_EQ(in_force[255].r + in_force[255].g + in_force[255].b, 3 * 63);
    EXPECT_EQ(in_force[0].r + in_force[0].g + in_force[0].b, 0);
    // In an 8-bit mode makecol picks the closest entry of the current palette, so the palette has
    // to be in force before this colour is chosen.
    EXPECT_EQ(gui_bg_color, makecol(255, 255, 255));
  };
  const Outcome r = run({"zorwick"});
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(editor_runs, 1);
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(harness.installs, 1);
  EXPECT_EQ(harness.shutdowns, 1);
  EXPECT_EQ(harness.switch_in_callback, nullptr) << "the callback is removed at shutdown";
  EXPECT_FALSE(project.colour_map) << "the project is released at the end";
}

// The first window is 640 x 480 while the selector offers 320 x 200: with
// the offer cancelled, the new project's editor fills the window, its wide
// panel along the bottom.
TEST_F(Startup, NewWithTheModeSelectorCancelledEditsInTheWholeFirstWindow) {
  // The real editor runs here, on scripted input. The answers are queued in the order of the
  // questions: NEW, the cancelled mode selector, the parameter dialog, then the quit question.
  steps.run_map_editor = run_map_editor;
  harness.answer_alert(1);  // NEW
  harness.cancel_mode_select();
  harness.answer_dialog([](DIALOG* d) {
    // A corner at 160, 140 that is centred means a dialog of 640 - 2 * 160 = 320 by 480 - 2 * 140
    // = 200 pixels.
    EXPECT_EQ(d[0].x, 160) << "the parameter dialog is centred in the window";
    EXPECT_EQ(d[0].y, 140);
    return 5;  // &OK
  });
  // Taken during a poll, while the project and its drawing still exist, and tested after the run.
  // They start false, so a poll that never comes fails the test.
  bool laid_out = false, panel_at_bottom = false, map_above = false;
  harness.at_poll([&] {
    // A panel of 32 rows begins at row 480 - 32 = 448, so rows 452 and 478, read below, lie within
    // it.
    laid_out =
        project.screen_width == 640 && project.screen_height == 480 && project.panel_height == 32;
    // The wide panel's first box is paper; the new map is all colour 0,
    // also where a 320 x 200 layout would have put its panel.
    panel_at_bottom = getpixel(screen, 10, 452) == project.ui_paper_colour &&
                      getpixel(screen, 1, 478) == project.ui_paper_colour;
    // With 200 rows and a panel of 16 the panel would begin at row 184; row 188 therefore tells
    // the two layouts apart.
    map_above = getpixel(screen, 10, 188) == 0 && getpixel(screen, 600, 400) == 0;
  });
  // Queued after the poll step, so that the editor is still open and drawn when the flags are
  // taken.
  harness.press(KEY_ESC);
  harness.answer_alert(1);
  const Outcome r = run({"zorwick"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(harness.mode_sets, (std::vector<ModeSet>{{GFX_AUTODETECT, 640, 480, 8, true}}))
      << "no mode but the first window's";
  EXPECT_TRUE(laid_out);
  EXPECT_TRUE(panel_at_bottom);
  EXPECT_TRUE(map_above);
}

TEST_F(Startup, WithAFileTheModeComesFromTheLoadedProject) {
  load_succeeds(16, 800, 600);
  steps.run_map_editor = [this] {
    ++editor_runs;
    EXPECT_EQ(harness.mode_sets, (std::vector<ModeSet>{{GFX_AUTODETECT, 800, 600, 16, true}}));
    EXPECT_EQ(harness.titles, (std::vector<std::string>{"Zorwick - demo.fmp"}))
        << "the title names the file opened, without its folders";
    EXPECT_EQ(harness.switch_in_callback, &on_display_switch_in);
    // The call returns the mode in force until then, and leaves -1 behind. 0xFFFF is white at 16
    // bits, with all the bits of the three parts set.
    EXPECT_EQ(set_text_mode(-1), 0xFFFF) << "text is drawn on the paper colour";
    EXPECT_EQ(gui_bg_color, makecol(255, 255, 255));
    EXPECT_EQ(gui_fg_color, 0);
  };
  const Outcome r = run({"zorwick", "maps/demo.fmp"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(loaded_name, "maps/demo.fmp");
  EXPECT_EQ(editor_runs, 1);
  EXPECT_EQ(project.current_cells(), nullptr) << "the project is released at the end";
}

TEST_F(Startup, AnEightBitFileBringsItsColourMapAsThePalette) {
  load_succeeds(8, 320, 200);
  // The first step is copied, because the new one takes its place in steps.load_map; calling it
  // through steps would make the new step call itself.
  auto load = steps.load_map;
  steps.load_map = [load] {
    const int result = load();
    // make_unique zeroes the bytes, so entry 7 has green alone and its red must come out as 0.
    project.colour_map = std::make_unique<uint8_t[]>(kColourMapSize);
    project.colour_map[3 * 7 + 1] = 200;  // entry 7: green 200 -> 50 of 63
    return result;
  };
  steps.run_map_editor = [this] {
    ++editor_runs;
    PALETTE in_force;
    get_palette(in_force);
    EXPECT_EQ(in_force[7].g, 50);
    EXPECT_EQ(in_force[7].r, 0);
  };
  EXPECT_EQ(run({"zorwick", "a.fmp"}).status, 0);
  EXPECT_EQ(editor_runs, 1);
}

// A failed load: the file name, then the reader's error, status -1, no screen.
struct LoadFailure {
  const char* name;
  int16_t code;
  const char* message;
};

const LoadFailure kLoadFailures[] = {
    {"not a map", 1, "Couldn't load map file (missing, corrupt or not a map file?)"},
    {"too new", 3, "Map file too new, get a newer version of this editor"},
    {"no memory", 4, "Out of memory!"},
    {"cannot open", 5, "Can't open file, invalid filename?"},
};

// Startup has no parameter of its own; WithParamInterface adds the row while keeping the fixture's
// run and steps.
class StartupLoadFailure : public Startup, public ::testing::WithParamInterface<LoadFailure> {};

TEST_P(StartupLoadFailure, ReportsTheFileAndTheErrorAndEndsWithMinusOne) {
  const int16_t code = GetParam().code;
  // A reader tells of failure twice: -1 as its result, and the reason in project.error_code, from
  // which the report takes its number and message.
  steps.load_map = [code] {
    project.graphics = std::make_unique<uint8_t[]>(16);  // what a reader leaves half-done
    project.error_code = code;
    return -1;
  };
  const Outcome r = run({"zorwick", "levels/one.fmp"});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.err, "Can't open mapfile levels/one.fmp\nZorwick returned error " +
                       std::to_string(code) + "\n" + GetParam().message + "\n");
  EXPECT_EQ(r.out, "") << "a start-up failure is told on standard error";
  EXPECT_TRUE(harness.mode_sets.empty()) << "no screen mode is set";
  EXPECT_EQ(editor_runs, 0);
  // The 16 bytes allocated by the step make this visible: they must be freed although the run
  // ended before the editor.
  EXPECT_FALSE(project.graphics) << "the project is reset";
}

INSTANTIATE_TEST_SUITE_P(Codes, StartupLoadFailure, ::testing::ValuesIn(kLoadFailures),
                         harness::case_name);

TEST_F(Startup, ANameOf255CharactersReachesTheReaderWhole) {
  // The longest name accepted. It is kept as a C string in the project, so it needs one byte more
  // for the closing null.
  const std::string longest(255, 'm');
  EXPECT_EQ(run({"zorwick", longest}).status, 0);
  // Read after the run, so the release at the end has to leave the name in place.
  EXPECT_EQ(project.map_file_name, longest);
  EXPECT_EQ(loads, 1);
}

TEST_F(Startup, ALongerNameIsRefusedUnread) {
  const std::string too_long(256, 'm');
  const Outcome r = run({"zorwick", too_long});
  EXPECT_EQ(r.status, -1);
  // The same code and message as the "cannot open" row of kLoadFailures, though here the reader
  // isn't called.
  EXPECT_EQ(r.err, "Can't open mapfile " + too_long +
                       "\nZorwick returned error 5\nCan't open file, invalid filename?\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(loads, 0) << "the reader never sees a cut-off name";
}

TEST_F(Startup, MoreThanOneArgumentIsAUsageError) {
  const Outcome r = run({"zorwick", "a", "b"});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, -1);
  // Two maps count as the program's error 2, with a one-line usage and a fatal exit of -1. A
  // refused option, in the next test, returns 2 and prints the whole of usage_text.
  EXPECT_EQ(r.err, "Zorwick returned error 2\nUsage: Zorwick or Zorwick [mapfile]\n");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(harness.mode_sets.empty());
  EXPECT_EQ(loads + editor_runs, 0);
}

// --help and --version answer and end before anything is installed, so that
// they work without a display; an unknown option or a bad scale is refused
// the same way, with the usage on standard error and status 2.
TEST_F(Startup, HelpVersionAndRefusedOptionsEndBeforeAnythingIsInstalled) {
  struct Case {
    std::vector<std::string> args;
    const char* scale_variable;
    int status;
    std::string out, err;
  };
  // Taken from the program itself, so these cases test which stream gets the text; its wording is
  // checked with the command line.
  const std::string usage = usage_text();
  const Case cases[] = {
      {{"zorwick", "--help"}, nullptr, 0, usage, ""},
      {{"zorwick", "--version"}, nullptr, 0, version_text() + "\n", ""},
      {{"zorwick", "--frobnicate", "a.fmp"},
       nullptr,
       2,
       "",
       "zorwick: unknown option --frobnicate\n" + usage},
      {{"zorwick", "--scale", "5", "a.fmp"},
       nullptr,
       2,
       "",
       "zorwick: --scale must be a whole number from 1 to 4, not \"5\"\n" + usage},
      {{"zorwick", "a.fmp"},
       "0",
       2,
       "",
       "zorwick: ZORWICK_SCALE must be a whole number from 1 to 4, not \"0\"\n" + usage},
  };
  for (const Case& c : cases) {
    // The cases share one fixture, so a variable set for one would otherwise reach the next.
    environment.clear();
    if (c.scale_variable) environment["ZORWICK_SCALE"] = c.scale_variable;
    const Outcome r = run(c.args);
    EXPECT_FALSE(r.exited) << c.args[1];
    EXPECT_EQ(r.status, c.status) << c.args[1];
    EXPECT_EQ(r.out, c.out) << c.args[1];
    EXPECT_EQ(r.err, c.err) << c.args[1];
  }
  // Checked once for all the cases: nothing resets these counts between the runs, so an install in
  // any one of them would show.
  EXPECT_EQ(harness.installs, 0);
  EXPECT_EQ(loads + editor_runs, 0);
  EXPECT_TRUE(harness.window_scales.empty());
}

// The scale asked for becomes the limit of the window scale before the first
// mode is set; without one the limit is 4, the largest that may fit.
TEST_F(Startup, TheScaleAskedForIsTheWindowScaleBeforeTheFirstMode) {
  struct Case {
    std::vector<std::string> args;
    const char* scale_variable;
    // An upper bound, not the scale a window ends up with: fitting_scale, asked for at most 4,
    // gives a 640 x 480 screen only 2 on a 1920 x 1080 desktop.
    int limit;
  };
  // The option wins over the variable, so --scale=1 beside "3" gives 1. The last case names no
  // map: the limit is set for an empty start as well.
  const Case cases[] = {
      {{"zorwick", "--scale", "2", "a.fmp"}, nullptr, 2}, {{"zorwick", "a.fmp"}, "3", 3},
      {{"zorwick", "--scale=1", "a.fmp"}, "3", 1},        {{"zorwick", "a.fmp"}, nullptr, 4},
      {{"zorwick", "--scale", "2"}, nullptr, 2},
  };
  load_succeeds();
  for (const Case& c : cases) {
    environment.clear();
    if (c.scale_variable) environment["ZORWICK_SCALE"] = c.scale_variable;
    // The harness gathers these over several runs; without clearing, a case would also see the
    // entries of those before it.
    harness.window_scales.clear();
    harness.mode_sets.clear();
    steps.run_map_editor = [this] {
      EXPECT_EQ(harness.mode_sets.size(), 1u) << "the mode is set after the scale";
    };
    EXPECT_EQ(run(c.args).status, 0);
    EXPECT_EQ(harness.window_scales, (std::vector<int>{c.limit})) << c.args[1];
  }
}

TEST_F(Startup, AMapNamedLikeAnOptionOpensAfterTwoDashes) {
  load_succeeds();
  EXPECT_EQ(run({"zorwick", "--", "-x.fmp"}).status, 0);
  EXPECT_EQ(loaded_name, "-x.fmp");
  // The folder part stays in the name given to the reader; only the window title drops it.
  EXPECT_EQ(run({"zorwick", "./-x.fmp"}).status, 0);
  EXPECT_EQ(loaded_name, "./-x.fmp");
}

TEST_F(Startup, AnErrorLeftByTheEditorIsReportedAfterANormalEnd) {
  load_succeeds();
  // An error set while the editor runs doesn't change the status, which stays 0, and is reported
  // on standard output; a failed start goes to standard error.
  steps.run_map_editor = [] { project.error_code = kErrSave; };
  const Outcome r = run({"zorwick", "a.fmp"});
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.out,
      "Zorwick returned error 6\nCouldn't save map file (out of disk space, or empty map?)\n");
  EXPECT_EQ(harness.shutdowns, 1) << "Allegro is shut down before the report";
}

TEST_F(Startup, NoScreenForALoadedFileEndsWithCantSetScreen) {
  load_succeeds(24, 640, 480);
  // The file's own depth and both depths fallen back to are refused, so no mode is left to try.
  for (int depth : {24, 16, 15}) harness.fail_depth(depth);
  const Outcome r = run({"zorwick", "a.fmp"});
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(harness.messages, (std::vector<std::string>{"Can't set screen"}));
  EXPECT_EQ(editor_runs, 0);
}

TEST_F(Startup, AnEmptyStartFallsBackLikeAnyOtherModeSet) {
  harness.fail_depth(8);
  EXPECT_EQ(run({"zorwick"}).status, 0);
  // Both tries are recorded with their outcome: 8 bits refused, then the same size at 16 bits
  // accepted.
  EXPECT_EQ(harness.mode_sets, (std::vector<ModeSet>{{GFX_AUTODETECT, 640, 480, 8, false},
                                                     {GFX_AUTODETECT, 640, 480, 16, true}}));
  EXPECT_EQ(editor_runs, 1);
}

TEST_F(Startup, AnEmptyStartWithoutAnyScreenEndsWithCantSetScreen) {
  for (int depth : {8, 16, 15}) harness.fail_depth(depth);
  const Outcome r = run({"zorwick"});
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(harness.messages, (std::vector<std::string>{"Can't set screen"}));
  EXPECT_EQ(editor_runs, 0) << "the editor never runs without a screen";
}

TEST_F(Startup, ASystemThatWillNotInstallEndsTheProgram) {
  harness.fail_install();
  const Outcome r = run({"zorwick", "a.fmp"});
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(harness.messages, (std::vector<std::string>{"Can't set screen"}));
  // With a.fmp named, no load shows that the system is installed before the map is read.
  EXPECT_EQ(loads + editor_runs, 0);
}

// Whatever an earlier run in the same process left, the editor starts with
// no project, no file named and anims not revealed.
TEST_F(Startup, StartsEmptyWhateverWasLeftBefore) {
  project.map_width = 16;
  project.map_height = 8;
  project.layers[0] = std::make_unique<int16_t[]>(16 * 8);
  // A layer and a brush away from index 0, so that clearing just the first of each would not pass.
  project.layers[3] = std::make_unique<int16_t[]>(16 * 8);
  project.brushes[2] = std::make_unique<int16_t[]>(3);
  project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
  std::strcpy(project.author_name, "earlier");
  std::strcpy(project.map_file_name, "earlier.fmp");
  std::strcpy(project.import_file_name, "earlier.pcx");
  project.reveal_anims = 1;
  steps.run_map_editor = [this] {
    ++editor_runs;
    EXPECT_EQ(project.current_cells(), nullptr);
    for (const auto& layer : project.layers) EXPECT_FALSE(layer);
    for (const auto& brush : project.brushes) EXPECT_FALSE(brush);
    EXPECT_FALSE(project.graphics);
    EXPECT_EQ(project.map_width, 0);
    EXPECT_STREQ(project.author_name, "");
    EXPECT_STREQ(project.map_file_name, "");
    EXPECT_STREQ(project.import_file_name, "");
    EXPECT_EQ(project.reveal_anims, 0);
  };
  EXPECT_EQ(run({"zorwick"}).status, 0);
  EXPECT_EQ(editor_runs, 1);
}

TEST_F(Startup, SwitchingBackToTheProgramSetsTheRedrawFlag) {
  steps.run_map_editor = [this] {
    ++editor_runs;
    EXPECT_EQ(project.display_switched, 0);
    // Calls the callback that start-up registered. It only sets the flag; the editor's loop does
    // the redraw and puts the flag back to 0.
    harness.switch_in();
    EXPECT_EQ(project.display_switched, 1);
  };
  EXPECT_EQ(run({"zorwick"}).status, 0);
  EXPECT_EQ(editor_runs, 1);
}

// The history's budget comes from ZORWICK_HISTORY_MB when the program starts.
TEST_F(Startup, TheHistoryBudgetComesFromTheEnvironment) {
  size_t budget = 0;
  // Read at the point where the editor would start, when start-up has already applied the
  // variable.
  steps.run_map_editor = [&] { budget = history().budget(); };
  // The unset case comes second on purpose of order: its run must bring back the default instead
  // of keeping the 12 megabytes of the first.
  for (const auto& [text, megabytes] :
       {std::pair<const char*, size_t>{"12", 12}, {nullptr, kDefaultHistoryMegabytes}}) {
    // Set in the process's real environment, because this variable doesn't come through the
    // fixture's lookup step.
    if (text)
      setenv("ZORWICK_HISTORY_MB", text, 1);
    else
      unsetenv("ZORWICK_HISTORY_MB");
    EXPECT_EQ(run({"zorwick"}).status, 0);
    // Shifting by 20 turns megabytes into bytes: 12 << 20 is 12,582,912.
    EXPECT_EQ(budget, megabytes << 20) << (text ? text : "(unset)");
  }
  // The history outlives this test, so its default budget is put back for the tests that follow.
  history().set_budget(kDefaultHistoryMegabytes << 20);
}

// --- the report --------------------------------------------------------------

TEST_F(Startup, TheReportIsSilentWithoutAnErrorAndSafeForAnyCode) {
  // Code 0 prints nothing at all. 99 and -3 lie beyond either end of the codes with a message, and
  // must give the plain "Unknown error" instead of a lookup out of range.
  const struct {
    int16_t code;
    const char* out;
  } cases[] = {
      {0, ""},
      {2, "Zorwick returned error 2\nUsage: Zorwick or Zorwick [mapfile]\n"},
      {99, "Zorwick returned error 99\nUnknown error\n"},
      {-3, "Zorwick returned error -3\nUnknown error\n"},
  };
  for (const auto& c : cases) {
    project.error_code = c.code;
    ::testing::internal::CaptureStdout();
    print_error_report();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.out) << "code " << c.code;
  }
}

}  // namespace
