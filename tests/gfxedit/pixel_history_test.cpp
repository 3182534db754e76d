// The steps of one visit of the graphic editor, over a graphic of its own.
#include "gfxedit/pixel_history.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gfxedit/graphic_ops.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 4 x 3 graphic of 2 bytes a pixel, its bytes 1, 2, 3, ...
constexpr int kW = 4, kH = 3, kBpp = 2;
constexpr size_t kSize = kW * kH * kBpp;

class PixelHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (size_t i = 0; i < kSize; ++i) bytes_[i] = static_cast<uint8_t>(i + 1);
  }
  GraphicPixels g() { return {bytes_.data(), kW, kH, kBpp}; }
  Bytes now() const { return bytes_; }
  // One edit as the editor runs it.
  void edit(PixelHistory& h, const std::function<void(const GraphicPixels&)>& change) {
    h.begin_step(g());
    change(g());
    h.end_step(g());
  }

  Bytes bytes_ = Bytes(kSize);
};

struct Edit {
  const char* name;
  std::function<void(const GraphicPixels&)> change;
};

const std::vector<Edit> kEdits = {
    {"a pixel", [](const GraphicPixels& p) { store_pixel(p.pixel(1, 2), 2, 0xABCD); }},
    {"a flip", flip_horizontal},
    {"a shift", shift_left},
    {"a fill", [](const GraphicPixels& p) { fill_graphic(p, 0x0102); }},
    {"a stroke",
     [](const GraphicPixels& p) {
       for (int x = 0; x < 4; ++x) store_pixel(p.pixel(x, 0), 2, 0x7000 + x);
     }},
    {"another flip", flip_vertical},
};

// Undone one by one, each step gives back the graphic as it was before it;
// redone, as it was after it; undo and redo stop at the ends.
TEST_F(PixelHistoryTest, StepsGoBackAndForthThroughEveryStateInOrder) {
  PixelHistory history;
  std::vector<Bytes> states{now()};
  for (const Edit& e : kEdits) {
    edit(history, e.change);
    states.push_back(now());
  }
  ASSERT_EQ(history.undo_steps(), kEdits.size());
  for (size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_TRUE(history.undo(g())) << kEdits[i - 1].name;
    EXPECT_EQ(now(), states[i - 1]) << "before " << kEdits[i - 1].name;
  }
  EXPECT_FALSE(history.undo(g()));
  EXPECT_EQ(now(), states.front());
  for (size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(history.redo(g())) << kEdits[i - 1].name;
    EXPECT_EQ(now(), states[i]) << "after " << kEdits[i - 1].name;
  }
  EXPECT_FALSE(history.redo(g()));
  EXPECT_EQ(now(), states.back());

  // Back and forth in the middle.
  ASSERT_TRUE(history.undo(g()));
  ASSERT_TRUE(history.undo(g()));
  ASSERT_TRUE(history.redo(g()));
  EXPECT_EQ(now(), states[states.size() - 2]);
}

TEST_F(PixelHistoryTest, AnEditThatChangesNothingIsNoStep) {
  PixelHistory history;
  edit(history, [](const GraphicPixels&) {});
  // Two flips of one edit give the graphic back.
  edit(history, [](const GraphicPixels& p) {
    flip_vertical(p);
    flip_vertical(p);
  });
  EXPECT_EQ(history.undo_steps(), 0u);
  EXPECT_FALSE(history.undo(g()));

  // Nor does it drop the steps undone before it.
  edit(history, flip_horizontal);
  ASSERT_TRUE(history.undo(g()));
  edit(history, [](const GraphicPixels&) {});
  EXPECT_EQ(history.redo_steps(), 1u);
}

TEST_F(PixelHistoryTest, ANewStepDropsTheStepsUndoneBeforeIt) {
  PixelHistory history;
  const Bytes start = now();
  edit(history, flip_horizontal);
  edit(history, flip_vertical);
  ASSERT_TRUE(history.undo(g()));
  ASSERT_TRUE(history.undo(g()));
  edit(history, shift_left);
  const Bytes shifted = now();
  EXPECT_FALSE(history.redo(g()));
  EXPECT_EQ(now(), shifted);
  ASSERT_TRUE(history.undo(g()));
  EXPECT_EQ(now(), start);
  EXPECT_FALSE(history.undo(g()));
}

// Beyond the budget the oldest steps go; a step larger than the whole budget
// is not kept at all.
struct BudgetCase {
  std::string name;
  size_t budget;
  size_t kept;  // of five steps
};

class PixelHistoryBudget : public PixelHistoryTest,
                           public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(PixelHistoryBudget, KeepsTheNewestStepsThatFit) {
  PixelHistory history(GetParam().budget);
  std::vector<Bytes> states{now()};
  for (int i = 0; i < 5; ++i) {
    edit(history, [i](const GraphicPixels& p) { store_pixel(p.pixel(i % 4, 1), 2, 0x100 + i); });
    states.push_back(now());
  }
  const size_t kept = GetParam().kept;
  EXPECT_EQ(history.undo_steps(), kept);
  for (size_t i = 0; i < kept; ++i) ASSERT_TRUE(history.undo(g()));
  EXPECT_FALSE(history.undo(g()));
  EXPECT_EQ(now(), states[5 - kept]) << "the oldest steps are the ones gone";
}

INSTANTIATE_TEST_SUITE_P(Budgets, PixelHistoryBudget,
                         ::testing::Values(BudgetCase{"room_for_all", 5 * kSize, 5},
                                           BudgetCase{"room_for_three", 3 * kSize + 1, 3},
                                           BudgetCase{"room_for_one", kSize, 1},
                                           BudgetCase{"smaller_than_a_step", kSize - 1, 0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PixelHistoryTest, AnEndWithoutABeginKeepsNothing) {
  PixelHistory history;
  history.end_step(g());
  flip_horizontal(g());
  history.end_step(g());
  EXPECT_EQ(history.undo_steps(), 0u);
}

}  // namespace
