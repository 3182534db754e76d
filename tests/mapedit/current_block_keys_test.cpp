// P, "/", "," and ".": picking the block under the pointer, and showing the
// current block in the top-left corner while a key is held.
#include "mapedit/current_block_keys.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "mapkit/map_builder.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"
#include "support/harness.h"
#include "support/screen_text.h"

namespace {

using harness::text_at;

// The marker cell and the digits use these two colours the opposite way round from each other, so
// the checks below swap them between the two texts.
constexpr int kPaper = 255;
constexpr int kInk = 0;

// An 8-bit project on a 320 x 200 screen: a 30 x 12 map, 12 block
// structures (block n shows graphic n, filled with colour 30 + n) and three
// anims whose reference blocks are 7, 8 and 9.
class CurrentBlockKeys : public harness::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    harness.use_screen(320, 200, 8);
    set_sizes(16, 16);
    project.map_width = 30;
    project.map_height = 12;
    project.layers[0] = std::make_unique<int16_t[]>(30 * 12);
    project.current_layer = 0;
    project.ui_paper_colour = kPaper;
    project.ui_ink_colour = kInk;
    map_builder::set_anims({{kAnimNone, 0, 7, {}}, {kAnimNone, 0, 8, {}}, {kAnimNone, 0, 9, {}}});
  }
  void set_sizes(int bw, int bh) {
    project.block_width = static_cast<int16_t>(bw);
    project.block_height = static_cast<int16_t>(bh);
    project.map_depth = project.screen_depth = 8;
    map_builder::set_solid_blocks(12, colour_of(0));
  }
  static int colour_of(int block) { return 30 + block; }
  void set_cell(int x, int y, int16_t v) { project.layers[0][y * project.map_width + x] = v; }

  // Random colours over the whole screen, and a copy of them.
  BitmapPtr scatter() {
    // The fixed seed gives the same picture on every run, so a failure can be repeated.
    std::mt19937 rng(11);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) putpixel(screen, x, y, 100 + rng() % 100);
    BitmapPtr copy(create_bitmap(320, 200));
    blit(screen, copy.get(), 0, 0, 0, 0, 320, 200);
    return copy;
  }

  // Runs `call` with `scancode` held for two polls; `while_shown` runs on the
  // second, while the block is on the screen.
  void hold_key_around(int scancode, const std::function<void()>& call,
                       const std::function<void()>& while_shown) {
    // The script has to be queued before the call, which returns only once the key is up. Steps
    // left over mean that it returned early and the checks in while_shown may not have run.
    harness.key_down(scancode).at_poll(while_shown).key_up(scancode);
    call();
    EXPECT_EQ(harness.steps_left(), 0u) << "the key's release ends the show";
  }
};

TEST_F(CurrentBlockKeys, PickTakesTheBlockOrAnimUnderThePointer) {
  struct Case {
    const char* what;
    int view_x, x, y;
    bool with_grid;
    int16_t cell;  // put at the map cell under (x, y) when it is inside the map
    int block, anim;
  };
  // Row 10 is the last whole row above the 16-pixel panel (176 <= 184).
  const Case cases[] = {
      {"a cell of 96 is block structure 3", 0, 40, 20, true, 96, 3, -1},
      {"a cell of -48 is anim 2 and keeps the block", 0, 40, 20, true, -48, 5, 2},
      {"the view's scroll position counts", 4, 40 + 16 * 3, 175, true, 96, 3, -1},
      {"the partial row above the panel is not map", 0, 40, 176, true, 96, 5, 1},
      {"nor is the panel", 0, 40, 195, true, 96, 5, 1},
      {"a column past the map's right edge", 20, 16 * 12, 20, true, 96, 5, 1},
      {"without a project nothing changes", 0, 40, 20, false, 96, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    project.current_layer = c.with_grid ? 0 : 1;  // layer 1 does not exist
    std::fill_n(project.layers[0].get(), 30 * 12, int16_t{0});
    project.view_x = static_cast<int16_t>(c.view_x);
    const int mx = c.view_x + c.x / 16, my = c.y / 16;
    if (mx < 30 && my < 12) set_cell(mx, my, c.cell);
    project.current_block = 5;
    project.current_anim = 1;
    project.current_brush = 4;
    pick_block_under_pointer(c.x, c.y);
    EXPECT_EQ(project.current_block, c.block);
    EXPECT_EQ(project.current_anim, c.anim);
    // Back to single blocks wherever the pointer is, but only in a project.
    EXPECT_EQ(project.current_brush, c.with_grid ? 0 : 4);
  }
}

TEST_F(CurrentBlockKeys, ShownAreaIsPutBackExactlyAndNothingAroundItIsTouched) {
  struct Case {
    int bw, bh, w, h;
  };
  // w is the wider of the block and the 40 pixels of text, one marker and four digits of 8 each. h
  // is the block's height plus 10, which reaches two rows below the 8-pixel text.
  const Case cases[] = {{16, 16, 40, 26}, {64, 64, 64, 74}, {16, 40, 40, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bw) + " x " + std::to_string(c.bh));
    set_sizes(c.bw, c.bh);
    project.current_block = 4;
    project.current_anim = -1;
    // Each case scatters afresh, because the one before left the screen mostly in kElsewhere.
    BitmapPtr before = scatter();
    // Lies outside the scattered colours, so a restored pixel and an untouched one never look
    // alike.
    constexpr int kElsewhere = 3;
    hold_key_around(
        KEY_SLASH, [] { show_current_block(KEY_SLASH); },
        [&] {
          EXPECT_TRUE(harness.area_is(8, 8, c.bw, c.bh, colour_of(4)));
          EXPECT_TRUE(text_at(8, c.bh + 8, " ", kPaper, kInk));
          EXPECT_TRUE(text_at(16, c.bh + 8, "0004", kInk, kPaper));
          clear_to_color(screen, kElsewhere);  // whatever else draws meanwhile stays
        });
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        // The far edges are exclusive: for the 40 x 26 area x runs from 8 to 47 and y from 8 to
        // 33.
        const bool inside = x >= 8 && x < 8 + c.w && y >= 8 && y < 8 + c.h;
        const int expected = inside ? getpixel(before.get(), x, y) : kElsewhere;
        if (harness.pixel(x, y) != expected) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(CurrentBlockKeys, StepsStopAtBothEndsAndShowWhatIsCurrent) {
  enum Step { kPrevious, kNext };
  struct Case {
    const char* what;
    Step step;
    int block, anim;
    int block_after, anim_after;
    const char* marker;
    const char* number;
    int shown_colour;
  };
  // For an anim the number is its own index while the colour is that of its reference block, so
  // anim 1 shows 0001 in colour 38. The block stays 6 throughout the anim cases.
  const Case cases[] = {
      {"back from block 3", kPrevious, 3, -1, 2, -1, " ", "0002", colour_of(2)},
      {"back at block 0 stays", kPrevious, 0, -1, 0, -1, " ", "0000", colour_of(0)},
      {"on from block 3", kNext, 3, -1, 4, -1, " ", "0004", colour_of(4)},
      {"on at the last block stays", kNext, 11, -1, 11, -1, " ", "0011", colour_of(11)},
      {"back from anim 2", kPrevious, 6, 2, 6, 1, "A", "0001", colour_of(8)},
      {"back at anim 0 stays", kPrevious, 6, 0, 6, 0, "A", "0000", colour_of(7)},
      {"on from anim 0", kNext, 6, 0, 6, 1, "A", "0001", colour_of(8)},
      {"on at the last anim stays", kNext, 6, 2, 6, 2, "A", "0002", colour_of(9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    project.current_block = static_cast<int16_t>(c.block);
    project.current_anim = static_cast<int16_t>(c.anim);
    // The step functions take no scancode, so the script must hold the very key each one waits on.
    const int scancode = c.step == kPrevious ? KEY_COMMA : KEY_STOP;
    hold_key_around(
        scancode, [&] { c.step == kPrevious ? previous_block_or_anim() : next_block_or_anim(); },
        [&] {
          EXPECT_TRUE(harness.area_is(8, 8, 16, 16, c.shown_colour));
          EXPECT_TRUE(text_at(8, 24, c.marker, kPaper, kInk));
          EXPECT_TRUE(text_at(16, 24, c.number, kInk, kPaper));
        });
    EXPECT_EQ(project.current_block, c.block_after);
    EXPECT_EQ(project.current_anim, c.anim_after);
  }
}

TEST_F(CurrentBlockKeys, WithABrushSelectedTheShowKeysDoNothingAtAll) {
  const std::function<void()> calls[] = {
      [] { show_current_block(KEY_SLASH); },
      previous_block_or_anim,
      next_block_or_anim,
  };
  // One copy serves all six calls, since none of them may draw.
  BitmapPtr before = scatter();
  for (int brush : {1, 8}) {
    for (const auto& call : calls) {
      // The selection is set again before each call; otherwise a step back to 2 and a step on to 3
      // would cancel out unseen.
      project.current_brush = static_cast<int16_t>(brush);
      project.current_block = 3;
      project.current_anim = -1;
      call();  // a poll would fail: nothing is scripted
      EXPECT_EQ(project.current_block, 3);
    }
  }
  // Each differing pixel adds one. A drawn block 3 would be colour 33, which the scatter never
  // uses, so it could not go unnoticed.
  int changed = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) changed += harness.pixel(x, y) != getpixel(before.get(), x, y);
  EXPECT_EQ(changed, 0);
}

}  // namespace
