// The shared operations of the project model.
#include "model/project.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mapkit/map_builder.h"
#include "model/records.h"

namespace {

// Exercises the operations on the one global project: emptying it, finding the current cells,
// interface colours, palette conversion, byte and text helpers, cell numbers and anims. The tests
// share that project and therefore see what earlier ones left, so they set the fields they depend
// on before calling the operation. Map-based tests build their content through map_builder and
// release it with reset_project. The anim tests edit a copy of a record and write it back before
// the model sees the change. Tables of cases hold the limits and the odd inputs.
TEST(ResetProject, EmptiesTheModelAndKeepsTheEditorSettings) {
  map_builder::start_project(20, 10, 16, 16, 16);
  map_builder::add_layer(3);
  map_builder::set_brush(4, 1, 1, {32});
  // 20 by 10 cells make 200. The buffers must exist beforehand, or the null checks after the reset
  // would prove nothing.
  project.undo_cells.reset(new int16_t[200]());
  project.anim_clipboard.reset(new uint8_t[kAnimClipboardSize]());
  std::strcpy(project.author_name, "someone");
  std::strcpy(project.project_info_3, "x");
  project.current_brush = 4;
  project.brush_count = 1;
  project.current_layer = 3;
  project.current_anim = 2;
  project.preview_speed = 9;
  project.anim_count = 5;
  project.anim_strip_first = 6;
  project.block_record_size = 99;
  project.ui_ink_colour = 77;
  // Kept by the reset: a file without EDHD or MPHD keeps them.
  project.screen_width = 640;
  project.view_x = 12;
  project.block_count = 7;
  project.graphic_count = 8;
  project.current_block = 3;
  project.grid_on = -1;
  std::strcpy(project.map_file_name, "level.fmp");
  project.error_code = kErrSave;

  // The second pass resets a project that is already empty, so the reset must cope with null
  // buffers and give the same result again.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    reset_project();
    EXPECT_FALSE(project.graphics || project.blocks || project.anim_area || project.colour_map);
    for (const auto& layer : project.layers) EXPECT_FALSE(layer);
    for (const auto& brush : project.brushes) EXPECT_FALSE(brush);
    // current_layer is back at 0 and layer 0 has no grid any more, hence null.
    EXPECT_EQ(project.current_cells(), nullptr);
    EXPECT_FALSE(project.undo_cells || project.anim_clipboard);
    EXPECT_EQ(project.current_brush, 0);
    EXPECT_EQ(project.brush_count, 0);
    EXPECT_EQ(project.map_width, 0);
    EXPECT_EQ(project.map_height, 0);
    EXPECT_EQ(project.block_width, 0);
    EXPECT_EQ(project.block_height, 0);
    EXPECT_EQ(project.map_depth, 0);
    // The record size returns to 32 and not to 0, unlike the map and block dimensions.
    EXPECT_EQ(project.block_record_size, 32);
    EXPECT_EQ(project.anim_strip_first, 0);
    EXPECT_EQ(project.ui_paper_colour, 0xFFFF);  // screen_depth is still 16
    EXPECT_EQ(project.ui_ink_colour, 0);
    // -1 means no anim is selected, because 0 is the number of the first one.
    EXPECT_EQ(project.current_anim, -1);
    EXPECT_EQ(project.preview_speed, 0);
    EXPECT_EQ(project.anim_count, 0);
    EXPECT_EQ(project.current_layer, 0);
    EXPECT_STREQ(project.author_name, "");
    EXPECT_STREQ(project.project_info_3, "");

    EXPECT_EQ(project.screen_depth, 16);
    EXPECT_EQ(project.screen_width, 640);
    EXPECT_EQ(project.view_x, 12);
    EXPECT_EQ(project.block_count, 7);
    EXPECT_EQ(project.graphic_count, 8);
    EXPECT_EQ(project.current_block, 3);
    EXPECT_EQ(project.grid_on, -1);
    EXPECT_STREQ(project.map_file_name, "level.fmp");
    EXPECT_EQ(project.error_code, kErrSave);
  }
  // The reset keeps error_code, so it is cleared by hand to keep kErrSave from reaching later
  // tests.
  project.error_code = 0;
}

// The current cells follow current_layer alone: an existing layer's grid, and
// null for a layer that does not exist or a number outside 0..7.
TEST(CurrentCells, AreTheGridOfTheCurrentLayerOrNull) {
  map_builder::start_project(16, 8, 8, 8, 8);
  map_builder::add_layer(2);
  struct Case {
    int layer;
    const int16_t* cells;
  };
  // Layer 1 has a valid number but no grid, while 8 and -1 lie just outside the array. The
  // pointers are borrowed from project.layers and stay valid until the reset after the loop.
  const Case cases[] = {
      {0, project.layers[0].get()},
      {2, project.layers[2].get()},
      {1, nullptr},
      {7, nullptr},
      {8, nullptr},
      {-1, nullptr},
  };
  for (const Case& c : cases) {
    project.current_layer = static_cast<int16_t>(c.layer);
    EXPECT_EQ(project.current_cells(), c.cells) << c.layer;
  }
  reset_project();
}

TEST(SetUiColours, PaperIsWhiteInEveryDepthAndInkIsBlack) {
  struct Case {
    int depth;
    int32_t paper;
  };
  // White is index 255 at depth 8, three 5-bit components at 15 and 24 bits of colour at both 24
  // and 32.
  for (const Case c : {Case{8, 255}, {15, 0x7FFF}, {16, 0xFFFF}, {24, 0xFFFFFF}, {32, 0xFFFFFF}}) {
    project.screen_depth = static_cast<int16_t>(c.depth);
    // Starts from a non-zero ink, so that the 0 expected below must come from set_ui_colours.
    project.ui_ink_colour = 3;
    set_ui_colours();
    EXPECT_EQ(project.ui_paper_colour, c.paper) << c.depth;
    EXPECT_EQ(project.ui_ink_colour, 0);
  }
}

TEST(ColourMapToPalette, DropsTheLowTwoBitsOfEachComponent) {
  uint8_t map[kColourMapSize] = {};
  const uint8_t entry0[] = {255, 3, 4};
  const uint8_t entry255[] = {128, 127, 252};
  std::memcpy(map, entry0, 3);
  // An entry takes three bytes, so entry 255 starts at byte 765.
  std::memcpy(map + 3 * 255, entry255, 3);
  colour_map_to_palette(map);
  // Dividing by 4 and rounding down turns 8-bit components into 6-bit ones: 255 gives 63, 3 gives
  // 0 and 4 gives 1. In the last entry 128 gives 32 but 127 only 31.
  EXPECT_EQ(project.palette[0].r, 63);
  EXPECT_EQ(project.palette[0].g, 0);
  EXPECT_EQ(project.palette[0].b, 1);
  EXPECT_EQ(project.palette[255].r, 32);
  EXPECT_EQ(project.palette[255].g, 31);
  EXPECT_EQ(project.palette[255].b, 63);
}

TEST(ByteOrder, SwapReversesTheBytes) {
  EXPECT_EQ(swap32(0x12345678u), 0x78563412u);
  // The low byte lands in the top one and sets bit 31, so the result must stay unsigned.
  EXPECT_EQ(swap32(0x000000FFu), 0xFF000000u);
}

TEST(ParseDecimal, AddsEachCharacterTimesItsPowerOfTen) {
  struct Case {
    const char* text;
    int value;
  };
  // A character contributes its code minus 48, times its place value. "1a" is 10 + (97 - 48) = 59
  // and "1 " is 10 + (32 - 48) = -6, so callers can get a negative number from text that is not
  // all digits.
  const Case cases[] = {
      {"", 0},
      {"0100", 100},
      {"8000", 8000},
      {"7", 7},
      {"1a", 59},                            // 'a' counts as 49, unchecked
      {"1 ", -6},                            // ' ' counts as -16
      {"99999999999999999999", 0x7FFFFFFF},  // clamped instead of overflowing
  };
  for (const Case& c : cases) EXPECT_EQ(parse_decimal(c.text), c.value) << '"' << c.text << '"';
}

// The four moves over a buffer "ABCDEFGH", on the range [start, end).
TEST(ByteRangeMoves, MoveOverlappingBytesAndClearWhereAsked) {
  using Move = void (*)(uint8_t*, uint8_t*, size_t);
  // start and end are offsets into the buffer, with end exclusive.
  struct Case {
    const char* name;
    Move move;
    int start, end;
    size_t count;
    const char* result;  // '.' = zero byte
  };
  // For [1, 7) and count 2, opening moves BCDE up to offset 3 and drops FG, while closing moves
  // DEFG down to offset 1. The vacated two bytes keep their old values unless the cleared variant
  // is used. A and H lie outside the range and must survive. A count larger than the range clears
  // at most the range itself, and a reversed range changes nothing.
  const Case cases[] = {
      {"open_gap_cleared", open_gap_cleared, 1, 7, 2, "A..BCDEH"},
      {"open_gap", open_gap, 1, 7, 2, "ABCBCDEH"},
      {"close_gap", close_gap, 1, 7, 2, "ADEFGFGH"},
      {"close_gap_cleared", close_gap_cleared, 1, 7, 2, "ADEFG..H"},
      {"open_gap by one", open_gap, 0, 8, 1, "AABCDEFG"},
      {"close_gap by one", close_gap, 0, 8, 1, "BCDEFGHH"},
      {"open_gap_cleared whole range", open_gap_cleared, 2, 5, 3, "AB...FGH"},
      {"close_gap_cleared past the range", close_gap_cleared, 2, 5, 9, "AB...FGH"},
      {"open_gap past the range", open_gap, 2, 5, 9, "ABCDEFGH"},
      {"count 0", close_gap_cleared, 0, 8, 0, "ABCDEFGH"},
      {"reversed range", open_gap_cleared, 6, 2, 2, "ABCDEFGH"},
      {"reversed range", close_gap, 6, 2, 2, "ABCDEFGH"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh buffer. The ninth byte is the terminator, so an end offset of 8 still
    // points into the array.
    uint8_t buffer[9] = "ABCDEFGH";
    c.move(buffer + c.start, buffer + c.end, c.count);
    std::string got;
    for (int i = 0; i < 8; ++i) got += buffer[i] ? static_cast<char>(buffer[i]) : '.';
    EXPECT_EQ(got, c.result) << c.name << " [" << c.start << ", " << c.end << ") " << c.count;
  }
}

// A block cell is the number times 32, so 1023 gives 32736 and 1024 would no longer fit in
// int16_t. An anim cell is -16 * (number + 1), so anim 0 is -16 and anim 2047 is -32768, the
// lowest value.
TEST(CellEncoding, BlockAndAnimNumbersAtTheLimits) {
  EXPECT_FALSE(cell_is_anim(32736));
  EXPECT_EQ(cell_block_number(32736), 1023);
  EXPECT_EQ(block_cell(1023), 32736);
  EXPECT_EQ(cell_anim_number(-16), 0);
  EXPECT_EQ(cell_anim_number(-32768), 2047);
  EXPECT_EQ(anim_cell(2047), -32768);
  EXPECT_TRUE(cell_is_anim(-32768));
}

// Anims as the anim area lays them out, with frames naming blocks 1..4.
class AnimModel : public ::testing::Test {
 protected:
  void SetUp() override {
    map_builder::start_project(16, 8, 8, 8, 8);
    // Starts at 1 so that user1 equals the block number; cell 0 is expected to show a block whose
    // user1 is 0.
    for (int b = 1; b <= 4; ++b)
      map_builder::add_block({0, 0, 0, 0, uint32_t(b), 0, 0, 0, 0, 0, 0, 0});
  }
  void TearDown() override { reset_project(); }

  // Returns a copy, so EXPECT_EQ binds its reference to a temporary and not to the field inside
  // the record.
  static uint32_t user1_of(const BlockRecord& r) { return r.user1; }
};

// reset_anims on every type and run-time state: the stored type comes back,
// the frame goes to its start (the last frame for LOOPR and PPREV) and the
// counter to its delay.
TEST_F(AnimModel, ResetAnimsRestoresTheStartingState) {
  struct Case {
    uint8_t type;
    int frames;
    uint8_t stored_type;
    int start_frame;  // index of the frame current_frame lands on
  };
  // With 3 frames a reverse type starts at index 2, and with 1 frame at index 0. The two leg types
  // and the finished type exist only while running and must turn back into the stored type.
  const Case cases[] = {
      {kAnimNone, 3, kAnimNone, 0},
      {kAnimLoopF, 3, kAnimLoopF, 0},
      {kAnimLoopR, 3, kAnimLoopR, 2},
      {kAnimLoopR, 0, kAnimLoopR, 0},  // no frames: stays on first_frame
      {kAnimOnce, 3, kAnimOnce, 0},
      {kAnimOnceH, 3, kAnimOnceH, 0},
      {kAnimPpFwd, 3, kAnimPpFwd, 0},
      {kAnimPpRev, 3, kAnimPpRev, 2},
      {kAnimPpRev, 1, kAnimPpRev, 0},
      {kAnimPpRevForwardLeg, 3, kAnimPpRev, 2},
      {kAnimPpFwdBackwardLeg, 3, kAnimPpFwd, 0},
      {kAnimOnceFinished, 3, kAnimOnce, 0},
      {12, 3, 12, 0},  // unknown values are left alone
  };
  std::vector<map_builder::Anim> anims;
  for (const Case& c : cases) {
    map_builder::Anim a;
    a.delay = 5;
    for (int f = 0; f < c.frames; ++f) a.frames.push_back(1 + f);
    anims.push_back(a);
  }
  map_builder::set_anims(anims);
  const int n = static_cast<int>(std::size(cases));
  for (int i = 0; i < n; ++i) {
    AnimRecord r = anim_record(i);
    r.type = cases[i].type;
    // Frames are 4 bytes apart. Index 1 is the start frame of no case, so the reset has to move
    // every anim.
    r.current_frame = r.first_frame + 4 * 1;
    r.delay_counter = -1;
    // anim_record hands out a copy, so the edits count only once stored.
    store_anim_record(i, r);
  }
  // Zeroed so that the count expected below can only come from reset_anims counting the records in
  // the area.
  project.anim_count = 0;
  reset_anims();
  EXPECT_EQ(project.anim_count, n);
  for (int i = 0; i < n; ++i) {
    const AnimRecord r = anim_record(i);
    EXPECT_EQ(r.type, cases[i].stored_type) << i;
    EXPECT_EQ(r.current_frame, r.first_frame + 4 * cases[i].start_frame) << i;
    EXPECT_EQ(r.delay_counter, 5) << i;
  }
}

TEST_F(AnimModel, ResetAnimsWithoutAnAreaKeepsTheCount) {
  // With no area there is nothing to count, and the old value must stay instead of dropping to 0.
  project.anim_area.reset();
  project.anim_count = 4;
  reset_anims();
  EXPECT_EQ(project.anim_count, 4);
}

// Which block each kind of cell shows, still and animated. Blocks are told
// apart by their user1 field (= block number).
TEST_F(AnimModel, CellsShowTheirBlockOrTheAnimsReferenceOrCurrentFrame) {
  // The third value is the reference block. It differs from the current frame's block in anims 0
  // and 3, so a mix-up of the two shows.
  map_builder::set_anims({{kAnimLoopF, 3, 4, {1, 2, 3}},
                          {kAnimNone, 3, 2, {1, 3}},
                          {kAnimLoopF, 3, 3, {}},
                          {kAnimOnce, 3, 1, {2}}});
  // Put anim 0 on its second frame and anim 3 into the finished state.
  AnimRecord a0 = anim_record(0);
  a0.current_frame += 4;
  store_anim_record(0, a0);
  AnimRecord a3 = anim_record(3);
  a3.type = kAnimOnceFinished;
  store_anim_record(3, a3);

  struct Case {
    int16_t cell;
    uint32_t still, animated;
  };
  // Cell -16 is anim 0: still it shows reference 4, animated it shows block 2 from its second
  // frame. Cell -64 is anim 3, whose only frame names block 2, yet once finished it shows
  // reference 1.
  const Case cases[] = {
      {0, 0, 0},   {64, 2, 2},  // still blocks
      {-16, 4, 2},              // anim 0: reference 4, on frame 2
      {-32, 2, 2},              // NONE shows its reference
      {-48, 3, 3},              // no frames: reference whatever the type
      {-64, 1, 1},              // finished ONCE: reference
  };
  for (const Case& c : cases) {
    EXPECT_EQ(user1_of(cell_static_block(c.cell)), c.still) << c.cell;
    EXPECT_EQ(user1_of(cell_animated_block(c.cell)), c.animated) << c.cell;
  }
}

}  // namespace
