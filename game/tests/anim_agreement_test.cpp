// The library's anims play as the editor's engine steps them: every type,
// delays across the whole signed byte, lists of no frame to many, and
// run-time states stored in the file, over 10,000 ticks.
#include <gtest/gtest.h>

#include <vector>

#include "anim/anim_engine.h"
#include "game_fixture.h"
#include "mapkit/map_builder.h"

namespace {

using game_test::GameTest;

constexpr uint8_t kTypes[] = {kAnimNone, kAnimLoopF, kAnimLoopR, kAnimOnce,
                              kAnimOnceH, kAnimPpFwd, kAnimPpRev, 12 /* unknown: never moves */};
constexpr int kDelays[] = {-128, -2, -1, 0, 1, 2, 3, 7, 127};
constexpr int kFrameCounts[] = {0, 1, 2, 3, 5, 8};
constexpr int kBlocks = 12;

// One anim of each type, delay and frame count, each on a cell of layer 0
// and of layer 3, with still blocks between them.
class AnimAgreement : public GameTest {
 protected:
  void build() {
    map_builder::start_project(40, 40, 8, 8, 8);
    map_builder::set_solid_blocks(kBlocks, 1);
    std::vector<map_builder::Anim> anims;
    for (uint8_t type : kTypes)
      for (int delay : kDelays)
        for (int frames : kFrameCounts) {
          map_builder::Anim a;
          a.type = type;
          a.delay = static_cast<int8_t>(delay);
          a.reference = static_cast<int>(anims.size() % kBlocks);
          for (int f = 0; f < frames; ++f)
            a.frames.push_back(static_cast<int>((anims.size() + 3 * f + 1) % kBlocks));
          anims.push_back(a);
        }
    map_builder::set_anims(anims);
    int16_t* layer3 = map_builder::add_layer(3);
    for (size_t i = 0; i < layer_cell_count(); ++i) {
      const int k = static_cast<int>(i);
      project.layers[0][i] = k < project.anim_count ? anim_cell(k) : block_cell(k % kBlocks);
      layer3[i] = k % 2 ? anim_cell((k * 7) % project.anim_count) : block_cell(k % kBlocks);
    }
  }

  // The block the editor shows for a cell while anims run: the blocks are
  // solid squares, graphic n for block n.
  static int editor_block(int16_t cell) {
    return cell_animated_block(cell).bg_offset / graphic_size();
  }

  void expect_agreement(zg_map* map, int ticks) {
    for (int t = 0; t <= ticks; ++t) {
      for (int i = 0; i < project.anim_count; ++i) {
        const AnimRecord a = anim_record(i);
        zg_anim z;
        ASSERT_EQ(zg_anim_info(map, i, &z), 0);
        ASSERT_EQ(z.block, editor_block(anim_cell(i))) << "anim " << i << " tick " << t;
        ASSERT_EQ(z.type, a.type) << "anim " << i << " tick " << t;
        ASSERT_EQ(z.delay_counter, a.delay_counter) << "anim " << i << " tick " << t;
      }
      for (int layer : {0, 3})
        for (int y = 0; y < project.map_height; y += 3)
          for (int x = 0; x < project.map_width; ++x)
            ASSERT_EQ(zg_block_at(map, layer, x, y),
                      editor_block(project.layers[layer][y * project.map_width + x]))
                << "layer " << layer << " (" << x << ", " << y << ") tick " << t;
      step_anims();
      zg_tick(map);
    }
  }
};

TEST_F(AnimAgreement, EveryTypeDelayAndFrameCountFor10000Ticks) {
  build();
  const auto map = open(save_and_reload());
  ASSERT_TRUE(map);
  ASSERT_EQ(zg_anim_count(map.get()), project.anim_count);
  expect_agreement(map.get(), 10000);
}

// A file may hold anims in the middle of a run (a ping-pong on its way back,
// a finished once, a counter half run down, a frame off the start): loading
// puts them into their starting state, and so does zg_reset_anims.
TEST_F(AnimAgreement, StoredRunTimeStatesStartAfreshAndResetRestarts) {
  build();
  constexpr uint8_t kRunTime[] = {kAnimPpRevForwardLeg, kAnimPpFwdBackwardLeg, kAnimOnceFinished};
  for (int i = 0; i < project.anim_count; ++i) {
    AnimRecord a = anim_record(i);
    if (i % 4 == 0) a.type = kRunTime[(i / 4) % 3];
    a.delay_counter = static_cast<int8_t>(i * 37);
    if (a.end_frame != a.first_frame) a.current_frame = a.end_frame - 4;
    store_anim_record(i, a);
  }
  const auto map = open(save_and_reload());
  ASSERT_TRUE(map);
  expect_agreement(map.get(), 500);

  reset_anims();
  zg_reset_anims(map.get());
  expect_agreement(map.get(), 500);
}

TEST_F(AnimAgreement, FramesAndReferenceOfEachAnim) {
  build();
  const auto map = open(save_and_reload());
  ASSERT_TRUE(map);
  const std::vector<map_builder::Anim> anims = map_builder::anim_contents();
  for (int i = 0; i < static_cast<int>(anims.size()); ++i) {
    zg_anim z;
    ASSERT_EQ(zg_anim_info(map.get(), i, &z), 0);
    EXPECT_EQ(z.reference_block, anims[i].reference);
    EXPECT_EQ(z.delay, anims[i].delay);
    ASSERT_EQ(z.frame_count, static_cast<int>(anims[i].frames.size()));
    for (int f = 0; f < z.frame_count; ++f) EXPECT_EQ(zg_anim_frame(map.get(), i, f), anims[i].frames[f]);
    EXPECT_EQ(zg_anim_frame(map.get(), i, z.frame_count), -1);
    EXPECT_EQ(zg_anim_frame(map.get(), i, -1), -1);
  }
  zg_anim z;
  EXPECT_EQ(zg_anim_info(map.get(), project.anim_count, &z), -1);
  EXPECT_EQ(zg_anim_block(map.get(), -1), -1);
}

}  // namespace
