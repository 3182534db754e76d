/*
 * Checks the functions that step between, make and delete map layers, working straight on the
 * global project with no screen or alert. A test sets up which layers exist with set_layers, calls
 * the function, and compares its outcome and the project's layers with what is expected. The
 * user's answer comes from a callback and the memory from an allocator, so that declining and
 * running out can be played at will. The fixture resets the project after each test.
 */
#include "mapedit/layer_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "model/project.h"
#include "model/records.h"

namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 8;

// A null grid stands for memory running out: the step must then report kNoMemory and leave the
// layers and the current layer as they were.
CellBuffer failing_allocator(size_t) { return nullptr; }

// Hands out grids full of junk, so that a new layer must be cleared.
CellBuffer dirty_allocator(size_t cells) {
  CellBuffer grid = allocate_grid(cells);
  std::fill_n(grid.get(), cells, int16_t{0x5A5A});
  return grid;
}

class LayerOpsTest : public ::testing::Test {
 protected:
  void TearDown() override { reset_project(); }

  // Layers from the bit mask exist; layer n's cells all hold block n + 1, so
  // that each grid can be told from a new (all-zero) one.
  void set_layers(unsigned mask, int current) {
    project.map_width = kWidth;
    project.map_height = kHeight;
    for (int n = 0; n < kLayerCount; ++n) {
      // One test calls this for many cases, so a grid left from the last case has to go, or a
      // layer outside the mask would still exist and no offer would be made.
      project.layers[n].reset();
      if (!(mask & (1u << n))) continue;
      project.layers[n] = CellBuffer(new int16_t[kWidth * kHeight]);
      std::fill_n(project.layers[n].get(), kWidth * kHeight, block_cell(n + 1));
    }
    // `current` must be a layer from the mask; nothing here checks it.
    project.current_layer = static_cast<int16_t>(current);
  }

  // The reverse of the mask given to set_layers: layers 0, 1 and 3 give 1 + 2 + 8 = 0x0B.
  unsigned present_layers() const {
    unsigned mask = 0;
    for (int n = 0; n < kLayerCount; ++n)
      if (project.layers[n]) mask |= 1u << n;
    return mask;
  }

  // Every cell of layer n holds `value`.
  bool layer_holds_only(int n, int16_t value) const {
    const int16_t* cells = project.layers[n].get();
    // A missing layer gives false here, before its null pointer can reach all_of.
    return cells &&
           std::all_of(cells, cells + kWidth * kHeight, [value](int16_t c) { return c == value; });
  }
};

TEST_F(LayerOpsTest, LayerStepsFollowTheEdgesAndTheAnswerToTheOffer) {
  struct Case {
    const char* name;
    unsigned layers;
    int current;
    int direction;  // -1 = key 9, +1 = key 0
    bool agree;
    bool memory;
    LayerMove outcome;
    int asked;  // the layer offered, -1 = no offer
    int current_after;
    unsigned layers_after;
  };
  // Mask 0x05 is layers 0 and 2: stepping down from 2 meets the missing layer 1, and agreeing
  // gives 0x07. Rows that reach an existing layer have `agree` false, which shows that the move
  // does not depend on an answer.
  const Case cases[] = {
      {"down from layer 0", 0x01, 0, -1, true, true, LayerMove::kUnchanged, -1, 0, 0x01},
      {"up from layer 7", 0xFF, 7, +1, true, true, LayerMove::kUnchanged, -1, 7, 0xFF},
      {"up to an existing layer", 0x03, 0, +1, false, true, LayerMove::kMoved, -1, 1, 0x03},
      {"down to an existing layer", 0x0F, 3, -1, false, true, LayerMove::kMoved, -1, 2, 0x0F},
      {"up, making layer 1", 0x01, 0, +1, true, true, LayerMove::kMoved, 1, 1, 0x03},
      {"up, declining layer 1", 0x01, 0, +1, false, true, LayerMove::kDeclined, 1, 0, 0x01},
      {"up, no memory for layer 1", 0x01, 0, +1, true, false, LayerMove::kNoMemory, 1, 0, 0x01},
      {"up to 7, making it", 0x7F, 6, +1, true, true, LayerMove::kMoved, 7, 7, 0xFF},
      {"down, making a missing layer 1", 0x05, 2, -1, true, true, LayerMove::kMoved, 1, 1, 0x07},
      {"down, declining a missing layer 1", 0x05, 2, -1, false, true, LayerMove::kDeclined, 1, 2,
       0x05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_layers(c.layers, c.current);
    int asked = -1;
    const LayerOffer offer = [&](int n) {
      asked = n;
      return c.agree;
    };
    const GridAllocator alloc = c.memory ? dirty_allocator : failing_allocator;
    const LayerMove outcome =
        c.direction < 0 ? move_layer_down(offer, alloc) : move_layer_up(offer, alloc);
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(project.current_layer, c.current_after);
    EXPECT_EQ(project.current_cells(), project.layers[c.current_after].get());
    EXPECT_EQ(present_layers(), c.layers_after);
    // With dirty_allocator, a step that skipped the clearing fails here.
    if (c.asked >= 0 && outcome == LayerMove::kMoved) {
      EXPECT_TRUE(layer_holds_only(c.asked, 0)) << "a new layer is all block 0";
    }
  }
}

TEST_F(LayerOpsTest, LayerZeroIsNeverDeleted) {
  set_layers(0x03, 0);
  EXPECT_EQ(delete_current_layer(), LayerDelete::kRefusedLayer0);
  EXPECT_EQ(present_layers(), 0x03u);
  EXPECT_EQ(project.current_layer, 0);
  EXPECT_TRUE(layer_holds_only(0, block_cell(1)));
}

TEST_F(LayerOpsTest, DeletingALayerLandsBelowAndKeepsTheLayersAbove) {
  set_layers(0x0F, 2);  // layers 0..3, editing layer 2
  EXPECT_EQ(delete_current_layer(), LayerDelete::kDeleted);
  EXPECT_EQ(project.current_layer, 1);
  EXPECT_EQ(project.current_cells(), project.layers[1].get());
  EXPECT_EQ(present_layers(), 0x0Bu);

  // Layer 3 is reached again only through a new layer 2.
  std::vector<int> asked;
  const LayerOffer offer = [&](int n) {
    asked.push_back(n);
    return true;
  };
  EXPECT_EQ(move_layer_up(offer), LayerMove::kMoved);
  EXPECT_TRUE(layer_holds_only(2, 0));
  EXPECT_EQ(move_layer_up(offer), LayerMove::kMoved);
  // The single entry proves that the second step, onto layer 3, made no offer.
  EXPECT_EQ(asked, std::vector<int>{2});
  EXPECT_EQ(project.current_layer, 3);
  EXPECT_TRUE(layer_holds_only(3, block_cell(4))) << "layer 3 kept its cells";
}

TEST_F(LayerOpsTest, DeletingTheTopLayerOfAGapLandsOnTheNearestLayerBelow) {
  // Layers 0 and 3 only (as a damaged file could leave them): deleting 3
  // must not make the missing layer 2 current.
  set_layers(0x09, 3);
  EXPECT_EQ(delete_current_layer(), LayerDelete::kDeleted);
  EXPECT_EQ(project.current_layer, 0);
  EXPECT_EQ(project.current_cells(), project.layers[0].get());
}

TEST_F(LayerOpsTest, MakeLayerKeepsAnExistingLayerAndRefusesBadNumbers) {
  set_layers(0x03, 0);
  // 0 comes back for a layer that is already there, and its cells stay block 2 rather than being
  // cleared.
  EXPECT_EQ(make_layer(1), 0);
  EXPECT_TRUE(layer_holds_only(1, block_cell(2)));
  // 8 and -1 lie just outside the valid numbers 0 to 7.
  EXPECT_EQ(make_layer(8), -1);
  EXPECT_EQ(make_layer(-1), -1);
  EXPECT_EQ(present_layers(), 0x03u);
}

}  // namespace
