// The graphic editor's pixel operations on small graphics whose pixels are
// letters, so that each expected picture reads as the case describes it.
#include "gfxedit/graphic_ops.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/project.h"
#include "support/harness.h"

namespace {

// A graphic of w x h pixels of bpp bytes, given as rows of letters: every
// byte of a pixel holds its letter, so a pixel moved as a whole keeps all its
// bytes alike and a torn pixel shows.
struct Picture {
  int w, h, bpp;
  std::vector<uint8_t> bytes;

  // Needs at least one row, as at(0) throws on an empty list, and rows of equal length, as only
  // the first sets the width. With bpp 3, "AB" becomes the six bytes AAABBB.
  Picture(int bpp_, const std::vector<std::string>& rows)
      : w(static_cast<int>(rows.at(0).size())), h(static_cast<int>(rows.size())), bpp(bpp_) {
    for (const std::string& row : rows)
      for (char c : row) bytes.insert(bytes.end(), bpp, static_cast<uint8_t>(c));
  }
  // Hands out a pointer into bytes, not a copy, so an operation on the view changes this picture
  // in place. The view is valid only while the picture lives.
  GraphicPixels view() { return {bytes.data(), w, h, bpp}; }
  // The rows back as letters; a pixel whose bytes differ reads '#'.
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (int y = 0; y < h; ++y) {
      std::string row;
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = bytes.data() + (y * w + x) * bpp;
        // Compares the other bytes of the pixel with its first; at one byte per pixel there is
        // nothing to compare and the pixel counts as whole.
        bool whole = true;
        for (int i = 1; i < bpp; ++i) whole = whole && p[i] == p[0];
        row += whole ? static_cast<char>(p[0]) : '#';
      }
      out.push_back(row);
    }
    return out;
  }
};

using Rows = std::vector<std::string>;

// An operation with the picture before and after it. Going through a plain function pointer lets
// one test body run operations whose results differ.
struct OpCase {
  std::string name;
  void (*op)(const GraphicPixels&);
  int bpp;
  Rows before;
  Rows after;
};

// These wrappers give the operations one signature. Where an operation reports success as a bool,
// the wrapper expects true, so a wrongful refusal fails the case in its own right and not only
// through the picture.
void do_flip_h(const GraphicPixels& g) { flip_horizontal(g); }
void do_flip_v(const GraphicPixels& g) { flip_vertical(g); }
void do_rotate(const GraphicPixels& g) { EXPECT_TRUE(rotate_quarter(g)); }
void do_left(const GraphicPixels& g) { shift_left(g); }
void do_right(const GraphicPixels& g) { shift_right(g); }
void do_up(const GraphicPixels& g) { EXPECT_TRUE(shift_up(g)); }
void do_down(const GraphicPixels& g) { EXPECT_TRUE(shift_down(g)); }

class PixelOps : public ::testing::TestWithParam<OpCase> {};

// The operation works on the picture's own bytes through the view, so reading p back gives the
// result. A pixel moved only in part reads '#', a letter that no expected picture contains.
TEST_P(PixelOps, MovePixelsWhole) {
  const OpCase& c = GetParam();
  Picture p(c.bpp, c.before);
  c.op(p.view());
  EXPECT_EQ(p.rows(), c.after);
}

// The pixel sizes from 1 to 4 bytes are spread over the cases. Shifts wrap within a row or a
// column: right turns ABCD into DABC, and the D does not pass to the next row. In the 4 x 4 turn
// (x, y) goes to (y, 3 - x), so B at (1, 0) lands at (0, 2) and F of the inner ring at (1, 2).
INSTANTIATE_TEST_SUITE_P(
    Tools, PixelOps,
    ::testing::Values(
        OpCase{"right_wraps_last_pixel", do_right, 1, {"ABCD", "EFGH"}, {"DABC", "HEFG"}},
        OpCase{"left_wraps_first_pixel", do_left, 2, {"ABCD", "EFGH"}, {"BCDA", "FGHE"}},
        OpCase{"up_moves_top_row_to_bottom", do_up, 3, {"AB", "CD", "EF"}, {"CD", "EF", "AB"}},
        OpCase{"down_moves_bottom_row_to_top", do_down, 4, {"AB", "CD", "EF"}, {"EF", "AB", "CD"}},
        OpCase{
            "flip_h_odd_width_keeps_middle", do_flip_h, 3, {"ABCDE", "FGHIJ"}, {"EDCBA", "JIHGF"}},
        OpCase{"flip_h_even_width", do_flip_h, 2, {"ABCD"}, {"DCBA"}},
        OpCase{
            "flip_v_odd_height_keeps_middle", do_flip_v, 2, {"AB", "CD", "EF"}, {"EF", "CD", "AB"}},
        OpCase{
            "flip_v_even_height", do_flip_v, 1, {"AB", "CD", "EF", "GH"}, {"GH", "EF", "CD", "AB"}},
        // A quarter turn anticlockwise as seen: the top-right pixel ends top
        // left, the top-left bottom left.
        OpCase{"rotate_2x2", do_rotate, 1, {"AB", "CD"}, {"BD", "AC"}},
        OpCase{
            "rotate_3x3_keeps_centre", do_rotate, 2, {"ABC", "DEF", "GHI"}, {"CFI", "BEH", "ADG"}},
        OpCase{"rotate_4x4_inner_ring",
               do_rotate,
               4,
               {"ABCD", "EFGH", "IJKL", "MNOP"},
               {"DHLP", "CGKO", "BFJN", "AEIM"}},
        OpCase{"one_column_shift_right_is_no_change", do_right, 2, {"A", "B"}, {"A", "B"}}),
    harness::case_name);

// Needs no expected picture of its own: four quarter turns in the same direction must add up to no
// change. The side of 5 gives two rings around a fixed centre, M.
TEST(PixelOps, FourQuarterTurnsGiveTheGraphicBack) {
  Picture p(3, {"ABCDE", "FGHIJ", "KLMNO", "PQRST", "UVWXY"});
  const Rows before = p.rows();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(rotate_quarter(p.view()));
  EXPECT_EQ(p.rows(), before);
}

// A turned 3 x 2 graphic would be 2 x 3 and could not keep its dimensions, so the call returns
// false and must leave the pixels as they were.
TEST(PixelOps, RotationRefusesAGraphicThatIsNotSquare) {
  Picture p(1, {"ABC", "DEF"});
  EXPECT_FALSE(rotate_quarter(p.view()));
  EXPECT_EQ(p.rows(), (Rows{"ABC", "DEF"}));
}

TEST(PixelBytes, MostSignificantFirstAndNothingBeyondThePixel) {
  struct Case {
    int bpp;
    uint32_t value;
    std::vector<uint8_t> bytes;
  };
  for (const Case& c :
       {Case{1, 0xC3, {0xC3}}, Case{2, 0xF81F, {0xF8, 0x1F}}, Case{3, 0x123456, {0x12, 0x34, 0x56}},
        Case{4, 0x00FF00FF, {0x00, 0xFF, 0x00, 0xFF}}}) {
    // One guard byte before the pixel, up to four bytes of pixel, and one guard after the widest.
    // For three bytes, 0x123456 fills positions 1 to 3 and position 4 must still be 0xAA.
    uint8_t pixel[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    store_pixel(pixel + 1, c.bpp, c.value);
    EXPECT_EQ(std::vector<uint8_t>(pixel + 1, pixel + 1 + c.bpp), c.bytes) << c.bpp;
    EXPECT_EQ(pixel[0], 0xAA);
    EXPECT_EQ(pixel[1 + c.bpp], 0xAA) << "wrote past a pixel of " << c.bpp << " bytes";
    // Loading must reverse storing, including the zero top byte of the 32-bit case.
    EXPECT_EQ(load_pixel(pixel + 1, c.bpp), c.value);
  }
}

// A colour by its components and the value that the store must hold for it at that depth.
struct StoredCase {
  std::string name;
  int depth;
  int r, g, b;
  uint32_t stored;
};

class StoredLayout : public ::testing::TestWithParam<StoredCase> {};

// The layout is fixed whatever order Allegro's current pixel format puts the
// channels in (headless, its default order is not the usual one).
TEST_P(StoredLayout, OfAColourValueAndBack) {
  const StoredCase& c = GetParam();
  const int32_t colour = makecol_depth(c.depth, c.r, c.g, c.b);
  EXPECT_EQ(stored_value(c.depth, colour), c.stored);
  EXPECT_EQ(colour_of_stored(c.depth, c.stored), colour);
}

// Red takes the highest bits and blue the lowest. At depth 15 pink is 31 << 10 | 31 = 0x7C1F.
// Green has six bits at depth 16, so 4 >> 2 = 1 lands at bit 5 as 0x0020; blue 8 at depth 15
// becomes 8 >> 3 = 1.
INSTANTIATE_TEST_SUITE_P(Depths, StoredLayout,
                         ::testing::Values(StoredCase{"pink15", 15, 255, 0, 255, 0x7C1F},
                                           StoredCase{"pink16", 16, 255, 0, 255, 0xF81F},
                                           StoredCase{"red16", 16, 255, 0, 0, 0xF800},
                                           StoredCase{"green16_low_bits", 16, 0, 4, 0, 0x0020},
                                           StoredCase{"blue15", 15, 0, 0, 8, 0x0001},
                                           StoredCase{"rgb24", 24, 0x12, 0x34, 0x56, 0x123456},
                                           StoredCase{"pink32", 32, 255, 0, 255, 0x00FF00FF},
                                           StoredCase{"rgb32", 32, 1, 2, 3, 0x00010203}),
                         harness::case_name);

// An index has no channels to rearrange, so the value passes unchanged both ways; 0xC8 is 200.
TEST(StoredLayout, AtDepth8TheIndexItself) {
  EXPECT_EQ(stored_value(8, 200), 200u);
  EXPECT_EQ(colour_of_stored(8, 0xC8), 200);
}

TEST(PixelOps, FillSetsEveryPixelAndNothingBeyond) {
  // Three by two pixels of two bytes take 12 bytes; the thirteenth is a guard that must keep its
  // 0x55.
  std::vector<uint8_t> bytes(3 * 2 * 2 + 1, 0x55);
  fill_graphic({bytes.data(), 3, 2, 2}, 0xF81F);
  for (int i = 0; i < 12; i += 2) {
    EXPECT_EQ(bytes[i], 0xF8);
    EXPECT_EQ(bytes[i + 1], 0x1F);
  }
  EXPECT_EQ(bytes[12], 0x55);
}

// Sets up the global project with three graphics of 16 x 8 x 2 = 256 bytes. The project is made
// fresh before and after each test, so that changed counts, depths or a dropped store do not carry
// over.
class ProjectGraphic : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::fresh_project();
    project.block_width = 16;
    project.block_height = 8;
    project.map_depth = project.screen_depth = 16;
    project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
    project.graphic_count = 3;
  }
  void TearDown() override { harness::fresh_project(); }
};

// A graphic is named only if its number is below graphic_count, its bytes lie wholly inside the
// store, and the store exists. Each condition is broken in turn here.
TEST_F(ProjectGraphic, NamesOnlyGraphicsOfTheStore) {
  const auto g = project_graphic(2);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->bytes, project.graphics.get() + 2 * 16 * 8 * 2);
  EXPECT_EQ(g->size(), 256);
  EXPECT_FALSE(project_graphic(3)) << "past graphic_count";
  EXPECT_FALSE(project_graphic(-1));
  // A count out of a file larger than the store holds names nothing past it.
  project.graphic_count = 32767;
  // The count now allows far more than the store can hold, so the store size decides: the last
  // whole 256-byte graphic is accepted and the one after it refused.
  EXPECT_TRUE(project_graphic(kGraphicsStoreSize / 256 - 1));
  EXPECT_FALSE(project_graphic(kGraphicsStoreSize / 256));
  project.graphics.reset();
  EXPECT_FALSE(project_graphic(1));
}

TEST_F(ProjectGraphic, RefusesAStoreSizedForAnotherDepth) {
  // The store would be laid out in steps of 128 bytes while a pixel on screen takes two bytes, so
  // a view of 256 bytes would run into the next graphic.
  project.map_depth = 8;  // graphic_size follows map_depth: 128 bytes, not 256
  EXPECT_FALSE(project_graphic(1));
}

}  // namespace
