// The graphic editor page under the harness: painting, the tools of its bar,
// the keys, and what it draws.
#include "gfxedit/graphic_editor.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "model/project.h"
#include "platform/bitmap.h"
#include "support/harness.h"
#include "support/screen_text.h"
#include "support/ctrl_keys.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A screen size and a block size with the magnification expected for them. The zoom is the smaller
// of what half the screen width and the rows above the bar allow: at 640 x 200 a 16 x 16 block
// could go to 320 / 16 = 20 across, but the height holds it to 11.
struct ZoomCase {
  std::string name;
  int sw, sh, bw, bh, zoom;
};

class Zoom : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(Zoom, FitsTheLeftHalfAndTheRowsAboveTheBar) {
  const ZoomCase& c = GetParam();
  EXPECT_EQ(graphic_zoom(c.sw, c.sh, c.bw, c.bh), c.zoom);
}

// On the 320-pixel screen 160 / 16 = 10 comes from the width. A block 255 rows high does not fit
// into 200 rows even once, so the division gives 0 and the zoom has to be raised to 1.
INSTANTIATE_TEST_SUITE_P(Screens, Zoom,
                         ::testing::Values(ZoomCase{"small_16", 320, 200, 16, 16, 10},
                                           ZoomCase{"small_128", 320, 200, 128, 128, 1},
                                           ZoomCase{"height_bound", 640, 200, 16, 16, 11},
                                           ZoomCase{"width_bound", 640, 480, 32, 16, 10},
                                           ZoomCase{"never_below_one", 320, 200, 8, 255, 1}),
                         harness::case_name);

// Bar buttons at a 320-pixel screen, at the middle of each press range.
constexpr int kBarY = 193;
constexpr int kRevertX = 30, kPltX = 90, kTX = 103, kClrX = 127, kFlhX = 159, kFlvX = 191,
              kRotX = 223, kPickX = 247, kAcceptX = 290;

// The input is scripted before the page runs: run_graphic_editor returns only when the page ends,
// so presses, moves and the closing ESC must be queued first. Checks after the call see the final
// pixels and screen; a state in between can be checked only from an at_poll callback queued among
// the steps.
class GraphicEditorTest : public harness::ScreenTest {
 protected:
  // Graphic 1 of three; its pixels are distinct, the others' bytes 0xEE.
  void open(int depth, int bw = 16, int bh = 16, int sw = 320, int sh = 200) {
    // Block size and depth come first, because graphic_size() is worked out from them and places
    // the three graphics filled below.
    project.block_width = static_cast<int16_t>(bw);
    project.block_height = static_cast<int16_t>(bh);
    project.map_depth = project.screen_depth = static_cast<int16_t>(depth);
    project.screen_width = static_cast<int16_t>(sw);
    project.screen_height = static_cast<int16_t>(sh);
    project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
    project.graphic_count = 3;
    std::memset(project.graphics.get(), 0xEE, 3 * graphic_size());
    // 7 is odd, so the 256 bytes of a 16 x 16 graphic at depth 8 take 256 different values: pixel
    // (0, 0) holds 1 and pixel (15, 15) holds 255 * 7 + 1 = 1786, which is 250 modulo 256.
    for (int i = 0; i < graphic_size(); ++i)
      project.graphics[graphic_size() + i] = static_cast<uint8_t>(i * 7 + 1);
    // At depth 8 a stored pixel is a palette index, so only this depth needs a colour map and a
    // palette.
    if (depth == 8) {
      project.colour_map = std::make_unique<uint8_t[]>(kColourMapSize);
      for (int i = 0; i < kColourMapSize; ++i) project.colour_map[i] = static_cast<uint8_t>(i);
      colour_map_to_palette(project.colour_map.get());
      set_palette(project.palette);
    }
    set_ui_colours();
    harness.use_screen(sw, sh, depth);
    harness.idle();  // the wait for the button to be up, on entry
  }
  // Taken from screen_depth, while graphic_size() follows map_depth; the offsets in pixel() fit
  // because open() sets both alike.
  int bpp() const { return bytes_per_pixel(project.screen_depth); }
  // Points into the live store, so a test can plant a value before or during the run and read
  // edits afterwards. At depth 16 pixel (1, 1) of graphic 1 lies at 512 + (16 + 1) * 2 = 546.
  uint8_t* pixel(int g, int x, int y) {
    return project.graphics.get() + g * graphic_size() + (y * project.block_width + x) * bpp();
  }
  Bytes bytes_at(int g, int x, int y) { return Bytes(pixel(g, x, y), pixel(g, x, y) + bpp()); }
  // A copy, unlike pixel(): taken before the run, it keeps the opening pixels for comparison with
  // the edited ones.
  Bytes graphic(int g) {
    return Bytes(project.graphics.get() + g * graphic_size(),
                 project.graphics.get() + (g + 1) * graphic_size());
  }
  // The centre of the magnified cell of graphic pixel (x, y).
  harness::Point cell(int x, int y, int z = 10) { return {x * z + z / 2, y * z + z / 2}; }
  // Relies on the default zoom of 10 in cell(), so it hits the right cell only on pages whose zoom
  // is 10.
  void click_cell(int x, int y) { harness.click(cell(x, y).x, cell(x, y).y); }
  void press_button(int x) { harness.click(x, kBarY); }
  void leave() { harness.press(KEY_ESC); }
};

TEST_F(GraphicEditorTest, MagnifiedCellsAndPreviewShowTheStoredPixels) {
  open(8);
  pixel(1, 15, 15)[0] = 9;
  pixel(1, 0, 0)[0] = 200;
  leave();
  run_graphic_editor(1);
  // z = 10: graphic pixel (15, 15) is the cell (150, 150) to (159, 159).
  EXPECT_TRUE(harness.area_is(150, 150, 10, 10, 9));
  EXPECT_TRUE(harness.area_is(0, 0, 10, 10, 200));
  EXPECT_NE(harness.pixel(160, 159), 9) << "the magnified graphic ends at x = 159";
  // The preview at its own size, its corner at (sw - bw, sh - bh - 16).
  EXPECT_EQ(harness.pixel(304, 168), 200);
  // The preview's far corner: 304 + 15 and 168 + 15.
  EXPECT_EQ(harness.pixel(319, 183), 9);
}

TEST_F(GraphicEditorTest, GridBevelsEachCellAndG_TogglesIt) {
  open(8);
  // Set after open() and before the run, since the page reads it when it draws.
  project.grid_on = -1;
  // Checked during the run, because the G press that follows takes the bevel away again. Cell (2,
  // 2) spans 20 to 29 both ways, so the four probes lie on its left, top, right and bottom edges.
  harness.idle().at_poll([&] {
    // Paper on the top and left edge of a cell, ink on the bottom and right.
    EXPECT_EQ(harness.pixel(20, 25), 255);
    EXPECT_EQ(harness.pixel(25, 20), 255);
    EXPECT_EQ(harness.pixel(29, 25), 0);
    EXPECT_EQ(harness.pixel(25, 29), 0);
  });
  harness.press(KEY_G);
  leave();
  run_graphic_editor(1);
  EXPECT_EQ(project.grid_on, 0);
  EXPECT_TRUE(harness.area_is(20, 20, 10, 10, pixel(1, 2, 2)[0])) << "no bevel once toggled off";
}

// 160 / 128 leaves a zoom of 1. A cell is then a single screen pixel with no room for a bevel, so
// the page itself sets grid_on to 0 and graphic pixel (5, 7) shows at screen (5, 7).
TEST_F(GraphicEditorTest, LargeBlocksSwitchTheGridOffAndDrawOnePixelPerPixel) {
  open(8, 128, 128);
  project.grid_on = -1;
  pixel(1, 5, 7)[0] = 42;
  leave();
  run_graphic_editor(1);
  EXPECT_EQ(project.grid_on, 0);
  EXPECT_EQ(harness.pixel(5, 7), 42);
  EXPECT_EQ(harness.pixel(127, 127), pixel(1, 127, 127)[0]);
}

TEST_F(GraphicEditorTest, PaintingWritesOncePerCellEntered) {
  open(8);
  // Pick palette entry 37 (row 2, column 5 of the grid at x = 176, pitch 9).
  harness.click(176 + 5 * 9 + 4, 11 + 2 * 9 + 4);
  // Down in cell (2, 3); while held in that cell the pixel is not written
  // again (the test puts another value there); then on into cell (3, 3).
  harness.move(cell(2, 3).x, cell(2, 3).y).mouse_down();
  // By this poll the press has been handled. The 5 put here is a sentinel: a second write in the
  // same cell would turn it back into 37.
  harness.at_poll([&] {
    EXPECT_EQ(pixel(1, 2, 3)[0], 37);
    pixel(1, 2, 3)[0] = 5;
  });
  // The first move goes to (28, 33), still inside cell (2, 3); the second, to (35, 35), enters
  // cell (3, 3) with the button still held and paints there.
  harness.move(cell(2, 3).x + 3, cell(2, 3).y - 2).move(cell(3, 3).x, cell(3, 3).y).mouse_up();
  leave();
  run_graphic_editor(1);
  EXPECT_EQ(pixel(1, 2, 3)[0], 5);
  EXPECT_EQ(pixel(1, 3, 3)[0], 37);
  EXPECT_TRUE(harness.area_is(30, 30, 10, 10, 37));
}

TEST_F(GraphicEditorTest, TransparentColourAtDepth16StoresPink) {
  open(16);
  press_button(kTX);
  click_cell(4, 5);
  leave();
  run_graphic_editor(1);
  // 255, 0, 255 packed as 5-6-5 bits is 0xF81F, stored with the high byte first.
  EXPECT_EQ(bytes_at(1, 4, 5), (Bytes{0xF8, 0x1F}));
}

// The bar differs by depth: the x that selects the transparent colour at depth 16 falls into the
// range of Plt at depth 8. The dialogue has to be closed by its OK before ESC can reach the page.
TEST_F(GraphicEditorTest, AtDepth8ThePressWhereTStandsOpensThePaletteDialogueInstead) {
  open(8);
  press_button(kTX);
  harness.click(160 + 128, 100 + 35);  // the dialogue's OK
  leave();
  run_graphic_editor(1);
  EXPECT_EQ(harness.pixel(kPltX, kBarY), 255) << "the Plt box, left of where T would stand";
  EXPECT_EQ(graphic(1)[0], 1) << "nothing painted";
}

TEST_F(GraphicEditorTest, PickFromTheGraphicTakesThePixelsValue) {
  open(16);
  pixel(1, 1, 1)[0] = 0x12;
  pixel(1, 1, 1)[1] = 0x34;
  press_button(kPickX);
  // This click only takes the colour; the next one paints with it. The source pixel is checked at
  // the end too, because the picking click must leave it as it was.
  click_cell(1, 1);
  click_cell(6, 2);
  leave();
  run_graphic_editor(1);
  EXPECT_EQ(bytes_at(1, 6, 2), (Bytes{0x12, 0x34}));
  EXPECT_EQ(bytes_at(1, 1, 1), (Bytes{0x12, 0x34}));
}

TEST_F(GraphicEditorTest, PickOutsideTheGraphicKeepsTheCurrentColour) {
  open(16);
  // Choosing pink first makes the current colour recognisable, so a pick that changed it would
  // show in the pixel painted below.
  press_button(kTX);
  press_button(kPickX);
  harness.click(165, 100);  // right of the graphic, left of the sliders
  click_cell(6, 2);
  leave();
  run_graphic_editor(1);
  EXPECT_EQ(bytes_at(1, 6, 2), (Bytes{0xF8, 0x1F}));
}

TEST_F(GraphicEditorTest, SliderPressSetsTheComponentThenPaintsIt) {
  open(16);
  // Red slider of a 320-pixel screen: x from 176 to 208; its top row is 255.
  harness.drag({{190, 60}, {190, 4}});
  click_cell(0, 0);
  leave();
  run_graphic_editor(1);
  // Red 255 keeps its five high bits, 31 << 11 = 0xF800; the other two components are 0.
  EXPECT_EQ(bytes_at(1, 0, 0), (Bytes{0xF8, 0x00}));
}

struct ToolCase {
  std::string name;
  int button_x;
  int marker_x, marker_y;  // where the marker pixel at (3, 1) ends
};

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the one of the fixture.
class GraphicTools : public GraphicEditorTest, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(GraphicTools, MoveTheMarkerPixelAndRedraw) {
  const ToolCase& c = GetParam();
  open(8);
  // Replaces the varied pattern by a uniform 1, so that the marker is the only 99 and its place
  // can be checked against the rest of the graphic.
  for (int i = 0; i < graphic_size(); ++i) project.graphics[graphic_size() + i] = 1;
  pixel(1, 3, 1)[0] = 99;
  press_button(c.button_x);
  leave();
  run_graphic_editor(1);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(pixel(1, x, y)[0], x == c.marker_x && y == c.marker_y ? 99 : 1) << x << "," << y;
  EXPECT_TRUE(harness.area_is(c.marker_x * 10, c.marker_y * 10, 10, 10, 99));
  EXPECT_EQ(graphic(2), Bytes(graphic_size(), 0xEE)) << "the next graphic is untouched";
}

// In a 16 x 16 graphic the marker at (3, 1) goes to (15 - 3, 1) when flipped across, to (3, 15 -
// 1) when flipped upright, and to (1, 15 - 3) by the quarter turn, which sends (x, y) to (y, 15 -
// x).
INSTANTIATE_TEST_SUITE_P(Buttons, GraphicTools,
                         ::testing::Values(ToolCase{"flip_h", kFlhX, 12, 1},
                                           ToolCase{"flip_v", kFlvX, 3, 14},
                                           ToolCase{"rotate", kRotX, 1, 12}),
                         harness::case_name);

TEST_F(GraphicEditorTest, ArrowKeysShiftWithWrapAround) {
  open(8);
  const Bytes before = graphic(1);
  const uint8_t corner = pixel(1, 15, 15)[0];
  // Right takes the pixel at (15, 15) to (0, 15), then down takes it to (0, 0).
  harness.press(KEY_RIGHT).press(KEY_DOWN);
  harness.idle().at_poll([&] {
    EXPECT_EQ(pixel(1, 0, 0)[0], corner) << "the last pixel wrapped to the first";
    EXPECT_TRUE(harness.area_is(0, 0, 10, 10, corner));
  });
  // The opposite shifts undo the first two exactly, since wrapping loses no pixel.
  harness.press(KEY_UP).press(KEY_LEFT);
  leave();
  run_graphic_editor(1);
  EXPECT_EQ(graphic(1), before);
}

TEST_F(GraphicEditorTest, ClearThenRevertBringsTheOpeningPixelsBack) {
  open(16);
  const Bytes before = graphic(1);
  press_button(kTX);
  press_button(kClrX);
  // Proves that the clear took effect; without it the test would pass even if neither button did
  // anything. A failing ASSERT here leaves only the callback, and the page runs on to its end.
  harness.idle().at_poll([&] {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(bytes_at(1, x, y), (Bytes{0xF8, 0x1F}));
  });
  press_button(kRevertX);
  leave();
  run_graphic_editor(1);
  EXPECT_EQ(graphic(1), before);
}

TEST_F(GraphicEditorTest, RotationOfANonSquareGraphicOnlySaysSo) {
  open(8, 16, 8);
  const Bytes before = graphic(1);
  press_button(kRotX);
  // The answer is queued after the press that raises the alert, in the order in which the page
  // will need them.
  harness.answer_alert(1);
  leave();
  run_graphic_editor(1);
  // Stops the test if no alert came, since alerts[0] would then not exist.
  ASSERT_EQ(harness.alerts.size(), 1u);
  EXPECT_EQ(harness.alerts[0], harness::alert_call("Only on square blocks!", nullptr, nullptr,
                                                   "&OK", nullptr, 'o', 0));
  EXPECT_EQ(graphic(1), before);
}

// The dialogue closes with the mouse above the palette grid. If that click also reached the page,
// the colour chosen before would be replaced and the final pixel would not be 37.
TEST_F(GraphicEditorTest, OkOverThePaletteGridKeepsTheCurrentColour) {
  open(8);
  harness.click(176 + 5 * 9 + 4, 11 + 2 * 9 + 4);  // entry 37
  press_button(kPltX);
  // The dialogue's OK at (cx + 128, cy + 35) lies over palette entry 219 of
  // the page beneath; releasing there must not pick it.
  harness.click(160 + 128, 100 + 35);
  click_cell(0, 0);
  leave();
  run_graphic_editor(1);
  EXPECT_EQ(pixel(1, 0, 0)[0], 37);
}

TEST_F(GraphicEditorTest, HelpShowsWhileF1IsHeldThenThePageIsRedrawn) {
  open(8);
  // The box covers 10 to 309 across and 10 to 189 down, so the probes sit just inside two opposite
  // corners. They must run while the key is held, as its release brings the page back.
  harness.key_down(KEY_F1).at_poll([&] {
    // The 300 x 180 box in paper at (10, 10).
    EXPECT_EQ(harness.pixel(12, 12), 255);
    EXPECT_EQ(harness.pixel(308, 188), 255);
  });
  harness.key_up(KEY_F1);
  leave();
  run_graphic_editor(1);
  EXPECT_TRUE(harness.area_is(0, 0, 10, 10, pixel(1, 0, 0)[0])) << "the page came back";
}

TEST_F(GraphicEditorTest, EscEndsThePageOnReleaseAndKeepsTheEdits) {
  open(8);
  // The pixel starts at 1, so finding 0 after the run proves both the stroke and that ESC did not
  // undo it.
  click_cell(0, 0);  // current colour 0
  // The key stays down for three steps without ending the page. The four idle steps after the
  // release are still left at the end, which shows that the release ended it.
  harness.key_down(KEY_ESC).idle(3).key_up(KEY_ESC).idle(4);
  run_graphic_editor(1);
  EXPECT_EQ(pixel(1, 0, 0)[0], 0);
  EXPECT_EQ(harness.steps_left(), 4u) << "it returned when ESC went up";
}

TEST_F(GraphicEditorTest, AcceptEndsThePage) {
  open(8);
  press_button(kAcceptX);
  harness.idle(2);
  run_graphic_editor(1);
  EXPECT_EQ(harness.steps_left(), 2u);
}

TEST_F(GraphicEditorTest, DisplaySwitchRedrawsThePage) {
  open(8);
  // Stands in for a switch away and back: the screen is spoilt with 77, a value that neither probe
  // below expects, and the flag is raised. The page must lower the flag and draw everything anew.
  harness.at_poll([] {
    rectfill(screen, 0, 0, 319, 199, 77);
    project.display_switched = 1;
  });
  leave();
  run_graphic_editor(1);
  EXPECT_EQ(project.display_switched, 0);
  EXPECT_EQ(harness.pixel(5, 5), pixel(1, 0, 0)[0]);
  EXPECT_EQ(harness.pixel(165, 150), 0) << "cleared where nothing is drawn";
}

TEST_F(GraphicEditorTest, GraphicZeroOrOutsideTheStoreOpensNothing) {
  open(8);
  // With three graphics, 3 is the first number past the end; 0 exists in the store but is refused
  // as well. No poll means that the call returned before reading any input.
  for (int n : {0, 3, -1}) run_graphic_editor(n);
  EXPECT_EQ(harness.polls(), 0);
}

// Every key of the page pressed with Ctrl does nothing of what it does alone:
// no shift of the pixels, no grid, no help, and only the plain ESC after it
// ends the page.
class GraphicEditorCtrlKeys : public GraphicEditorTest,
                              public ::testing::WithParamInterface<harness::CtrlCase> {};

TEST_P(GraphicEditorCtrlKeys, DoNothingOfWhatTheKeyDoesAlone) {
  open(8);
  const auto before = harness::press_with_ctrl(harness, GetParam().scancode, GetParam().shift);
  leave();
  run_graphic_editor(1);
  EXPECT_EQ(harness.steps_left(), 0u) << "it left on the plain ESC";
  harness::expect_unchanged_since(*before);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKey, GraphicEditorCtrlKeys,
    ::testing::Values(harness::CtrlCase{"g", KEY_G}, harness::CtrlCase{"f1", KEY_F1},
                      harness::CtrlCase{"esc", KEY_ESC}, harness::CtrlCase{"left", KEY_LEFT},
                      harness::CtrlCase{"right", KEY_RIGHT}, harness::CtrlCase{"up", KEY_UP},
                      harness::CtrlCase{"down", KEY_DOWN}),
    harness::case_name);

// --- steps of the visit: Ctrl+Z, Ctrl+Y ------------------------------------------

class GraphicSteps : public GraphicEditorTest {
 protected:
  void undo() { harness.press(KEY_Z, KB_CTRL_FLAG); }
  void redo() { harness.press(KEY_Y, KB_CTRL_FLAG); }
  void redo_with_shift_z() { harness.press(KEY_Z, KB_CTRL_FLAG | KB_SHIFT_FLAG); }
  // Checks at the next poll that graphic 1 holds `want` and its magnified
  // cells show it.
  void expect_graphic(const Bytes* want, const char* what) {
    harness.at_poll([this, want, what] {
      EXPECT_EQ(graphic(1), *want) << what;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
          ASSERT_TRUE(harness.area_is(x * 10, y * 10, 10, 10, pixel(1, x, y)[0]))
              << what << ": cell " << x << ", " << y;
    });
  }
  void keep_graphic(Bytes* into) {
    harness.at_poll([this, into] { *into = graphic(1); });
  }
  // A stroke of the current colour, 0, over three cells.
  void stroke() { harness.drag({cell(1, 1), cell(2, 1), cell(3, 2)}); }
};

// An edit of the page, scripted.
struct StepCase {
  const char* name;
  std::function<void(harness::ScriptedBackend&)> edit;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

auto bar_press(int x) {
  return [x](harness::ScriptedBackend& h) { h.click(x, kBarY); };
}

class GraphicStep : public GraphicSteps, public ::testing::WithParamInterface<StepCase> {};

// Each edit of the page is one step: Ctrl+Z undoes it whole and redraws,
// Ctrl+Y and Ctrl+Shift+Z redo it.
TEST_P(GraphicStep, IsUndoneAndRedoneWhole) {
  open(8);
  const Bytes before = graphic(1);
  Bytes after;
  GetParam().edit(harness);
  keep_graphic(&after);
  undo();
  expect_graphic(&before, "undone");
  redo();
  expect_graphic(&after, "redone");
  undo();
  redo_with_shift_z();
  expect_graphic(&after, "redone with Ctrl+Shift+Z");
  leave();
  run_graphic_editor(1);
  EXPECT_NE(after, before);
  EXPECT_EQ(graphic(1), after);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, GraphicStep,
    ::testing::Values(
        // Over three cells, in the current colour 0.
        StepCase{"stroke",
                 [](harness::ScriptedBackend& h) {
                   h.drag({{15, 15}, {25, 15}, {35, 25}});
                 }},
        StepCase{"clear", bar_press(kClrX)}, StepCase{"flip_h", bar_press(kFlhX)},
        StepCase{"flip_v", bar_press(kFlvX)}, StepCase{"rotate", bar_press(kRotX)},
        StepCase{"shift", [](harness::ScriptedBackend& h) { h.press(KEY_RIGHT); }}),
    harness::case_name);

// Steps go back and forth in order; a new edit drops the steps undone
// before it; Ctrl+Z and Ctrl+Y with no step left change nothing.
TEST_F(GraphicSteps, GoBackAndForthInOrderAndANewEditDropsTheUndone) {
  open(8);
  const Bytes start = graphic(1);
  Bytes stroked, flipped, cleared;
  stroke();
  keep_graphic(&stroked);
  press_button(kFlhX);
  keep_graphic(&flipped);
  undo();
  expect_graphic(&stroked, "the flip undone");
  undo();
  expect_graphic(&start, "the stroke undone");
  undo();
  expect_graphic(&start, "nothing more to undo");
  redo();
  expect_graphic(&stroked, "the stroke redone");
  press_button(kClrX);
  keep_graphic(&cleared);
  redo();
  expect_graphic(&cleared, "the flip is gone");
  undo();
  expect_graphic(&stroked, "the clear undone");
  leave();
  run_graphic_editor(1);
  EXPECT_NE(stroked, start);
  EXPECT_NE(flipped, stroked);
}

// Revert keeps its meaning, the graphic as the visit found it, and is a
// step of its own: Ctrl+Z brings back what it reverted. A Revert that
// changes nothing is no step.
TEST_F(GraphicSteps, RevertIsAStepThatCtrlZUndoes) {
  open(8);
  const Bytes start = graphic(1);
  Bytes stroked;
  stroke();
  keep_graphic(&stroked);
  press_button(kRevertX);
  expect_graphic(&start, "reverted");
  undo();
  expect_graphic(&stroked, "the revert undone");
  press_button(kRevertX);
  press_button(kRevertX);  // already as found: no step
  undo();
  expect_graphic(&stroked, "the second revert undone");
  undo();
  expect_graphic(&start, "the stroke undone");
  leave();
  run_graphic_editor(1);
  EXPECT_NE(stroked, start);
}

TEST_F(GraphicSteps, TheHelpPageNamesTheKeys) {
  open(8);
  bool shown = false;
  harness.key_down(KEY_F1).at_poll(
      [&] { shown = harness::text_at(10 + 16, 10 + 160, "Ctrl+Z = undo, Ctrl+Y = redo", 0, 255); });
  harness.key_up(KEY_F1);
  leave();
  run_graphic_editor(1);
  EXPECT_TRUE(shown);
}

// The steps belong to one visit: the next visit starts with none.
TEST_F(GraphicSteps, ANewVisitHasNoStepsToUndo) {
  open(8);
  stroke();
  leave();
  run_graphic_editor(1);
  const Bytes stroked = graphic(1);
  harness.idle();  // the wait for the button to be up, on entry
  undo();
  leave();
  run_graphic_editor(1);
  EXPECT_EQ(graphic(1), stroked);
}

}  // namespace
