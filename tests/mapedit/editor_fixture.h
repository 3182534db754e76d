// A small open project on a headless screen for the map editor's screen
// tests: blocks whose pictures are solid colours, a layer written as text,
// and pixel checks for cells and text.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"
#include "support/harness.h"

namespace editor_test {

using Rows = std::vector<std::string>;

// Layers as text: a digit d is block d, a letter a.. is anim 0...
inline int16_t cell_from_char(char c) {
  if (c >= 'a' && c <= 'z') return anim_cell(c - 'a');
  return block_cell(c - '0');
}

inline char char_from_cell(int16_t v) {
  if (v < 0) return v % 16 == 0 ? static_cast<char>('a' + cell_anim_number(v)) : '?';
  return v % 32 == 0 && v / 32 <= 9 ? static_cast<char>('0' + v / 32) : '?';
}

struct Geometry {
  int sw = 320, sh = 200;
  int bw = 16, bh = 16;
  int map_w = 40, map_h = 30;
};

// The screen's size decides the panel, as the screen-mode choice does.
inline int panel_for(int sw) { return sw > 639 ? 32 : 16; }

// Anim 0, of type LOOPF, whose reference entry names block `reference` and
// whose frames name the blocks in `frames`.
inline void add_anim(int reference, const std::vector<int>& frames) {
  project.anim_area.reset(new uint8_t[kAnimAreaSize]());
  const int32_t end = -32;  // just below the end marker in the second slot
  const int32_t first = end - 4 * static_cast<int32_t>(frames.size());
  store_frame_entry(first - 4, block_cell(reference));
  for (size_t i = 0; i < frames.size(); ++i)
    store_frame_entry(first + 4 * static_cast<int32_t>(i), block_cell(frames[i]));
  AnimRecord a{};
  a.type = ANIM_LOOPF;
  a.first_frame = a.current_frame = first;
  a.end_frame = end;
  store_anim_record(0, a);
  project.anim_area[anim_record_offset(1)] = kAnimEndMarker;
  project.anim_count = 1;
}

inline void set_brush(int k, int w, int h, const std::string& cells) {
  project.brushes[k] = BrushBuffer(new int16_t[2 + w * h]);
  project.brushes[k][0] = static_cast<int16_t>(w);
  project.brushes[k][1] = static_cast<int16_t>(h);
  for (int i = 0; i < w * h; ++i) project.brushes[k][2 + i] = cell_from_char(cells[i]);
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
    project.screen_width = static_cast<int16_t>(g.sw);
    project.screen_height = static_cast<int16_t>(g.sh);
    project.panel_height = static_cast<int16_t>(panel_for(g.sw));
    project.block_width = static_cast<int16_t>(g.bw);
    project.block_height = static_cast<int16_t>(g.bh);
    project.map_depth = project.screen_depth = 8;
    set_ui_colours();
    harness.use_screen(g.sw, g.sh, 8);

    project.graphics.reset(new uint8_t[kGraphicsStoreSize]());
    project.blocks.reset(new uint8_t[kBlockArraySize]());
    const int size = graphic_size();
    for (int n = 0; n < kBlocks; ++n) {
      std::memset(project.graphics.get() + n * size, block_colour(n), size);
      BlockRecord r{};
      r.bg_offset = n * size;
      store_block_record(n, r);
    }
    project.graphic_count = project.block_count = kBlocks;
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
    project.current_cells = project.layers[0].get();
  }

  void set_layer(const Rows& rows) {
    set_map_size(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
      for (size_t x = 0; x < rows[y].size(); ++x)
        cell(static_cast<int>(x), static_cast<int>(y)) = cell_from_char(rows[y][x]);
  }

  Rows layer_rows() const {
    Rows rows(project.map_height, std::string(project.map_width, ' '));
    for (int y = 0; y < project.map_height; ++y)
      for (int x = 0; x < project.map_width; ++x)
        rows[y][x] = char_from_cell(project.current_cells[y * project.map_width + x]);
    return rows;
  }

  static int16_t& cell(int x, int y) { return project.current_cells[y * project.map_width + x]; }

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
