// A small open project on a headless screen for the map editor's screen
// tests: blocks whose pictures are solid colours, a layer written as text,
// and pixel checks for cells and text.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "mapkit/map_builder.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"
#include "support/harness.h"

namespace editor_test {

// Layers and brushes are written as text, one character a cell (digit d
// block d, letter a.. anim 0..), by the map builder.
using map_builder::Rows;
using map_builder::set_brush;

struct Geometry {
  int sw = 320, sh = 200;
  int bw = 16, bh = 16;
  int map_w = 40, map_h = 30;
};

// The screen's size decides the panel, as the screen-mode choice does.
inline int panel_for(int sw) { return sw > 639 ? 32 : 16; }

// The only anim, anim 0, of type LOOPF, whose reference entry names block
// `reference` and whose frames name the blocks in `frames`.
inline void add_anim(int reference, const std::vector<int>& frames) {
  map_builder::set_anims({{kAnimLoopF, 0, reference, frames}});
}

// Blocks 0..3 over six graphics of random pixels at the project's depth:
// block 0 graphic 0 alone, block 1 a background with one masked foreground,
// block 2 with two, block 3 a foreground over a background that draws
// nothing (its offset is past the store). Graphics 3..5, the foregrounds,
// have a quarter of their pixels transparent.
inline void set_random_structures(std::mt19937& rng) {
  const int size = graphic_size();
  const int bpp = (project.map_depth + 7) / 8;
  const std::vector<uint8_t> pink = map_builder::stored_transparent_pixel(project.map_depth);
  for (int n = 0; n < 6; ++n) {
    uint8_t* p = project.graphics.get() + n * size;
    for (int i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(rng());
    for (int i = 0; i < size / bpp; ++i)
      if (n >= 3 && rng() % 4 == 0) std::memcpy(p + i * bpp, pink.data(), bpp);
  }
  auto block = [](int bg, int fg1, int fg2) {
    BlockRecord r{};
    r.bg_offset = bg;
    r.fg1_offset = fg1;
    r.fg2_offset = fg2;
    return r;
  };
  const BlockRecord blocks[] = {block(0, 0, 0), block(size, 3 * size, 0),
                                block(2 * size, 4 * size, 5 * size),
                                block(kGraphicsStoreSize, 4 * size, 0)};
  for (int n = 0; n < 4; ++n) store_block_record(n, blocks[n]);
  blocks_or_graphics_changed();
}

class EditorTest : public harness::ScreenTest {
 protected:
  static constexpr int kBlocks = 12;
  static constexpr int kPaper = 255;
  static constexpr int kInk = 0;

  // Block n shows the 8-bit colour block_colour(n) all over; paper is 255
  // and ink 0, as in an 8-bit project.
  static int block_colour(int n) { return 16 + n; }

  // Every cell of the map holds pattern_block(x, y).
  static int pattern_block(int x, int y) { return (x + 3 * y) % kBlocks; }

  void open(const Geometry& g) {
    map_builder::set_sizes(g.sw, g.sh, panel_for(g.sw), g.bw, g.bh, 8);
    harness.use_screen(g.sw, g.sh, 8);

    map_builder::set_solid_blocks(kBlocks, block_colour(0));
    project.colour_map.reset(new uint8_t[kColourMapSize]());
    std::memset(project.colour_map.get() + 3 * 255, 255, 3);

    set_map_size(g.map_w, g.map_h);
    for (int y = 0; y < g.map_h; ++y)
      for (int x = 0; x < g.map_w; ++x) cell(x, y) = block_cell(pattern_block(x, y));
  }

  // A layer 0 of w x h cells, allocated to exactly that size so that a read
  // past it is caught under the sanitizers.
  void set_map_size(int w, int h) {
    project.map_width = static_cast<int16_t>(w);
    project.map_height = static_cast<int16_t>(h);
    project.layers[0].reset(new int16_t[static_cast<size_t>(w) * h]());
    project.current_layer = 0;
  }

  static void set_layer(const Rows& rows) { map_builder::set_layer(rows); }
  static Rows layer_rows() { return map_builder::layer_rows(); }

  static int16_t& cell(int x, int y) { return project.current_cells()[y * project.map_width + x]; }

  // True when every pixel of screen cell (column, row) has this colour.
  bool cell_is(int column, int row, int colour) const {
    return harness.area_is(column * project.block_width, row * project.block_height,
                           project.block_width, project.block_height, colour);
  }

  // True when `text` stands at (x, y) in ink on paper (or reversed); pixels
  // that fall off the screen (the narrow panel's last digit column and row)
  // are not compared.
  // Only the top `rows` rows are compared where a line is drawn over the rest.
  static bool text_at(int x, int y, const char* text, bool reversed = false, int rows = 8) {
    const int w = 8 * static_cast<int>(std::strlen(text));
    BitmapPtr want(create_bitmap_ex(bitmap_color_depth(screen), w, 8));
    textout_ex(want.get(), font, text, 0, 0, reversed ? project.ui_paper_colour : kInk,
               reversed ? kInk : project.ui_paper_colour);
    for (int py = 0; py < rows; ++py)
      for (int px = 0; px < w; ++px)
        if (x + px < screen->w && y + py < screen->h &&
            getpixel(screen, x + px, y + py) != getpixel(want.get(), px, py))
          return false;
    return true;
  }

  static BitmapPtr copy_of_screen() {
    BitmapPtr c(create_bitmap_ex(bitmap_color_depth(screen), screen->w, screen->h));
    blit(screen, c.get(), 0, 0, 0, 0, screen->w, screen->h);
    return c;
  }

  // True when the screen matches `before` everywhere in the rectangle.
  static bool unchanged(BITMAP* before, int x, int y, int w, int h) {
    for (int py = y; py < y + h; ++py)
      for (int px = x; px < x + w; ++px)
        if (getpixel(screen, px, py) != getpixel(before, px, py)) return false;
    return true;
  }
};

}  // namespace editor_test
