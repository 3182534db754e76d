/*
 * Checks deleting a graphic, appending a copy of one and asking whether one is in use, all on the
 * global project. Blocks refer to graphics by byte offset, number times graphic size, so a
 * deletion must close the gap in the store and also correct the offsets in the blocks. Each test
 * starts from six patterned graphics and one block, changes them through the store functions, and
 * compares bytes, count and offsets. Refused calls must leave all of these as they were.
 */
#include "gfxedit/graphic_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/project.h"
#include "model/records.h"

namespace {

// 16 x 16 blocks at depth 8 (256-byte graphics); graphic k holds the bytes
// k * 16 + (i % 16), so every graphic and every byte in it can be told apart.
class GraphicStoreTest : public ::testing::Test {
 protected:
  // True only for 16 x 16 blocks at depth 8, so graphic_holds() suits only such projects; other
  // sizes go through graphic_size().
  static constexpr int kSize = 256;

  void SetUp() override { make_project(16, 16, 8, 6); }
  void TearDown() override { reset_project(); }

  // The block size and depth are set before graphic_size() is called, as it depends on them. A
  // test may call this again to replace the project.
  static void make_project(int bw, int bh, int depth, int count) {
    project.block_width = static_cast<int16_t>(bw);
    project.block_height = static_cast<int16_t>(bh);
    project.map_depth = project.screen_depth = static_cast<int16_t>(depth);
    project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
    project.graphic_count = static_cast<int16_t>(count);
    const int size = graphic_size();
    // At most 64 graphics are patterned: at 128 x 128 x 4 = 65536 bytes each, 64 fill the 4 MB
    // store exactly. What lies beyond them stays zero from make_unique.
    for (int k = 0; k < std::min(count, 64); ++k)
      for (int i = 0; i < size; ++i) project.graphics[k * size + i] = fill_byte(k, i);
    project.blocks = std::make_unique<uint8_t[]>(kBlockArraySize);
    project.block_count = 1;
  }
  // Graphics 0 to 15 get distinct bytes, for example 9 * 16 + 3 = 147; from 16 on the values would
  // wrap and repeat.
  static uint8_t fill_byte(int graphic, int i) {
    return static_cast<uint8_t>(graphic * 16 + i % 16);
  }
  static bool graphic_holds(int slot, int original) {
    for (int i = 0; i < kSize; ++i)
      if (project.graphics[slot * kSize + i] != fill_byte(original, i)) return false;
    return true;
  }
  static void set_block(int n, int32_t bg, int32_t fg1, int32_t fg2, int32_t fg3) {
    BlockRecord r{};
    r.bg_offset = bg;
    r.fg1_offset = fg1;
    r.fg2_offset = fg2;
    r.fg3_offset = fg3;
    // A marker in a field that is not an offset, to show that renumbering leaves the rest of the
    // record alone.
    r.user1 = 0xC0FFEE;
    store_block_record(n, r);
  }
  static std::vector<int32_t> block_offsets(int n) {
    const BlockRecord r = block_record(n);
    return {r.bg_offset, r.fg1_offset, r.fg2_offset, r.fg3_offset};
  }
  // Copies the whole store, so a comparison also catches writes past the graphics in use.
  static std::vector<uint8_t> store_bytes() {
    return {project.graphics.get(), project.graphics.get() + kGraphicsStoreSize};
  }
};

TEST_F(GraphicStoreTest, DeletingGraphicThreeRenumbersEveryBlock) {
  set_block(0, 768, 1024, 0, 512);
  set_block(1, 1280, 256, 768, 768);
  set_block(2, 1280, 1280, 1280, 1280);  // past block_count: not renumbered
  project.block_count = 2;
  ASSERT_TRUE(graphic_in_use(3));

  // Offset 768 names graphic 3 and becomes 0. Larger offsets drop by 256, so 1024 becomes 768 and
  // 1280 becomes 1024, while 256 and 512 stay. The bytes of graphics 4 and 5 move down to slots 3
  // and 4.
  ASSERT_EQ(delete_graphic(3), GraphicEditResult::kDone);

  EXPECT_EQ(project.graphic_count, 5);
  EXPECT_EQ(block_offsets(0), (std::vector<int32_t>{0, 768, 0, 512}));
  EXPECT_EQ(block_offsets(1), (std::vector<int32_t>{1024, 256, 0, 0}));
  EXPECT_EQ(block_offsets(2), (std::vector<int32_t>{1280, 1280, 1280, 1280}));
  EXPECT_EQ(block_record(0).user1, 0xC0FFEEu);
  for (int slot = 0; slot < 5; ++slot)
    EXPECT_TRUE(graphic_holds(slot, slot < 3 ? slot : slot + 1)) << "slot " << slot;
}

// No graphic follows number 5, so no bytes move. Blocks must still lose their references to it:
// 1280 becomes 0, and 1024 below it stays.
TEST_F(GraphicStoreTest, DeletingTheLastGraphicOnlyDropsTheCount) {
  set_block(0, 1280, 1280, 1024, 0);
  const std::vector<uint8_t> before = store_bytes();
  ASSERT_EQ(delete_graphic(5), GraphicEditResult::kDone);
  EXPECT_EQ(project.graphic_count, 5);
  EXPECT_EQ(store_bytes(), before);
  EXPECT_EQ(block_offsets(0), (std::vector<int32_t>{0, 0, 1024, 0}));
}

TEST_F(GraphicStoreTest, InUseLooksAtTheFourOffsetsOfBlocksInUseOnly) {
  set_block(0, 0, 256, 0, 0);
  set_block(1, 512, 0, 0, 1024);
  set_block(2, 768, 0, 0, 0);  // past block_count
  project.block_count = 2;
  struct Case {
    int graphic;
    bool in_use;
  };
  // The two counted blocks name 256, 512 and 1024, that is graphics 1, 2 and 4, through different
  // offsets of the record. Graphic 3 appears only in the block past the count.
  for (const Case c : {Case{1, true}, Case{2, true}, Case{3, false}, Case{4, true}, Case{5, false}})
    EXPECT_EQ(graphic_in_use(c.graphic), c.in_use) << "graphic " << c.graphic;
}

TEST_F(GraphicStoreTest, DeleteRefusesGraphicZeroAndGraphicsOutsideTheStore) {
  set_block(0, 256, 512, 0, 0);
  const std::vector<uint8_t> before = store_bytes();
  // 6 is the first number past the count. 7000 * 256 would still lie inside the store, so the
  // count and not the store size must refuse it.
  for (int n : {0, -1, 6, 7000}) {
    EXPECT_EQ(delete_graphic(n), GraphicEditResult::kBadGraphic) << n;
    EXPECT_EQ(project.graphic_count, 6);
  }
  EXPECT_EQ(store_bytes(), before);
  EXPECT_EQ(block_offsets(0), (std::vector<int32_t>{256, 512, 0, 0}));
}

TEST_F(GraphicStoreTest, NewAppendsAByteForByteCopy) {
  for (int source : {2, 0}) {
    // Built anew for each source, so that the copy lands in slot 10 both times. Graphic 0 can be
    // copied although it cannot be deleted.
    make_project(16, 16, 8, 10);
    ASSERT_EQ(add_graphic_copy(source), GraphicEditResult::kDone);
    EXPECT_EQ(project.graphic_count, 11);
    EXPECT_TRUE(graphic_holds(10, source)) << "copy of " << source;
    EXPECT_TRUE(graphic_holds(9, 9));
  }
  // The last pass left 11 graphics, so 11 is the first number outside.
  EXPECT_EQ(add_graphic_copy(11), GraphicEditResult::kBadGraphic);
  EXPECT_EQ(add_graphic_copy(-1), GraphicEditResult::kBadGraphic);
}

// Two limits apply: the bytes of the store and the 16-bit count. 16383 graphics of 256 bytes leave
// room for exactly one more, whereas 32767 graphics of 64 bytes take only about half the store but
// the count cannot go higher.
TEST_F(GraphicStoreTest, NewStopsAtTheStoreCapacity) {
  struct Case {
    int bw, bh, depth, count;
    GraphicEditResult result;
  };
  const Case cases[] = {
      {16, 16, 8, 16383, GraphicEditResult::kDone},       // fills the last 256 bytes
      {16, 16, 8, 16384, GraphicEditResult::kStoreFull},  // 4 MB already used
      {128, 128, 32, 63, GraphicEditResult::kDone},
      {128, 128, 32, 64, GraphicEditResult::kStoreFull},
      {8, 8, 8, 32767, GraphicEditResult::kStoreFull},  // room, but the count is 16-bit
  };
  for (const Case& c : cases) {
    make_project(c.bw, c.bh, c.depth, c.count);
    const int size = graphic_size();
    EXPECT_EQ(add_graphic_copy(0), c.result) << c.bw << "x" << c.bh << "x" << c.depth;
    if (c.result == GraphicEditResult::kDone) {
      EXPECT_EQ(project.graphic_count, c.count + 1);
      // The copy must lie right behind the old last graphic, at the old count times the size.
      EXPECT_EQ(std::memcmp(project.graphics.get() + c.count * size, project.graphics.get(), size),
                0);
    } else {
      EXPECT_EQ(project.graphic_count, c.count);
    }
  }
}

// Valid-looking numbers are used, so that the result can come only from the absent store.
TEST_F(GraphicStoreTest, NothingWithoutAStore) {
  reset_project();
  EXPECT_EQ(add_graphic_copy(0), GraphicEditResult::kNoProject);
  EXPECT_EQ(delete_graphic(1), GraphicEditResult::kNoProject);
  EXPECT_FALSE(graphic_in_use(1));
}

}  // namespace
