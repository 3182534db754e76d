// The animation preview: speed rules, ticks per retrace, ESC's last tick,
// and the anims' starting state before and after.
#include "mapedit/anim_preview.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "anim/anim_engine.h"
#include "animedit/anim_screen_fixture.h"
#include "support/ctrl_keys.h"

namespace {

// The tests queue keys and checks on the harness and then call run_anim_preview, which plays them.
// The helpers read the anim records directly, so a check made at a poll sees how far the playback
// has got.
class AnimPreview : public AnimScreenTest {
 protected:
  // Anim 0 loops through blocks 1..6 on every tick.
  void one_fast_anim() {
    build_anims({{kAnimLoopF, 0, 9, {1, 2, 3, 4, 5, 6}}});
    // Map column 2, row 3, which is why the drawing checks look at pixel 2 * 16, 3 * 16.
    project.current_cells()[3 * project.map_width + 2] = anim_cell(0);
  }
  // Frame positions are stored 4 apart, so a distance of 12 from the first frame is index 3.
  static int frame_index(int anim) {
    const AnimRecord a = anim_record(anim);
    return (a.current_frame - a.first_frame) / 4;
  }
  // Collects records up to the marker slot, so the anim area must exist and end in a marker.
  static std::vector<AnimRecord> records() {
    std::vector<AnimRecord> all;
    for (int i = 0; !anim_slot_is_marker(i); ++i) all.push_back(anim_record(i));
    return all;
  }
  // The sizes are compared first, so memcmp never reads past the shorter list.
  static bool same_records(const std::vector<AnimRecord>& a, const std::vector<AnimRecord>& b) {
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(AnimRecord)) == 0;
  }
};

// The saved speed on entry, the keys pressed during the preview and the speed that must be saved
// when it ends.
struct SpeedCase {
  const char* name;
  int start;
  std::function<void(harness::InputScript&)> keys;
  int end;
};

void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

class PreviewSpeed : public AnimPreview, public ::testing::WithParamInterface<SpeedCase> {};

// No steps left means the preview read every key and ended on the final ESC, not before it.
TEST_P(PreviewSpeed, FollowsTheArrowsOneStepAPress) {
  const SpeedCase& c = GetParam();
  one_fast_anim();
  project.preview_speed = static_cast<int16_t>(c.start);
  c.keys(harness);
  harness.press(KEY_ESC);
  run_anim_preview();
  EXPECT_EQ(project.preview_speed, c.end);
  EXPECT_EQ(harness.steps_left(), 0u);
}

const auto kNoKeys = [](harness::InputScript&) {};
// The inner lambda captures by value because scancode and times are gone once kPresses has
// returned.
const auto kPresses = [](int scancode, int times) {
  return [=](harness::InputScript& s) {
    for (int i = 0; i < times; ++i) s.press(scancode);
  };
};

// On entry 3 and 4 are kept while -1, 5 and 7 become 0, yet the arrows reach 12 during the
// preview. Ten presses from 4 would give 14 and stop at 12; three from 2 would give -1 and stop at
// 0. A key held for 25 polls counts as one press.
INSTANTIATE_TEST_SUITE_P(
    Rules, PreviewSpeed,
    ::testing::Values(SpeedCase{"saved 7 starts at 0", 7, kNoKeys, 0},
                      SpeedCase{"saved 5 starts at 0", 5, kNoKeys, 0},
                      SpeedCase{"saved 4 is kept", 4, kNoKeys, 4},
                      SpeedCase{"saved 3 is kept", 3, kNoKeys, 3},
                      SpeedCase{"a negative value starts at 0", -1, kNoKeys, 0},
                      SpeedCase{"right held long raises by one", 0,
                                [](harness::InputScript& s) { s.hold(KEY_RIGHT, 25); }, 1},
                      SpeedCase{"left held long lowers by one", 3,
                                [](harness::InputScript& s) { s.hold(KEY_LEFT, 25); }, 2},
                      SpeedCase{"right stops at 12", 4, kPresses(KEY_RIGHT, 10), 12},
                      SpeedCase{"left stops at 0", 2, kPresses(KEY_LEFT, 3), 0},
                      SpeedCase{"right, right, left", 0,
                                [](harness::InputScript& s) {
                                  s.press(KEY_RIGHT).idle(3).press(KEY_RIGHT).press(KEY_LEFT);
                                },
                                1}),
    harness::case_name);

// The retraces are (speed + 1) * (delay + 1): speed 2 with delay 3 gives 3 * 4 = 12.
struct PaceCase {
  int speed;
  int delay;
  int retraces;  // between two frame changes
};

void PrintTo(const PaceCase& c, std::ostream* os) {
  *os << "speed " << c.speed << ", delay " << c.delay;
}

class PreviewPace : public AnimPreview, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(PreviewPace, AFrameChangesEverySpeedPlusOneTimesDelayPlusOneRetraces) {
  const PaceCase& c = GetParam();
  // Eight frames are more than the three changes need, so the anim does not wrap during the
  // measurement.
  build_anims({{kAnimLoopF, static_cast<int8_t>(c.delay), 9, {1, 2, 3, 4, 5, 6, 7, 8}}});
  project.preview_speed = static_cast<int16_t>(c.speed);

  // Before each poll: the retraces so far whenever the frame has changed.
  std::vector<int> changes;
  // Starts at 0, the index of the first frame, so the starting state is not counted as a change.
  int last = 0;
  harness.poll_until(
      [&] {
        if (frame_index(0) != last) {
          last = frame_index(0);
          changes.push_back(harness.vsyncs);
        }
        return changes.size() == 3;
      },
      "three frame changes");
  harness.press(KEY_ESC);
  run_anim_preview();

  const int p = c.retraces;
  // Checking the second and third change as well shows that the pace holds and that the first
  // frame is neither shorter nor longer than the rest.
  EXPECT_EQ(changes, (std::vector<int>{p, 2 * p, 3 * p}));
}

// The speeds stay within 0 to 4, because a higher saved value would be set to 0 on entry.
INSTANTIATE_TEST_SUITE_P(Retraces, PreviewPace,
                         ::testing::Values(PaceCase{0, 0, 1}, PaceCase{0, 3, 4}, PaceCase{2, 3, 12},
                                           PaceCase{4, 1, 10}));

TEST_F(AnimPreview, EscEndsTheWaitButItsTickIsStillPlayedAndDrawn) {
  one_fast_anim();
  // The starting values all fail the checks below, so a poll that never runs cannot pass
  // unnoticed.
  bool text_shown = false;
  int ticks_at_end = -1;
  bool drawn = false;
  bool still_picture = false;
  harness.at_poll([&] {
    text_shown = paper_text_at(0, 185, "Left/Right Arrow = Alter Speed, ESC ends");
    // Before the first tick: the map view, the anim by its reference block.
    still_picture = cell_shows(0, 0, 0) && cell_shows(2 * 16, 3 * 16, 9);
  });
  harness.idle().key_down(KEY_ESC);  // polls 2 and 3: ESC is seen on the third retrace
  harness.at_poll([&] {              // the wait for ESC's release
    ticks_at_end = frame_index(0);
    // Three ticks move the anim from index 0 to index 3, which is block 4 in the list 1 to 6.
    drawn = cell_shows(2 * 16, 3 * 16, 4);  // the fourth frame: three ticks played
  });
  harness.key_up(KEY_ESC);
  run_anim_preview();

  EXPECT_TRUE(text_shown);
  EXPECT_TRUE(still_picture);
  EXPECT_EQ(ticks_at_end, 3);
  EXPECT_TRUE(drawn);
  // The retrace count stays at 3 although the preview polls again for the release, so that wait
  // plays no more ticks.
  EXPECT_EQ(harness.vsyncs, 3);
  EXPECT_EQ(harness.steps_left(), 0u);
}

TEST_F(AnimPreview, AnimsStartAndEndInTheirStartingState) {
  std::vector<AnimDef> defs;
  for (uint8_t type = 0; type < kStoredAnimTypes; ++type)
    defs.push_back({type, static_cast<int8_t>(type % 2), 9, {1, 2, 3}});
  // An anim without frames goes through the reset too.
  defs.push_back({kAnimPpRev, 0, 9, {}});
  build_anims(defs);
  const std::vector<AnimRecord> starting = records();
  // Left mid-play by someone else: moved frames, run-time types, counters.
  for (int t = 0; t < 4; ++t) step_anims();
  // Makes sure the steps really changed the records; otherwise the check on entry would pass
  // without any reset.
  ASSERT_FALSE(same_records(records(), starting));

  bool reset_on_entry = false;
  harness.at_poll([&] { reset_on_entry = same_records(records(), starting); });
  // The idle polls let the preview play before ESC, so the last check covers a reset on leaving as
  // well as the one on entry.
  harness.idle(9).press(KEY_ESC);
  run_anim_preview();

  EXPECT_TRUE(reset_on_entry);
  EXPECT_TRUE(same_records(records(), starting));
}

TEST_F(AnimPreview, WithoutAnimsItReturnsAtOnceAndKeepsTheSpeed) {
  for (bool with_area : {false, true}) {
    if (with_area) {
      build_anims({});
      project.anim_count = 3;  // stale: the entry's reset recounts
    } else {
      project.anim_area.reset();
    }
    // A preview that got as far as its speed rule would turn 7 into 0, so an unchanged 7 shows
    // that it returned before that.
    project.preview_speed = 7;
    run_anim_preview();  // any poll would fail: the script is empty
    EXPECT_EQ(project.anim_count, 0);
    EXPECT_EQ(project.preview_speed, 7);
    EXPECT_EQ(harness.vsyncs, 0);
  }
}

// The preview's keys pressed with Ctrl do nothing: the speed stays and only
// the plain ESC after them ends it. (The picture moves of its own.)
class PreviewCtrlKeys : public AnimPreview,
                        public ::testing::WithParamInterface<harness::CtrlCase> {};

TEST_P(PreviewCtrlKeys, DoNothingOfWhatTheKeyDoesAlone) {
  one_fast_anim();
  // Speed 2 has room on both sides, so either arrow would show if it took effect.
  project.preview_speed = 2;
  harness::press_with_ctrl(harness, GetParam().scancode, GetParam().shift, false);
  harness.press(KEY_ESC);
  run_anim_preview();
  EXPECT_EQ(project.preview_speed, 2);
  // Had Ctrl+ESC ended the preview, the steps of the plain ESC would still be in the queue.
  EXPECT_EQ(harness.steps_left(), 0u) << "it ended on the plain ESC";
}

INSTANTIATE_TEST_SUITE_P(EveryKey, PreviewCtrlKeys,
                         ::testing::Values(harness::CtrlCase{"left", KEY_LEFT},
                                           harness::CtrlCase{"right", KEY_RIGHT},
                                           harness::CtrlCase{"esc", KEY_ESC}),
                         harness::case_name);

}  // namespace
