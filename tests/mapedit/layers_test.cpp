// The layer keys as the user meets them: which question each key asks on
// which layer, and where each answer leaves the editor.
#include "mapedit/layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "model/project.h"
#include "model/records.h"
#include "support/harness.h"

namespace {

using harness::alert_call;
using harness::AlertCall;

constexpr int kWidth = 16;
constexpr int kHeight = 8;
constexpr int kCells = kWidth * kHeight;

CellBuffer failing_allocator(size_t) { return nullptr; }

// Alerts are compared whole, so the wording, the button captions and the shortcut keys 'o' and 'c'
// all have to match what the editor shows.
AlertCall offer(const char* line2) {
  return alert_call("This layer doesn't exist,", line2, nullptr, "&OK", "&Cancel", 'o', 'c');
}
AlertCall message(const char* text) {
  return alert_call(text, nullptr, nullptr, "&OK", nullptr, 'o', 0);
}
const AlertCall kDeleteQuestion =
    alert_call("Sure you want to delete", "this layer?", nullptr, "&OK", "&Cancel", 'o', 'c');

class LayerKeys : public harness::ScreenTest {
 protected:
  // The layers of the mask exist, layer n filled with block n + 1.
  void set_layers(unsigned mask, int current) {
    project.map_width = kWidth;
    project.map_height = kHeight;
    for (int n = 0; n < kLayerCount; ++n) {
      // Layers outside the mask are not cleared here, so call this once per test, on a project
      // that has no layers yet.
      if (!(mask & (1u << n))) continue;
      project.layers[n] = CellBuffer(new int16_t[kCells]);
      std::fill_n(project.layers[n].get(), kCells, block_cell(n + 1));
    }
    project.current_layer = static_cast<int16_t>(current);
  }
  static bool holds_only(int n, int16_t value) {
    const int16_t* c = project.layers[n].get();
    // False for a missing layer, so the check also proves that the layer exists.
    return c && std::all_of(c, c + kCells, [value](int16_t v) { return v == value; });
  }
};

struct KeyCase {
  const char* name;
  unsigned layers;
  int current;
  // A callable, so that a row can also pass failing_allocator to the step.
  std::function<void()> key;
  std::vector<AlertCall> asked;  // the alerts shown, in order
  // 1 is the first button (OK), 2 the second (Cancel), with one answer for each alert in `asked`.
  std::vector<int> answers;      // to them
  int current_after;
  unsigned layers_after;
};

// Has to be defined above kKeyCases, which copies it: these objects are initialised from top to
// bottom, and a later one would be copied before it was built.
const AlertCall kNoMemory = message("Not enough memory!");

// Bit n of a mask is layer n. 0b1011 lacks layer 2, so 9 on layer 3 offers it and OK gives 0b1111;
// 8 on layer 2 of 0b1111 goes the other way and lands on layer 1.
const KeyCase kKeyCases[] = {
    {"9 on layer 0 does nothing", 0b1, 0, [] { layer_down(); }, {}, {}, 0, 0b1},
    {"0 on layer 7 does nothing", 0xFF, 7, [] { layer_up(); }, {}, {}, 7, 0xFF},
    {"8 on layer 0 is refused",
     0b11,
     0,
     [] { delete_layer(); },
     {message("Can't delete Layer 0!")},
     {1},
     0,
     0b11},
    {"0 onto an existing layer asks nothing", 0b11, 0, [] { layer_up(); }, {}, {}, 1, 0b11},
    {"0 offers layer 1, Cancel stays",
     0b1,
     0,
     [] { layer_up(); },
     {offer("Make layer #1?")},
     {2},
     0,
     0b1},
    {"0 offers layer 1, OK makes it",
     0b1,
     0,
     [] { layer_up(); },
     {offer("Make layer #1?")},
     {1},
     1,
     0b11},
    {"0 offers layer 7 from 6",
     0x7F,
     6,
     [] { layer_up(); },
     {offer("Make layer #7?")},
     {1},
     7,
     0xFF},
    {"9 offers a missing layer below",
     0b1011,
     3,
     [] { layer_down(); },
     {offer("Make layer #2?")},
     {1},
     2,
     0b1111},
    {"0 without memory stays",
     0b1,
     0,
     [] { layer_up(failing_allocator); },
     {offer("Make layer #1?"), kNoMemory},
     {1, 1},
     0,
     0b1},
    {"9 without memory stays",
     0b1011,
     3,
     [] { layer_down(failing_allocator); },
     {offer("Make layer #2?"), kNoMemory},
     {1, 1},
     3,
     0b1011},
    {"8 answered Cancel keeps the layer",
     0b111,
     2,
     [] { delete_layer(); },
     {kDeleteQuestion},
     {2},
     2,
     0b111},
    {"8 answered OK deletes and steps down",
     0b1111,
     2,
     [] { delete_layer(); },
     {kDeleteQuestion},
     {1},
     1,
     0b1011},
};

class LayerKeyCases : public LayerKeys, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(LayerKeyCases, AskWhatTheLayerNeedsAndLandWhereTheAnswerSays) {
  const KeyCase& c = GetParam();
  set_layers(c.layers, c.current);
  // Answers are queued before the key runs, because the alerts are shown and answered inside the
  // call.
  for (int answer : c.answers) harness.answer_alert(answer);
  c.key();
  // Compares number and order too, so a row with an empty list fails if any question is asked.
  EXPECT_EQ(harness.alerts, c.asked);
  EXPECT_EQ(project.current_layer, c.current_after);
  EXPECT_EQ(project.current_cells(), project.layers[c.current_after].get());
  // Each layer is checked by itself, so that a failure names it; for 0b1011 the shift gives 1, 1,
  // 0, 1 for layers 0 to 3 and 0 above.
  for (int n = 0; n < kLayerCount; ++n)
    EXPECT_EQ(project.layers[n] != nullptr, ((c.layers_after >> n) & 1) != 0) << "layer " << n;
  EXPECT_EQ(harness.polls(), 0);  // waiting for the key's release is the map editor's part
}

INSTANTIATE_TEST_SUITE_P(Layers, LayerKeyCases, ::testing::ValuesIn(kKeyCases), harness::case_name);

TEST_F(LayerKeys, ANewLayerIsAllBlockZero) {
  set_layers(0b1, 0);
  harness.answer_alert(1);
  layer_up();
  ASSERT_EQ(project.current_layer, 1);
  EXPECT_TRUE(holds_only(1, 0));
  // Making layer 1 must leave the cells of layer 0 alone.
  EXPECT_TRUE(holds_only(0, block_cell(1)));
}

TEST_F(LayerKeys, DeletingLayer2UnderLayer3LeavesLayer3ToBeReachedAgain) {
  set_layers(0b1111, 2);
  // Both answers are queued up front and used in order, so delete_layer has to run before
  // layer_up.
  harness.answer_alert(1);  // delete layer 2
  harness.answer_alert(1);  // make layer 2 again on the way up
  delete_layer();
  EXPECT_EQ(project.current_layer, 1);
  EXPECT_FALSE(project.layers[2]);

  layer_up();
  ASSERT_EQ(harness.alerts.size(), 2u);
  EXPECT_EQ(harness.alerts[1], offer("Make layer #2?"));
  EXPECT_EQ(project.current_layer, 2);
  // The deleted layer's block 3 cells do not come back.
  EXPECT_TRUE(holds_only(2, 0));

  layer_up();  // layer 3 exists: no question
  EXPECT_EQ(harness.alerts.size(), 2u);
  EXPECT_EQ(project.current_layer, 3);
  EXPECT_TRUE(holds_only(3, block_cell(4)));
}

}  // namespace
