// A scroll (scroll_map_view) keeps the pixels still in sight and draws only
// the cells coming into sight: whatever the depth, the zoom, the move and
// the map, the screen afterwards must hold exactly what drawing the whole
// view there holds, the cross included; and after anything that changed
// what the cells look like, the scroll must draw them all again.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "draw/view_geometry.h"
#include "editor_fixture.h"
#include "mapedit/map_view.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"

namespace {

using editor_test::add_anim;
using editor_test::EditorTest;

class MapScroll : public EditorTest {
 protected:
  // A map of random pixels at `depth`: blocks with masked foregrounds, one
  // whose background draws nothing, anim cells, and a layer 1 over layer 0
  // that is block 0 in most places.
  void open_random(int depth, int map_w, int map_h) {
    open({320, 200, 16, 16, map_w, map_h});
    project.map_depth = project.screen_depth = static_cast<int16_t>(depth);
    harness.use_screen(320, 200, depth);
    set_ui_colours();
    std::mt19937 rng(static_cast<unsigned>(depth));
    editor_test::set_random_structures(rng);
    add_anim(2, {1});
    for (int y = 0; y < map_h; ++y)
      for (int x = 0; x < map_w; ++x)
        cell(x, y) = rng() % 9 == 0 ? anim_cell(0) : block_cell(static_cast<int>(rng() % 4));
    int16_t* upper = map_builder::add_layer(1);
    for (int i = 0; i < map_w * map_h; ++i)
      upper[i] = rng() % 3 == 0 ? block_cell(1 + static_cast<int>(rng() % 2)) : 0;
  }

  // The cross at screen cell (column, row), with the grid on.
  static void point_at_cell(int column, int row) {
    const ViewGeometry v = current_view();
    project.grid_on = -1;
    mouse_x = v.cell_left(column) + v.cell_width / 2;
    mouse_y = v.cell_top(row) + v.cell_height / 2;
    update_map_cursor();
  }

  // The map area after the scroll, against the whole view drawn at the
  // same place.
  static void expect_whole_view_drawn(const std::string& what) {
    const BitmapPtr scrolled = copy_of_screen();
    draw_map_view();
    const ViewGeometry v = current_view();
    for (int y = 0; y < v.area_height; ++y)
      for (int x = 0; x < v.screen_width; ++x)
        ASSERT_EQ(getpixel(scrolled.get(), x, y), getpixel(screen, x, y))
            << what << ": pixel " << x << ", " << y;
  }
};

struct MoveCase {
  const char* name;
  int depth;
  int zoom_level;
  int dx, dy;
  bool below;  // layer 1 current, with the layers below shown
  int map_w = 200, map_h = 150;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MapScrollMoves : public MapScroll, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MapScrollMoves, ShowsWhatTheWholeViewShowsThere) {
  const MoveCase& c = GetParam();
  open_random(c.depth, c.map_w, c.map_h);
  if (c.below) {
    project.current_layer = 1;
    project.show_layers_below = true;
  }
  project.zoom_level = static_cast<int16_t>(c.zoom_level);
  project.view_x = project.view_y = 40;
  draw_map_view();
  point_at_cell(3, 2);
  // Twice: the second scroll moves what the first one drew.
  for (int step = 1; step <= 2; ++step) {
    scroll_map_view({project.view_x + c.dx, project.view_y + c.dy});
    ASSERT_EQ(project.view_x, 40 + step * c.dx);
    ASSERT_EQ(project.view_y, 40 + step * c.dy);
    expect_whole_view_drawn("scroll " + std::to_string(step));
  }
  project.show_layers_below = false;
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MapScrollMoves,
    ::testing::Values(
        MoveCase{"right_at_8", 8, 0, 1, 0, false}, MoveCase{"left_at_16", 16, 0, -1, 0, false},
        MoveCase{"down_at_32", 32, 0, 0, 1, false}, MoveCase{"up_at_24", 24, 0, 0, -1, false},
        MoveCase{"wheel_rows_at_15", 15, 0, 0, 3, false},
        MoveCase{"diagonal_at_a_half", 16, 1, 2, -3, false},
        MoveCase{"right_at_a_quarter_at_8", 8, 2, 1, 0, false},
        MoveCase{"down_at_an_eighth_at_32", 32, 3, 0, 1, false},
        MoveCase{"left_at_a_sixteenth_at_16", 16, 4, -1, 0, false},
        MoveCase{"a_drag_at_a_sixteenth_at_32", 32, 4, -37, 21, false},
        MoveCase{"layers_below_at_block_size", 16, 0, 1, 1, true},
        MoveCase{"layers_below_at_a_sixteenth", 8, 4, -2, 1, true},
        MoveCase{"a_screenful", 16, 0, 20, 0, false},
        // Narrower than the view: the columns right of the map are colour 0.
        MoveCase{"down_a_narrow_map", 16, 0, 0, 1, false, 50, 150},
        MoveCase{"down_a_narrow_map_zoomed", 32, 2, 0, 2, true, 50, 150}),
    harness::case_name);

// What the cells look like changed after the last redraw: the scroll must
// not keep the pixels of before.
struct ChangeCase {
  const char* name;
  void (*change)();
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class MapScrollAfterChanges : public MapScroll, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(MapScrollAfterChanges, DrawsEveryCellAgain) {
  open_random(16, 200, 150);
  project.current_layer = 1;
  project.show_layers_below = true;
  project.zoom_level = 2;
  project.view_x = project.view_y = 40;
  draw_map_view();
  GetParam().change();
  scroll_map_view({41, 40});
  expect_whole_view_drawn(GetParam().name);
  project.show_layers_below = false;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, MapScrollAfterChanges,
    ::testing::Values(ChangeCase{"graphic_edited",
                                 [] {
                                   std::memset(project.graphics.get() + graphic_size(), 0x5a,
                                               graphic_size());
                                   blocks_or_graphics_changed();
                                 }},
                      ChangeCase{"paper_colour", [] { project.ui_paper_colour ^= 0x1f; }},
                      ChangeCase{"layers_below_hidden", [] { project.show_layers_below = false; }},
                      ChangeCase{"other_layer_current", [] { project.current_layer = 0; }},
                      ChangeCase{"anim_marks_shown",
                                 [] {
                                   project.reveal_anims = 1;
                                   draw_map_view();
                                   project.reveal_anims = 0;
                                 }}),
    harness::case_name);

}  // namespace
