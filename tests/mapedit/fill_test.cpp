#include "mapedit/fill.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "mapedit/selection.h"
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
      // Rows above it are marked before the fill reaches the row with -1.
      {"-1 cell enclosed rows below the start",
       {"000", "020", "0!0", "000"},
       1,
       0,
       {"333", "323", "3!3", "333"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_layer(c.before);
    select_block(3);
    EXPECT_TRUE(fill_area(c.x, c.y, false).filled);
    EXPECT_EQ(layer_rows(), c.after);
  }
}

// The fill in its plainest form, kept to pin what fill_area writes however it
// gets there: the region is the 4-connected set of cells equal to the start
// cell, found breadth first with a visited map; then its cells get their
// values row by row from the top, each row from the left (the order in which
// a scatter fill draws its two rand() numbers per cell), a pattern by the
// start cell's offset taken modulo the brush size.
std::vector<int16_t> reference_fill(std::vector<int16_t> cells, int w, int h, int x, int y,
                                    bool scatter) {
  const int k = project.current_brush;
  const bool plain = k < 1 || k > kBrushSlots;
  if (plain && !selection_fits_a_cell()) return cells;
  const int16_t target = cells[static_cast<size_t>(y) * w + x];
  std::vector<bool> in_region(cells.size(), false);
  std::deque<std::pair<int, int>> queue{{x, y}};
  in_region[static_cast<size_t>(y) * w + x] = true;
  while (!queue.empty()) {
    const auto [cx, cy] = queue.front();
    queue.pop_front();
    const std::pair<int, int> next[] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
    for (const auto& [nx, ny] : next) {
      if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      const size_t i = static_cast<size_t>(ny) * w + nx;
      if (in_region[i] || cells[i] != target) continue;
      in_region[i] = true;
      queue.push_back({nx, ny});
    }
  }
  const BrushBuffer* brush = plain ? nullptr : &project.brushes[k];
  const int bw = brush ? brush_width(*brush) : 0;
  const int bh = brush ? brush_height(*brush) : 0;
  const bool empty_brush = brush && (bw <= 0 || bh <= 0);
  for (int cy = 0; cy < h; ++cy)
    for (int cx = 0; cx < w; ++cx) {
      const size_t i = static_cast<size_t>(cy) * w + cx;
      if (!in_region[i]) continue;
      if (plain) {
        cells[i] = project.current_anim >= 0 && project.anim_area
                       ? anim_cell(project.current_anim)
                       : block_cell(project.current_block);
      } else if (empty_brush) {
        cells[i] = 0;
      } else if (scatter) {
        const int column = std::rand() % bw;
        const int row = std::rand() % bh;
        cells[i] = brush_cells(*brush)[row * bw + column];
      } else {
        const int column = (((cx - x) % bw) + bw) % bw;
        const int row = (((cy - y) % bh) + bh) % bh;
        cells[i] = brush_cells(*brush)[row * bw + column];
      }
    }
  return cells;
}

// Layers of a few values in clumps, so that regions are large and ragged,
// with holes, narrow necks and runs of every length.
std::vector<int16_t> random_layer(std::mt19937& gen, int w, int h,
                                  const std::vector<int16_t>& values, int clumping) {
  std::vector<int16_t> cells(static_cast<size_t>(w) * h);
  std::uniform_int_distribution<size_t> pick(0, values.size() - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      if (x > 0 && percent(gen) < clumping)
        cells[i] = cells[i - 1];
      else if (y > 0 && percent(gen) < clumping)
        cells[i] = cells[i - w];
      else
        cells[i] = values[pick(gen)];
    }
  return cells;
}

// Upright passages of 1 to 5 cells across between walls of 1 to 3, joined
// here and there by a row or by a cell of a wall left open: the fill follows
// passages straight on, and must stop where one widens, narrows or opens to
// the side.
std::vector<int16_t> passage_layer(std::mt19937& gen, int w, int h) {
  std::vector<int16_t> cells(static_cast<size_t>(w) * h, 0);
  std::uniform_int_distribution<int> passage(1, 5), wall(1, 3), percent(0, 99);
  for (int x = passage(gen); x < w;) {
    const int thickness = wall(gen);
    for (int c = x; c < std::min(w, x + thickness); ++c)
      for (int y = 0; y < h; ++y)
        if (percent(gen) >= 3) cells[static_cast<size_t>(y) * w + c] = block_cell(9);
    x += thickness + passage(gen);
  }
  for (int y = 0; y < h; ++y)
    if (percent(gen) < 8)
      for (int x = 0; x < w; ++x) cells[static_cast<size_t>(y) * w + x] = 0;
  return cells;
}

TEST_F(FillTest, WritesWhatACellByCellFillWritesOnRandomLayers) {
  struct LayerCase {
    int w, h;
    std::vector<int16_t> values;  // none: passages
    int clumping;
  };
  // One value is common enough in most layers for its regions to reach
  // across the layer, round the islands of the others.
  const LayerCase layers[] = {
      {1, 1, {0}, 0},
      {1, 37, {0, 32}, 60},
      {53, 1, {0, 32}, 60},
      {37, 23, {0, 0, 32}, 40},
      {64, 64, {0, 32}, 30},
      {64, 64, {0, 0, 0, 32, 64}, 30},
      {203, 151, {0, 0, 0, 32, -16}, 50},
      {129, 67, {0, 0, 0, 32}, 20},
      {41, 29, {0, -1, 0, 64}, 40},  // -1 cells, as a damaged file leaves them
      {61, 40, {}, 0},
      {97, 23, {}, 0},
  };
  struct Selection {
    const char* name;
    int brush;  // 0 = none
    int brush_w, brush_h;
    std::string brush_cells;  // as layer text
    int block, anim;
    bool anim_area;
    bool scatter;
  };
  const Selection selections[] = {
      {"block", 0, 0, 0, "", 3, -1, false, false},
      {"block of the target's value", 0, 0, 0, "", 1, -1, false, false},
      {"anim", 0, 0, 0, "", 3, 4, true, false},
      {"anim without an anim area", 0, 0, 0, "", 3, 4, false, false},
      {"1 x 1 pattern", 1, 1, 1, "5", 0, -1, false, false},
      {"4 x 4 pattern", 2, 4, 4, "0123456789abcdef", 0, -1, false, false},
      {"3 x 5 pattern with the target and -1", 3, 3, 5, "01!2301!230!123", 0, -1, false, false},
      {"17 x 3 pattern", 4, 17, 3, "0123456789abcdefg1234567890abcdefg234567890abcdefg1", 0, -1,
       false, false},
      {"4 x 4 scatter", 5, 4, 4, "0123456789abcdef", 0, -1, false, true},
      {"3 x 7 scatter", 6, 3, 7, "012345678901234567890", 0, -1, false, true},
      {"empty slot", 7, 0, 0, "", 3, 2, true, false},
  };
  std::mt19937 gen(20240607);
  int fills = 0;
  for (const LayerCase& l : layers) {
    const std::vector<int16_t> before = l.values.empty()
                                            ? passage_layer(gen, l.w, l.h)
                                            : random_layer(gen, l.w, l.h, l.values, l.clumping);
    std::uniform_int_distribution<int> col(0, l.w - 1), row(0, l.h - 1);
    const std::pair<int, int> starts[] = {
        {0, 0}, {l.w - 1, l.h - 1}, {col(gen), row(gen)}, {col(gen), row(gen)}};
    for (const Selection& s : selections)
      for (const auto& [x, y] : starts)
        for (const unsigned seed : {1u, 4242u, 77777u}) {
          if (!s.scatter && seed != 1u) continue;
          SCOPED_TRACE(testing::Message() << l.w << "x" << l.h << " " << s.name << " from " << x
                                          << "," << y << " seed " << seed);
          project.brushes[s.brush].reset();
          if (s.brush_w > 0) set_brush(s.brush, s.brush_w, s.brush_h, s.brush_cells);
          project.current_brush = static_cast<int16_t>(s.brush);
          project.current_block = static_cast<int16_t>(s.block);
          project.current_anim = static_cast<int16_t>(s.anim);
          project.anim_area.reset(s.anim_area ? new uint8_t[kAnimAreaSize]() : nullptr);
          project.map_width = static_cast<int16_t>(l.w);
          project.map_height = static_cast<int16_t>(l.h);

          std::srand(seed);
          const std::vector<int16_t> expected = reference_fill(before, l.w, l.h, x, y, s.scatter);
          const int rand_after_reference = std::rand();

          project.layers[0] = CellBuffer(new int16_t[before.size()]);
          std::copy(before.begin(), before.end(), project.layers[0].get());
          project.current_layer = 0;
          std::srand(seed);
          EXPECT_TRUE(fill_area(x, y, s.scatter).filled);
          EXPECT_EQ(std::rand(), rand_after_reference)
              << "rand() called a different number of times";
          const std::vector<int16_t> got(project.current_cells(),
                                         project.current_cells() + before.size());
          ASSERT_EQ(got, expected);
          ++fills;
        }
  }
  EXPECT_GT(fills, 400);
}

// A region large enough that the scattered fill shares its rows between
// threads in many stretches, each jumping ahead in rand()'s numbers: the
// cells and the numbers drawn are still those of one pass, row by row.
TEST_F(FillTest, ALargeScatterFillDrawsRandsNumbersInRowOrder) {
  constexpr int kW = 1600, kH = 900;
  std::mt19937 gen(5150);
  const std::vector<int16_t> before = random_layer(gen, kW, kH, {0, 0, 0, 0, 0, 32}, 30);
  project.map_width = kW;
  project.map_height = kH;
  struct Brush {
    int w, h;
    const char* cells;
  };
  for (const Brush& b : {Brush{3, 7, "012345678901234567890"}, Brush{4, 4, "0123456789abcdef"}}) {
    SCOPED_TRACE(testing::Message() << b.w << " x " << b.h << " brush");
    set_brush(3, b.w, b.h, b.cells);
    project.current_brush = 3;
    std::srand(31337);
    const std::vector<int16_t> expected = reference_fill(before, kW, kH, 0, 0, true);
    const int rand_after_reference = std::rand();
    size_t changed = 0;
    for (size_t i = 0; i < before.size(); ++i) changed += expected[i] != before[i];
    ASSERT_GT(changed, 1000000u) << "the region must reach over several stretches of rows";

    project.layers[0] = CellBuffer(new int16_t[before.size()]);
    std::copy(before.begin(), before.end(), project.layers[0].get());
    project.current_layer = 0;
    std::srand(31337);
    EXPECT_TRUE(fill_area(0, 0, true).filled);
    EXPECT_EQ(std::rand(), rand_after_reference) << "rand() called a different number of times";
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), project.current_cells()));
  }
}

// Rows of more marked cells than the numbers drawn at a time: a row's numbers
// come in several draws, and still in the order of one pass.
TEST_F(FillTest, AScatterFillOfRowsLongerThanOneDrawKeepsRandsOrder) {
  constexpr int kW = 9000, kH = 7;
  std::mt19937 gen(77);
  for (const std::vector<int16_t>& before :
       {std::vector<int16_t>(static_cast<size_t>(kW) * kH, 0),
        random_layer(gen, kW, kH, {0, 0, 0, 0, 0, 0, 0, 32}, 0)}) {
    project.map_width = kW;
    project.map_height = kH;
    set_brush(3, 3, 7, "012345678901234567890");
    project.current_brush = 3;
    std::srand(4242);
    const std::vector<int16_t> expected = reference_fill(before, kW, kH, 0, 0, true);
    const int rand_after_reference = std::rand();
    project.layers[0] = CellBuffer(new int16_t[before.size()]);
    std::copy(before.begin(), before.end(), project.layers[0].get());
    project.current_layer = 0;
    std::srand(4242);
    EXPECT_TRUE(fill_area(0, 0, true).filled);
    EXPECT_EQ(std::rand(), rand_after_reference) << "rand() called a different number of times";
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), project.current_cells()));
  }
}

// The scans for a run's ends look at several cells at once; a wall cell at
// every column of one row and the next, filled from either row, finds each
// end wherever it lies in such a group of cells.
TEST_F(FillTest, RunsEndWhereverTheirLastCellLies) {
  constexpr int kW = 70;
  select_block(3);
  int fills = 0;
  for (int p = 0; p < kW; ++p)
    for (int q = 0; q < kW; ++q)
      for (const int start_row : {0, 1}) {
        std::vector<int16_t> before(2 * kW, 0);
        before[p] = block_cell(9);
        before[kW + q] = block_cell(9);
        const int x = start_row == 0 ? (p + kW / 2) % kW : (q + kW / 2) % kW;
        if (before[static_cast<size_t>(start_row) * kW + x] != 0) continue;
        const std::vector<int16_t> expected = reference_fill(before, kW, 2, x, start_row, false);
        project.map_width = kW;
        project.map_height = 2;
        project.layers[0] = CellBuffer(new int16_t[before.size()]);
        std::copy(before.begin(), before.end(), project.layers[0].get());
        project.current_layer = 0;
        fill_area(x, start_row, false);
        ASSERT_EQ(
            std::vector<int16_t>(project.current_cells(), project.current_cells() + before.size()),
            expected)
            << "walls at " << p << " and " << q << ", start " << x << "," << start_row;
        ++fills;
      }
  EXPECT_GT(fills, 9000);
}

// A fill that may keep at most `limit` spans waiting completes exactly when
// the unlimited fill never had more waiting; otherwise it leaves the layer as
// it was. Runs followed straight on through a passage count as waiting like
// any other.
TEST_F(FillTest, ASpanLimitBelowThePeakLeavesTheLayerAndAtThePeakFills) {
  std::mt19937 gen(99);
  struct Case {
    const char* name;
    Rows rows;
  };
  std::vector<Case> cases = {
      {"serpentine maze", serpentine_maze(60, 5, 3)},
      {"passages",
       {"0000000000", "0900909090", "0900909090", "0900009090", "0999999090", "0000000000"}},
  };
  for (int n = 0; n < 4; ++n) {
    const std::vector<int16_t> cells = random_layer(gen, 47, 31, {0, 0, 0, 32}, 30 + 10 * n);
    Rows rows(31, std::string(47, ' '));
    for (int y = 0; y < 31; ++y)
      for (int x = 0; x < 47; ++x) rows[y][x] = char_from_cell(cells[y * 47 + x]);
    cases.push_back({"random", rows});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_layer(c.rows);
    select_block(1);
    const FillResult unlimited = fill_area(0, 0, false);
    ASSERT_TRUE(unlimited.filled);
    const Rows filled = layer_rows();
    const size_t peak = unlimited.peak_pending_spans;
    ASSERT_GT(peak, 1u);

    set_layer(c.rows);
    const FillResult below = fill_area(0, 0, false, peak - 1);
    EXPECT_FALSE(below.filled);
    EXPECT_EQ(layer_rows(), c.rows);

    set_layer(c.rows);
    const FillResult at = fill_area(0, 0, false, peak);
    EXPECT_TRUE(at.filled);
    EXPECT_EQ(at.peak_pending_spans, peak);
    EXPECT_EQ(layer_rows(), filled);
  }
}

// A brush whose rows, laid out along a wide region, would take too much
// memory is tiled cell by cell instead, with the same result.
TEST_F(FillTest, ATallBrushOnAWideRegionTilesAsAnyOther) {
  const int w = 1100, h = 7;
  std::vector<int16_t> before(static_cast<size_t>(w) * h, 0);
  for (int x = 0; x < w; x += 7) before[3 * w + x] = block_cell(9);  // a dotted wall
  std::string brush;
  for (int i = 0; i < 1000; ++i) brush += static_cast<char>('a' + i % 26);
  set_brush(3, 1, 1000, brush);
  project.map_width = w;
  project.map_height = h;
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{517, 3}, std::pair{w - 1, h - 1}}) {
    SCOPED_TRACE(testing::Message() << "from " << x << "," << y);
    const std::vector<int16_t> expected = reference_fill(before, w, h, x, y, false);
    project.layers[0] = CellBuffer(new int16_t[before.size()]);
    std::copy(before.begin(), before.end(), project.layers[0].get());
    project.current_layer = 0;
    EXPECT_TRUE(fill_area(x, y, false).filled);
    EXPECT_EQ(std::vector<int16_t>(project.current_cells(), project.current_cells() + before.size()),
              expected);
  }
}

}  // namespace
