#include "mapedit/map_view.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "blocks/import_cut.h"
#include "draw/tile_draw.h"
#include "editor_fixture.h"
#include "gfxedit/graphic_editor.h"
#include "gfxedit/graphic_store.h"
#include "mapedit/panel.h"
#include "model/empty_project.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"

namespace {

using editor_test::add_anim;
using editor_test::EditorTest;
using editor_test::Geometry;

constexpr int kUntouched = 7;  // what the screen held before the view was drawn

struct ViewCase {
  const char* name;
  Geometry g;
  int view_x, view_y;
  int columns, rows;  // whole blocks the view shows
};

class MapViewCells : public EditorTest, public ::testing::WithParamInterface<ViewCase> {};

// Every whole block of the map area shows the map cell it stands for, or
// colour 0 where there is none; the strips narrower or lower than a block and
// the panel (but for the counters) keep what they had.
TEST_P(MapViewCells, ShowsWholeBlocksFromTheViewPosition) {
  const ViewCase& c = GetParam();
  open(c.g);
  project.view_x = static_cast<int16_t>(c.view_x);
  project.view_y = static_cast<int16_t>(c.view_y);
  clear_to_color(screen, kUntouched);

  draw_map_view();

  EXPECT_EQ(view_columns(), c.columns);
  EXPECT_EQ(view_rows(), c.rows);
  for (int row = 0; row < c.rows; ++row) {
    for (int column = 0; column < c.columns; ++column) {
      const int mx = c.view_x + column, my = c.view_y + row;
      const bool on_map = mx >= 0 && my >= 0 && mx < c.g.map_w && my < c.g.map_h;
      const int want = on_map ? block_colour(pattern_block(mx, my)) : 0;
      ASSERT_TRUE(cell_is(column, row, want)) << "screen cell " << column << ", " << row;
    }
  }
  const int right = c.columns * c.g.bw, bottom = c.rows * c.g.bh;
  const int ph = project.panel_height;
  if (right < c.g.sw) {
    EXPECT_TRUE(harness.area_is(right, 0, c.g.sw - right, bottom, kUntouched));
  }
  if (bottom < c.g.sh - ph) {
    EXPECT_TRUE(harness.area_is(0, bottom, c.g.sw, c.g.sh - ph - bottom, kUntouched));
  }
  const int counters = ph == 32 ? 96 : 48;
  EXPECT_TRUE(harness.area_is(0, c.g.sh - ph, c.g.sw - counters, ph, kUntouched));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, MapViewCells,
    ::testing::Values(
        ViewCase{"320x200_blocks16", {320, 200, 16, 16, 40, 30}, 3, 2, 20, 11},
        ViewCase{"640x480_blocks32", {640, 480, 32, 32, 40, 30}, 3, 2, 20, 14},
        ViewCase{"partial_strips_right_and_below", {320, 200, 24, 24, 40, 30}, 0, 0, 13, 7},
        ViewCase{"map_smaller_than_view", {320, 200, 16, 16, 16, 8}, 0, 0, 20, 11},
        ViewCase{"scrolled_small_map", {320, 200, 16, 16, 16, 8}, 10, 5, 20, 11},
        ViewCase{"view_beyond_the_map", {320, 200, 16, 16, 16, 8}, 100, 100, 20, 11},
        ViewCase{"view_before_the_map", {320, 200, 16, 16, 40, 30}, -3, -2, 20, 11}),
    harness::case_name);

TEST_F(MapViewCells, AnimCellsShowTheirReferenceBlockAndTheLetterOnlyWhileRevealed) {
  open({});
  add_anim(5, {6, 7});
  cell(2, 1) = anim_cell(0);
  const int x = 2 * 16, y = 16;

  draw_map_view();
  EXPECT_TRUE(cell_is(2, 1, block_colour(5)));

  project.reveal_anims = 1;
  draw_map_view();
  EXPECT_TRUE(text_at(x + 4, y + 4, "A"));
  EXPECT_TRUE(harness.area_is(x, y, 16, 4, block_colour(5)));
  EXPECT_TRUE(cell_is(1, 1, block_colour(pattern_block(1, 1))));  // still blocks get no letter
  EXPECT_TRUE(cell_is(3, 1, block_colour(pattern_block(3, 1))));
}

// The view copies composed pictures of the block structures; the
// pixels must be those of drawing every cell's structure directly, at every
// depth and for block lines of every length the copy treats apart, with
// foregrounds masked and a background that draws nothing.
struct PictureCase {
  const char* name;
  int depth;
  int block;  // width and height
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class MapViewPictures : public EditorTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(MapViewPictures, SameAsDrawingEachCellsStructure) {
  const int depth = GetParam().depth, b = GetParam().block;
  open({320, 200, b, b, 40, 30});
  project.map_depth = project.screen_depth = static_cast<int16_t>(depth);
  harness.use_screen(320, 200, depth);
  set_ui_colours();
  const int size = graphic_size();
  const int bpp = bytes_per_pixel(depth);
  std::mt19937 rng(static_cast<unsigned>(depth));
  for (int n = 0; n < 6; ++n) {
    uint8_t* p = project.graphics.get() + n * size;
    for (int i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(rng());
    // A quarter of each foreground's pixels transparent: index 0, or pink.
    const std::vector<uint8_t> pink = map_builder::stored_transparent_pixel(depth);
    for (int i = 0; i < size / bpp; ++i)
      if (n >= 3 && rng() % 4 == 0) std::memcpy(p + i * bpp, pink.data(), bpp);
  }
  auto block = [](int bg, int fg1, int fg2, int fg3) {
    BlockRecord r{};
    r.bg_offset = bg;
    r.fg1_offset = fg1;
    r.fg2_offset = fg2;
    r.fg3_offset = fg3;
    return r;
  };
  const BlockRecord blocks[] = {
      block(0, 0, 0, 0),  // background only
      block(size, 3 * size, 0, 0), block(2 * size, 3 * size, 4 * size, 5 * size),
      block(kGraphicsStoreSize, 4 * size, 0, 0),  // a background that draws nothing
  };
  for (int n = 0; n < 4; ++n) store_block_record(n, blocks[n]);
  add_anim(2, {1});
  for (int y = 0; y < project.map_height; ++y)
    for (int x = 0; x < project.map_width; ++x)
      cell(x, y) = (x + y) % 7 == 6 ? anim_cell(0) : block_cell((x * 7 + y) % 4);

  // The same old picture under both, so that what shows through matches.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) putpixel(screen, x, y, makecol(x % 256, y, (x * y) % 256));
  BitmapPtr want = copy_of_screen();
  for (int row = 0; row < view_rows(); ++row)
    for (int column = 0; column < view_columns(); ++column)
      draw_block_structure(cell_static_block(cell(column, row)), want.get(), column * b, row * b);

  draw_map_view();
  EXPECT_TRUE(unchanged(want.get(), 0, 0, 320, 200 - project.panel_height));
}

INSTANTIATE_TEST_SUITE_P(Depths, MapViewPictures,
                         ::testing::Values(PictureCase{"8", 8, 16}, PictureCase{"15", 15, 16},
                                           PictureCase{"16", 16, 16}, PictureCase{"24", 24, 16},
                                           PictureCase{"32", 32, 16},
                                           PictureCase{"8_bytes_a_line", 8, 8},
                                           PictureCase{"128_bytes_a_line", 32, 32},
                                           PictureCase{"odd_length_lines", 8, 13},
                                           PictureCase{"lines_of_8_byte_pieces", 8, 24}),
                         harness::case_name);

// The view keeps its pictures from one redraw to the next; every way the
// program changes blocks or graphics must still show at the next redraw.
// A case may first set up what its change needs, then makes the change as
// the program does.
struct ProgramChange {
  const char* name;
  std::function<void()> prepare;
  std::function<void(harness::ScriptedBackend& script)> change;
};

void PrintTo(const ProgramChange& c, std::ostream* os) { *os << c.name; }

class MapViewAfterChanges : public EditorTest,
                            public ::testing::WithParamInterface<ProgramChange> {};

TEST_P(MapViewAfterChanges, ShowTheChangeAtTheNextRedraw) {
  const ProgramChange& c = GetParam();
  open({});
  if (c.prepare) c.prepare();
  draw_map_view();
  BitmapPtr before = copy_of_screen();

  c.change(harness);
  BitmapPtr want = copy_of_screen();
  for (int row = 0; row < 11; ++row)
    for (int column = 0; column < 20; ++column)
      draw_block_structure(cell_static_block(cell(column, row)), want.get(), column * 16, row * 16);
  bool shows_the_change = false;
  for (int y = 0; y < 176 && !shows_the_change; ++y)
    for (int x = 0; x < 320; ++x)
      if (getpixel(want.get(), x, y) != getpixel(before.get(), x, y)) shows_the_change = true;
  ASSERT_TRUE(shows_the_change) << "the change must show in the view";

  draw_map_view();
  EXPECT_TRUE(unchanged(want.get(), 0, 0, 320, 176));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapViewAfterChanges,
    ::testing::Values(
        ProgramChange{"graphic_editor_clears_a_graphic",
                      {},
                      [](harness::ScriptedBackend& script) {
                        script.idle();
                        script.click(127, 193);  // "Clr", in the current colour 0
                        script.press(KEY_ESC);
                        run_graphic_editor(3);
                      }},
        ProgramChange{"graphics_manager_deletes_a_graphic",
                      {},
                      [](harness::ScriptedBackend&) { delete_graphic(2); }},
        ProgramChange{"graphics_manager_copies_a_graphic_where_a_block_looks",
                      [] {
                        BlockRecord r{};
                        r.bg_offset = project.graphic_count * graphic_size();  // past the last
                        store_block_record(4, r);
                      },
                      [](harness::ScriptedBackend&) { add_graphic_copy(1); }},
        ProgramChange{
            "import_replaces_the_graphics",
            {},
            [](harness::ScriptedBackend&) {
              PALETTE palette;
              BitmapPtr picture = load_import_picture(
                  (std::string(ZORWICK_SOURCE_DIR) + "/tests/fixtures/import/grid_pal.bmp").c_str(),
                  palette);
              ASSERT_TRUE(picture);
              cut_picture(picture.get(), palette, ImportMode::kReplace);
            }},
        ProgramChange{"new_project_of_the_same_sizes",
                      {},
                      [](harness::ScriptedBackend&) {
                        reset_project();
                        project.block_width = project.block_height = 16;
                        project.map_width = 40;
                        project.map_height = 30;
                        project.map_depth = project.screen_depth = 8;
                        ASSERT_EQ(create_empty_project(), 0);
                      }},
        ProgramChange{"block_record_edited",
                      {},
                      [](harness::ScriptedBackend&) {
                        BlockRecord r = block_record(5);
                        r.bg_offset = 2 * graphic_size();
                        store_block_record(5, r);
                      }}),
    harness::case_name);

// The copy straight into the screen's lines must keep to the bitmap, as
// blit does: within its clipping rectangle, and inside a screen smaller than
// the size the project asks for.
TEST_F(MapViewCells, KeepsToTheScreensClippingAndSize) {
  open({});
  clear_to_color(screen, kUntouched);
  set_clip_rect(screen, 0, 0, 99, 199);
  draw_map_view();
  EXPECT_TRUE(cell_is(5, 3, block_colour(pattern_block(5, 3))));
  EXPECT_TRUE(harness.area_is(100, 0, 220, 176, kUntouched));

  harness.use_screen(300, 190, 8);
  draw_map_view();  // 20 x 11 cells of 16 x 16 asked for, 18.75 x 11.9 there
  EXPECT_TRUE(cell_is(17, 10, block_colour(pattern_block(17, 10))));
  EXPECT_EQ(harness.pixel(299, 0), block_colour(pattern_block(18, 0)));
}

// --- the map cursor ------------------------------------------------------------

struct CursorCase {
  const char* name;
  Geometry g;
  int label_x, digits_x, x_row, y_row;  // back from the right edge, up from the bottom
};

class MapCursor : public EditorTest, public ::testing::WithParamInterface<CursorCase> {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    open(GetParam().g);
    project.view_x = 5;
    project.view_y = 2;
    draw_map_view();
  }
  static void point_at(int x, int y) {
    mouse_x = x;
    mouse_y = y;
    update_map_cursor();
  }
  // The middle of screen cell (column, row).
  static void point_at_cell(int column, int row) {
    point_at(column * project.block_width + project.block_width / 2,
             row * project.block_height + project.block_height / 2);
  }
  bool counters_show(const char* x_digits, const char* y_digits) const {
    const CursorCase& c = GetParam();
    const int sw = c.g.sw, sh = c.g.sh;
    return text_at(sw - c.label_x, sh - c.x_row, "X") &&
           text_at(sw - c.label_x, sh - c.y_row, "Y") &&
           text_at(sw - c.digits_x, sh - c.x_row, x_digits) &&
           text_at(sw - c.digits_x, sh - c.y_row, y_digits);
  }
  // A paper X edged with ink: corners and the centre on the diagonals are
  // paper, the pixels beside a corner ink, and the rest of the cell the block.
  bool cross_at(int column, int row) const {
    const int bw = project.block_width, bh = project.block_height;
    const int x = column * bw, y = row * bh;
    const int block = block_colour(pattern_block(project.view_x + column, project.view_y + row));
    return harness.pixel(x, y) == kPaper && harness.pixel(x + bw - 1, y + bh - 1) == kPaper &&
           harness.pixel(x + bw - 1, y) == kPaper &&
           harness.pixel(x + bw / 2, y + bh / 2) == kPaper && harness.pixel(x + 1, y) == kInk &&
           harness.pixel(x, y + 1) == kInk && harness.pixel(x + bw - 2, y) == kInk &&
           harness.pixel(x + bw / 2, y + 2) == block && harness.pixel(x + 2, y + bh / 2) == block;
  }
};

TEST_P(MapCursor, CrossAndDigitsFollowTheMouseCellByCell) {
  project.grid_on = -1;
  point_at_cell(2, 3);
  EXPECT_TRUE(counters_show("0007", "0005"));
  EXPECT_TRUE(cross_at(2, 3));

  // Within the same cell nothing is drawn at all.
  const int sw = GetParam().g.sw, sh = GetParam().g.sh;
  rectfill(screen, sw - 20, sh - 4, sw - 1, sh - 1, kUntouched);
  BitmapPtr before = copy_of_screen();
  point_at(2 * project.block_width, 3 * project.block_height + project.block_height - 1);
  EXPECT_TRUE(unchanged(before.get(), 0, 0, sw, sh));

  // The next cell gets the cross and the digits; the old cell is itself again.
  point_at_cell(3, 3);
  EXPECT_TRUE(counters_show("0008", "0005"));
  EXPECT_TRUE(cross_at(3, 3));
  EXPECT_TRUE(cell_is(2, 3, block_colour(pattern_block(7, 5))));
}

TEST_P(MapCursor, WithTheGridOffOnlyTheDigitsChange) {
  point_at_cell(4, 1);
  EXPECT_TRUE(counters_show("0009", "0003"));
  EXPECT_TRUE(cell_is(4, 1, block_colour(pattern_block(9, 3))));
}

TEST_P(MapCursor, OverThePanelTheBoxShowsNoDigitsAndNoCross) {
  project.grid_on = -1;
  point_at_cell(1, 1);
  const CursorCase& c = GetParam();
  point_at(24, c.g.sh - 2);
  EXPECT_TRUE(cell_is(1, 1, block_colour(pattern_block(6, 3))));
  EXPECT_TRUE(text_at(c.g.sw - c.label_x, c.g.sh - c.x_row, "X"));
  EXPECT_TRUE(harness.area_is(c.g.sw - c.digits_x, c.g.sh - c.x_row, c.digits_x, 8, kPaper));
  EXPECT_TRUE(harness.area_is(c.g.sw - c.digits_x, c.g.sh - c.y_row, c.digits_x,
                              std::min(8, c.y_row), kPaper));
  // The panel rows keep their pixels: the cross is never drawn there.
  EXPECT_TRUE(harness.area_is(0, c.g.sh - project.panel_height, 48, project.panel_height, 0));
}

// A full redraw covers the cross and the panel's "0000": both come back for
// the cell under the mouse even though the mouse has not moved.
TEST_P(MapCursor, AFullRedrawShowsThePositionAndTheCrossAgain) {
  project.grid_on = -1;
  point_at_cell(2, 3);
  clear_bitmap(screen);
  draw_map_counters("0000", "0000");
  draw_map_view();
  EXPECT_TRUE(counters_show("0007", "0005"));
  EXPECT_TRUE(cross_at(2, 3));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, MapCursor,
    ::testing::Values(CursorCase{"narrow", {320, 200, 16, 16, 40, 30}, 47, 31, 15, 7},
                      CursorCase{"wide", {640, 480, 32, 32, 40, 30}, 90, 40, 26, 12}),
    harness::case_name);

TEST_F(MapViewCells, ACrossLeftBeyondASmallMapIsErasedToTheViewsBackground) {
  open({320, 200, 16, 16, 16, 8});
  project.grid_on = -1;
  draw_map_view();
  mouse_x = 17 * 16 + 8;
  mouse_y = 2 * 16 + 8;
  update_map_cursor();
  EXPECT_EQ(harness.pixel(17 * 16, 2 * 16), kPaper);
  mouse_x = 3 * 16 + 8;
  update_map_cursor();
  EXPECT_TRUE(cell_is(17, 2, 0));
}

}  // namespace
