#include "anim/anim_engine.h"

#include <gtest/gtest.h>

#include <string>

#include "anim/anim_fixture.h"

namespace {

// Frames A, B, C, ... are blocks 1, 2, 3, ...; the reference entry is block 9,
// written R.
constexpr int kReference = 9;

AnimDef anim_def(uint8_t type, int frames, int8_t delay = 0) {
  AnimDef s;
  s.type = type;
  s.delay = delay;
  s.reference = kReference;
  for (int k = 0; k < frames; ++k) s.frames.push_back(k + 1);
  return s;
}

char letter(int block) { return block == kReference ? 'R' : static_cast<char>('A' + block - 1); }

class AnimEngineTest : public AnimAreaTest {
 protected:
  // What anim 0 shows after the reset and then after each of `ticks` ticks.
  std::string played(int ticks) {
    std::string seen(1, letter(shown_block(0)));
    for (int t = 0; t < ticks; ++t) {
      step_anims();
      seen += letter(shown_block(0));
    }
    return seen;
  }
};

struct SequenceCase {
  const char* name;
  uint8_t type;
  int frames;
  const char* shown;  // after the reset, then after each tick
};
std::ostream& operator<<(std::ostream& os, const SequenceCase& c) { return os << c.name; }

class FrameSequence : public AnimEngineTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(FrameSequence, ShowsTheFramesInTheTypesOrder) {
  const SequenceCase& c = GetParam();
  build_anims({anim_def(c.type, c.frames)});
  const std::string expected = c.shown;
  EXPECT_EQ(played(static_cast<int>(expected.size()) - 1), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Types, FrameSequence,
    ::testing::Values(SequenceCase{"LoopForward", kAnimLoopF, 3, "ABCABCA"},
                      SequenceCase{"LoopReverseStartsOnLast", kAnimLoopR, 3, "CBACBAC"},
                      SequenceCase{"OnceThenReferenceForGood", kAnimOnce, 3, "ABCRRRR"},
                      SequenceCase{"OnceHoldsLast", kAnimOnceH, 3, "ABCCCCC"},
                      SequenceCase{"PingPongForward", kAnimPpFwd, 3, "ABCBABCBA"},
                      SequenceCase{"PingPongReverse", kAnimPpRev, 3, "CBABCBABC"},
                      SequenceCase{"NoneShowsReference", kAnimNone, 3, "RRRRR"},
                      SequenceCase{"PingPongForwardOneFrame", kAnimPpFwd, 1, "AAAAA"},
                      SequenceCase{"PingPongReverseOneFrame", kAnimPpRev, 1, "AAAAA"},
                      SequenceCase{"PingPongForwardTwoFrames", kAnimPpFwd, 2, "ABABAB"},
                      SequenceCase{"PingPongReverseTwoFrames", kAnimPpRev, 2, "BABABA"},
                      SequenceCase{"LoopOneFrame", kAnimLoopF, 1, "AAAA"},
                      SequenceCase{"OnceOneFrame", kAnimOnce, 1, "ARRR"},
                      SequenceCase{"UnknownTypeStandsStill", 10, 3, "AAAA"},
                      SequenceCase{"NoFramesShowsReference", kAnimLoopF, 0, "RRRR"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimEngineTest, WithoutFramesNoTypeMovesTheFrame) {
  for (uint8_t type = kAnimNone; type <= kAnimPpRev; ++type) {
    build_anims({anim_def(type, 0)});
    const AnimRecord before = anim_record(0);
    EXPECT_EQ(played(5), "RRRRRR") << "type " << int(type);
    EXPECT_EQ(anim_record(0).current_frame, before.current_frame) << "type " << int(type);
    EXPECT_EQ(anim_record(0).type, type);
  }
}

TEST_F(AnimEngineTest, UnknownTypesKeepTypeAndFrame) {
  for (uint8_t type : {uint8_t{10}, uint8_t{200}, uint8_t{254}}) {
    build_anims({anim_def(type, 3)});
    const AnimRecord before = anim_record(0);
    for (int t = 0; t < 6; ++t) step_anims();
    EXPECT_EQ(anim_record(0).type, type);
    EXPECT_EQ(anim_record(0).current_frame, before.current_frame);
  }
}

// The run-time states appear while stepping and the reset turns each back
// into its stored type and starting frame.
TEST_F(AnimEngineTest, RunTimeStatesAndReset) {
  build_anims({anim_def(kAnimOnce, 3), anim_def(kAnimPpFwd, 3), anim_def(kAnimPpRev, 3)});
  for (int t = 0; t < 3; ++t) step_anims();
  EXPECT_EQ(anim_record(0).type, kAnimOnceFinished);
  EXPECT_EQ(anim_record(1).type, kAnimPpFwdBackwardLeg);
  EXPECT_EQ(anim_record(2).type, kAnimPpRevForwardLeg);
  EXPECT_EQ(shown_block(0), kReference);

  reset_anims();
  EXPECT_EQ(anim_record(0).type, kAnimOnce);
  EXPECT_EQ(anim_record(1).type, kAnimPpFwd);
  EXPECT_EQ(anim_record(2).type, kAnimPpRev);
  EXPECT_EQ(letter(shown_block(0)), 'A');
  EXPECT_EQ(letter(shown_block(1)), 'A');
  EXPECT_EQ(letter(shown_block(2)), 'C');
}

struct DelayCase {
  int8_t delay;
  int first_step;   // tick on which the frame first changes
  int second_step;  // and the next time
};

class DelayTiming : public AnimEngineTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(DelayTiming, StepsOnEveryDelayPlusOnethTick) {
  const DelayCase& c = GetParam();
  build_anims({anim_def(kAnimLoopF, 3, c.delay)});
  std::vector<int> changes;
  int32_t shown = anim_record(0).current_frame;
  for (int tick = 1; tick <= c.second_step && changes.size() < 2; ++tick) {
    step_anims();
    if (anim_record(0).current_frame != shown) changes.push_back(tick);
    shown = anim_record(0).current_frame;
  }
  EXPECT_EQ(changes, (std::vector<int>{c.first_step, c.second_step}));
}

INSTANTIATE_TEST_SUITE_P(Delays, DelayTiming,
                         ::testing::Values(DelayCase{0, 1, 2}, DelayCase{3, 4, 8},
                                           DelayCase{99, 100, 200}));

TEST_F(AnimEngineTest, NoneNeverRunsItsCounter) {
  build_anims({anim_def(kAnimNone, 3, 3)});
  AnimRecord a = anim_record(0);
  a.delay_counter = 2;
  store_anim_record(0, a);
  for (int t = 0; t < 10; ++t) step_anims();
  EXPECT_EQ(anim_record(0).delay_counter, 2);
}

// The countdown is a signed byte: from -128 it wraps to 127 instead of stepping.
TEST_F(AnimEngineTest, CounterWrapsAsAByte) {
  build_anims({anim_def(kAnimLoopF, 3, 5)});
  AnimRecord a = anim_record(0);
  a.delay_counter = -128;
  store_anim_record(0, a);
  step_anims();
  EXPECT_EQ(anim_record(0).delay_counter, 127);
  EXPECT_EQ(anim_record(0).current_frame, a.current_frame);
}

// A frame edit made since the last reset can leave the shown position on the
// reference entry or on the end of the list; the next tick brings it back into
// the list, whether or not the delay has run out, instead of letting it show a
// neighbour's entry or run on through the area.
TEST_F(AnimEngineTest, PositionOffTheListComesBackIntoIt) {
  for (uint8_t type = kAnimLoopF; type <= kAnimPpFwdBackwardLeg; ++type) {
    for (int32_t off : {-4, 0}) {  // on the reference entry, or on end_frame
      build_anims({anim_def(kAnimLoopF, 3, 2)});
      AnimRecord a = anim_record(0);
      a.type = type;
      a.current_frame = off < 0 ? a.first_frame - 4 : a.end_frame;
      store_anim_record(0, a);
      for (int t = 0; t < 12; ++t) {
        step_anims();
        const AnimRecord now = anim_record(0);
        if (now.type == kAnimOnceFinished) continue;  // shows the reference by rule
        EXPECT_GE(now.current_frame, now.first_frame) << "type " << int(type) << " tick " << t;
        EXPECT_LT(now.current_frame, now.end_frame) << "type " << int(type) << " tick " << t;
      }
    }
  }
}

}  // namespace
