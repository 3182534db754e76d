// Drawing of running anims: which cells are drawn, with which frame, and that
// the cells copied from composed pictures match drawing every cell on its own,
// on every depth.
#include "mapedit/anim_draw.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "anim/anim_engine.h"
#include "animedit/anim_screen_fixture.h"
#include "draw/tile_draw.h"

namespace {

class AnimDraw : public AnimScreenTest {
 protected:
  void make_map(int w, int h) {
    project.map_width = static_cast<int16_t>(w);
    project.map_height = static_cast<int16_t>(h);
    project.layers[0] = std::make_unique<int16_t[]>(layer_cell_count());
    project.current_layer = 0;
  }
  int16_t& cell(int mx, int my) { return project.current_cells()[my * project.map_width + mx]; }
};

// Anim 0 runs (LOOPF, stepped once: frame B), anim 1 is NONE and anim 2 has
// no frames (both show their reference); every fourth cell is a still block.
constexpr int kShown[] = {2, 4, 6};
constexpr int kStill = 7;

struct ViewCase {
  const char* name;
  int screen_w;
  int map_w, map_h;
  int view_x, view_y;
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class AnimDrawView : public AnimDraw, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(AnimDrawView, DrawsTheWholeVisibleAnimCellsOnly) {
  const ViewCase& c = GetParam();
  use_screen(c.screen_w, 200);
  build_anims({{kAnimLoopF, 0, 9, {1, 2, 3}}, {kAnimNone, 0, 4, {5}}, {kAnimLoopF, 0, 6, {}}});
  step_anims();
  make_map(c.map_w, c.map_h);
  for (int my = 0; my < c.map_h; ++my)
    for (int mx = 0; mx < c.map_w; ++mx) {
      const int k = (mx + my) % 4;
      cell(mx, my) = k < 3 ? anim_cell(k) : block_cell(kStill);
    }
  project.view_x = static_cast<int16_t>(c.view_x);
  project.view_y = static_cast<int16_t>(c.view_y);

  draw_anims();

  // 20 whole columns, 11 whole rows above the 16-pixel panel.
  for (int j = 0; j < 11; ++j)
    for (int i = 0; i < 20; ++i) {
      const int mx = c.view_x + i, my = c.view_y + j;
      const bool on_map = mx >= 0 && mx < c.map_w && my >= 0 && my < c.map_h;
      const int k = on_map ? (mx + my) % 4 : 3;
      if (k < 3)
        EXPECT_TRUE(cell_shows(i * 16, j * 16, kShown[k])) << "cell " << i << ", " << j;
      else
        EXPECT_TRUE(area_is(i * 16, j * 16, 16, 16, kClear)) << "cell " << i << ", " << j;
    }
  EXPECT_TRUE(area_is(320, 0, c.screen_w - 320, 200, kClear)) << "the partial column";
  EXPECT_TRUE(area_is(0, 176, c.screen_w, 24, kClear)) << "the rows over the panel";
}

INSTANTIATE_TEST_SUITE_P(
    Views, AnimDrawView,
    ::testing::Values(ViewCase{"map larger than the view, scrolled", 330, 30, 20, 3, 2},
                      ViewCase{"map narrower and shorter than the view", 320, 5, 4, 2, 1},
                      ViewCase{"view before the map's corner", 320, 30, 20, -1, -2},
                      ViewCase{"view past the map's end", 330, 30, 20, 25, 15}),
    harness::case_name);

TEST_F(AnimDraw, ASecondCallShowsBlocksEditedSinceTheFirst) {
  build_anims({{kAnimLoopF, 0, 9, {1, 2}}});
  cell(0, 0) = cell(5, 5) = anim_cell(0);
  draw_anims();
  ASSERT_TRUE(cell_shows(0, 0, 1));

  BlockRecord b = block_record(1);
  b.bg_offset = 30 * graphic_size();
  store_block_record(1, b);
  draw_anims();
  EXPECT_TRUE(cell_shows(0, 0, 30));
  EXPECT_TRUE(cell_shows(80, 80, 30));
}

TEST_F(AnimDraw, NothingIsDrawnWithoutALayerOrWithoutAnAnimArea) {
  build_anims({{kAnimLoopF, 0, 9, {1}}});
  cell(1, 1) = anim_cell(0);
  for (int without : {0, 1}) {
    if (without == 0) {
      project.current_layer = 1;  // a layer that does not exist
    } else {
      project.current_layer = 0;
      project.anim_area.reset();
    }
    draw_anims();
    EXPECT_TRUE(area_is(0, 0, 320, 200, kClear)) << (without ? "no anim area" : "no layer");
  }
}

// Random scenes compared with drawing each anim cell on its own with
// draw_block_structure: foregrounds with transparent pixels over opaque
// backgrounds, one block whose background lies outside the store (its
// foreground lands on what the cell held), anims of every type stepped a few
// ticks, on a screen full of noise.
struct SceneCase {
  const char* name;
  int depth;
  int block;  // block width and height
  int screen_w, screen_h;
  int anims;
  int blocks;  // distinct block structures the anims show
};

void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

class AnimDrawScene : public AnimDraw, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(AnimDrawScene, MatchesDrawingEachCellOnItsOwn) {
  const SceneCase& c = GetParam();
  std::mt19937 rng(static_cast<unsigned>(c.depth * 1000 + c.blocks));
  project.screen_width = static_cast<int16_t>(c.screen_w);
  project.screen_height = static_cast<int16_t>(c.screen_h);
  project.panel_height = 16;
  project.block_width = project.block_height = static_cast<int16_t>(c.block);
  project.map_depth = project.screen_depth = static_cast<int16_t>(c.depth);
  harness.use_screen(c.screen_w, c.screen_h, c.depth);
  for (int y = 0; y < c.screen_h; ++y)
    for (int x = 0; x < c.screen_w; ++x)
      putpixel(screen, x, y, makecol(rng() % 256, rng() % 256, rng() % 256));

  // Graphics 1..40 opaque noise, 41..60 noise with a third left out.
  const int size = graphic_size();
  const int bpp = bytes_per_pixel(c.depth);
  const std::vector<uint8_t> clear = map_builder::stored_transparent_pixel(c.depth);
  for (int g = 1; g <= 60; ++g) {
    uint8_t* p = project.graphics.get() + g * size;
    for (int i = 0; i < size; i += bpp)
      for (int b = 0; b < bpp; ++b)
        p[i + b] = g > 40 && i / bpp % 3 == 0 ? clear[b] : static_cast<uint8_t>(rng() | 1);
  }
  // Distinct blocks by their graphic offsets: a background, and for most a
  // foreground or two. Block 0's background lies outside the store.
  for (int n = 0; n < c.blocks; ++n) {
    BlockRecord b{};
    b.bg_offset = n == 0 ? kGraphicsStoreSize : (1 + n % 40) * size;
    b.fg1_offset = (41 + n / 40 % 20) * size;
    if (n % 3 == 0) b.fg2_offset = (41 + n % 20) * size;
    store_block_record(n, b);
  }
  std::vector<AnimDef> defs(static_cast<size_t>(c.anims));
  for (int i = 0; i < c.anims; ++i) {
    AnimDef& d = defs[static_cast<size_t>(i)];
    d.type = static_cast<uint8_t>(i % kStoredAnimTypes);
    d.delay = static_cast<int8_t>(i % 3);
    d.reference = i % c.blocks;
    for (int k = 0; k < 1 + i % 3; ++k) d.frames.push_back((i + 7 * k) % c.blocks);
  }
  build_anims(defs);
  for (int t = 0; t < 5; ++t) step_anims();
  make_map(c.screen_w / c.block + 2, c.screen_h / c.block + 2);
  for (size_t k = 0; k < layer_cell_count(); ++k)
    project.current_cells()[k] =
        rng() % 5 == 0 ? block_cell(1) : anim_cell(static_cast<int>(rng() % c.anims));
  project.view_x = 1;

  BitmapPtr want(create_bitmap_ex(c.depth, c.screen_w, c.screen_h));
  blit(screen, want.get(), 0, 0, 0, 0, c.screen_w, c.screen_h);
  BITMAP* real = screen;
  screen = want.get();
  const int rows = (c.screen_h - 16) / c.block, columns = c.screen_w / c.block;
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      const int16_t v = cell(1 + i, j);
      if (v < 0) draw_block_structure(cell_animated_block(v), screen, i * c.block, j * c.block);
    }
  screen = real;

  draw_anims();
  int differing = 0;
  for (int y = 0; y < c.screen_h; ++y)
    for (int x = 0; x < c.screen_w; ++x)
      if (getpixel(screen, x, y) != getpixel(want.get(), x, y)) ++differing;
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, AnimDrawScene,
                         ::testing::Values(SceneCase{"depth 8", 8, 16, 320, 200, 50, 30},
                                           SceneCase{"depth 15", 15, 16, 320, 200, 50, 30},
                                           SceneCase{"depth 16", 16, 16, 320, 200, 50, 30},
                                           SceneCase{"depth 24", 24, 16, 320, 200, 50, 30},
                                           SceneCase{"depth 32", 32, 16, 320, 200, 50, 30},
                                           // 80 x 58 cells showing 2,000 distinct blocks, each
                                           // picture made in the same tick that copies it.
                                           SceneCase{"2000 distinct blocks in one tick", 8, 8, 640,
                                                     480, 2000, 2000}),
                         harness::case_name);

}  // namespace
