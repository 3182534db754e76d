// The harness and the waits of the platform seam: what each input builder
// makes Allegro's variables read poll by poll, the clear failures instead of
// hangs, the scripted GUI answers and the headless mode setting.
#include "support/harness.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

using harness::InputScript;
using harness::ScreenTest;
using harness::ScriptError;

// What one poll leaves in Allegro's variables, for the key a case watches.
struct Seen {
  // Shift is watched twice, as a key in key[] and as a flag in key_shifts, because code may read
  // either and a script has to keep the two in step.
  bool down;  // key[watched]
  bool shift_key;
  int shifts;
  int x, y, b;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{down " << s.down << ", shift key " << s.shift_key << ", shifts " << s.shifts << ", ("
      << s.x << ", " << s.y << ") b " << s.b << "}";
}

// This reads Allegro's globals directly, so it must run straight after a poll, before the next one
// overwrites them.
Seen seen(int watched) {
  return Seen{key[watched] != 0, key[KEY_LSHIFT] != 0, key_shifts, mouse_x, mouse_y, mouse_b};
}

// The list holds one entry for each poll the script should last. The builder is a plain function
// pointer, so the lambdas below cannot capture anything.
struct BuilderCase {
  const char* name;
  int watched;
  void (*build)(InputScript&);
  std::vector<Seen> polls;
};

// The entries give key, Shift key, shift flags, x, y and buttons. A press or click takes two
// polls, one down and one up, and hold(key, 3) takes four, three down and one up. Calls add up:
// key_down, press and key_up together take 1 + 2 + 1 polls. The pointer keeps its last position
// through polls that do not move it.
const BuilderCase kBuilderCases[] = {
    {"press is down for one poll, then up",
     KEY_A,
     [](InputScript& s) { s.press(KEY_A); },
     {{true, false, 0, 0, 0, 0}, {false, false, 0, 0, 0, 0}}},
    {"press_shift holds Shift with the key",
     KEY_RIGHT,
     [](InputScript& s) { s.press_shift(KEY_RIGHT); },
     {{true, true, KB_SHIFT_FLAG, 0, 0, 0}, {false, false, 0, 0, 0, 0}}},
    {"hold keeps the key down for its polls",
     KEY_F1,
     [](InputScript& s) { s.hold(KEY_F1, 3); },
     {{true, false, 0, 0, 0, 0},
      {true, false, 0, 0, 0, 0},
      {true, false, 0, 0, 0, 0},
      {false, false, 0, 0, 0, 0}}},
    {"a key pressed while another is held leaves it held",
     KEY_A,
     [](InputScript& s) { s.key_down(KEY_A).press(KEY_B).key_up(KEY_A); },
     {{true, false, 0, 0, 0, 0},
      {true, false, 0, 0, 0, 0},
      {true, false, 0, 0, 0, 0},
      {false, false, 0, 0, 0, 0}}},
    {"click presses at the point and releases there",
     KEY_A,
     [](InputScript& s) { s.click(10, 20, 2); },
     {{false, false, 0, 10, 20, 2}, {false, false, 0, 10, 20, 0}}},
    {"the pointer stays where it was moved",
     KEY_A,
     [](InputScript& s) { s.move(5, 6).idle(2); },
     {{false, false, 0, 5, 6, 0}, {false, false, 0, 5, 6, 0}, {false, false, 0, 5, 6, 0}}},
    {"drag holds the button through every point",
     KEY_A,
     [](InputScript& s) {
       // Two points take three polls: one at each point with the button down, then the release at
       // the last point.
       s.drag({{1, 2}, {3, 4}});
     },
     {{false, false, 0, 1, 2, 1}, {false, false, 0, 3, 4, 1}, {false, false, 0, 3, 4, 0}}},
    {"drag_cells goes through cell centres",
     KEY_A,
     [](InputScript& s) {
       // With cells of 16 by 8, cell (2, 1) has its centre at 2 * 16 + 8 = 40 and 1 * 8 + 4 = 12.
       s.drag_cells({{0, 0}, {2, 1}}, 16, 8);
     },
     {{false, false, 0, 8, 4, 1}, {false, false, 0, 40, 12, 1}, {false, false, 0, 40, 12, 0}}},
    {"a click with Shift held keeps Shift",
     KEY_A,
     [](InputScript& s) { s.set_shifts(KB_SHIFT_FLAG).click(3, 3).set_shifts(0); },
     {{false, true, KB_SHIFT_FLAG, 0, 0, 0},
      {false, true, KB_SHIFT_FLAG, 3, 3, 1},
      {false, true, KB_SHIFT_FLAG, 3, 3, 0},
      {false, false, 0, 3, 3, 0}}},
};

// ScreenTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class InputBuilders : public ScreenTest, public ::testing::WithParamInterface<BuilderCase> {};

TEST_P(InputBuilders, EachPollWritesTheScriptedState) {
  const BuilderCase& c = GetParam();
  c.build(harness);
  for (size_t i = 0; i < c.polls.size(); ++i) {
    platform::poll_input();
    EXPECT_EQ(seen(c.watched), c.polls[i]) << "poll " << i + 1;
  }
  // Together with the loop this fixes the exact length of the script. A shorter one would throw in
  // the loop, and a longer one leaves steps here.
  EXPECT_EQ(harness.steps_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Harness, InputBuilders, ::testing::ValuesIn(kBuilderCases),
                         harness::case_name);

using HarnessInput = ScreenTest;

// press fills two polls, so the third finds nothing left. The message counts the polls that were
// completed, hence 2 and not 3.
TEST_F(HarnessInput, RunningOutFailsWithTheNumberOfPolls) {
  harness.press(KEY_A);
  platform::poll_input();
  platform::poll_input();
  try {
    platform::poll_input();
    FAIL() << "a third poll should have run out of script";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "input script ran out after 2 polls; the screen was still waiting");
  }
}

TEST_F(HarnessInput, PollUntilWaitsForTheScreenThenGoesOn) {
  int passes = 0;
  // The condition is tested as a poll begins, and once it holds that same poll goes on to the next
  // step. The first three polls see passes at 0, 1 and 2; the fourth sees 3 and presses ENTER at
  // once.
  harness.poll_until([&] { return passes == 3; }, "three passes").press(KEY_ENTER);
  while (!key[KEY_ENTER]) {
    platform::poll_input();
    ++passes;
  }
  // Three polls while waiting, then the one that pressed ENTER.
  EXPECT_EQ(passes, 4);
  EXPECT_EQ(harness.polls(), 4);
}

TEST_F(HarnessInput, PollUntilGivesUpAtItsLimit) {
  harness.poll_until([] { return false; }, "a redraw", 5);
  for (int i = 0; i < 5; ++i) platform::poll_input();
  // The inner handler checks the message and then throws again, so that EXPECT_THROW can still
  // check the type. All five permitted polls have been used, so this sixth one fails.
  EXPECT_THROW(
      {
        try {
          platform::poll_input();
        } catch (const ScriptError& e) {
          EXPECT_STREQ(e.what(), "waited 5 polls for a redraw, which never happened");
          throw;
        }
      },
      ScriptError);
}

TEST_F(HarnessInput, AtPollRunsItsActionDuringThatPoll) {
  int ran_at = 0;
  // polls() counts finished polls, so an action adds 1 to get the number of the one it runs in.
  // After two idle polls that is 3, and the last idle fills the fourth.
  harness.idle(2).at_poll([&] { ran_at = harness.polls() + 1; }).idle();
  for (int i = 0; i < 4; ++i) platform::poll_input();
  EXPECT_EQ(ran_at, 3);
}

// The waits built on poll_input, against scripts whose length says how many
// polls each wait must take.
struct WaitCase {
  const char* name;
  void (*build)(InputScript&);
  void (*wait)();
  int polls;
};

// The poll that shows the awaited state is counted too, so a key held for 3 polls takes 4. A wait
// polls before it looks, which is why a key already up still costs one. wait_mouse_release(1)
// tests only the left button's bit, so the right button held as 2 does not delay it. The middle
// button, 4, ends wait_mouse_press on the third poll, after two idle ones.
const WaitCase kWaitCases[] = {
    {"key release waits out a held key", [](InputScript& s) { s.hold(KEY_A, 3); },
     [] { platform::wait_key_release(KEY_A); }, 4},
    {"key release polls once for a key already up", [](InputScript& s) { s.idle(); },
     [] { platform::wait_key_release(KEY_A); }, 1},
    {"mouse release waits out a drag",
     [](InputScript& s) {
       s.drag({{0, 0}, {1, 1}, {2, 2}});
     },
     [] { platform::wait_mouse_release(); }, 4},
    {"mouse release of the left button ignores the right",
     [](InputScript& s) { s.mouse_down(2).idle(3); }, [] { platform::wait_mouse_release(1); }, 1},
    {"mouse press waits for any button", [](InputScript& s) { s.idle(2).click(4, 4, 4); },
     [] { platform::wait_mouse_press(); }, 3},
};

class Waits : public ScreenTest, public ::testing::WithParamInterface<WaitCase> {};

// A wait that stops too early gives a smaller count, and one that goes on too long gives a larger
// one or runs out of script and throws, so neither can hang the test.
TEST_P(Waits, TakeTheScriptedNumberOfPolls) {
  GetParam().build(harness);
  GetParam().wait();
  EXPECT_EQ(harness.polls(), GetParam().polls);
}

INSTANTIATE_TEST_SUITE_P(Platform, Waits, ::testing::ValuesIn(kWaitCases), harness::case_name);

// key_down takes one poll and idle ten, so 11 polls succeed. The twelfth throws and is not
// counted.
TEST_F(HarnessInput, AKeyNeverReleasedEndsTheWaitWithAFailure) {
  harness.key_down(KEY_A).idle(10);
  EXPECT_THROW(platform::wait_key_release(KEY_A), ScriptError);
  EXPECT_EQ(harness.polls(), 11);
}

TEST_F(HarnessInput, WaitRetracePollsOnceAndCountsTheRetrace) {
  harness.idle(2);
  // Each wait for the retrace reads the input once as well, so a loop that only waits for the
  // retrace still moves the script on.
  platform::wait_retrace();
  platform::wait_retrace();
  EXPECT_EQ(harness.polls(), 2);
  EXPECT_EQ(harness.vsyncs, 2);
}

// --- GUI answers ------------------------------------------------------------

using HarnessGui = ScreenTest;

TEST_F(HarnessGui, AlertsAreAnsweredInOrderAndRecorded) {
  // Answers are queued before the calls, and each alert takes the oldest one left. The number is
  // the button that closes it, counted from 1.
  harness.answer_alert(2);
  harness.answer_alert(1);
  EXPECT_EQ(platform::alert("one", nullptr, "", "&OK", "&Cancel", 'o', 'c'), 2);
  EXPECT_EQ(platform::alert("two", nullptr, nullptr, "&OK", nullptr, 'o', 0), 1);
  ASSERT_EQ(harness.alerts.size(), 2u);
  EXPECT_EQ(harness.alerts[0], harness::alert_call("one", nullptr, "", "&OK", "&Cancel", 'o', 'c'));
  // A missing line is not an empty one: one-button alerts pass no second button.
  EXPECT_NE(harness.alerts[1], harness::alert_call("two", nullptr, nullptr, "&OK", "", 'o', 0));
}

TEST_F(HarnessGui, AnAlertNobodyAnsweredFailsNamingIt) {
  try {
    platform::alert("Map too huge", nullptr, nullptr, "&OK", nullptr, 'o', 0);
    FAIL() << "an unanswered alert should fail";
  } catch (const ScriptError& e) {
    // Only the quoted title is looked for, so the rest of the message can be reworded without
    // breaking this test.
    EXPECT_NE(std::string(e.what()).find("\"Map too huge\""), std::string::npos) << e.what();
  }
}

// A dialog like the screens' own: a box, a label, an edit field of four
// characters, a toggle and two closing buttons.
struct SmallDialog {
  // Four characters and the terminator. The size has to match the limit of 4 given to the edit
  // field below.
  char width[5] = "16";
  // The edit field points at the width member of this same object, so a copied SmallDialog would
  // still type into the original's buffer. The answers and checks below use the array positions: 2
  // is the field, 3 the toggle, 4 OK and 5 Cancel. The entry with a null procedure ends the list,
  // as Allegro requires.
  DIALOG objects[7] = {
      {d_box_proc, 0, 0, 160, 80, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
      {d_text_proc, 8, 8, 64, 8, 0, 0, 0, 0, 0, 0, (void*)"Width:", nullptr, nullptr},
      {d_edit_proc, 72, 8, 40, 8, 0, 0, 0, 0, 4, 0, width, nullptr, nullptr},
      {d_check_proc, 8, 24, 80, 8, 0, 0, 0, 0, 0, 0, (void*)"Grid", nullptr, nullptr},
      {d_button_proc, 8, 60, 60, 12, 0, 0, 'o', D_EXIT, 0, 0, (void*)"&OK", nullptr, nullptr},
      {d_button_proc, 80, 60, 60, 12, 0, 0, 'c', D_EXIT, 0, 0, (void*)"&Cancel", nullptr, nullptr},
      {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
  };
};

TEST_F(HarnessGui, ADialogAnswerTypesTogglesAndCloses) {
  SmallDialog d;
  // The answer plays the user's part. It changes the live dialog objects and returns the index of
  // the object that closes the dialog, which do_dialog passes on to its caller.
  harness.answer_dialog([](DIALOG* dialog) {
    harness::type_into(dialog[2], "123456");
    dialog[3].flags |= D_SELECTED;
    return harness::find_dialog_object(dialog, "&OK");
  });
  EXPECT_EQ(platform::do_dialog(d.objects, 2), 4);
  // Typing stops at the field's four characters, as Allegro's field does.
  EXPECT_STREQ(d.width, "1234");
  EXPECT_TRUE(d.objects[3].flags & D_SELECTED);
  ASSERT_EQ(harness.dialogs.size(), 1u);
  // The texts are recorded as the dialog was shown, before the answer typed.
  EXPECT_EQ(harness.dialogs[0].texts,
            (std::vector<std::string>{"", "Width:", "16", "Grid", "&OK", "&Cancel"}));
  EXPECT_EQ(harness.dialogs[0].focus, 2);
}

TEST_F(HarnessGui, ADialogAnswerMustCloseWithAnObjectOfTheDialog) {
  SmallDialog d;
  // The dialog's objects are 0 to 5, and 6 is the entry that ends the list. The refused answer is
  // used up all the same, so the second call fails for having none left.
  harness.answer_dialog([](DIALOG*) { return 6; });
  EXPECT_THROW(platform::do_dialog(d.objects, 0), ScriptError);
  EXPECT_THROW(platform::do_dialog(d.objects, 0), ScriptError) << "no answer left";
}

TEST_F(HarnessGui, TheFileSelectorWritesNoMoreThanTheBufferHolds) {
  // "old.fmp" and its terminator fill all 8 bytes. The longer answer is therefore cut to 7
  // characters, "maps/le", which leaves room for the terminator.
  char path[8] = "old.fmp";
  harness.answer_file_select("maps/level1.fmp");
  harness.cancel_file_select();
  // 1 means a file was chosen and 0 that the selector was cancelled. path is an array here, so
  // sizeof gives its 8 bytes and not the size of a pointer.
  EXPECT_EQ(platform::file_select_ex("Load a zorwick file:", path, "FMP", sizeof path), 1);
  EXPECT_STREQ(path, "maps/le");
  EXPECT_EQ(platform::file_select_ex("Save a zorwick file:", path, "FMP", sizeof path), 0);
  EXPECT_STREQ(path, "maps/le") << "a cancelled selector leaves the buffer alone";
  ASSERT_EQ(harness.file_selects.size(), 2u);
  EXPECT_EQ(harness.file_selects[0].message, "Load a zorwick file:");
  EXPECT_EQ(harness.file_selects[0].path, "old.fmp");
  EXPECT_EQ(harness.file_selects[0].ext, "FMP");
  EXPECT_EQ(harness.file_selects[0].size, 8);
  // The record holds the path as it was when the selector opened, so the second call shows what
  // the first one had written.
  EXPECT_EQ(harness.file_selects[1].path, "maps/le");
}

TEST_F(HarnessGui, TheModeSelectorAnswersOrCancels) {
  harness.answer_mode_select(800, 600, 16);
  harness.cancel_mode_select();
  int card = GFX_AUTODETECT, w = 320, h = 200, depth = 8;
  EXPECT_EQ(platform::gfx_mode_select_ex(&card, &w, &h, &depth), 1);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  // The scripted answer names no card, so the caller's own value stays.
  EXPECT_EQ((harness::ModeChoice{card, w, h, depth}),
            (harness::ModeChoice{GFX_AUTODETECT, 800, 600, 16}));
  EXPECT_EQ(platform::gfx_mode_select_ex(&card, &w, &h, &depth), 0);
  EXPECT_EQ(w, 800) << "a cancelled selector changes nothing";
  ASSERT_EQ(harness.mode_selects.size(), 2u);
  // What is recorded is the mode the selector was offered, not the one it answered with.
  EXPECT_EQ(harness.mode_selects[0], (harness::ModeChoice{GFX_AUTODETECT, 320, 200, 8}));
}

TEST_F(HarnessGui, UnusedAnswersAreReported) {
  harness.answer_alert(1);
  harness.cancel_file_select();
  // Leftover answers are counted by kind, and a cancelled selector counts as an answer like any
  // other.
  EXPECT_EQ(harness.unused_answers(),
            (std::vector<std::string>{"1 alert answer(s)", "1 file selector answer(s)"}));
  // Use them, so that this test's own teardown stays quiet.
  char path[4] = "";
  platform::alert("a", nullptr, nullptr, "&OK", nullptr, 'o', 0);
  platform::file_select_ex("b", path, nullptr, sizeof path);
  EXPECT_TRUE(harness.unused_answers().empty());
}

// --- mode setting, the screen and the exit -----------------------------------

using HarnessScreen = ScreenTest;

TEST_F(HarnessScreen, AModeSetMakesAScreenOfThatSizeAndDepth) {
  for (int depth : {8, 15, 16, 24, 32}) {
    SCOPED_TRACE(depth);
    // The depth has to be set first, because set_gfx_mode makes the screen in the current colour
    // depth. The width changes with the depth, so a screen left over from the previous turn would
    // fail the size check.
    platform::set_color_depth(depth);
    ASSERT_EQ(platform::set_gfx_mode(GFX_AUTODETECT, 64 + depth, 40, 0, 0), 0);
    // A null screen ends the test here, since the checks that follow read through the pointer.
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(bitmap_color_depth(screen), depth);
    EXPECT_EQ(screen->w, 64 + depth);
    EXPECT_EQ(screen->h, 40);
    EXPECT_TRUE(harness.area_is(0, 0, 64 + depth, 40, 0)) << "a new mode starts black";
  }
  EXPECT_EQ(harness.mode_sets.size(), 5u);
}

TEST_F(HarnessScreen, AFailingDepthLeavesNoScreen) {
  harness.fail_depth(24);
  platform::set_color_depth(8);
  ASSERT_EQ(platform::set_gfx_mode(GFX_AUTODETECT, 320, 200, 0, 0), 0);
  platform::set_color_depth(24);
  // The failed call also takes away the 320 by 200 screen that worked before. After a failure
  // there is nothing to draw on until another mode is set.
  EXPECT_EQ(platform::set_gfx_mode(GFX_AUTODETECT, 320, 200, 0, 0), -1);
  EXPECT_EQ(screen, nullptr);
  // Failed attempts are recorded too; the last value of each entry tells whether the mode was set.
  EXPECT_EQ(harness.mode_sets,
            (std::vector<harness::ModeSet>{{GFX_AUTODETECT, 320, 200, 8, true},
                                           {GFX_AUTODETECT, 320, 200, 24, false}}));
  EXPECT_EQ(harness.colour_depths, (std::vector<int>{8, 24}));
}

TEST_F(HarnessScreen, AHeadlessScreenIsReadablePixelByPixel) {
  harness.use_screen(32, 16, 16);
  putpixel(screen, 31, 15, makecol(255, 0, 0));
  // makecol follows the current depth while makecol16 is fixed, so their agreement shows that
  // use_screen also set the colour depth to 16.
  EXPECT_EQ(harness.pixel(31, 15), makecol16(255, 0, 0));
  EXPECT_FALSE(harness.area_is(0, 0, 32, 16, 0));
  // The last two arguments before the colour are a width and a height. A width of 31 covers
  // columns 0 to 30 and so leaves out the one red pixel in column 31.
  EXPECT_TRUE(harness.area_is(0, 0, 31, 16, 0));
  EXPECT_TRUE(harness.mode_sets.empty()) << "no mode was set";
}

TEST_F(HarnessScreen, FatalExitEndsTheCallWithItsStatus) {
  bool after = false;
  EXPECT_EQ(exit_status_of([&] {
              // Callers rely on fatal_exit not returning. The flag stays false only if control
              // leaves the lambda at that call.
              platform::fatal_exit(-1);
              after = true;
            }),
            -1);
  EXPECT_FALSE(after);
}

TEST(HarnessInstall, UninstallPutsBackInputScreenDepthAndBackend) {
  // The depth gets a known value before the install, so the check at the end has something
  // definite to compare with.
  set_color_depth(8);
  BITMAP* before = screen;
  platform::Backend* allegro_backend = &platform::backend();
  {
    harness::ScriptedBackend h;
    h.install();
    EXPECT_EQ(&platform::backend(), &h);
    h.press_shift(KEY_Z).click(7, 9, 1);
    platform::poll_input();
    platform::poll_input();
    h.use_screen(10, 10, 32);
    platform::poll_input();
    // press_shift uses the first two polls and the click begins on the third, so the left button
    // is still down at this point. Without some input left on, the zero checks after the uninstall
    // would prove nothing.
    ASSERT_TRUE(key[KEY_Z] || mouse_b);
    h.uninstall();
  }
  // The uninstall has to bring back the same backend and screen objects, not equal ones, so
  // addresses are compared. The backend h is already destroyed here, and a pointer still naming it
  // would be dangling.
  EXPECT_EQ(&platform::backend(), allegro_backend);
  EXPECT_EQ(screen, before);
  EXPECT_EQ(get_color_depth(), 8);
  EXPECT_EQ(key[KEY_Z], 0);
  EXPECT_EQ(key[KEY_LSHIFT], 0);
  EXPECT_EQ(key_shifts, 0);
  EXPECT_EQ(mouse_b, 0);
  EXPECT_EQ(mouse_x, 0);
}

}  // namespace
