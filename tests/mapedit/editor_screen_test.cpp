// The map editor's full redraw: the palette from the colour map, the panel
// and the map view over a cleared screen.
#include "mapedit/editor_screen.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "model/project.h"

namespace {

using editor_test::EditorTest;

class FullRedraw : public EditorTest {};

TEST_F(FullRedraw, SetsThePaletteFromTheColourMapAndDrawsEverything) {
  open({});
  project.colour_map[3 * 7] = 40;
  project.colour_map[3 * 7 + 1] = 81;
  project.colour_map[3 * 7 + 2] = 255;
  clear_to_color(screen, 9);

  redraw_editor_screen();

  PALETTE pal;
  get_palette(pal);
  EXPECT_EQ(pal[7].r, 10);
  EXPECT_EQ(pal[7].g, 20);
  EXPECT_EQ(pal[7].b, 63);
  EXPECT_TRUE(cell_is(4, 2, block_colour(pattern_block(4, 2))));
  EXPECT_TRUE(harness.area_is(0, 176, 320, 8, 0));  // cleared below the last whole row
  EXPECT_TRUE(text_at(6, 185, "NEW", false, 7));
}

}  // namespace
