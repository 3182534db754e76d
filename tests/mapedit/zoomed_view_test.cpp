// The map view shows each cell's structure averaged down to the cell's
// size (box_filter.h), at every depth and every zoom level, on the first
// redraw and on the next, which draws what the first left known, foregrounds
// masked over the background and a background that draws nothing composed
// over colour 0; with the layers below, the cells of block 0 show the lower
// layer's cell dimmed halfway to the paper colour.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "draw/box_filter.h"
#include "draw/tile_draw.h"
#include "draw/view_geometry.h"
#include "editor_fixture.h"
#include "mapedit/map_view.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"

namespace {

using editor_test::add_anim;
using editor_test::EditorTest;

struct ZoomedCase {
  const char* name;
  int depth;
  int block;
  bool below;   // layer 1 current, with the layers below shown
  bool broken;  // with cells of a block whose background draws nothing
};

void PrintTo(const ZoomedCase& c, std::ostream* os) { *os << c.name; }

class ZoomedView : public EditorTest, public ::testing::WithParamInterface<ZoomedCase> {
 protected:
  // What the view shows for cell value v at a level: its structure over
  // colour 0, averaged down and dimmed as asked.
  static BitmapPtr want_cell(int16_t v, int level, bool dimmed, int depth) {
    BitmapPtr full(create_bitmap_ex(depth, project.block_width, project.block_height));
    clear_to_color(full.get(), 0);
    draw_block_structure_held(cell_static_block(v), full.get(), 0, 0);
    PaletteMatch match(_current_palette);
    BitmapPtr small;
    if (level == 0) {
      small = std::move(full);  // at block size the picture itself
    } else {
      small.reset(create_bitmap_ex(depth, zoomed_size(project.block_width, level),
                                   zoomed_size(project.block_height, level)));
      reduce_picture(full.get(), small.get(), &match);
    }
    if (!dimmed) return small;
    BitmapPtr dim(create_bitmap_ex(depth, small->w, small->h));
    dim_picture(small.get(), dim.get(), pixel_rgb(depth, project.ui_paper_colour), &match);
    return dim;
  }

  // The whole view as it should be.
  static BitmapPtr reference(const ZoomedCase& c) {
    const ViewGeometry v = current_view();
    BitmapPtr want(create_bitmap_ex(c.depth, 320, 200));
    clear_to_color(want.get(), 0);
    for (int row = 0; row < v.rows; ++row)
      for (int column = 0; column < v.columns; ++column) {
        const int mx = v.map_x(column), my = v.map_y(row);
        if (mx >= project.map_width || my >= project.map_height) continue;
        const int i = my * project.map_width + mx;
        int16_t value = project.current_cells()[i];
        bool dimmed = false;
        if (c.below && value == 0) {
          value = project.layers[0][i];
          dimmed = value != 0;
        }
        const BitmapPtr cell = want_cell(value, project.zoom_level, dimmed, c.depth);
        blit(cell.get(), want.get(), 0, 0, v.cell_left(column), v.cell_top(row), cell->w,
             cell->h);
      }
    return want;
  }
};

TEST_P(ZoomedView, ShowsEachCellAveragedDown) {
  const ZoomedCase& c = GetParam();
  const int b = c.block;
  open({320, 200, b, b, 60, 40});
  project.map_depth = project.screen_depth = static_cast<int16_t>(c.depth);
  harness.use_screen(320, 200, c.depth);
  set_ui_colours();
  // At 8 bits every entry a colour of its own, so that averages differ.
  PALETTE pal;
  std::mt19937 colours(7);
  for (RGB& e : pal)
    e = {static_cast<unsigned char>(colours() % 64), static_cast<unsigned char>(colours() % 64),
         static_cast<unsigned char>(colours() % 64), 0};
  set_palette(pal);
  std::mt19937 rng(static_cast<unsigned>(c.depth + b));
  editor_test::set_random_structures(rng);
  add_anim(2, {1});
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x)
      cell(x, y) = (x + y) % 7 == 6 ? anim_cell(0) : block_cell((x * 7 + y) % (c.broken ? 4 : 3));
  if (c.below) {
    int16_t* upper = map_builder::add_layer(1);
    for (int i = 0; i < 60 * 40; ++i) upper[i] = i % 3 == 0 ? block_cell(1 + i % 2) : 0;
    project.current_layer = 1;
    project.show_layers_below = true;
  }

  for (int level = 0; level < kZoomLevels; ++level) {
    project.zoom_level = static_cast<int16_t>(level);
    // The first redraw makes the pictures; the second draws what the first
    // left known, from several threads.
    for (int redraw = 0; redraw < 2; ++redraw) {
      SCOPED_TRACE("level " + std::to_string(level) + ", redraw " + std::to_string(redraw));
      clear_to_color(screen, 0);
      draw_map_view();
      const BitmapPtr want = reference(c);
      const ViewGeometry v = current_view();
      for (int y = 0; y < v.area_height; ++y)
        for (int x = 0; x < 320; ++x)
          ASSERT_EQ(getpixel(screen, x, y), getpixel(want.get(), x, y)) << x << ", " << y;
    }
  }
  project.show_layers_below = false;
}

INSTANTIATE_TEST_SUITE_P(Depths, ZoomedView,
                         ::testing::Values(ZoomedCase{"8", 8, 16, false, false},
                                           ZoomedCase{"15", 15, 16, false, false},
                                           ZoomedCase{"16", 16, 16, false, false},
                                           ZoomedCase{"24", 24, 16, false, false},
                                           ZoomedCase{"32", 32, 16, false, false},
                                           ZoomedCase{"uneven_blocks_at_16", 16, 13, false, false},
                                           ZoomedCase{"large_blocks_at_32", 32, 64, false, false},
                                           ZoomedCase{"layers_below_at_8", 8, 16, true, false},
                                           ZoomedCase{"layers_below_at_32", 32, 16, true, false},
                                           ZoomedCase{"a_block_that_draws_nothing_at_8", 8, 16,
                                                      false, true},
                                           ZoomedCase{"a_block_that_draws_nothing_at_24", 24,
                                                      16, true, true}),
                         harness::case_name);

// What the second redraw draws from the known pictures must follow every
// change the block table, the anims or the graphics went through since,
// whether or not the change was said to the cache.
struct ChangeCase {
  const char* name;
  void (*change)();
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ZoomedViewAfterChanges : public EditorTest,
                               public ::testing::WithParamInterface<ChangeCase> {};

// Solid blocks on a palette of distinct colours: each one-pixel cell shows
// exactly the index its graphic is filled with.
TEST_P(ZoomedViewAfterChanges, ShowAtTheNextRedraw) {
  open({320, 200, 16, 16, 60, 40});
  PALETTE pal;
  for (int i = 0; i < 256; ++i)
    pal[i] = {static_cast<unsigned char>(i % 64), static_cast<unsigned char>(i / 64 * 16),
              static_cast<unsigned char>(63 - i % 64), 0};
  set_palette(pal);
  add_anim(2, {1});
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) cell(x, y) = (x + y) % 5 == 0 ? anim_cell(0) : block_cell(x % 6);
  project.zoom_level = 4;
  draw_map_view();
  draw_map_view();  // from the known pixels
  GetParam().change();
  draw_map_view();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      const int32_t bg = cell_static_block(cell(x, y)).bg_offset;
      ASSERT_EQ(getpixel(screen, x, y), project.graphics[bg]) << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ZoomedViewAfterChanges,
    ::testing::Values(ChangeCase{"block_record_edited",
                                 [] {
                                   BlockRecord r = block_record(3);
                                   r.bg_offset = 5 * graphic_size();
                                   store_block_record(3, r);
                                 }},
                      ChangeCase{"anim_reference_changed",
                                 [] { store_frame_entry(anim_record(0).first_frame - 4,
                                                        block_cell(4)); }},
                      ChangeCase{"graphic_edited_and_said",
                                 [] {
                                   std::memset(project.graphics.get() + graphic_size(), 40,
                                               graphic_size());
                                   blocks_or_graphics_changed();
                                 }}),
    harness::case_name);

}  // namespace
