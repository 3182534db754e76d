#include "mapedit/fill.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mapkit/map_builder.h"
#include "model/project.h"
#include "model/records.h"

namespace {

// Layers and brushes are written as text by the map builder: a digit d is
// block d, a letter a.. is anim 0.., and '!' is the value -1, which only a
// damaged file puts in a layer (and which a fill uses as its mark).
using map_builder::char_from_cell;
using map_builder::layer_rows;
using map_builder::Rows;
using map_builder::set_brush;
using map_builder::set_layer;

class FillTest : public ::testing::Test {
 protected:
  void TearDown() override { reset_project(); }

  void select_block(int block) {
    project.current_brush = 0;
    project.current_anim = -1;
    project.current_block = static_cast<int16_t>(block);
  }
};

struct PlainFillCase {
  const char* name;
  Rows before;
  int x, y;
  int block, anim;  // the selection; anim -1 = a still block
  bool anim_area;
  Rows after;
};

TEST_F(FillTest, FillsTheFourConnectedRegionWithTheSelection) {
  const PlainFillCase cases[] = {
      {"whole layer", {"0000", "0000", "0000"}, 2, 1, 3, -1, false, {"3333", "3333", "3333"}},
      {"same block as the target", {"0020", "0220"}, 0, 0, 0, -1, false, {"0020", "0220"}},
      {"diagonal contact is no connection",
       {"0022", "0022", "2200", "2200"},
       0,
       0,
       5,
       -1,
       false,
       {"5522", "5522", "2200", "2200"}},
      {"equal cells walled in inside the region",
       {"00000", "02220", "02020", "02220", "00000"},
       0,
       0,
       5,
       -1,
       false,
       {"55555", "52225", "52025", "52225", "55555"}},
      {"U shape from the left arm",
       {"0202", "0202", "0002", "2222"},
       0,
       0,
       7,
       -1,
       false,
       {"7272", "7272", "7772", "2222"}},
      {"U shape from the right arm",
       {"0202", "0202", "0002", "2222"},
       2,
       0,
       7,
       -1,
       false,
       {"7272", "7272", "7772", "2222"}},
      // The run above starts left of the span, then a gap, then one more
      // matching cell still inside the span's columns.
      {"run above starting left of the span",
       {"000202", "220000", "222222"},
       5,
       1,
       4,
       -1,
       false,
       {"444242", "224444", "222222"}},
      {"anim with the anim area", {"00", "10"}, 0, 0, 0, 2, true, {"cc", "1c"}},
      {"anim without an anim area writes the block", {"00", "10"}, 0, 0, 6, 2, false, {"66", "16"}},
      {"start left of the map", {"00", "00"}, -1, 0, 3, -1, false, {"00", "00"}},
      {"start below the map", {"00", "00"}, 0, 2, 3, -1, false, {"00", "00"}},
      {"start right of the map", {"00", "00"}, 2, 0, 3, -1, false, {"00", "00"}},
  };
  for (const PlainFillCase& c : cases) {
    SCOPED_TRACE(c.name);
    set_layer(c.before);
    select_block(c.block);
    project.current_anim = static_cast<int16_t>(c.anim);
    if (c.anim_area) project.anim_area = ByteBuffer(new uint8_t[kAnimAreaSize]());
    fill_area(c.x, c.y, false);
    EXPECT_EQ(layer_rows(), c.after);
    project.anim_area.reset();
  }
}

TEST_F(FillTest, WithoutACurrentLayerNothingHappens) {
  project.map_width = 16;
  project.map_height = 8;
  EXPECT_FALSE(fill_area(0, 0, false).filled);
}

TEST_F(FillTest, ASelectionNoCellCanNameFillsNothing) {
  struct Case {
    int block, anim;
  };
  for (const Case c : {Case{1024, -1}, Case{2047, -1}, Case{0, 2048}}) {
    set_layer({"0000", "0000"});
    project.current_block = static_cast<int16_t>(c.block);
    project.current_anim = static_cast<int16_t>(c.anim);
    EXPECT_FALSE(fill_area(1, 1, false).filled) << c.block << " " << c.anim;
    EXPECT_EQ(layer_rows(), (Rows{"0000", "0000"})) << c.block << " " << c.anim;
  }
}

TEST_F(FillTest, PatternTilesTheBrushFromTheStartCellAndWritesItsZeroCells) {
  // Column 7 is a wall the region stops at.
  set_layer(Rows(8, "77777779"));
  set_brush(1, 2, 2,
            "10"
            "34");
  project.current_brush = 1;
  fill_area(3, 5, false);
  // Start (3, 5) gets brush cell (0, 0); (4, 5) and (2, 5) get (1, 0), the 0.
  EXPECT_EQ(layer_rows(), (Rows{"43434349", "01010109", "43434349", "01010109", "43434349",
                                "01010109", "43434349", "01010109"}));
}

TEST_F(FillTest, ScatterPicksEachCellWithTwoRandCallsInRowOrder) {
  const Rows before = {"000200", "020000", "002220", "000000"};
  set_layer(before);
  set_brush(2, 3, 2,
            "135"
            "246");
  project.current_brush = 2;
  const int16_t* brush = brush_cells(project.brushes[2]);

  std::srand(4242);
  Rows expected = before;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      if (before[y][x] != '0') continue;
      const int column = std::rand() % 3;
      const int row = std::rand() % 2;
      expected[y][x] = char_from_cell(brush[row * 3 + column]);
    }

  std::srand(4242);
  EXPECT_TRUE(fill_area(5, 3, true).filled);
  EXPECT_EQ(layer_rows(), expected);
}

TEST_F(FillTest, ABrushSlotWithoutCellsFallsBackToBlockZero) {
  struct Case {
    const char* name;
    int w, h;  // 0 x 0 = an empty slot
  };
  const Case cases[] = {{"empty slot", 0, 0}, {"zero width", 0, 3}, {"zero height", 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_layer({"5525", "5255"});
    project.brushes[4].reset();
    if (c.w || c.h) set_brush(4, c.w, c.h, "");
    project.current_brush = 4;
    project.current_anim = 3;
    project.current_block = 9;
    fill_area(0, 0, false);
    EXPECT_EQ(layer_rows(), (Rows{"0025", "0255"}));
    EXPECT_EQ(project.current_brush, 0);
    EXPECT_EQ(project.current_anim, -1);
    EXPECT_EQ(project.current_block, 0);
  }
}

// A serpentine corridor down the map: full rows joined alternately at the
// right and left edge, each with pockets one column wide hanging below it.
// The fill keeps the pockets of a corridor waiting while it follows the
// corridor onward, so their number adds up band after band.
Rows serpentine_maze(int width, int bands, int pocket_depth) {
  Rows rows;
  for (int b = 0; b < bands; ++b) {
    rows.push_back(std::string(width, '0'));  // the corridor
    const int link = b % 2 == 0 ? width - 1 : 0;
    for (int d = 0; d < pocket_depth; ++d) {
      std::string r(width, '9');
      for (int x = 0; x < width; x += 2) r[x] = '0';
      r[link] = '0';
      rows.push_back(r);
    }
    std::string wall(width, '9');
    wall[link] = '0';
    rows.push_back(wall);
  }
  rows.push_back(std::string(width, '0'));
  return rows;
}

Rows replace_all(Rows rows, char from, char to) {
  for (auto& r : rows)
    for (auto& ch : r)
      if (ch == from) ch = to;
  return rows;
}

TEST_F(FillTest, ARegionWithMoreThanTenThousandWaitingSpansIsFilledCompletely) {
  const Rows maze = serpentine_maze(2000, 24, 2);
  set_layer(maze);
  select_block(1);
  const FillResult result = fill_area(0, 0, false);
  EXPECT_TRUE(result.filled);
  EXPECT_GT(result.peak_pending_spans, 10000u) << "the maze no longer stresses the span list";
  EXPECT_EQ(layer_rows(), replace_all(maze, '0', '1'));
}

TEST_F(FillTest, AFillThatRunsOutOfSpansLeavesTheLayerAsItWas) {
  const Rows maze = serpentine_maze(200, 6, 3);
  set_layer(maze);
  select_block(1);
  const FillResult result = fill_area(0, 0, false, 50);
  EXPECT_FALSE(result.filled);
  EXPECT_EQ(layer_rows(), maze);
}

TEST_F(FillTest, CellsHoldingTheMarkValueAreNeverConfused) {
  // A damaged file can leave -1 cells in a layer; they must neither hang the
  // fill nor be rewritten when they lie outside the region.
  struct Case {
    const char* name;
    Rows before;
    int x, y;
    Rows after;
  };
  const Case cases[] = {
      {"region next to a -1 cell", {"00!0", "2222", "!000"}, 0, 0, {"33!0", "2222", "!000"}},
      {"region of -1 cells", {"!!0!", "2!22", "!000"}, 0, 0, {"330!", "2322", "!000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_layer(c.before);
    select_block(3);
    EXPECT_TRUE(fill_area(c.x, c.y, false).filled);
    EXPECT_EQ(layer_rows(), c.after);
  }
}

}  // namespace
