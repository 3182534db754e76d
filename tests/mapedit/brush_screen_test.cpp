// The brush screen driven as the user drives it: a slot number clicked on
// the panel, a drag over the map view, "Done". What each drag grabs, which
// brush is current afterwards, and what the screen shows meanwhile.
#include "mapedit/brush_screen.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <vector>

#include "mapkit/map_builder.h"
#include "model/project.h"
#include "model/records.h"
#include "support/harness.h"

namespace {

using harness::Point;

constexpr int kPaper = 255;
constexpr int kInk = 0;
constexpr int kBackdrop = 9;  // what the map editor left on the screen

BrushBuffer failing_allocator(size_t) { return nullptr; }

int16_t map_cell(int x, int y) { return static_cast<int16_t>(y * 100 + x); }

class BrushScreen : public harness::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    use_screen(320, 200, 16);
    use_map(40, 30, 2, 1);
  }
  void use_screen(int w, int h, int panel) {
    harness.use_screen(w, h, 8);
    clear_to_color(screen, kBackdrop);
    project.screen_width = static_cast<int16_t>(w);
    project.screen_height = static_cast<int16_t>(h);
    project.panel_height = static_cast<int16_t>(panel);
    project.ui_paper_colour = kPaper;
    project.ui_ink_colour = kInk;
  }
  // A map whose cells tell their positions apart, 16 x 16 blocks unless said.
  void use_map(int w, int h, int view_x, int view_y, int bh = 16) {
    project.block_width = 16;
    project.block_height = static_cast<int16_t>(bh);
    project.map_width = static_cast<int16_t>(w);
    project.map_height = static_cast<int16_t>(h);
    project.layers[0] = std::make_unique<int16_t[]>(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) project.layers[0][y * w + x] = map_cell(x, y);
    project.current_layer = 0;
    project.view_x = static_cast<int16_t>(view_x);
    project.view_y = static_cast<int16_t>(view_y);
  }
  static void give_brush(int slot, int16_t cell) { map_builder::set_brush(slot, 1, 1, {cell}); }

  // The screen's first wait for the button to be up.
  void open() { harness.idle(); }
  // A number of the 16-pixel panel on a 320 x 200 screen.
  void pick(int slot) {
    const int column_x[] = {230, 239, 248, 257};
    harness.click(column_x[(slot - 1) % 4], slot <= 4 ? 188 : 196);
  }
  void done() { harness.click(project.screen_width - 5, project.screen_height - 5); }
  void drag(const std::vector<Point>& cells) {
    harness.drag_cells(cells, project.block_width, project.block_height);
  }

  // Brush `slot` is the map rectangle (x, y) to (x + w - 1, y + h - 1).
  static ::testing::AssertionResult holds_map_rect(int slot, int x, int y, int w, int h) {
    const BrushBuffer& b = project.brushes[slot];
    if (!b) return ::testing::AssertionFailure() << "slot " << slot << " is empty";
    if (brush_width(b) != w || brush_height(b) != h)
      return ::testing::AssertionFailure() << "brush is " << brush_width(b) << " x "
                                           << brush_height(b) << ", expected " << w << " x " << h;
    for (int i = 0; i < h; ++i)
      for (int j = 0; j < w; ++j)
        if (brush_cells(b)[i * w + j] != map_cell(x + j, y + i))
          return ::testing::AssertionFailure()
                 << "brush cell (" << j << ", " << i << ") is " << brush_cells(b)[i * w + j];
    return ::testing::AssertionSuccess();
  }
};

struct GrabCase {
  const char* name;
  int block_height;
  int map_w, map_h, view_x, view_y;
  std::vector<Point> drag;  // screen cells
  bool grabs;
  int x, y, w, h;  // the map rectangle grabbed
};

void PrintTo(const GrabCase& c, std::ostream* os) { *os << c.name; }

const GrabCase kGrabCases[] = {
    {"from 3,2 to 1,5", 16, 40, 30, 2, 1, {{3, 2}, {1, 5}}, true, 3, 3, 3, 4},
    {"back across the anchor", 16, 40, 30, 2, 1, {{3, 2}, {6, 5}, {1, 1}}, true, 3, 2, 3, 2},
    {"a single click", 16, 40, 30, 2, 1, {{4, 4}}, true, 6, 5, 1, 1},
    {"the last row above the panel with bh 8",
     8,
     40,
     30,
     2,
     1,
     {{0, 19}, {0, 21}, {0, 22}},
     true,
     2,
     20,
     1,
     3},
    {"the row reaching the panel is not grabbed", 8, 40, 30, 2, 1, {{0, 22}}, false, 0, 0, 0, 0},
    {"a map smaller than the view limits the grab",
     16,
     10,
     5,
     0,
     0,
     {{8, 3}, {15, 9}},
     true,
     8,
     3,
     2,
     2},
    {"a press beyond the map's edge grabs nothing",
     16,
     10,
     5,
     0,
     0,
     {{12, 2}, {13, 1}},
     false,
     0,
     0,
     0,
     0},
};

class GrabCases : public BrushScreen, public ::testing::WithParamInterface<GrabCase> {};

TEST_P(GrabCases, TheSlotHoldsTheRectangleFromTheAnchorToTheLastCell) {
  const GrabCase& c = GetParam();
  use_map(c.map_w, c.map_h, c.view_x, c.view_y, c.block_height);
  open();
  pick(3);
  drag(c.drag);
  done();
  run_brush_screen();
  if (c.grabs) {
    EXPECT_TRUE(holds_map_rect(3, c.x, c.y, c.w, c.h));
    EXPECT_EQ(project.current_brush, 3);
  } else {
    EXPECT_FALSE(project.brushes[3]);
    EXPECT_EQ(project.current_brush, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Brushes, GrabCases, ::testing::ValuesIn(kGrabCases), harness::case_name);

// Between two passes of the grab the button can go up and the pointer move
// on; the brush is the rectangle that was outlined when the button went up.
TEST_F(BrushScreen, AReleaseSeenWithAMoveKeepsTheRectangleLastOutlined) {
  open();
  pick(3);
  harness.move(3 * 16 + 8, 2 * 16 + 8)
      .mouse_down()
      .move(5 * 16 + 8, 4 * 16 + 8)
      .release_at(9 * 16 + 8, 9 * 16 + 8);
  done();
  run_brush_screen();
  EXPECT_TRUE(holds_map_rect(3, 5, 3, 3, 3));
}

TEST_F(BrushScreen, LeavingAfterOnlyChoosingASlotRestoresTheEntryBrush) {
  give_brush(2, 64);
  project.current_brush = 2;
  open();
  pick(5);
  done();
  run_brush_screen();
  EXPECT_EQ(project.current_brush, 2);
  EXPECT_FALSE(project.brushes[5]);
}

TEST_F(BrushScreen, TheSlotGrabbedIntoLastStaysCurrent) {
  give_brush(2, 64);
  project.current_brush = 2;
  open();
  pick(3);
  drag({{1, 1}});
  pick(4);
  drag({{2, 2}, {3, 2}});
  pick(7);  // chosen, never grabbed into
  done();
  run_brush_screen();
  EXPECT_EQ(project.current_brush, 4);
  EXPECT_TRUE(holds_map_rect(3, 3, 2, 1, 1));
  EXPECT_TRUE(holds_map_rect(4, 4, 3, 2, 1));
  EXPECT_FALSE(project.brushes[7]);
}

TEST_F(BrushScreen, WithoutAChosenSlotAClickOnTheMapGrabsNothing) {
  open();
  drag({{1, 1}, {4, 4}});
  done();
  run_brush_screen();
  EXPECT_EQ(project.current_brush, 0);
  for (int slot = 1; slot <= kBrushSlots; ++slot) EXPECT_FALSE(project.brushes[slot]) << slot;
}

TEST_F(BrushScreen, ABrushThatCannotBeAllocatedLeavesItsSlotEmptyAndUnselected) {
  give_brush(2, 64);
  project.current_brush = 2;
  open();
  pick(2);
  drag({{1, 1}, {3, 3}});
  done();
  run_brush_screen(failing_allocator);
  EXPECT_FALSE(project.brushes[2]);
  EXPECT_EQ(project.current_brush, 0);
}

struct NumberCase {
  const char* name;
  int screen_w, screen_h, panel;
  Point click;
  int slot;  // 0: no number there
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

const NumberCase kNumberCases[] = {
    {"16 high, slot 1", 320, 200, 16, {227, 185}, 1},
    {"16 high, slot 4", 320, 200, 16, {260, 191}, 4},
    {"16 high, slot 5", 320, 200, 16, {233, 193}, 5},
    {"16 high, slot 8", 320, 200, 16, {254, 199}, 8},
    {"16 high, between two columns", 320, 200, 16, {234, 188}, 0},
    {"16 high, between the rows", 320, 200, 16, {230, 192}, 0},
    {"32 high, slot 1", 640, 480, 32, {391, 449}, 1},
    {"32 high, slot 6", 640, 480, 32, {424, 465}, 6},
    {"32 high, slot 8", 640, 480, 32, {464, 479}, 8},
    {"32 high, left of slot 1", 640, 480, 32, {390, 460}, 0},
};

class NumberCases : public BrushScreen, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberCases, ANumberClickChoosesTheSlotTheNextGrabFills) {
  const NumberCase& c = GetParam();
  use_screen(c.screen_w, c.screen_h, c.panel);
  open();
  harness.click(c.click.x, c.click.y);
  drag({{0, 0}});
  done();
  run_brush_screen();
  EXPECT_EQ(project.current_brush, c.slot);
  for (int slot = 1; slot <= kBrushSlots; ++slot)
    EXPECT_EQ(project.brushes[slot] != nullptr, slot == c.slot) << "slot " << slot;
}

INSTANTIATE_TEST_SUITE_P(Brushes, NumberCases, ::testing::ValuesIn(kNumberCases),
                         harness::case_name);

// Cells 1..2 by 1..2 outlined: left 16, top 16, right 47, bottom 47.
TEST_F(BrushScreen, TheGrabIsOutlinedAndTheMapRestoredAfterwards) {
  struct Probe {
    int x, y, colour;
  };
  const Probe outline[] = {
      {16, 47, kPaper},    {16, 16, kPaper},
      {47, 16, kPaper},  // left and top edges
      {17, 47, kInk},      {17, 17, kInk},
      {46, 17, kInk},  // the inner ink line along them
      {18, 47, kInk},      {47, 47, kInk},
      {47, 17, kInk},  // bottom and right edges
      {18, 46, kPaper},    {46, 46, kPaper},
      {46, 18, kPaper},  // the inner paper line along those
      {20, 20, kBackdrop}, {15, 15, kBackdrop},
      {48, 48, kBackdrop},
  };
  std::vector<Probe> seen;
  int digit_1 = -1, digit_3 = -1;  // the corners of the panel's "1" and "3"
  open();
  pick(1);
  harness.move(24, 24).mouse_down().move(40, 40).at_poll([&] {
    for (const Probe& p : outline) seen.push_back({p.x, p.y, harness.pixel(p.x, p.y)});
    digit_1 = harness.pixel(226, 185);
    digit_3 = harness.pixel(244, 185);
  });
  harness.mouse_up();
  done();
  run_brush_screen();

  ASSERT_EQ(seen.size(), std::size(outline));
  for (size_t i = 0; i < seen.size(); ++i)
    EXPECT_EQ(seen[i].colour, outline[i].colour)
        << "(" << outline[i].x << ", " << outline[i].y << ")";
  EXPECT_TRUE(holds_map_rect(1, 3, 2, 2, 2));
  EXPECT_TRUE(harness.area_is(0, 0, 320, 184, kBackdrop));
  // The numbers show slot 1 chosen: its digit reversed, the others not.
  EXPECT_EQ(digit_1, kInk);
  EXPECT_EQ(digit_3, kPaper);
  // The panel shows the screen's own bar: ink, with the paper "Done" box.
  EXPECT_EQ(harness.pixel(2, 198), kInk);
  EXPECT_TRUE(harness.area_is(272, 185, 48, 2, kPaper));
  EXPECT_EQ(harness.pixel(271, 190), kInk);
}

}  // namespace
