// The map builder must build what the editor would have built: tests that
// rely on where frame lists lie (which neighbour an edit moves, what a saved
// file holds) are only worth something if the layout is the editor's own.
#include "mapkit/map_builder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "anim/anim_frames.h"
#include "anim/anim_list.h"
#include "model/project.h"
#include "model/records.h"

namespace {

using map_builder::Anim;

class MapBuilder : public ::testing::Test {
 protected:
  void SetUp() override { map_builder::start_project(8, 8, 16, 16, 8); }
  void TearDown() override { reset_project(); }

  static std::vector<uint8_t> area_bytes() {
    return {project.anim_area.get(), project.anim_area.get() + kAnimAreaSize};
  }

  // Makes the anims one after the other with the anim editor's operations:
  // new anim after the current one, then its type, delay, reference block
  // and frames as the frame editor sets them.
  static void make_with_editor(const std::vector<Anim>& anims) {
    for (const Anim& a : anims) {
      ASSERT_EQ(new_anim(), AnimEditResult::kDone);
      while (anim_record(project.current_anim).type != a.type) next_anim_type();
      while (anim_record(project.current_anim).delay < a.delay) ASSERT_TRUE(delay_up());
      while (anim_record(project.current_anim).delay > a.delay) ASSERT_TRUE(delay_down());
      ASSERT_EQ(set_reference_block(a.reference), AnimEditResult::kDone);
      project.frame_insert_pos = 0;
      for (int block : a.frames) ASSERT_EQ(insert_frame(block), AnimEditResult::kDone);
    }
    reset_anims();
  }
};

const std::vector<Anim> kAnims = {
    {kAnimLoopF, 2, 5, {1, 2, 3}},
    {kAnimNone, 3, 7, {}},
    {kAnimPpRev, 0, 9, {4, 5}},
    {kAnimOnce, 7, 1, {6}},
};

TEST_F(MapBuilder, AnimsLieExactlyWhereTheEditorPutsThem) {
  make_with_editor(kAnims);
  const std::vector<uint8_t> by_editor = area_bytes();
  ASSERT_EQ(map_builder::anim_contents(), kAnims);

  map_builder::set_anims(kAnims);
  EXPECT_EQ(area_bytes(), by_editor);
  EXPECT_EQ(project.anim_count, 4);
  // The last anim made has its list directly under the marker, anim 0 the
  // lowest one.
  EXPECT_EQ(anim_record(3).end_frame, -kAnimRecordSize * 5);
  EXPECT_EQ(anim_record(0).first_frame - 4, -kAnimAreaSize + anim_area_free_bytes());
}

// What is built is read back as it was given, user byte included, into an
// area made when there was none; anims that would not fit are refused
// rather than cut short.
TEST_F(MapBuilder, AnimsReadBackAndNeverOverflowTheArea) {
  std::vector<Anim> anims = kAnims;
  anims[1].user_byte = 0xA5;
  project.anim_area.reset();
  map_builder::set_anims(anims);
  EXPECT_EQ(map_builder::anim_contents(), anims);

  const std::vector<uint8_t> before = area_bytes();
  // Two records, the marker and both lists: one entry more than the area holds.
  const Anim huge{kAnimLoopF, 0, 1, std::vector<int>((kAnimAreaSize - 48 - 16) / 4, 2)};
  EXPECT_THROW(map_builder::set_anims({kAnims[0], huge}), std::length_error);
  EXPECT_EQ(area_bytes(), before);
}

// Brushes given as text or as values, with fewer cells than their size:
// the rest are block 0, and nothing past the given cells is read.
TEST_F(MapBuilder, BrushCellsBeyondTheGivenOnesAreBlockZero) {
  map_builder::set_brush(2, 3, 2, "1a!");
  map_builder::set_brush(5, 2, 2, std::vector<int16_t>{-32});
  const std::vector<int16_t> text(project.brushes[2].get(), project.brushes[2].get() + 8);
  const std::vector<int16_t> values(project.brushes[5].get(), project.brushes[5].get() + 6);
  EXPECT_EQ(text, (std::vector<int16_t>{3, 2, 32, -16, -1, 0, 0, 0}));
  EXPECT_EQ(values, (std::vector<int16_t>{2, 2, -32, 0, 0, 0}));
}

}  // namespace
