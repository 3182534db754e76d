// The colour panel's geometry and picks, its drawing, and the palette-entry
// dialogue with its live palette, OK and Cancel.
#include "gfxedit/colour_editor.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/project.h"
#include "platform/bitmap.h"
#include "support/harness.h"
#include "support/screen_text.h"

namespace {

// --- geometry ------------------------------------------------------------------

struct GridCase {
  // The name becomes the suffix of the test's name through harness::case_name, so it must be
  // unique within its suite and hold only letters, digits and underscores.
  std::string name;
  int sw, sh, bh;
  // The pitch of the cells and the grid's left edge. The 16 columns end at the right edge of the
  // screen: 320 - 16 * 9 = 176, 320 - 16 * 3 = 272 and 640 - 16 * 19 = 336.
  int cell, left;
};

// TEST_P and its instantiation find each other by the fixture's name, so each parameter type has
// an empty fixture of its own.
class PaletteGridGeometry : public ::testing::TestWithParam<GridCase> {};

TEST_P(PaletteGridGeometry, CellAndLeftEdge) {
  const GridCase& c = GetParam();
  const PaletteGrid g = palette_grid(c.sw, c.sh, c.bh);
  EXPECT_EQ(g.cell, c.cell);
  EXPECT_EQ(g.left, c.left);
}

INSTANTIATE_TEST_SUITE_P(Screens, PaletteGridGeometry,
                         ::testing::Values(GridCase{"small", 320, 200, 16, 9, 176},
                                           GridCase{"tall_blocks", 320, 200, 128, 3, 272},
                                           GridCase{"wide", 640, 480, 32, 19, 336}),
                         harness::case_name);

struct EntryCase {
  std::string name;
  int x, y;
  int entry;
};

class PaletteEntryAt : public ::testing::TestWithParam<EntryCase> {};

// An entry is row * 16 + column, so row 2, column 5 is 37. The gap at x = 184 counts for the cell
// on its right, but x = 319, right of the last cell, still counts for column 15.
TEST_P(PaletteEntryAt, OnTheSmallScreensGrid) {
  const EntryCase& c = GetParam();
  EXPECT_EQ(palette_entry_at(palette_grid(320, 200, 16), c.x, c.y), c.entry);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, PaletteEntryAt,
    ::testing::Values(EntryCase{"first_cell", 176, 11, 0}, EntryCase{"second_cell", 184, 11, 1},
                      EntryCase{"row_two", 176 + 5 * 9 + 4, 11 + 2 * 9 + 4, 37},
                      EntryCase{"last_column_last_row", 319, 153, 255},
                      EntryCase{"left_of_grid", 175, 50, -1}, EntryCase{"title_row", 200, 10, -1},
                      EntryCase{"below_grid", 200, 154, -1}),
    harness::case_name);

struct SliderCase {
  std::string name;
  int sw, sh, bh;
  // How many component values one pixel row stands for, and the number of rows. Their product is
  // 256 in each case.
  int step, rows;
};

class SliderGeometry : public ::testing::TestWithParam<SliderCase> {};

TEST_P(SliderGeometry, StepFromTheRoomAboveTheSwatch) {
  const SliderCase& c = GetParam();
  const ColourSliders s = colour_sliders(c.sw, c.sh, c.bh);
  EXPECT_EQ(s.step, c.step);
  EXPECT_EQ(s.rows(), c.rows);
}

// With a block height of 0 the change falls at a screen height of 288: one row less and the slider
// halves to 128 rows of two values.
INSTANTIATE_TEST_SUITE_P(Screens, SliderGeometry,
                         ::testing::Values(SliderCase{"tall", 640, 480, 32, 1, 256},
                                           SliderCase{"just_too_short", 640, 287, 0, 2, 128},
                                           SliderCase{"just_tall_enough", 640, 288, 0, 1, 256},
                                           SliderCase{"short", 320, 240, 16, 2, 128}),
                         harness::case_name);

struct SliderPressCase {
  std::string name;
  int sh;  // 480: one value a row; 240: two
  int x, y;
  bool picks;
  // The expected colour, read only when picks is true.
  int r, g, b;
};

class SliderColourAt : public ::testing::TestWithParam<SliderPressCase> {};

// At depth 24 components keep every value, so the slider's value shows as is.
TEST_P(SliderColourAt, ReplacesOneComponentOfTheCurrentColour) {
  const SliderPressCase& c = GetParam();
  const ColourSliders s = colour_sliders(640, c.sh, 16);
  // Three different components, so a press that changed the wrong one would show. At one value a
  // row, green at y = 104 gives 255 - (104 - 4) = 155 and leaves 10 and 30 alone.
  const int32_t current = makecol_depth(24, 10, 20, 30);
  const auto picked = slider_colour_at(s, c.x, c.y, current, 24);
  // This has to be an ASSERT: going on after a mismatch could dereference an empty optional below.
  ASSERT_EQ(picked.has_value(), c.picks);
  if (c.picks) {
    EXPECT_EQ(*picked, makecol_depth(24, c.r, c.g, c.b));
  }
}

// 640 wide: half 320, t = 64; red 352..416, green 448..512, blue 544..608.
INSTANTIATE_TEST_SUITE_P(
    Presses, SliderColourAt,
    ::testing::Values(SliderPressCase{"red_top_row", 480, 380, 4, true, 255, 20, 30},
                      SliderPressCase{"red_bottom_row", 480, 380, 259, true, 0, 20, 30},
                      SliderPressCase{"below_slider", 480, 380, 260, false, 0, 0, 0},
                      SliderPressCase{"above_slider", 480, 380, 3, false, 0, 0, 0},
                      SliderPressCase{"green", 480, 500, 104, true, 10, 155, 30},
                      SliderPressCase{"blue", 480, 600, 54, true, 10, 20, 205},
                      SliderPressCase{"on_left_edge", 480, 352, 50, false, 0, 0, 0},
                      SliderPressCase{"on_right_edge", 480, 416, 50, false, 0, 0, 0},
                      SliderPressCase{"between_sliders", 480, 430, 50, false, 0, 0, 0},
                      SliderPressCase{"step2_lowest_is_1", 240, 380, 4 + 127, true, 1, 20, 30},
                      SliderPressCase{"step2_second_row", 240, 380, 5, true, 253, 20, 30}),
    harness::case_name);

TEST(SwatchBox, StopsBesideThePreviewOrAtTheBlockHeight) {
  const SwatchBox small = swatch_box(320, 200, 16, 16);
  EXPECT_EQ(small.left, 164);
  EXPECT_EQ(small.top, 168);
  EXPECT_EQ(small.right, 176) << "as wide as the block is high";
  EXPECT_EQ(small.bottom, 184);
  // Half the width plus the block height would reach 160 + 128 = 288, so here the preview sets the
  // limit at 190. In the small case 160 + 16 = 176 is well short of it.
  const SwatchBox tall = swatch_box(320, 400, 128, 128);
  EXPECT_EQ(tall.right, 320 - 128 - 2) << "never under the preview";
}

// --- drawing -----------------------------------------------------------------

class ColourPanel : public harness::ScreenTest {
 protected:
  // Sets up the project and a screen of the same size and depth, then fills the screen with a
  // ground colour. Blocks stay 16 x 16, so the panel's layout varies only with the arguments.
  void open(int depth, int sw = 320, int sh = 200) {
    project.block_width = project.block_height = 16;
    project.map_depth = project.screen_depth = static_cast<int16_t>(depth);
    project.screen_width = static_cast<int16_t>(sw);
    project.screen_height = static_cast<int16_t>(sh);
    project.colour_map = std::make_unique<uint8_t[]>(kColourMapSize);
    // The bytes wrap at 256, so entry 40 starts as 88, 93, 98 and neighbouring entries differ.
    for (int i = 0; i < kColourMapSize; ++i) project.colour_map[i] = static_cast<uint8_t>(i * 5);
    colour_map_to_palette(project.colour_map.get());
    set_palette(project.palette);
    set_ui_colours();
    harness.use_screen(sw, sh, depth);
    // Pixels that still hold this colour after drawing show where the panel ends.
    clear_to_color(screen, depth == 8 ? 77 : makecol(1, 2, 3));
  }
  int paper() const { return project.ui_paper_colour; }
  int ink() const { return project.ui_ink_colour; }
};

TEST_F(ColourPanel, PaletteGridAtDepth8OnTheSmallScreen) {
  open(8);
  draw_colour_panel(18);  // row 1, column 2
  // The ink background from x = 175 to 319 and y = 0 to 156.
  EXPECT_EQ(harness.pixel(174, 50), 77);
  // The background starts one pixel left of the grid's left edge, 176.
  EXPECT_EQ(harness.pixel(175, 156), ink());
  EXPECT_EQ(harness.pixel(175, 157), 77);
  // Cells of 8 x 8 on a pitch of 9 from y = 11 to 153.
  EXPECT_TRUE(harness.area_is(176, 11, 8, 8, 0));
  EXPECT_EQ(harness.pixel(184, 11), ink()) << "the gap between cells";
  // Entry 55 is row 3, column 7, since 3 * 16 + 7 = 55.
  EXPECT_TRUE(harness.area_is(176 + 9 * 7, 11 + 9 * 3, 8, 8, 55));
  EXPECT_TRUE(harness.area_is(311, 146, 8, 8, 255)) << "entry 255, in the last cell";
  EXPECT_EQ(harness.pixel(319, 153), ink()) << "right of the last cell, which a press counts";
  // The current entry framed in paper one pixel outside its cell.
  EXPECT_EQ(harness.pixel(193, 19), paper());
  EXPECT_EQ(harness.pixel(202, 28), paper());
  EXPECT_EQ(harness.pixel(193 + 9, 19 + 9 + 9), ink()) << "no frame round other entries";
  // The swatch in the current colour.
  EXPECT_TRUE(harness.area_is(164, 168, 13, 17, 18));
}

TEST_F(ColourPanel, SlidersAtDepth16WithTwoValuesARow) {
  open(16);
  const int32_t col = makecol(248, 128, 0);
  draw_colour_panel(col);
  // 320 wide: red from x = 176 to 208; with s = 2 row 4 shows value 1 (255 - 1).
  EXPECT_EQ(harness.pixel(190, 4), makecol(254, 0, 0));
  EXPECT_EQ(harness.pixel(190, 131), makecol(0, 0, 0));
  EXPECT_EQ(harness.pixel(176, 60), harness.pixel(208, 60)) << "the line spans the range";
  // Markers in paper at (255 - component) / 2 + 3, the components as the
  // depth keeps them.
  EXPECT_EQ(harness.pixel(190, (255 - getr(col)) / 2 + 3), paper());
  EXPECT_EQ(harness.pixel(230, (255 - getg(col)) / 2 + 3), paper());
  // 255 / 2 + 3 is 130 in whole numbers.
  EXPECT_EQ(harness.pixel(290, 130), paper()) << "blue 0 sits at the bottom";
  EXPECT_TRUE(harness.area_is(164, 168, 13, 17, col));
}

TEST_F(ColourPanel, SliderValuesAreThreeDigitsUnderTheSliders) {
  // Depth 24 keeps 248, 8 and 96 unchanged, so the digits can be checked exactly.
  open(24, 640, 480);
  draw_colour_panel(makecol(248, 8, 96));
  // s = 1: the values stand at y = 264, each at its slider's left edge.
  EXPECT_TRUE(harness::text_at(352, 264, "248", paper(), ink()));
  EXPECT_TRUE(harness::text_at(448, 264, "008", paper(), ink()));
  EXPECT_TRUE(harness::text_at(544, 264, "096", paper(), ink()));
}

// --- the palette-entry dialogue ----------------------------------------------------

// On the small screen: cx = 160, cy = 100; the red slider's inside runs from
// x = 31 to 284 and y = 61 to 75, green's from y = 85 to 99, blue's 109 to 123.
constexpr harness::Point kOk = {160 + 128, 100 + 35};
constexpr harness::Point kCancel = {160 + 80, 100 + 35};
// The middle row of each slider's inside, for instance (61 + 75) / 2 = 68 for red.
constexpr int kRedY = 68, kGreenY = 92, kBlueY = 116;

class PaletteEntryDialogue : public ColourPanel {
 protected:
  // GoogleTest calls only the most derived SetUp, so the base one is called by hand, and first,
  // because open already uses the harness.
  void SetUp() override {
    ColourPanel::SetUp();
    open(8);
  }
  std::vector<uint8_t> colour_map() const {
    return {project.colour_map.get(), project.colour_map.get() + kColourMapSize};
  }
  // Reads the palette in use on the screen, not project.palette, so a test can tell whether a
  // change really reached the display.
  std::vector<RGB> screen_palette() const {
    PALETTE p;
    get_palette(p);
    return {p, p + PAL_SIZE};
  }
  // RGB has no comparison operator, so the three components are compared one by one. The second
  // list must be at least as long as the first.
  static bool same(const std::vector<RGB>& a, const std::vector<RGB>& b) {
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b) return false;
    return true;
  }
};

TEST_F(PaletteEntryDialogue, DragToTheRightEndGives253AndOkKeepsIt) {
  project.colour_map[3 * 40 + 1] = 255;  // green 255, set elsewhere, not touched here
  // The value is x less the inside's left edge, so the last point gives 284 - 31 = 253. The point
  // at 319 lies beyond the slider, and the drag comes back from it.
  harness.drag({{100, kRedY}, {250, kRedY}, {319, kRedY}, {284, kRedY}});
  // Input is scripted before the call, because the dialogue takes it while edit_palette_entry
  // runs.
  harness.click(kOk.x, kOk.y);
  edit_palette_entry(40);
  EXPECT_EQ(project.colour_map[3 * 40], 253);
  EXPECT_EQ(project.colour_map[3 * 40 + 1], 255);
  EXPECT_EQ(project.colour_map[3 * 40 + 2], (3 * 40 + 2) * 5 % 256);
  // Allegro palette components have six bits, so 253 becomes 63.
  EXPECT_EQ(project.palette[40].r, 253 >> 2);
  EXPECT_EQ(screen_palette()[40].r, 253 >> 2) << "the screen shows it";
}

TEST_F(PaletteEntryDialogue, CancelPutsTheEntryBackExactlyAfterALiveDrag) {
  const std::vector<uint8_t> map_before = colour_map();
  const std::vector<RGB> palette_before = screen_palette();
  harness.drag({{40, kRedY}, {200, kRedY}});
  harness.drag({{41, kGreenY}, {199, kGreenY}});
  // The button goes down without a release, so the checks below run in the middle of a drag. Red
  // and green still hold the values of the two finished drags.
  harness.move(150, kBlueY).mouse_down();
  harness.at_poll([&] {
    // While dragging the entry and the screen palette follow the sliders.
    EXPECT_EQ(project.colour_map[3 * 40], 200 - 31);
    EXPECT_EQ(project.colour_map[3 * 40 + 1], 199 - 31);
    EXPECT_EQ(project.colour_map[3 * 40 + 2], 150 - 31);
    EXPECT_EQ(screen_palette()[40].b, (150 - 31) >> 2);
  });
  harness.mouse_up();
  harness.click(kCancel.x, kCancel.y);
  edit_palette_entry(40);
  // The map is compared byte for byte because the palette cannot restore it: green 93 is 23 in six
  // bits, which would come back as 92.
  EXPECT_EQ(colour_map(), map_before);
  EXPECT_TRUE(same(screen_palette(), palette_before));
}

TEST_F(PaletteEntryDialogue, PressesOutsideButtonsAndSlidersDoNothing) {
  const std::vector<uint8_t> before = colour_map();
  harness.click(160 + 50, 100 + 35);  // inside Cancel's frame, left of where it acts
  harness.click(30, kRedY);           // on the red slider's frame
  // OK rather than Cancel, which would undo a wrong change and hide it.
  harness.click(kOk.x, kOk.y);
  edit_palette_entry(7);
  EXPECT_EQ(colour_map(), before);
}

TEST_F(PaletteEntryDialogue, DrawsTheSlidersAtTheEntrysValues) {
  project.colour_map[3 * 9] = 100;
  project.colour_map[3 * 9 + 1] = 0;
  project.colour_map[3 * 9 + 2] = 200;
  // The checks are queued ahead of the click, so they run while the dialogue is still open.
  harness.at_poll([&] {
    EXPECT_EQ(harness.pixel(31 + 100, kRedY), paper());
    EXPECT_EQ(harness.pixel(31 + 99, kRedY), 0);
    // A value of 0 puts the marker on the first column inside the slider.
    EXPECT_EQ(harness.pixel(31, kGreenY), paper());
    EXPECT_EQ(harness.pixel(31 + 200, kBlueY), paper());
    EXPECT_TRUE(harness.area_is(160 - 145, 100 + 28, 29, 14, 9)) << "the swatch";
  });
  harness.click(kOk.x, kOk.y);
  edit_palette_entry(9);
}

struct CautionCase {
  std::string name;
  int entry;
  bool caution;
};

// PaletteEntryDialogue already derives from testing::Test, so the parameter comes from
// WithParamInterface. TestWithParam would add a second Test base.
class Caution : public PaletteEntryDialogue, public ::testing::WithParamInterface<CautionCase> {};

TEST_P(Caution, LinesOnlyForTheEditorsOwnColours) {
  const CautionCase& c = GetParam();
  // Comparing with c.caution also checks that both lines are absent for an ordinary entry.
  harness.at_poll([&] {
    EXPECT_EQ(harness::text_at(0, 0, "Caution: This colour is being used", paper(), ink()),
              c.caution);
    EXPECT_EQ(harness::text_at(0, 10, "by Zorwick for display!", paper(), ink()), c.caution);
  });
  harness.click(kCancel.x, kCancel.y);
  edit_palette_entry(c.entry);
}

// The cases count on the ink being entry 0 and the paper entry 255 under the palette that open
// sets.
INSTANTIATE_TEST_SUITE_P(Entries, Caution,
                         ::testing::Values(CautionCase{"ink", 0, true},
                                           CautionCase{"paper", 255, true},
                                           CautionCase{"other", 7, false}),
                         harness::case_name);

}  // namespace
