// zorwick-tool render and the Tiled tileset picture against the editor's own
// map dump (draw/layer_image, drawn in the project's depth as on its screen),
// at every depth, on blocks whose foregrounds have transparent pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mapkit/map_builder.h"
#include "draw/layer_image.h"
#include "model/map_file.h"
#include "model/map_file_fixture.h"
#include "model/project.h"
#include "tool/tool_run.h"

namespace {

using tool_test::Picture;
using tool_test::run_tool;
using tool_test::ToolRun;

struct Rgb {
  int r, g, b;
};

// Writes one stored pixel of `depth`; `clear` writes the depth's transparent
// pixel instead (index 0 at depth 8).
void store_pixel(uint8_t* p, int depth, Rgb c, bool clear) {
  switch (depth) {
    case 8:
      p[0] = clear ? 0 : static_cast<uint8_t>(1 + (c.r + 2 * c.g + 3 * c.b) % 250);
      break;
    case 15: {
      const int v = clear ? 0x7C1F : (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3;
      p[0] = static_cast<uint8_t>(v >> 8);
      p[1] = static_cast<uint8_t>(v);
      break;
    }
    case 16: {
      const int v = clear ? 0xF81F : (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
      p[0] = static_cast<uint8_t>(v >> 8);
      p[1] = static_cast<uint8_t>(v);
      break;
    }
    default: {
      const Rgb s = clear ? Rgb{255, 0, 255} : c;
      uint8_t* q = depth == 32 ? p + 1 : p;
      if (depth == 32) p[0] = 0x5A;  // a byte without meaning
      q[0] = static_cast<uint8_t>(s.r);
      q[1] = static_cast<uint8_t>(s.g);
      q[2] = static_cast<uint8_t>(s.b);
    }
  }
}

// 6 x 4 cells of 8 x 8: two backgrounds of colour ramps, two foregrounds
// transparent on a checkerboard and on their left half, blocks stacking
// them (one with both foregrounds), and an anim cell. At depth 8 the colour
// map is a ramp, so that every index has a colour of its own.
void make_project(int depth) {
  map_builder::start_project(6, 4, 8, 8, depth);
  for (int i = 0; i < 256; ++i) {
    project.colour_map[3 * i] = static_cast<uint8_t>(i);
    project.colour_map[3 * i + 1] = static_cast<uint8_t>(255 - i);
    project.colour_map[3 * i + 2] = static_cast<uint8_t>(i * 7);
  }
  const int bpp = bytes_per_pixel(depth);
  int32_t g[5] = {};
  for (int n = 1; n <= 4; ++n) {
    uint8_t* p = map_builder::add_graphic(&g[n]);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool clear = (n == 3 && (x + y) % 2 == 0) || (n == 4 && x < 4);
        store_pixel(p + (y * 8 + x) * bpp, depth, {n * 40 + x * 8, y * 30, 200 - n * 40 + x},
                    clear);
      }
  }
  map_builder::add_block({g[1], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  map_builder::add_block({g[1], g[3], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  map_builder::add_block({g[2], g[4], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  map_builder::add_block({g[2], g[3], g[4], 0, 0, 0, 0, 0, 0, 0, 0, 0});
  map_builder::set_anims({{kAnimLoopF, 2, 4, {1, 2}}});
  for (size_t i = 0; i < layer_cell_count(); ++i)
    project.layers[0][i] = i % 6 == 5 ? anim_cell(0) : block_cell(static_cast<int>(i % 5));
}

// The dump drawn as the editor draws it, in the project's depth.
BitmapPtr editor_dump() {
  set_color_depth(project.screen_depth);
  colour_map_to_palette(project.colour_map.get());
  set_palette(project.palette);
  return render_layer_image();
}

// Pixels of `pic` (24-bit) that differ from the dump in the dump's own depth:
// at depth 8 the index's palette colour, at the others makecol of the
// picture's colour at that depth.
int differing_pixels(BITMAP* dump, const Picture& pic, int x0 = 0, int y0 = 0) {
  const int depth = bitmap_color_depth(dump);
  int differing = 0;
  for (int y = 0; y < dump->h; ++y)
    for (int x = 0; x < dump->w; ++x) {
      const int d = getpixel(dump, x, y);
      const uint32_t p = pic.at(x0 + x, y0 + y);
      const bool same = depth == 8
                            ? p == static_cast<uint32_t>(makecol32(getr8(d), getg8(d), getb8(d)))
                            : makecol_depth(depth, getr32(p), getg32(p), getb32(p)) == d;
      differing += !same;
    }
  return differing;
}

class RenderDepths : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override {
    reset_project();
    set_color_depth(8);
  }
  map_test::ScratchDir dir_;
};

TEST_P(RenderDepths, RenderEqualsTheEditorsDump) {
  make_project(GetParam());
  const std::string map = dir_ / "m.fmp";
  map_test::save_to(map);
  for (const char* out : {"r.tga", "r.png"}) {
    const ToolRun r = run_tool("render " + map + " " + (dir_ / out));
    ASSERT_EQ(r.status, 0) << r.out;
  }
  const Picture tga = tool_test::read_tga(map_test::read_file(dir_ / "r.tga"));
  const Picture png = tool_test::read_png(map_test::read_file(dir_ / "r.png"));
  ASSERT_EQ(tga.w, 48);
  ASSERT_EQ(tga.h, 32);
  EXPECT_EQ(png.px, tga.px);

  map_test::set_map_file_name(map);
  ASSERT_EQ(load_map(), 0);
  BitmapPtr dump = editor_dump();
  ASSERT_TRUE(dump);
  EXPECT_EQ(differing_pixels(dump.get(), tga), 0);
}

// Each tile of the tileset picture is its block drawn as the dump draws a
// cell of it.
TEST_P(RenderDepths, TilesetTilesEqualTheEditorsBlocks) {
  make_project(GetParam());
  const std::string map = dir_ / "m.fmp";
  map_test::save_to(map);
  const ToolRun r = run_tool("to-tmx " + map + " " + (dir_ / "t.tmx"));
  ASSERT_EQ(r.status, 0) << r.out;
  const Picture sheet = tool_test::read_png(map_test::read_file(dir_ / "t-tiles.png"));
  ASSERT_GT(sheet.w, 0);

  map_test::set_map_file_name(map);
  ASSERT_EQ(load_map(), 0);
  BitmapPtr dump = editor_dump();
  ASSERT_TRUE(dump);
  const int columns = sheet.w / 8;
  // Cells 0..4 of row 0 hold blocks 0..4.
  for (int block = 0; block < 5; ++block) {
    BitmapPtr cell(create_sub_bitmap(dump.get(), block * 8, 0, 8, 8));
    EXPECT_EQ(differing_pixels(cell.get(), sheet, block % columns * 8, block / columns * 8), 0)
        << "block " << block;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, RenderDepths, ::testing::Values(8, 15, 16, 24, 32));

// Layer 2 over layer 0: block 0 in its left half, foregrounds with holes
// (blocks 2..4, over graphic 2 or 1) and anims elsewhere.
void add_upper_layer() {
  int16_t* upper = map_builder::add_layer(2);
  for (int i = 0; i < 24; ++i) upper[i] = i % 6 < 3 ? 0 : block_cell(2 + i % 3);
  upper[23] = anim_cell(0);
}

// The dump of `layer` in the map's depth; with `block0_empty`, its block-0
// cells and its transparent pixels left as the mask colour for stacking.
BitmapPtr layer_dump(int layer, bool block0_empty) {
  project.current_layer = static_cast<int16_t>(layer);
  BitmapPtr dump = editor_dump();
  if (block0_empty)
    for (size_t i = 0; i < layer_cell_count(); ++i)
      if (project.current_cells()[i] == 0) {
        const int x = static_cast<int>(i % project.map_width) * 8;
        const int y = static_cast<int>(i / project.map_width) * 8;
        rectfill(dump.get(), x, y, x + 7, y + 7, bitmap_mask_color(dump.get()));
      }
  return dump;
}

class RenderChoices : public RenderDepths {
 protected:
  void SetUp() override {
    make_project(GetParam());
    add_upper_layer();
    map_ = dir_ / "m.fmp";
    map_test::save_to(map_);
  }
  Picture render(const std::string& options, bool alpha = false) {
    const std::string out = dir_ / "r.png";
    const ToolRun r = run_tool("render " + map_ + " " + out + " " + options);
    EXPECT_EQ(r.status, 0) << options << "\n" << r.out;
    return tool_test::read_png(map_test::read_file(out), alpha);
  }
  void reload() {
    map_test::set_map_file_name(map_);
    ASSERT_EQ(load_map(), 0);
  }
  std::string map_;
};

// The upper layer's transparent pixels (those masked drawing leaves out)
// show the lower one, which is drawn as its dump; block 0 is drawn as any
// other block.
TEST_P(RenderChoices, LayersStackBottomToTop) {
  const Picture pic = render("--layers 0,2");
  ASSERT_EQ(pic.w, 48);
  reload();
  BitmapPtr expected = layer_dump(0, false);
  BitmapPtr upper = layer_dump(2, false);
  masked_blit(upper.get(), expected.get(), 0, 0, 0, 0, 48, 32);
  EXPECT_EQ(differing_pixels(expected.get(), pic), 0);
  // The other order is another picture, unless nothing shows through.
  EXPECT_NE(render("--layers 2,0").px, pic.px);
  // One layer listed is the plain render of it.
  EXPECT_EQ(render("--layers 2").px, render("--layer 2").px);
}

// Block 0 draws nothing and every layer lets its transparent pixels
// through: alpha 0 exactly where no layer shows anything.
TEST_P(RenderChoices, Block0EmptyLeavesTransparentPixels) {
  const Picture pic = render("--layers 0,2 --block0-empty", true);
  ASSERT_EQ(pic.w, 48);
  reload();
  BitmapPtr expected = layer_dump(0, true);
  BitmapPtr upper = layer_dump(2, true);
  masked_blit(upper.get(), expected.get(), 0, 0, 0, 0, 48, 32);
  const int mask = bitmap_mask_color(expected.get());
  int clear = 0, wrong_alpha = 0;
  Picture colours = pic;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) {
      const bool transparent = getpixel(expected.get(), x, y) == mask;
      clear += transparent;
      const uint32_t a = pic.at(x, y) >> 24;
      wrong_alpha += a != (transparent ? 0u : 255u);
      // Only opaque pixels carry a colour to compare: a transparent one is
      // taken as the colour the mask colour reads as.
      if (transparent)
        colours.px[y * 48 + x] = GetParam() == 8 ? makecol32(getr8(mask), getg8(mask), getb8(mask))
                                                 : makecol32(255, 0, 255);
      else
        colours.px[y * 48 + x] = pic.at(x, y) & 0xFFFFFF;
    }
  EXPECT_GT(clear, 64);  // block 0 holds at least the cell (0, 0) of both layers
  EXPECT_EQ(wrong_alpha, 0);
  EXPECT_EQ(differing_pixels(expected.get(), colours), 0);
}

// Every pixel of the picture is an N x N square of the unscaled one.
TEST_P(RenderChoices, ScaleRepeatsEveryPixel) {
  const Picture one = render("--layers 0,2");
  const Picture three = render("--layers 0,2 --scale 3");
  ASSERT_EQ(three.w, 3 * one.w);
  ASSERT_EQ(three.h, 3 * one.h);
  int differing = 0;
  for (int y = 0; y < three.h; ++y)
    for (int x = 0; x < three.w; ++x) differing += three.at(x, y) != one.at(x / 3, y / 3);
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, RenderChoices, ::testing::Values(8, 15, 16, 24, 32));

}  // namespace
