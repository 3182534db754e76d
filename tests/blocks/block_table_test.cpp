#include "blocks/block_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mapkit/map_builder.h"
#include "model/project.h"
#include "model/records.h"

namespace {

constexpr int16_t B(int block) { return static_cast<int16_t>(block * kBlockRecordSize); }

// Everything an insertion or cut may touch, to prove a refusal touched none of it.
struct ModelBytes {
  std::vector<uint8_t> blocks, anims;
  std::vector<std::vector<int16_t>> cells;
  int block_count, current_block;
  bool operator==(const ModelBytes&) const = default;
};

ModelBytes model_bytes() {
  ModelBytes m;
  m.blocks.assign(project.blocks.get(), project.blocks.get() + kBlockArraySize);
  m.anims.assign(project.anim_area.get(), project.anim_area.get() + kAnimAreaSize);
  for (auto& layer : project.layers)
    if (layer) m.cells.emplace_back(layer.get(), layer.get() + layer_cell_count());
  for (auto& brush : project.brushes)
    if (brush)
      m.cells.emplace_back(brush.get(), brush.get() + 2 + brush_width(brush) * brush_height(brush));
  m.block_count = project.block_count;
  m.current_block = project.current_block;
  return m;
}

// A 4 x 2 map with layers 0 and 2, six block structures (block k has
// user1 = 100 + k so moved records can be recognised), brush 1 of 2 x 1 cells
// and one anim whose list is ref 3, frames 5 and 3.
class BlockTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project.map_width = 4;
    project.map_height = 2;
    project.layers[0] = std::make_unique<int16_t[]>(8);
    project.layers[2] = std::make_unique<int16_t[]>(8);
    project.current_layer = 0;
    const int16_t layer0[8] = {B(3), B(5), B(4), B(2), anim_cell(0), anim_cell(1), 0, B(1)};
    std::memcpy(project.layers[0].get(), layer0, sizeof layer0);
    const int16_t layer2[8] = {B(5), B(5), B(3), 0, 0, 0, 0, B(6 - 1)};
    std::memcpy(project.layers[2].get(), layer2, sizeof layer2);

    map_builder::set_brush(1, 2, 1, {B(3), B(4)});

    project.blocks = std::make_unique<uint8_t[]>(kBlockArraySize);
    project.block_count = 6;
    for (int k = 0; k < 6; ++k) {
      BlockRecord r{};
      r.user1 = 100 + k;
      r.flags = static_cast<uint8_t>(k);
      store_block_record(k, r);
    }

    // Its reference entry at -44, the frames at -40 and -36.
    map_builder::set_anims({{kAnimLoopF, 0, 3, {5, 3}}});
    project.current_block = 3;
    project.block_clipboard = BlockRecord{};
  }
  void TearDown() override {
    project.block_clipboard = BlockRecord{};
    reset_project();
  }

  static constexpr int i_anim_ = 5000;
  static std::vector<int16_t> cells(int layer) {
    return {project.layers[layer].get(), project.layers[layer].get() + 8};
  }
  static std::vector<int> users() {
    std::vector<int> u;
    for (int k = 0; k < project.block_count; ++k) u.push_back(block_record(k).user1);
    return u;
  }
};

TEST_F(BlockTableTest, PasteAfterThreeShiftsEveryLaterReference) {
  BlockRecord clip{};
  clip.bg_offset = 512;
  clip.user1 = 999;
  clip.flags = 0xA5;
  project.block_clipboard = clip;

  ASSERT_EQ(paste_block(), BlockEditResult::kDone);

  EXPECT_EQ(project.current_block, 4);
  EXPECT_EQ(project.block_count, 7);
  EXPECT_EQ(users(), (std::vector<int>{100, 101, 102, 103, 999, 104, 105}));
  EXPECT_EQ(block_record(4).bg_offset, 512);
  EXPECT_EQ(block_record(4).flags, 0xA5);
  // Blocks 3 and below keep their numbers; 4 and 5 become 5 and 6; anim cells stay.
  EXPECT_EQ(cells(0),
            (std::vector<int16_t>{B(3), B(6), B(5), B(2), anim_cell(0), anim_cell(1), 0, B(1)}));
  EXPECT_EQ(cells(2), (std::vector<int16_t>{B(6), B(6), B(3), 0, 0, 0, 0, B(6)}));
  EXPECT_EQ(project.brushes[1][2], B(3));
  EXPECT_EQ(project.brushes[1][3], B(5));
  EXPECT_EQ(frame_entry(-44), B(3));
  EXPECT_EQ(frame_entry(-40), B(6));
  EXPECT_EQ(frame_entry(-36), B(3));
  // The anim record holds frame positions, not block numbers.
  EXPECT_EQ(anim_record(0).first_frame, -40);
  EXPECT_EQ(anim_record(0).end_frame, -32);
  EXPECT_EQ(project.block_clipboard.user1, 999u);
}

TEST_F(BlockTableTest, CutThreeSendsItsReferencesToBlockZero) {
  ASSERT_EQ(cut_block(), BlockEditResult::kDone);

  EXPECT_EQ(project.block_clipboard.user1, 103u);
  EXPECT_EQ(project.block_clipboard.flags, 3);
  EXPECT_EQ(project.block_count, 5);
  EXPECT_EQ(project.current_block, 3);  // now the one that followed the cut block
  EXPECT_EQ(users(), (std::vector<int>{100, 101, 102, 104, 105}));
  EXPECT_EQ(cells(0),
            (std::vector<int16_t>{0, B(4), B(3), B(2), anim_cell(0), anim_cell(1), 0, B(1)}));
  EXPECT_EQ(cells(2), (std::vector<int16_t>{B(4), B(4), 0, 0, 0, 0, 0, B(4)}));
  EXPECT_EQ(project.brushes[1][2], 0);
  EXPECT_EQ(project.brushes[1][3], B(3));
  EXPECT_EQ(frame_entry(-44), 0);
  EXPECT_EQ(frame_entry(-40), B(4));
  EXPECT_EQ(frame_entry(-36), 0);
  EXPECT_EQ(anim_record(0).first_frame, -40);
}

TEST_F(BlockTableTest, CutMovesCurrentBlockOnlyWhenTheLastWasCut) {
  struct Case {
    int current, result_current;
    BlockEditResult result;
  };
  const Case cases[] = {
      {0, 0, BlockEditResult::kFirstBlock},  // block 0 is never cut
      {1, 1, BlockEditResult::kDone},
      {5, 4, BlockEditResult::kDone},  // the last: current follows to the new last
  };
  for (const Case& c : cases) {
    SetUp();
    project.current_block = static_cast<int16_t>(c.current);
    const ModelBytes before = model_bytes();
    EXPECT_EQ(cut_block(), c.result) << "cut " << c.current;
    EXPECT_EQ(project.current_block, c.result_current) << "cut " << c.current;
    if (c.result == BlockEditResult::kFirstBlock) {
      EXPECT_TRUE(model_bytes() == before);
    }
    reset_project();
  }
}

TEST_F(BlockTableTest, CutOfTheLastBlockLeavesOnlyItsReferencesAtZero) {
  project.current_block = 5;
  ASSERT_EQ(cut_block(), BlockEditResult::kDone);
  EXPECT_EQ(users(), (std::vector<int>{100, 101, 102, 103, 104}));
  EXPECT_EQ(cells(2), (std::vector<int16_t>{0, 0, B(3), 0, 0, 0, 0, 0}));
  EXPECT_EQ(frame_entry(-40), 0);
}

TEST_F(BlockTableTest, ClipboardHoldsTheLatestCutOrCopyAndSurvivesPaste) {
  project.current_block = 2;
  copy_block();
  project.current_block = 4;
  cut_block();  // current stays 4, now the old block 5
  ASSERT_EQ(paste_block(), BlockEditResult::kDone);
  ASSERT_EQ(paste_block(), BlockEditResult::kDone);
  EXPECT_EQ(users(), (std::vector<int>{100, 101, 102, 103, 105, 104, 104}));
  EXPECT_EQ(project.block_clipboard.user1, 104u);
}

TEST_F(BlockTableTest, NewBlockIsClearedWhateverTheClipboardOrTheSlotHeld) {
  project.block_clipboard.user1 = 777;
  ASSERT_EQ(insert_new_block(), BlockEditResult::kDone);
  EXPECT_EQ(project.current_block, 4);
  const BlockRecord r = block_record(4);
  const BlockRecord zero{};
  EXPECT_EQ(std::memcmp(&r, &zero, sizeof r), 0);
  EXPECT_EQ(users(), (std::vector<int>{100, 101, 102, 103, 0, 104, 105}));
  EXPECT_EQ(cells(0)[1], B(6));
}

TEST_F(BlockTableTest, PasteBeforeAnyCopyInsertsAClearedRecord) {
  ASSERT_EQ(paste_block(), BlockEditResult::kDone);
  EXPECT_EQ(block_record(4).user1, 0u);
  EXPECT_EQ(project.block_count, 7);
}

TEST_F(BlockTableTest, FullTableIsRefusedButTheLastFreeSlotIsUsedWithoutLoss) {
  for (int count : {kMaxBlocks - 1, kMaxBlocks}) {
    SetUp();
    project.block_count = static_cast<int16_t>(count);
    BlockRecord last{};
    last.user1 = 4242;
    store_block_record(count - 1, last);
    const ModelBytes before = model_bytes();
    for (auto op : {insert_new_block, paste_block}) {
      const BlockEditResult r = op();
      if (count == kMaxBlocks) {
        EXPECT_EQ(r, BlockEditResult::kTableFull);
        EXPECT_TRUE(model_bytes() == before);
        EXPECT_NE(block_edit_alert(r), nullptr);
      } else {
        EXPECT_EQ(r, BlockEditResult::kDone);
        EXPECT_EQ(block_record(kMaxBlocks - 1).user1, 4242u);  // moved into the last slot
        break;
      }
    }
    reset_project();
  }
}

TEST_F(BlockTableTest, InsertionThatWouldPushACellPastBlock1023IsRefused) {
  enum Where { kLayer, kBrush, kFrame };
  struct Case {
    Where where;
    int referenced, current;
    BlockEditResult result;
  };
  const Case cases[] = {
      {kLayer, 1023, 3, BlockEditResult::kCellLimit},
      {kBrush, 1023, 3, BlockEditResult::kCellLimit},
      {kLayer, 1023, 1023, BlockEditResult::kDone},  // inserted after it: 1023 stays
      {kLayer, 1022, 3, BlockEditResult::kDone},     // becomes 1023, still a cell
      {kFrame, 1023, 3, BlockEditResult::kDone},     // frame entries are 32-bit
  };
  for (const Case& c : cases) {
    SetUp();
    project.block_count = 1100;
    project.current_block = static_cast<int16_t>(c.current);
    switch (c.where) {
      case kLayer:
        project.layers[2][3] = B(c.referenced);
        break;
      case kBrush:
        project.brushes[1][3] = B(c.referenced);
        break;
      case kFrame:
        store_frame_entry(-36, c.referenced * kBlockRecordSize);
        break;
    }
    const ModelBytes before = model_bytes();
    const BlockEditResult r = paste_block();
    EXPECT_EQ(r, c.result) << c.where << " " << c.referenced << " after " << c.current;
    if (r == BlockEditResult::kCellLimit) {
      EXPECT_TRUE(model_bytes() == before);
      EXPECT_EQ(insert_new_block(), BlockEditResult::kCellLimit);
      EXPECT_NE(block_edit_alert(r), nullptr);
    } else {
      // No cell wrapped into the anim range.
      for (int16_t v : cells(2)) EXPECT_GE(v, 0);
      EXPECT_GE(project.brushes[1][3], 0);
    }
    reset_project();
  }
  EXPECT_EQ(block_edit_alert(BlockEditResult::kFirstBlock), nullptr);
}

TEST_F(BlockTableTest, RefusalFoundDeepInALargeLayerRestoresWhatWasMoved) {
  // Cells are checked and moved a piece at a time; a block 1023 found late in
  // the second layer must undo the first layer and the pieces before it.
  project.map_width = 100;
  project.map_height = 100;
  for (int layer : {0, 2}) {
    project.layers[layer] = std::make_unique<int16_t[]>(10000);
    for (int i = 0; i < 10000; ++i) project.layers[layer][i] = B(i % 40);
    project.layers[layer][i_anim_] = anim_cell(7);
  }
  project.current_layer = 0;
  project.block_count = 1100;
  project.layers[2][9000] = B(1023);
  const ModelBytes before = model_bytes();
  EXPECT_EQ(insert_new_block(), BlockEditResult::kCellLimit);
  EXPECT_TRUE(model_bytes() == before);
  project.layers[2][9000] = B(1022);
  EXPECT_EQ(insert_new_block(), BlockEditResult::kDone);
  EXPECT_EQ(project.layers[2][9000], B(1023));
  EXPECT_EQ(project.layers[2][9021], B(22));  // 21 moved up past the new block 4
  EXPECT_EQ(project.layers[0][i_anim_], anim_cell(7));
}

TEST_F(BlockTableTest, BlocksPastTheCellRangeRenumberFramesButNoCell) {
  // Offsets of blocks 1024 and up do not fit a 16-bit cell; narrowing them
  // would make every cell, anim cells included, look like a later block.
  project.block_count = 1600;
  store_frame_entry(-36, 1500 * kBlockRecordSize);
  store_frame_entry(-40, 1501 * kBlockRecordSize);
  const std::vector<int16_t> layer0 = cells(0);
  project.current_block = 1500;
  ASSERT_EQ(cut_block(), BlockEditResult::kDone);
  EXPECT_EQ(cells(0), layer0);
  EXPECT_EQ(frame_entry(-36), 0);
  EXPECT_EQ(frame_entry(-40), 1500 * kBlockRecordSize);
  ASSERT_EQ(insert_new_block(), BlockEditResult::kDone);  // after 1500
  EXPECT_EQ(cells(0), layer0);
  EXPECT_EQ(frame_entry(-40), 1500 * kBlockRecordSize);
}

TEST_F(BlockTableTest, RenumberingStopsAtTheEndMarker) {
  // Anim records above the marker hold frame positions; one that equals a
  // block offset must not be renumbered as if it were a frame entry.
  AnimRecord a = anim_record(0);
  a.user_byte = 0;
  a.current_frame = B(5);  // nonsense, but shows whether the walk went too far
  store_anim_record(0, a);
  ASSERT_EQ(paste_block(), BlockEditResult::kDone);
  EXPECT_EQ(anim_record(0).current_frame, B(5));
  EXPECT_EQ(frame_entry(-40), B(6));
}

TEST_F(BlockTableTest, OperationsWithoutAProjectAreRefused) {
  reset_project();
  for (auto op : {insert_new_block, paste_block, cut_block, copy_block})
    EXPECT_EQ(op(), BlockEditResult::kNoProject);
}

}  // namespace
