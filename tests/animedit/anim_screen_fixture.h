// The anim screens' tests: an 8-bit project on a headless 320 x 200 screen
// whose block structure n shows graphic n, a solid square of colour
// colour_of(n), so that what a cell shows can be read back from its pixels;
// a 20 x 11 map (exactly the view) on layer 0; and an anim area built from
// AnimDefs by the map builder.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/anim_fixture.h"
#include "mapkit/map_builder.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"
#include "support/harness.h"

class AnimScreenTest : public harness::ScreenTest {
 protected:
  static constexpr int kPaper = 255;
  static constexpr int kInk = 0;
  static constexpr int kClear = 9;  // what the screen holds before a screen draws
  static constexpr int kBlocks = 200;
  static constexpr int kBlock = 16;

  void SetUp() override {
    ScreenTest::SetUp();
    use_screen(320, 200);
  }

  // Sizes, graphics, blocks and map for a screen of sw x sh at depth 8.
  void use_screen(int sw, int sh, int bw = kBlock, int bh = kBlock) {
    map_builder::set_sizes(sw, sh, 16, bw, bh, 8);  // paper kPaper, ink kInk
    map_builder::set_solid_blocks(kBlocks, colour_of(0));
    project.map_width = static_cast<int16_t>(sw / bw);
    project.map_height = static_cast<int16_t>((sh - 16) / bh);
    map_builder::add_layer(0);
    project.current_layer = 0;
    harness.use_screen(sw, sh, 8);
    clear_to_color(screen, kClear);
  }

  // An anim area holding these anims, in their starting state.
  static void build_anims(const std::vector<AnimDef>& defs) { map_builder::set_anims(defs); }

  static int colour_of(int block) { return 20 + block; }
  int bw() const { return project.block_width; }
  int bh() const { return project.block_height; }

  bool area_is(int x, int y, int w, int h, int colour) const {
    return harness.area_is(x, y, w, h, colour);
  }
  // True when the cell at (x, y) is the picture of block structure `block`.
  bool cell_shows(int x, int y, int block) const {
    return area_is(x, y, bw(), bh(), colour_of(block));
  }
  // True when `text` stands at (x, y) in fg on bg, Allegro's 8 x 8 font, as
  // far as it lies on the screen.
  static bool text_at(int x, int y, const std::string& text, int fg, int bg) {
    const int w = 8 * static_cast<int>(text.size());
    BitmapPtr want(create_bitmap_ex(8, w, 8));
    textout_ex(want.get(), font, text.c_str(), 0, 0, fg, bg);
    for (int py = 0; py < 8 && y + py < screen->h; ++py)
      for (int px = 0; px < w && x + px < screen->w; ++px)
        if (getpixel(screen, x + px, y + py) != getpixel(want.get(), px, py)) return false;
    return true;
  }
  static bool ink_text_at(int x, int y, const std::string& text) {
    return text_at(x, y, text, kInk, kPaper);
  }
  static bool paper_text_at(int x, int y, const std::string& text) {
    return text_at(x, y, text, kPaper, kInk);
  }
  // A paper cell with the one-character marker in ink at its centre.
  bool marker_at(int x, int y, const char* marker) const {
    BitmapPtr want(create_bitmap_ex(8, bw(), bh()));
    clear_to_color(want.get(), kPaper);
    textout_ex(want.get(), font, marker, bw() / 2 - 4, bh() / 2 - 4, kInk, kPaper);
    for (int py = 0; py < bh(); ++py)
      for (int px = 0; px < bw(); ++px)
        if (getpixel(screen, x + px, y + py) != getpixel(want.get(), px, py)) return false;
    return true;
  }
};
