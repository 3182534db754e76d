#include "anim/anim_frames.h"

#include <gtest/gtest.h>

#include <string>

#include "anim/anim_fixture.h"

namespace {

// Three anims; the one edited is anim 1, whose list lies between anim 2's
// (above it in the area, directly under the marker) and anim 0's (below it),
// so that every edit moves one neighbour and leaves the other in place.
class AnimFramesTest : public AnimAreaTest {
 protected:
  AnimDef below{kAnimLoopF, 2, 11, {21, 22, 23}, 0};
  AnimDef above{kAnimPpFwd, 4, 13, {41, 42}, 0};

  void build_edited(const std::vector<int>& frames) {
    build_anims({below, AnimDef{kAnimOnce, 5, 12, frames, 7}, above});
    project.current_anim = 1;
    project.frame_insert_pos = 0;
  }
  void expect_neighbours_intact() {
    EXPECT_EQ(content(0), below);
    EXPECT_EQ(content(2), above);
  }
};

constexpr int kNoBlock = -1;  // the row deletes

struct FrameEditCase {
  const char* name;
  std::vector<int> frames;
  int pos;
  int insert;  // block to insert, or kNoBlock to delete
  AnimEditResult result;
  std::vector<int> frames_after;
  int pos_after;
};
std::ostream& operator<<(std::ostream& os, const FrameEditCase& c) { return os << c.name; }

class FrameEdit : public AnimFramesTest, public ::testing::WithParamInterface<FrameEditCase> {};

TEST_P(FrameEdit, EditsAtTheInsertionPoint) {
  const FrameEditCase& c = GetParam();
  build_edited(c.frames);
  project.frame_insert_pos = c.pos;
  const AnimEditResult r = c.insert == kNoBlock ? delete_frame() : insert_frame(c.insert);
  EXPECT_EQ(r, c.result);
  EXPECT_EQ(content(1).frames, c.frames_after);
  EXPECT_EQ(content(1).reference, 12);
  EXPECT_EQ(project.frame_insert_pos, c.pos_after);
  expect_neighbours_intact();
}

INSTANTIATE_TEST_SUITE_P(
    Positions, FrameEdit,
    ::testing::Values(
        FrameEditCase{
            "DeleteMiddle", {1, 2, 3, 4}, 2, kNoBlock, AnimEditResult::kDone, {1, 2, 4}, 2},
        FrameEditCase{
            "DeleteFirst", {1, 2, 3, 4}, 0, kNoBlock, AnimEditResult::kDone, {2, 3, 4}, 0},
        FrameEditCase{"DeleteLast", {1, 2, 3, 4}, 3, kNoBlock, AnimEditResult::kDone, {1, 2, 3}, 3},
        FrameEditCase{"DeleteOnlyFrame", {1}, 0, kNoBlock, AnimEditResult::kDone, {}, 0},
        FrameEditCase{
            "DeleteAtEndDoesNothing", {1, 2}, 2, kNoBlock, AnimEditResult::kNothingToDo, {1, 2}, 2},
        FrameEditCase{"InsertAtStart", {1, 2, 3}, 0, 50, AnimEditResult::kDone, {50, 1, 2, 3}, 1},
        FrameEditCase{"InsertInside", {1, 2, 3}, 2, 50, AnimEditResult::kDone, {1, 2, 50, 3}, 3},
        FrameEditCase{
            "InsertAtEndAppends", {1, 2, 3}, 3, 50, AnimEditResult::kDone, {1, 2, 3, 50}, 4},
        FrameEditCase{"InsertIntoEmpty", {}, 0, 50, AnimEditResult::kDone, {50}, 1},
        FrameEditCase{
            "InsertBeyondEndDoesNothing", {1, 2}, 3, 50, AnimEditResult::kNothingToDo, {1, 2}, 3},
        FrameEditCase{"InsertBadBlockDoesNothing",
                      {1, 2},
                      0,
                      kMaxBlocks,
                      AnimEditResult::kNothingToDo,
                      {1, 2},
                      0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimFramesTest, BlocksInsertedOneAfterAnotherKeepTheirOrder) {
  build_edited({1, 2});
  for (int block : {7, 8, 9}) ASSERT_EQ(insert_frame(block), AnimEditResult::kDone);
  EXPECT_EQ(content(1).frames, (std::vector<int>{7, 8, 9, 1, 2}));
  EXPECT_EQ(project.frame_insert_pos, 3);
  expect_neighbours_intact();
}

// A first click moves the insertion point, a second one on it deletes that
// frame; the end cell takes the point, and a click beyond it does nothing.
TEST_F(AnimFramesTest, GridClicksMoveThenDelete) {
  build_edited({1, 2, 3, 4});
  const auto click = [](int k) {
    const FrameCellOrigin o = frame_cell_origin(k);
    return frame_grid_select(o.x + 3, o.y + 3);
  };
  EXPECT_EQ(click(2), FrameGridAction::kMoved);
  EXPECT_EQ(project.frame_insert_pos, 2);
  EXPECT_EQ(click(2), FrameGridAction::kDeleted);
  EXPECT_EQ(content(1).frames, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(project.frame_insert_pos, 2);

  EXPECT_EQ(click(3), FrameGridAction::kMoved);  // the end cell
  EXPECT_EQ(click(3), FrameGridAction::kNone);   // nothing to delete there
  EXPECT_EQ(click(4), FrameGridAction::kNone);   // beyond the end cell
  EXPECT_EQ(project.frame_insert_pos, 3);
  EXPECT_EQ(content(1).frames, (std::vector<int>{1, 2, 4}));
}

struct GridCase {
  int sw, sh, bw, bh;
  int columns, rows;
};

class FrameGrid : public AnimAreaTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(FrameGrid, GeometryAndClicks) {
  const GridCase& c = GetParam();
  project.screen_width = static_cast<int16_t>(c.sw);
  project.screen_height = static_cast<int16_t>(c.sh);
  project.block_width = static_cast<int16_t>(c.bw);
  project.block_height = static_cast<int16_t>(c.bh);
  EXPECT_EQ(frame_grid_columns(), c.columns);
  EXPECT_EQ(frame_grid_rows(), c.rows);
  EXPECT_EQ(frame_grid_cells(), c.columns * c.rows);

  // The last used row's top edge lies above the button line, the next one not.
  const int last_row_top = frame_cell_origin((c.rows - 1) * c.columns).y;
  EXPECT_LT(last_row_top, c.sh - 16);
  EXPECT_GE(last_row_top + c.bh, c.sh - 16);

  // Cell k's own pixels map back to k, including the last pixel of a cell.
  for (int k : {0, 1, c.columns - 1, c.columns, c.columns * c.rows - 1}) {
    const FrameCellOrigin o = frame_cell_origin(k);
    EXPECT_EQ(o.x, k % c.columns * c.bw);
    EXPECT_EQ(o.y, c.bh + 2 + k / c.columns * c.bh);
    EXPECT_EQ(frame_grid_index_at(o.x, o.y), k);
    EXPECT_EQ(frame_grid_index_at(o.x + c.bw - 1, o.y + c.bh - 1), k);
  }
  // Right of the last whole column: the first cell of the next row.
  if (c.columns * c.bw < c.sw) {
    EXPECT_EQ(frame_grid_index_at(c.sw - 1, c.bh + 2), c.columns);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, FrameGrid,
                         ::testing::Values(GridCase{320, 200, 16, 16, 20, 11},
                                           GridCase{320, 200, 24, 20, 13, 9},
                                           GridCase{640, 480, 32, 32, 20, 14},
                                           GridCase{320, 200, 128, 128, 2, 1}));

struct DelayCase {
  int8_t delay;
  bool up;
  int8_t after;
  bool changed;
};

class DelayLimits : public AnimFramesTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(DelayLimits, StaysWithin0To99) {
  const DelayCase& c = GetParam();
  build_edited({1});
  AnimRecord a = anim_record(1);
  a.delay = c.delay;
  store_anim_record(1, a);
  EXPECT_EQ(c.up ? delay_up() : delay_down(), c.changed);
  EXPECT_EQ(anim_record(1).delay, c.after);
}

INSTANTIATE_TEST_SUITE_P(Limits, DelayLimits,
                         ::testing::Values(DelayCase{98, true, 99, true},
                                           DelayCase{99, true, 99, false},
                                           DelayCase{1, false, 0, true},
                                           DelayCase{0, false, 0, false}));

TEST_F(AnimFramesTest, TypeCyclesThroughTheStoredTypes) {
  build_edited({1});
  for (uint8_t start = kAnimNone; start <= kAnimPpRev; ++start) {
    AnimRecord a = anim_record(1);
    a.type = start;
    store_anim_record(1, a);
    std::string seen;
    for (int k = 0; k < kStoredAnimTypes; ++k) {
      next_anim_type();
      seen += static_cast<char>('0' + anim_record(1).type);
    }
    EXPECT_EQ(anim_record(1).type, start);
    EXPECT_EQ(seen.find_first_not_of("0123456"), std::string::npos) << seen;
  }
}

// A damaged type counts on by one but never becomes the end-marker value,
// which would cut the list short.
TEST_F(AnimFramesTest, DamagedTypeNeverBecomesTheMarker) {
  build_edited({1});
  for (auto [from, to] : {std::pair{7, 8}, std::pair{200, 201}, std::pair{254, 0}}) {
    AnimRecord a = anim_record(1);
    a.type = static_cast<uint8_t>(from);
    store_anim_record(1, a);
    next_anim_type();
    EXPECT_EQ(anim_record(1).type, to) << "from " << from;
    EXPECT_EQ(count_anims(), 3);
  }
}

TEST_F(AnimFramesTest, ReferenceBlockChangesThePictureNotTheFrames) {
  build_edited({1, 2});
  ASSERT_EQ(set_reference_block(77), AnimEditResult::kDone);
  EXPECT_EQ(cell_static_block(anim_cell(1)).user1, 77u);
  EXPECT_EQ(content(1).frames, (std::vector<int>{1, 2}));
  expect_neighbours_intact();
}

// The frame editor works only on an anim that exists.
TEST_F(AnimFramesTest, NoCurrentAnimMeansNoEdit) {
  build_edited({1, 2});
  const std::vector<uint8_t> area = area_bytes();
  for (int current : {-1, 3}) {
    project.current_anim = static_cast<int16_t>(current);
    EXPECT_EQ(insert_frame(5), AnimEditResult::kNothingToDo);
    EXPECT_EQ(delete_frame(), AnimEditResult::kNothingToDo);
    EXPECT_EQ(set_reference_block(5), AnimEditResult::kNothingToDo);
    EXPECT_FALSE(delay_up());
    next_anim_type();
    EXPECT_EQ(frame_grid_select(0, project.block_height + 2), FrameGridAction::kNone);
  }
  EXPECT_EQ(area_bytes(), area);
}

}  // namespace
