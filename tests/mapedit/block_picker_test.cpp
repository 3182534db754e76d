// The block picker's two pages: what each shows, and which clicks pick,
// scroll or leave.
#include "mapedit/block_picker.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "mapkit/map_builder.h"
#include "model/project.h"
#include "model/records.h"
#include "support/block_screen_fixture.h"
#include "support/harness.h"
#include "support/screen_text.h"

namespace {

using harness::text_at;

constexpr int kRight = 2;

// Centre of cell c of the block page, and of the anim page.
harness::Point block_cell_at(int c) { return {c % 20 * 16 + 8, c / 20 * 16 + 8}; }
harness::Point anim_cell_at(int c) { return {c % 20 * 16 + 8, 18 + c / 20 * 16 + 8}; }

// The 8-bit block screen project: the block page has 20 x 11 cells from the
// top, the anim page 20 x 10 from y = 18. Block n shows graphic n, filled
// with colour 30 + n; anim i's reference block is 10 + i.
class BlockPicker : public harness::BlockScreenTest {
 protected:
  void SetUp() override {
    BlockScreenTest::SetUp();
    set_block_count(30);
    set_anim_count(5);
    project.current_block = 7;
    project.current_anim = -1;
    project.current_brush = 3;
  }
  static void set_block_count(int n) { map_builder::set_solid_blocks(n, colour_of(0)); }
  // Anims without frames. anim_count is left stale on purpose: the picker
  // counts them itself.
  static void set_anim_count(int n) {
    std::vector<map_builder::Anim> anims(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) anims[static_cast<size_t>(i)].reference = 10 + i;
    map_builder::set_anims(anims);
    project.anim_count = 0;
  }
  static int colour_of(int block) { return (30 + block) & 0xFF; }
};

// One scenario: the scripted clicks after the right button that opened the
// picker is released, and what is current afterwards.
struct PickCase {
  const char* name;
  int blocks, anims;
  std::function<void(harness::ScriptedBackend&)> script;
  int block, anim, brush, block_first, anim_first;
  bool right_still_down;  // left by the right button, whose release the caller waits for
};

void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

void click_at(harness::ScriptedBackend& h, harness::Point p, int button = 1) {
  h.click(p.x, p.y, button);
}

const PickCase kPickCases[] = {
    {"a block is picked", 30, 5, [](auto& h) { click_at(h, block_cell_at(5)); }, 5, -1, 0, 0, 0,
     false},
    {"right then an anim keeps the block", 30, 5,
     [](auto& h) {
       h.click(100, 100, kRight);
       click_at(h, anim_cell_at(2));
     },
     7, 2, 0, 0, 0, false},
    {"right without anims leaves", 30, 0, [](auto& h) { h.mouse_down(kRight); }, 7, -1, 3, 0, 0,
     true},
    {"right twice leaves", 30, 5, [](auto& h) { h.click(100, 100, kRight).mouse_down(kRight); }, 7,
     -1, 3, 0, 0, true},
    {"the band above the anim strip picks nothing", 30, 5,
     [](auto& h) { h.click(100, 100, kRight).click(8, 5).click(8, 17).mouse_down(kRight); }, 7, -1,
     3, 0, 0, true},
    {"after the end marker nothing, then a block", 30, 5,
     [](auto& h) {
       click_at(h, block_cell_at(35));
       click_at(h, block_cell_at(2));
     },
     2, -1, 0, 0, 0, false},
    {"the last cell scrolls on and cell 1 shows the first item", 300, 5,
     [](auto& h) {
       click_at(h, block_cell_at(219));
       click_at(h, block_cell_at(1));
     },
     217, -1, 0, 217, 0, false},
    {"the wheel scrolls the strip as its arrows do", 700, 5,
     [](auto& h) {
       h.wheel(-2).wheel(1);  // on by 217 twice, back by 217 once
       click_at(h, block_cell_at(1));
     },
     217, -1, 0, 217, 0, false},
    {"the wheel scrolls the anim strip too", 30, 250,
     [](auto& h) {
       h.click(100, 100, kRight).wheel(-1);
       click_at(h, anim_cell_at(3));
     },
     7, 199, 0, 0, 197, false},
    {"the anim strip scrolls with its own position", 30, 250,
     [](auto& h) {
       h.click(100, 100, kRight);
       click_at(h, anim_cell_at(199));
       click_at(h, anim_cell_at(3));
     },
     7, 199, 0, 0, 197, false},
};

class BlockPickerClicks : public BlockPicker, public ::testing::WithParamInterface<PickCase> {};

TEST_P(BlockPickerClicks, PickScrollOrLeave) {
  const PickCase& c = GetParam();
  set_block_count(c.blocks);
  set_anim_count(c.anims);
  harness.mouse_down(kRight).mouse_up();
  c.script(harness);
  run_block_picker();
  EXPECT_EQ(harness.steps_left(), 0u) << "the picker ended where the script did";
  EXPECT_EQ(mouse_b, c.right_still_down ? kRight : 0);
  EXPECT_EQ(project.current_block, c.block);
  EXPECT_EQ(project.current_anim, c.anim);
  EXPECT_EQ(project.current_brush, c.brush);
  EXPECT_EQ(project.block_strip_first, c.block_first);
  EXPECT_EQ(project.anim_strip_first, c.anim_first);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, BlockPickerClicks, ::testing::ValuesIn(kPickCases),
                         harness::case_name);

TEST_F(BlockPicker, PagesShowTheirTitlesAndItems) {
  clear_to_color(screen, 9);
  harness.mouse_down(kRight)
      .at_poll([this] {
        EXPECT_TRUE(text_at(160 - 48, 188, "Still Blocks", kPaper, kInk));
        EXPECT_TRUE(harness.area_is(0, 0, 16, 16, colour_of(0)));
        EXPECT_TRUE(harness.area_is(29 % 20 * 16, 16, 16, 16, colour_of(29)));
        EXPECT_TRUE(harness.area_is(0, 184, 100, 4, 0)) << "the rest is cleared";
      })
      .mouse_up()
      .click(100, 100, kRight)
      .at_poll([this] {
        EXPECT_TRUE(text_at(160 - 60, 188, "Animated Blocks", kPaper, kInk));
        EXPECT_TRUE(harness.area_is(0, 0, 320, 18, 0)) << "nothing above the anim strip";
        for (int i = 0; i < 5; ++i)
          EXPECT_TRUE(harness.area_is(i * 16, 18, 16, 16, colour_of(10 + i))) << "anim " << i;
      })
      .mouse_up()
      .mouse_down(kRight);
  run_block_picker();
  EXPECT_EQ(harness.steps_left(), 0u);
}

// A scroll by the wheel draws the page again, from the new position.
TEST_F(BlockPicker, TheWheelRedrawsThePageFromTheNewPosition) {
  set_block_count(300);
  harness.mouse_down(kRight).mouse_up().wheel(-1).at_poll([this] {
    // Cell 0 is "<", cell 1 shows block 217.
    EXPECT_TRUE(harness.area_is(16, 0, 16, 16, colour_of(217)));
    EXPECT_TRUE(text_at(160 - 48, 188, "Still Blocks", kPaper, kInk));
  });
  harness.mouse_down(kRight).mouse_up().mouse_down(kRight);
  run_block_picker();
  EXPECT_EQ(project.block_strip_first, 217);
}

}  // namespace
