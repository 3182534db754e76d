/*
 * Checks the arithmetic and the refusals behind a map resize, with no screen or dialog. The grid
 * tests build a map in the global project with set_map(), call resize_map_layers() with an
 * allocator that suits the case, and compare the project with what the anchor rules give. That
 * project is shared by the tests, so it is reset after each one. The remaining tests pass plain
 * values to the helpers that read typed sizes, word the refusals, format a size and switch the
 * anchor.
 */
#include "mapedit/resize_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mapkit/map_builder.h"
#include "model/project.h"
#include "model/records.h"

namespace {

// Old cell (x, y) of layer n holds a value found nowhere else, never 0.
int16_t old_cell(int n, int x, int y, int width) {
  // Cell (19, 9) of layer 4 in a map 20 wide is 5000 + 180 + 19 + 1 = 5200. Values stay unique
  // while a map has at most 1000 cells; the largest here has 450.
  return static_cast<int16_t>((n + 1) * 1000 + y * width + x + 1);
}

// Hands out grids full of junk, so that every new cell must be written.
CellBuffer dirty_allocator(size_t cells) {
  CellBuffer grid = allocate_grid(cells);
  // 0x5A5A is 23130, above every value old_cell() gives in these tests and not 0, so a cell left
  // unwritten matches neither a copied cell nor a new one.
  std::fill_n(grid.get(), cells, int16_t{0x5A5A});
  return grid;
}

// Fails from the third grid on.
int grids_allowed = 0;
// Counts down grids_allowed, which a test must set first. With 2, the first two calls get grids,
// the third finds 0 and gets null, and so does every later call.
CellBuffer allocator_failing_third(size_t cells) {
  if (grids_allowed-- <= 0) return nullptr;
  return allocate_grid(cells);
}

class ResizeOpsTest : public ::testing::Test {
 protected:
  void TearDown() override { reset_project(); }

  // Layers not listed are left as they are, so they are absent only if the project was reset
  // before.
  void set_map(int width, int height, std::vector<int> layers, int current) {
    project.map_width = static_cast<int16_t>(width);
    project.map_height = static_cast<int16_t>(height);
    for (int n : layers) {
      project.layers[n] = CellBuffer(new int16_t[width * height]);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) project.layers[n][y * width + x] = old_cell(n, x, y, width);
    }
    project.current_layer = static_cast<int16_t>(current);
  }

  // Takes its size from the project, so it must follow set_map(). The zeros don't matter: the
  // tests only look at whether the copy is still there.
  void set_undo() {
    const size_t n = layer_cell_count();
    project.undo_cells = CellBuffer(new int16_t[n]());
  }
};

TEST_F(ResizeOpsTest, EveryLayerIsRebuiltWithTheOldCellsAtTheAnchor) {
  struct Case {
    const char* name;
    int anchor, w, h, new_w, new_h;
    // (dx, dy) is where the old map starts in the new one and (sx, sy) is the first old cell kept.
    // Growth along an axis uses the first pair, shrinking the second, so at least one of the two
    // is 0 on each axis.
    int dx, dy, sx, sy;  // worked out by hand from the anchor rules
  };
  // Anchors run 1 to 3 along the top, 4 to 6 across the middle and 7 to 9 along the bottom. An odd
  // difference is halved rounding down: from 20 to 25 columns leaves 2 new ones on the left and 3
  // on the right, and from 25 to 20 drops 2 on the left and 3 on the right.
  const Case cases[] = {
      {"5, growing by even amounts", 5, 20, 10, 24, 14, 2, 2, 0, 0},
      {"5, growing by odd amounts", 5, 20, 10, 25, 13, 2, 1, 0, 0},
      {"5, shrinking by odd amounts", 5, 25, 13, 20, 10, 0, 0, 2, 1},
      {"9, growing", 9, 20, 10, 30, 15, 10, 5, 0, 0},
      {"9, shrinking", 9, 30, 15, 20, 10, 0, 0, 10, 5},
      {"1, wider and shorter", 1, 20, 10, 27, 8, 0, 0, 0, 0},
      {"3, narrower and taller", 3, 20, 10, 16, 15, 0, 0, 4, 0},
      {"8, wider and shorter", 8, 20, 10, 27, 8, 3, 0, 0, 2},
      {"4, narrower and taller", 4, 21, 10, 16, 13, 0, 1, 0, 0},
      {"7, narrower and shorter", 7, 20, 10, 16, 8, 0, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_map(c.w, c.h, {0, 1, 4}, 4);
    set_undo();
    project.view_x = 3;
    project.view_y = 2;
    ASSERT_EQ(resize_map_layers(c.new_w, c.new_h, c.anchor, dirty_allocator),
              ResizeOutcome::kResized);

    EXPECT_EQ(project.map_width, c.new_w);
    EXPECT_EQ(project.map_height, c.new_h);
    for (int n = 0; n < kLayerCount; ++n) {
      if (n != 0 && n != 1 && n != 4) {
        EXPECT_FALSE(project.layers[n]) << "layer " << n << " stays absent";
        continue;
      }
      int wrong = 0;
      for (int y = 0; y < c.new_h; ++y)
        for (int x = 0; x < c.new_w; ++x) {
          // Goes back from a new cell to the old one it should hold. In "9, shrinking", new (0, 0)
          // is old (0 - 0 + 10, 0 - 0 + 5) = (10, 5).
          const int ox = x - c.dx + c.sx;
          const int oy = y - c.dy + c.sy;
          // The lower bounds reject cells before the old map, the upper ones cells past its end.
          // Growing from 20 to 25 columns with dx = 2, x = 22 gives ox = 20, which is outside, so
          // a 0 is wanted.
          const bool copied = x >= c.dx && y >= c.dy && ox < c.w && oy < c.h;
          const int16_t want = copied ? old_cell(n, ox, oy, c.w) : 0;
          // Mismatches are counted so that a misplaced layer gives one failure and not hundreds.
          wrong += project.layers[n][y * c.new_w + x] != want;
        }
      EXPECT_EQ(wrong, 0) << "layer " << n;
    }
    EXPECT_EQ(project.current_cells(), project.layers[4].get());
    EXPECT_EQ(project.view_x, 0);
    EXPECT_EQ(project.view_y, 0);
    EXPECT_FALSE(project.undo_cells);
    // TearDown() runs only after the last case, so each case clears the project for the next one
    // here.
    reset_project();
  }
}

TEST_F(ResizeOpsTest, BrushesAndAnimsAreNotTouched) {
  set_map(20, 10, {0}, 0);
  map_builder::set_brush(2, 2, 2, {32, 0, -16, 64});
  project.anim_area = ByteBuffer(new uint8_t[kAnimAreaSize]);
  // The cast keeps the low byte: i = 37 gives 259, stored as 3.
  for (int i = 0; i < kAnimAreaSize; ++i) project.anim_area[i] = static_cast<uint8_t>(i * 7);
  const std::vector<uint8_t> anims(project.anim_area.get(),
                                   project.anim_area.get() + kAnimAreaSize);

  ASSERT_EQ(resize_map_layers(40, 20, 5), ResizeOutcome::kResized);
  // A brush is stored as its width and height followed by its cells, six values for a 2 x 2 brush.
  EXPECT_EQ((std::vector<int16_t>(project.brushes[2].get(), project.brushes[2].get() + 6)),
            (std::vector<int16_t>{2, 2, 32, 0, -16, 64}));
  EXPECT_EQ(std::memcmp(project.anim_area.get(), anims.data(), kAnimAreaSize), 0);
}

// Three layers need three grids and the third is refused. The map can only stay whole if no old
// grid is given up before every new one has been obtained.
TEST_F(ResizeOpsTest, WithoutMemoryForEveryGridTheMapStaysAsItWas) {
  set_map(20, 10, {0, 1, 4}, 1);
  set_undo();
  const int16_t* grids[3] = {project.layers[0].get(), project.layers[1].get(),
                             project.layers[4].get()};
  grids_allowed = 2;
  EXPECT_EQ(resize_map_layers(30, 30, 5, allocator_failing_third), ResizeOutcome::kNoMemory);
  EXPECT_EQ(project.map_width, 20);
  EXPECT_EQ(project.map_height, 10);
  EXPECT_EQ(project.layers[0].get(), grids[0]);
  EXPECT_EQ(project.layers[1].get(), grids[1]);
  EXPECT_EQ(project.layers[4].get(), grids[2]);
  EXPECT_EQ(project.current_cells(), grids[1]);
  // The last cell, 9 * 20 + 19 = 199, shows that the contents are whole as well as the address.
  EXPECT_EQ(project.layers[4][199], old_cell(4, 19, 9, 20));
  EXPECT_TRUE(project.undo_cells) << "a refused resize keeps the undo copy";
}

TEST_F(ResizeOpsTest, SizesOutsideTheFieldsAndMinimaAreRefusedWithoutChange) {
  set_map(20, 10, {0}, 0);
  const int16_t* grid = project.layers[0].get();
  struct Case {
    int w, h;
    ResizeOutcome outcome;
  };
  // A negative width counts as too small. 86658 x 86658 is 7,509,608,964 cells, more than 32 bits
  // hold, so the sides must be judged before they are multiplied; both are too large, and the
  // width is the one reported.
  const Case cases[] = {
      {15, 10, ResizeOutcome::kWidthTooSmall},     {16, 7, ResizeOutcome::kHeightTooSmall},
      {-16, 10, ResizeOutcome::kWidthTooSmall},    {10000, 10, ResizeOutcome::kWidthTooLarge},
      {20, 10000, ResizeOutcome::kHeightTooLarge}, {86658, 86658, ResizeOutcome::kWidthTooLarge},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resize_map_layers(c.w, c.h, 5), c.outcome) << c.w << " x " << c.h;
    EXPECT_EQ(project.map_width, 20);
    EXPECT_EQ(project.map_height, 10);
    EXPECT_EQ(project.layers[0].get(), grid);
  }
  // With no map loaded, even a size within the limits is refused.
  reset_project();
  EXPECT_EQ(resize_map_layers(20, 10, 5), ResizeOutcome::kNoMap);
}

TEST_F(ResizeOpsTest, TypedSizesAreReadAsDecimalDigitsOnly) {
  struct Case {
    const char* width;
    const char* height;
    ResizeOutcome outcome;
    const char* message;
  };
  // An empty text reads as 0 and so is too small, not "no number". A space, a minus sign or a
  // letter anywhere refuses the text, even where digits come first, as in "1a00".
  const Case cases[] = {
      {"0016", "0008", ResizeOutcome::kResized, nullptr},
      {"0015", "0010", ResizeOutcome::kWidthTooSmall, "Map width too small (min 16)"},
      {"0016", "0007", ResizeOutcome::kHeightTooSmall, "Map height too small (min 8)"},
      {"", "0010", ResizeOutcome::kWidthTooSmall, "Map width too small (min 16)"},
      {"~~~~", "0010", ResizeOutcome::kWidthNotNumber, "Map width must be a number"},
      {"0020", "~~~~", ResizeOutcome::kHeightNotNumber, "Map height must be a number"},
      {"0015", "~~~~", ResizeOutcome::kWidthTooSmall, "Map width too small (min 16)"},
      {" 16", "0010", ResizeOutcome::kWidthNotNumber, "Map width must be a number"},
      {"1a00", "0010", ResizeOutcome::kWidthNotNumber, "Map width must be a number"},
      {"0020", "-010", ResizeOutcome::kHeightNotNumber, "Map height must be a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.width) + " x " + c.height);
    int w = -7, h = -7;
    const ResizeOutcome outcome = read_resize_request(c.width, c.height, w, h);
    EXPECT_EQ(outcome, c.outcome);
    const char* message = resize_outcome_message(outcome);
    // A std::string can't be made from a null pointer, so "no message" is compared as an empty
    // string.
    EXPECT_EQ(message ? std::string(message) : "", c.message ? std::string(c.message) : "");
  }
  int w = 0, h = 0;
  // Here kResized means only that both sizes were read and are within the limits. "0100" must give
  // 100: a leading zero doesn't make it octal, which would be 64.
  ASSERT_EQ(read_resize_request("9999", "0100", w, h), ResizeOutcome::kResized);
  EXPECT_EQ(w, 9999);
  EXPECT_EQ(h, 100);
  EXPECT_EQ(std::string(resize_outcome_message(ResizeOutcome::kNoMemory)),
            "Not enough memory to do this");
}

TEST_F(ResizeOpsTest, SizesAreShownAsFourDigits) {
  const std::pair<int, const char*> cases[] = {
      {100, "0100"}, {16, "0016"}, {8000, "8000"}, {12345, "9999"}, {-3, "0000"}};
  for (const auto& [size, text] : cases) {
    // Room for four digits and the terminator. The x's make sure that write_size_text() puts the
    // terminator there itself. Sizes outside 0 to 9999 are shown as the nearer limit.
    char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
    write_size_text(size, buffer);
    EXPECT_STREQ(buffer, text);
  }
}

TEST_F(ResizeOpsTest, PressingTheSelectedAnchorAgainReturnsToTheCentre) {
  int anchor = kCentreAnchor;
  std::vector<int> seen;
  // Each result is the next call's starting point: the second 3 finds 3 selected and gives 5,
  // while choosing 5 with 5 selected stays at 5.
  for (int chosen : {3, 3, 5, 9, 1, 1}) {
    anchor = toggle_anchor(anchor, chosen);
    seen.push_back(anchor);
  }
  EXPECT_EQ(seen, (std::vector<int>{3, 5, 5, 9, 1, 5}));
}

}  // namespace
