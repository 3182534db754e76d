// settle_input and the GUI shortcuts of the platform seam: control comes
// back only once every key and button is up, with Allegro's key buffer
// empty, so that the screen below never sees the press that closed a dialog.
#include <allegro.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "platform/platform.h"
#include "support/harness.h"

namespace {

using harness::InputScript;
using harness::ScreenTest;
using harness::ScriptError;

class Settle : public ScreenTest {
 protected:
  // Keys typed meanwhile, as Allegro's buffer would hold them.
  static void type_ahead() {
    simulate_keypress('q');
    simulate_keypress(KEY_ESC << 8 | 27);
  }
};

struct SettleCase {
  const char* name;
  void (*build)(InputScript&);  // the first step is applied before settling
  int polls;                    // taken by settle_input
};

const SettleCase kSettleCases[] = {
    {"nothing down takes no poll", [](InputScript& s) { s.idle(2); }, 0},
    {"a key held three more polls", [](InputScript& s) { s.hold(KEY_ESC, 4); }, 4},
    {"a mouse button held", [](InputScript& s) { s.mouse_down().idle(2).mouse_up(); }, 3},
    {"two keys let go one after the other",
     [](InputScript& s) { s.key_down(KEY_A).key_down(KEY_B).key_up(KEY_A).idle(2).key_up(KEY_B); },
     5},
    {"Shift held with the key", [](InputScript& s) { s.hold(KEY_ENTER, 2, KB_SHIFT_FLAG); }, 2},
    {"a lock key does not count", [](InputScript& s) { s.key_down(KEY_CAPSLOCK).idle(3); }, 0},
};

void PrintTo(const SettleCase& c, std::ostream* os) { *os << c.name; }

class SettleCases : public Settle, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(SettleCases, WaitsUntilEverythingIsUpThenEmptiesTheKeyBuffer) {
  GetParam().build(harness);
  harness.poll();
  const size_t queued = harness.steps_left();
  type_ahead();
  platform::settle_input();
  EXPECT_EQ(queued - harness.steps_left(), static_cast<size_t>(GetParam().polls));
  EXPECT_FALSE(platform::input_held());
  EXPECT_FALSE(keypressed());
}

INSTANTIATE_TEST_SUITE_P(Input, SettleCases, ::testing::ValuesIn(kSettleCases), harness::case_name);

TEST_F(Settle, AKeyNeverLetGoFailsTheTestInsteadOfHanging) {
  harness.key_down(KEY_SPACE).idle(5);
  harness.poll();
  EXPECT_THROW(platform::settle_input(), ScriptError);
}

// One GUI call of each kind, answered, as a screen makes it.
struct GuiCase {
  const char* name;
  std::function<void(harness::ScriptedBackend&)> answer;
  std::function<int()> call;
  int result;
};

char path[64] = "map.fmp";

const GuiCase kGuiCases[] = {
    {"alert", [](harness::ScriptedBackend& h) { h.answer_alert(2); },
     [] { return platform::alert("Sure?", nullptr, nullptr, "&OK", "&Cancel", 'o', 'c'); }, 2},
    {"dialog", [](harness::ScriptedBackend& h) { h.answer_dialog([](DIALOG*) { return -1; }); },
     [] {
       static DIALOG d[] = {{d_box_proc, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
                            {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr}};
       return platform::do_dialog(d, -1);
     },
     -1},
    {"file selector", [](harness::ScriptedBackend& h) { h.answer_file_select("other.fmp"); },
     [] { return platform::file_select_ex("Save a zorwick file:", path, "FMP", sizeof path); }, 1},
    {"mode selector", [](harness::ScriptedBackend& h) { h.cancel_mode_select(); },
     [] {
       int card = GFX_AUTODETECT, w = 320, h = 200, depth = 8;
       return platform::gfx_mode_select_ex(&card, &w, &h, &depth);
     },
     0},
};

void PrintTo(const GuiCase& c, std::ostream* os) { *os << c.name; }

class GuiCases : public Settle, public ::testing::WithParamInterface<GuiCase> {};

// ESC held long opened the call: it is over when the call returns, the rest
// of its hold has passed, and what was typed meanwhile is gone.
TEST_P(GuiCases, ReturnWithThePressThatOpenedItOverAndNothingTyped) {
  harness.hold(KEY_ESC, 30).press(KEY_X);
  harness.poll();
  ASSERT_TRUE(key[KEY_ESC]);
  GetParam().answer(harness);
  type_ahead();
  EXPECT_EQ(GetParam().call(), GetParam().result);
  EXPECT_FALSE(platform::input_held());
  EXPECT_FALSE(keypressed());
  // What the screen reads next is what came after the long press.
  harness.poll();
  harness.poll();
  EXPECT_FALSE(key[KEY_ESC]);
  EXPECT_TRUE(key[KEY_X]);
}

INSTANTIATE_TEST_SUITE_P(Seam, GuiCases, ::testing::ValuesIn(kGuiCases), harness::case_name);

// The key that closed a dialog may still be down when it returns: the seam
// waits for its release before handing back.
TEST_F(Settle, ADialogClosedByAKeyStillDownReturnsAfterItsRelease) {
  harness.key_down(KEY_ENTER).idle(2).key_up(KEY_ENTER).press(KEY_X);
  harness.answer_dialog([](DIALOG*) {
    key[KEY_ENTER] = 1;
    return 0;
  });
  DIALOG d[] = {{d_box_proc, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
                {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr}};
  EXPECT_EQ(platform::do_dialog(d, -1), 0);
  EXPECT_FALSE(key[KEY_ENTER]);
  EXPECT_EQ(harness.polls(), 4) << "three polls held, one let go";
  harness.poll();
  EXPECT_TRUE(key[KEY_X]);
}

// The wheel is taken as notches once a pass; a turn made while a dialog was
// up (or before a screen opened) is dropped by settling, so that it moves
// nothing in the screen below.
TEST_F(Settle, SettlingDropsTheWheelsNotches) {
  mouse_z = 2;
  platform::drop_wheel_notches();
  mouse_z = 5;
  EXPECT_EQ(platform::take_wheel_notches(), 3);
  EXPECT_EQ(platform::take_wheel_notches(), 0) << "each notch is taken once";
  mouse_z = 1;
  EXPECT_EQ(platform::take_wheel_notches(), -4) << "down counts down";
  mouse_z = 9;  // turned while a dialog was up
  platform::settle_input();
  EXPECT_EQ(platform::take_wheel_notches(), 0);
}

}  // namespace
