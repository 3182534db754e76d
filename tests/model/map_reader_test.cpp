// load_map: the file structure, each chunk reader, and the files it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "map_file_fixture.h"
#include "model/map_file.h"
#include "model/project.h"
#include "model/records.h"

namespace {

using map_test::Bytes;
using map_test::Chunk;
using map_test::MapFile;

// Runs load_map on files built in memory and checks its return code, project.error_code and the
// fields it leaves in the global `project`. A test takes the sample project apart into chunks,
// changes some bytes, packs them again and loads the result. `project` outlives each test, so
// TearDown must clear it, while the scratch directory goes away with the fixture.
class MapReader : public ::testing::Test {
 protected:
  // The error code is set to 0 on its own after the reset. Without this cleanup a map or an error
  // left by one test would still be there when the next one runs in the same process.
  void TearDown() override {
    reset_project();
    project.error_code = 0;
  }

  // Repeated loads in one test write over the same load.fmp, so each sees just the bytes it was
  // given. The call also leaves project.map_file_name pointing at that file.
  int load(const Bytes& file) { return map_test::load_bytes(dir_ / "load.fmp", file); }

  // The sample project as our writer stores it, taken apart.
  MapFile sample() {
    // Building the sample fills `project`, and saving it is what yields the bytes. The reset
    // before returning matters: otherwise a test could find the built sample's values in `project`
    // and take them for the result of its load.
    map_test::make_sample_project();
    MapFile m = MapFile::parse(map_test::save_to(dir_ / "sample.fmp"));
    reset_project();
    return m;
  }

  map_test::ScratchDir dir_;
};

// The size field counts what follows the first 8 bytes. Here that is just the form type, so a
// 12-byte file holds 12 - 8 = 4.
Bytes empty_form() { return {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'F', 'M', 'A', 'P'}; }

TEST_F(MapReader, ChecksTheFormHeaderAndTheChunkHeaders) {
  // Each change works on its own copy of the valid empty form, so a case differs from a loadable
  // file in one respect.
  auto with = [](std::function<void(Bytes&)> change) {
    Bytes b = empty_form();
    change(b);
    return b;
  };
  // Appends bytes and corrects the FORM size, so that the chunk header is the thing under test.
  // Only the low size byte is set, which is enough while the form stays under 256 bytes: 6 more
  // bytes make 18, and b[7] becomes 10.
  auto grow = [](Bytes& b, std::initializer_list<uint8_t> more) {
    b.insert(b.end(), more);
    b[7] = static_cast<uint8_t>(b.size() - 8);
  };
  struct Case {
    const char* name;
    Bytes file;
    int rc, error;
  };
  const Case cases[] = {
      {"12 bytes, no chunk", empty_form(), 0, 0},
      {"shorter than 8 bytes", {'F', 'O', 'R', 'M', 0, 0, 0}, -1, 1},
      {"not FORM", with([](Bytes& b) { b[3] = 'N'; }), -1, 1},
      {"FORM size one larger", with([](Bytes& b) { b[7] = 5; }), -1, 1},
      {"FORM size one smaller", with([](Bytes& b) { b[7] = 3; }), -1, 1},
      {"FORM size with its high byte set", with([](Bytes& b) { b[4] = 0x80; }), -1, 1},
      {"not FMAP", with([](Bytes& b) { b[11] = 'X'; }), -1, 1},
      {"no form type", {'F', 'O', 'R', 'M', 0, 0, 0, 0}, -1, 1},
      {"chunk header cut short", with([&](Bytes& b) {
         // Six of the eight bytes a chunk header takes: the id and half of the size.
         grow(b, {'X', 'X', 'X', 'X', 0, 0});
       }),
       -1, 1},
      {"chunk running past the end", with([&](Bytes& b) {
         // The header announces 10 bytes and 4 follow, while the FORM size is right for the file
         // as it stands.
         grow(b, {'X', 'X', 'X', 'X', 0, 0, 0, 10, 1, 2, 3, 4});
       }),
       -1, 1},
      {"unknown chunk", with([&](Bytes& b) {
         grow(b, {'X', 'X', 'X', 'X', 0, 0, 0, 6, 1, 2, 3, 4, 5, 6});
       }),
       0, 0},
  };
  for (const Case& c : cases) {
    // A value that no case expects, so that the 0 wanted after a good load shows load_map clearing
    // the code rather than leaving it untouched. No layer is present in these files, hence no
    // current cells even when the load succeeds.
    project.error_code = 9;
    EXPECT_EQ(load(c.file), c.rc) << c.name;
    EXPECT_EQ(project.error_code, c.error) << c.name;
    EXPECT_EQ(project.current_cells(), nullptr) << c.name;
  }
}

TEST_F(MapReader, AFileThatCannotBeOpenedIsError5) {
  map_test::set_map_file_name(dir_ / "missing.fmp");
  EXPECT_EQ(load_map(), -1);
  EXPECT_EQ(project.error_code, kErrOpen);

  // With the whole array filled there is no room for a terminator. load_map has to report this as
  // a file it cannot open instead of relying on a zero being there.
  std::memset(project.map_file_name, 'a', sizeof project.map_file_name);  // no terminator
  EXPECT_EQ(load_map(), -1);
  EXPECT_EQ(project.error_code, kErrOpen);
}

TEST_F(MapReader, UnknownChunksBetweenKnownOnesAreSkipped) {
  MapFile m = sample();
  m.chunks.insert(m.chunks.begin() + 3, {"XXXX", {1, 2, 3, 4, 5, 6}});
  // 400 bytes is exactly the size of a 20 x 10 layer of 2-byte cells, so the size would not rule
  // this chunk out. Its cells are all -1, which is neither a multiple of 32 nor of -16 and would
  // be refused if they were read as a layer.
  m.chunks.insert(m.chunks.begin() + 6, {"LYR8", Bytes(400, 0xFF)});
  ASSERT_EQ(load(m.pack()), 0);
  EXPECT_EQ(project.block_count, 5);
  EXPECT_FALSE(project.layers[1]);
  EXPECT_NE(project.current_cells(), nullptr);
}

TEST_F(MapReader, OnlyAMajorVersionAbove0IsTooNew) {
  struct Case {
    uint8_t major, minor;
    int rc, error;
  };
  // The major version counts as a signed byte: 0x7F is 127 and too new, but 0x80 is -128, not
  // above 0, and loads. The minor version plays no part, as 0.9 shows.
  for (const Case c : {Case{1, 5, -1, 3}, {0x7F, 0, -1, 3}, {0x80, 0, 0, 0}, {0, 9, 0, 0}}) {
    MapFile m = sample();
    m.data("MPHD")[0] = c.major;
    m.data("MPHD")[1] = c.minor;
    EXPECT_EQ(load(m.pack()), c.rc) << int(c.major) << "." << int(c.minor);
    EXPECT_EQ(project.error_code, c.error);
  }
}

TEST_F(MapReader, MapsSmallerThanA640x480ScreenAreEditedOn320x240) {
  struct Case {
    int screen_w, screen_h, panel, map_w, map_h;
    int want_w, want_h, want_panel;
  };
  // The map's pixel size is cells times 16 here, and falling short of 640 x 480 in one direction
  // is enough. The 640 x 400 row shows that the stored height need not be 480 for the rule to
  // apply, and the panel goes down to 16 together with the screen.
  const Case cases[] = {
      {640, 480, 32, 30, 20, 320, 240, 16},  // 480 x 320 pixels
      {640, 480, 32, 40, 30, 640, 480, 32},  // exactly 640 x 480
      {640, 480, 32, 40, 20, 320, 240, 16},  // wide enough, not tall enough
      {640, 400, 32, 39, 90, 320, 240, 16},  // 624 pixels wide
      {800, 600, 32, 10, 10, 800, 600, 32},  // no other size changes
      {320, 240, 16, 10, 10, 320, 240, 16},
  };
  for (const Case& c : cases) {
    MapFile m;
    // Zero blocks and zero graphics are accepted because the file has no layer. Once a BODY is
    // there, the same counts are refused, as AnOpenProjectNeedsABlockAndAGraphic checks.
    m.chunks = {{"MPHD", map_test::map_header(c.map_w, c.map_h, 16, 16, 16, 0, 0)},
                {"EDHD", map_test::editor_header(c.screen_w, c.screen_h, c.panel)}};
    ASSERT_EQ(load(m.pack()), 0);
    EXPECT_EQ(project.screen_width, c.want_w) << c.screen_w << " map " << c.map_w;
    EXPECT_EQ(project.screen_height, c.want_h) << c.screen_h << " map " << c.map_h;
    EXPECT_EQ(project.panel_height, c.want_panel);
  }
}

// The rule looks at the map size when EDHD is read: with EDHD first the map
// counts as 0 x 0, and a later MPHD does not apply it again.
TEST_F(MapReader, TheScreenSizeRuleSeesOnlyAHeaderReadBeforeIt) {
  const Bytes big = map_test::map_header(100, 100, 16, 16, 16, 0, 0);
  const Bytes small = map_test::map_header(10, 10, 16, 16, 16, 0, 0);
  const Bytes editor = map_test::editor_header(640, 480, 32);
  struct Case {
    std::vector<Chunk> chunks;
    int want_w;
  };
  // The big map is 100 x 16 = 1600 pixels each way and keeps 640; the small one is 160 and does
  // not. In the last two rows the second MPHD would give the opposite answer if the rule ran
  // again: 640 is not lowered and 320 is not raised.
  const Case cases[] = {
      {{{"EDHD", editor}, {"MPHD", big}}, 320},
      {{{"MPHD", big}, {"EDHD", editor}}, 640},
      {{{"MPHD", big}, {"EDHD", editor}, {"MPHD", small}}, 640},
      {{{"MPHD", small}, {"EDHD", editor}, {"MPHD", big}}, 320},
  };
  for (const Case& c : cases) {
    MapFile m;
    m.chunks = c.chunks;
    ASSERT_EQ(load(m.pack()), 0);
    EXPECT_EQ(project.screen_width, c.want_w) << m.ids().size() << " chunks, " << m.ids()[0];
  }
}

// A stored screen the editor cannot lay out opens on the selector's starting
// 320 x 200 with the narrow panel; the 640 x 480 rule then sees that size.
// Sizes from 320 x 200 up with a panel of 16 or 32 are kept, however large:
// fitting them to the desktop is the mode setting's work.
TEST_F(MapReader, StoredScreensTheEditorCannotLayOutOpenOn320x200) {
  struct Case {
    int screen_w, screen_h, panel, map_w;
    int want_w, want_h, want_panel;
  };
  // The map is 100 cells high, and 100 wide except in one row, which makes 1600 pixels and keeps
  // the 640 x 480 rule out of play. 319 and 199 each miss a lower limit by one. A single bad value
  // replaces all three, so 800 x 600 with panel 0 loses its good screen size as well.
  const Case cases[] = {
      {0, 480, 32, 100, 320, 200, 16},
      {640, 0, 32, 100, 320, 200, 16},
      {-640, 480, 32, 100, 320, 200, 16},
      {4000, 3000, 32, 100, 4000, 3000, 32},
      {32767, 32767, 32, 100, 32767, 32767, 32},
      {319, 200, 16, 100, 320, 200, 16},
      {320, 199, 16, 100, 320, 200, 16},
      {1601, 1200, 32, 100, 1601, 1200, 32},
      {1600, 1201, 32, 100, 1600, 1201, 32},
      {1920, 1080, 32, 100, 1920, 1080, 32},
      {-1, 32767, 32, 100, 320, 200, 16},
      {800, 600, 0, 100, 320, 200, 16},
      {800, 600, -32, 100, 320, 200, 16},
      {640, 480, 33, 100, 320, 200, 16},
      {640, 0, 32, 10, 320, 200, 16},  // falls back before the 640 x 480 rule looks
      {320, 200, 16, 100, 320, 200, 16},
      {1600, 1200, 32, 100, 1600, 1200, 32},
      {1024, 768, 16, 100, 1024, 768, 16},
      {321, 1199, 32, 100, 321, 1199, 32},
      {640, 480, 32, 100, 640, 480, 32},
  };
  for (const Case& c : cases) {
    MapFile m;
    m.chunks = {{"MPHD", map_test::map_header(c.map_w, 100, 16, 16, 16, 0, 0)},
                {"EDHD", map_test::editor_header(c.screen_w, c.screen_h, c.panel)}};
    ASSERT_EQ(load(m.pack()), 0);
    const std::string what = std::to_string(c.screen_w) + " x " + std::to_string(c.screen_h) +
                             " panel " + std::to_string(c.panel);
    EXPECT_EQ(project.screen_width, c.want_w) << what;
    EXPECT_EQ(project.screen_height, c.want_h) << what;
    EXPECT_EQ(project.panel_height, c.want_panel) << what;
  }
}

// The values differ from those the sample was saved with wherever the test allows it, so that a
// field left unread shows up. view_y 12 lies below the map's 10 rows and is still expected back as
// stored.
TEST_F(MapReader, EditorHeaderFieldsAreCopiedButTheCurrentAnimIsNot) {
  MapFile m = sample();
  Bytes& e = m.data("EDHD");
  // The strip positions and the current block are within the sample's
  // lists: a load brings any other into range (see selections_test).
  const int16_t fields[] = {11, 12, 0, 0, 0, 0, 320, 240, 3, 4, 1, 5, 16, 16};
  // Entry i goes to byte 2 * i. Entries 2 to 5 are skipped because bytes 4 to 11 hold the two
  // 32-bit colours, written separately below.
  for (int i = 0; i < 14; ++i)
    if (i < 2 || i > 5) map_test::put16(e, 2 * i, fields[i]);
  map_test::put32(e, 4, 0x123456);
  map_test::put32(e, 8, 0x654321);
  // Set before the load so that the 0 expected afterwards proves the load resets the selected
  // brush.
  project.current_brush = 3;
  ASSERT_EQ(load(m.pack()), 0);
  EXPECT_EQ(project.view_x, 11);
  EXPECT_EQ(project.view_y, 12);
  EXPECT_EQ(project.ui_paper_colour, 0x123456);
  EXPECT_EQ(project.ui_ink_colour, 0x654321);
  EXPECT_EQ(project.screen_width, 320);
  EXPECT_EQ(project.screen_height, 240);
  EXPECT_EQ(project.block_strip_first, 3);
  EXPECT_EQ(project.graphic_strip_first, 4);
  EXPECT_EQ(project.current_block, 1);
  EXPECT_EQ(project.current_anim, -1);  // the file held 5
  EXPECT_EQ(project.preview_speed, 16);
  EXPECT_EQ(project.panel_height, 16);
  EXPECT_EQ(project.current_brush, 0);
}

// Brushes stored one after another go into slots 1, 2, ... whatever slots
// they came from; at most 8 are read.
TEST_F(MapReader, BrushesFillTheLowestSlots) {
  struct Case {
    int stored, declared, slots;
  };
  // The declared count decides, not the bytes present: a third stored brush is ignored when 2 are
  // declared, and a count of -1 reads none. With 9 declared and stored the load succeeds and drops
  // the ninth.
  for (const Case c : {Case{2, 2, 2}, {3, 2, 2}, {0, 0, 0}, {9, 9, 8}, {1, -1, 0}}) {
    MapFile m = sample();
    // Only the 32 header bytes are kept, which cuts off the sample's own two brushes. The count at
    // byte 28 is then replaced to match the case.
    Bytes e(m.data("EDHD").begin(), m.data("EDHD").begin() + 32);
    map_test::put16(e, 28, c.declared);
    for (int k = 0; k < c.stored; ++k) {
      // Brush k is (k + 1) x 1 cells of block k % 5.
      const Bytes brush = [&] {
        // A brush is width and height as 16-bit values, then 2 bytes a cell. Brush 2 is therefore
        // 4 + 2 * 3 = 10 bytes, with cells of 64. Taking k % 5 keeps the cells within the sample's
        // five blocks, as a cell naming any other block would have the file refused.
        Bytes b(4 + 2 * (k + 1), 0);
        map_test::put16(b, 0, k + 1);
        map_test::put16(b, 2, 1);
        for (int i = 0; i <= k; ++i) map_test::put16(b, 4 + 2 * i, 32 * (k % 5));
        return b;
      }();
      e.insert(e.end(), brush.begin(), brush.end());
    }
    m.data("EDHD") = e;
    ASSERT_EQ(load(m.pack()), 0) << c.stored;
    EXPECT_EQ(project.brush_count, c.slots);
    for (int slot = 1; slot <= kBrushSlots; ++slot) {
      const BrushBuffer& b = project.brushes[slot];
      // Slots are numbered from 1, so brush k lands in slot k + 1. The ASSERT stops the test
      // before an empty or surplus slot is looked into.
      ASSERT_EQ(bool(b), slot <= c.slots) << c.stored << " slot " << slot;
      if (!b) continue;
      EXPECT_EQ(brush_width(b), slot);
      EXPECT_EQ(brush_height(b), 1);
      // Reads the last cell, which also shows that the full width was copied. Slot 8 holds brush
      // 7, whose cells are 32 * (7 % 5) = 64.
      EXPECT_EQ(brush_cells(b)[slot - 1], 32 * ((slot - 1) % 5));
    }
  }
}

TEST_F(MapReader, AnimDataLandsAtTheEndOfTheAreaInItsStartingState) {
  MapFile m = sample();
  Bytes& a = m.data("ANDT");
  const size_t s = a.size();
  // Anim records run backwards from the end of the data, 16 bytes each, so anim 0 is the last 16
  // bytes. Byte 0 is its type and byte 2 its delay counter.
  a[s - 16] = kAnimOnceFinished;   // anim 0 saved while running
  a[s - 16 + 2] = 0;               // its delay counter
  ASSERT_EQ(load(m.pack()), 0);
  ASSERT_TRUE(project.anim_area);
  EXPECT_EQ(project.anim_count, 3);
  // A chunk of s bytes fills the last s bytes of the area, and whatever lies in front of it must
  // be zero.
  for (size_t i = 0; i < kAnimAreaSize - s; ++i) ASSERT_EQ(project.anim_area[i], 0) << i;
  const AnimRecord r = anim_record(0);
  EXPECT_EQ(r.type, kAnimOnce);
  EXPECT_EQ(r.delay_counter, r.delay);
  // `a` is changed to what the load should have made of it: the finished type back to kAnimOnce
  // and the counter back to the delay. Comparing the whole chunk then shows that no other byte was
  // altered.
  a[s - 16] = kAnimOnce;
  a[s - 16 + 2] = static_cast<uint8_t>(r.delay);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), project.anim_area.get() + kAnimAreaSize - s));
}

TEST_F(MapReader, ALayerChunkCreatesOnlyItsOwnLayer) {
  MapFile m = sample();
  m.remove("LYR2");
  // Index 1 is where the sample has its MPHD, so this layer comes before the map size is known.
  // Its 400 zero bytes are 200 cells naming block 0.
  m.chunks.insert(m.chunks.begin() + 1, {"LYR3", Bytes(400, 0)});
  ASSERT_EQ(load(m.pack()), 0);
  for (int k = 0; k < kLayerCount; ++k) EXPECT_EQ(bool(project.layers[k]), k == 0 || k == 3) << k;
  EXPECT_EQ(project.current_cells(), project.layers[0].get());
  EXPECT_EQ(project.current_layer, 0);
}

TEST_F(MapReader, AuthorStringsRunToTheirZeroOrTheChunksEnd) {
  struct Case {
    std::string data;
    const char* fields[4];
  };
  const std::string longest(64, 'x');
  // The lengths are given because a plain literal would end at its first zero. In the first row
  // the empty third field comes from two zeros in a row, and the spare zeros at the end are
  // ignored. 64 characters is the longest text accepted; 65 are refused in
  // RefusesFilesThatBreakTheModelsLimits.
  const Case cases[] = {
      {std::string("Ada\0B\0\0C\0\0\0\0", 12), {"Ada", "B", "", "C"}},
      {"abc", {"abc", "", "", ""}},
      {std::string("a\0b", 3), {"a", "b", "", ""}},
      {longest + std::string(4, '\0'), {longest.c_str(), "", "", ""}},
  };
  for (const Case& c : cases) {
    MapFile m = sample();
    m.data("ATHR") = Bytes(c.data.begin(), c.data.end());
    ASSERT_EQ(load(m.pack()), 0) << c.data;
    EXPECT_STREQ(project.author_name, c.fields[0]);
    EXPECT_STREQ(project.project_info_1, c.fields[1]);
    EXPECT_STREQ(project.project_info_2, c.fields[2]);
    EXPECT_STREQ(project.project_info_3, c.fields[3]);
  }
}

TEST_F(MapReader, ChunksMayComeInAnyOrder) {
  MapFile m = sample();
  ASSERT_EQ(load(m.pack()), 0);
  // Both are copies, since the second load replaces the buffers they are taken from. 400 bytes are
  // the layer's 200 cells.
  const Bytes body(reinterpret_cast<uint8_t*>(project.layers[0].get()),
                   reinterpret_cast<uint8_t*>(project.layers[0].get()) + 400);
  const Bytes blocks(project.blocks.get(), project.blocks.get() + kBlockArraySize);
  // Reversing puts later chunks ahead of the headers they depend on, so checks that need the map
  // size or the counts cannot be tied to the moment a chunk is read.
  std::reverse(m.chunks.begin(), m.chunks.end());
  ASSERT_EQ(load(m.pack()), 0);
  EXPECT_TRUE(
      std::equal(body.begin(), body.end(), reinterpret_cast<uint8_t*>(project.layers[0].get())));
  EXPECT_TRUE(std::equal(blocks.begin(), blocks.end(), project.blocks.get()));
  EXPECT_EQ(project.anim_count, 3);
  EXPECT_TRUE(project.layers[2]);
  EXPECT_STREQ(project.author_name, "Ada");
}

// Each case breaks one rule in the sample file (20 x 10 cells of 8 x 8
// blocks at depth 16: 128 bytes a graphic, 4 graphics, 5 block structures,
// 3 anims, layers 0 and 2, brushes of 2 x 1 and 1 x 3 cells).
TEST_F(MapReader, RefusesFilesThatBreakTheModelsLimits) {
  using map_test::put16;
  using map_test::put32;
  // Byte position of a field in an anim's record, found from the end: anim 1 at offset 12 is size
  // - 32 + 12. Offset 0 is the type, 8 the start of the frame list and 12 its end. The sample has
  // anims 0 to 2, so "anim 3" is the end marker.
  auto anim_field = [](Bytes& a, int anim, int offset) {
    return a.size() - 16 * (anim + 1) + offset;
  };
  struct Case {
    const char* name;
    // Breaks its rule in place in a fresh sample. In cells and frame entries block n is n * 32, so
    // 160 is the first block past the sample's five. Anim n is -16 * (n + 1), so -64 is the first
    // past its three. Brushes in EDHD start at byte 32 and take 8 and 10 bytes, which is why 32 +
    // 8 + 8 cuts the second one short by a cell.
    std::function<void(MapFile&)> change;
  };
  // Many values sit just past a limit. A 128 x 128 graphic at depth 32 takes 65536 bytes, so 64
  // fill the 4 MB store exactly and 65 are one too many. Graphics in a block structure are named
  // by byte position: 4 * 128 is the first past the sample's four, and 129 is not the start of
  // one.
  const Case cases[] = {
      // The map header on its own.
      {"MPHD shorter than 24 bytes", [](MapFile& m) { m.data("MPHD").resize(22); }},
      {"map width 0", [](MapFile& m) { put16(m.data("MPHD"), 4, 0); }},
      {"map height -1", [](MapFile& m) { put16(m.data("MPHD"), 6, -1); }},
      {"block width 7", [](MapFile& m) { put16(m.data("MPHD"), 12, 7); }},
      {"block height 129", [](MapFile& m) { put16(m.data("MPHD"), 14, 129); }},
      {"depth 12", [](MapFile& m) { put16(m.data("MPHD"), 16, 12); }},
      {"block record size 16", [](MapFile& m) { put16(m.data("MPHD"), 18, 16); }},
      {"2049 block structures", [](MapFile& m) { put16(m.data("MPHD"), 20, 2049); }},
      {"negative graphic count", [](MapFile& m) { put16(m.data("MPHD"), 22, -1); }},
      {"more graphics than the store holds",
       [](MapFile& m) { m.data("MPHD") = map_test::map_header(20, 10, 128, 128, 32, 5, 65); }},
      {"no MPHD", [](MapFile& m) { m.remove("MPHD"); }},
      // Counts against the chunks that hold them.
      {"more blocks than BKDT holds", [](MapFile& m) { put16(m.data("MPHD"), 20, 6); }},
      {"more graphics than BGFX holds", [](MapFile& m) { put16(m.data("MPHD"), 22, 5); }},
      {"no BKDT", [](MapFile& m) { m.remove("BKDT"); }},
      {"no BGFX", [](MapFile& m) { m.remove("BGFX"); }},
      {"BKDT over 64 KB", [](MapFile& m) { m.data("BKDT").resize(65536 + 32); }},
      {"BGFX over 4 MB", [](MapFile& m) { m.data("BGFX").resize(4194304 + 2); }},
      {"CMAP of 767 bytes", [](MapFile& m) { m.data("CMAP").resize(767); }},
      {"CMAP of 769 bytes", [](MapFile& m) { m.data("CMAP").resize(769); }},
      // Layers.
      {"BODY a cell short", [](MapFile& m) { m.data("BODY").resize(398); }},
      {"BODY a cell long", [](MapFile& m) { m.data("BODY").resize(402); }},
      {"BODY of odd size", [](MapFile& m) { m.data("BODY").resize(401); }},
      {"LYR2 of another map size", [](MapFile& m) { m.data("LYR2").resize(420); }},
      {"cell naming block 5", [](MapFile& m) { put16(m.data("BODY"), 0, 5 * 32); }},
      {"cell between two blocks", [](MapFile& m) { put16(m.data("BODY"), 0, 33); }},
      {"cell naming anim 3", [](MapFile& m) { put16(m.data("BODY"), 0, -64); }},
      {"cell between two anims", [](MapFile& m) { put16(m.data("BODY"), 0, -24); }},
      {"bad cell in LYR2", [](MapFile& m) { put16(m.data("LYR2"), 398, 160); }},
      {"second MPHD with fewer blocks after the layers",
       [](MapFile& m) {
         // BODY was read when five blocks were declared and names blocks up to 4. With the count
         // lowered to 2 afterwards, those cells must still be caught, so the check has to hold for
         // the last header.
         m.chunks.push_back({"MPHD", map_test::map_header(20, 10, 8, 8, 16, 2, 4)});
       }},
      {"second MPHD with another map size",
       [](MapFile& m) {
         // The layers already read are 400 bytes, but a 10 x 10 map needs 200.
         m.chunks.push_back({"MPHD", map_test::map_header(10, 10, 8, 8, 16, 5, 4)});
       }},
      {"BODY before MPHD naming block 5",
       [](MapFile& m) {
         put16(m.data("BODY"), 0, 5 * 32);
         // Moves the last chunk to the front of the file, ahead of MPHD.
         std::rotate(m.chunks.begin(), m.chunks.end() - 1, m.chunks.end());
       }},
      // Editor header and brushes.
      {"EDHD shorter than 32 bytes", [](MapFile& m) { m.data("EDHD").resize(31); }},
      {"last brush running past EDHD", [](MapFile& m) { m.data("EDHD").resize(32 + 8 + 8); }},
      {"brush header past EDHD", [](MapFile& m) { put16(m.data("EDHD"), 28, 3); }},
      {"brush of width 0", [](MapFile& m) { put16(m.data("EDHD"), 32, 0); }},
      {"brush of height -2", [](MapFile& m) { put16(m.data("EDHD"), 34, -2); }},
      {"brush cell naming block 5", [](MapFile& m) { put16(m.data("EDHD"), 36, 160); }},
      {"brush cell naming anim 3", [](MapFile& m) { put16(m.data("EDHD"), 38, -64); }},
      // Author text.
      {"author name of 65 characters",
       [](MapFile& m) {
         m.data("ATHR") = Bytes(65, 'a');
         // Adds zeros after the 65 characters, so that the text is properly ended and its length
         // alone is the reason to refuse it.
         m.data("ATHR").resize(72);
       }},
      {"last project line of 65 characters",
       [](MapFile& m) {
         Bytes b = {'a', 0, 0, 0};
         // The four bytes so far are "a" and two empty strings with their zeros, so the fourth
         // text starts at byte 4. Growing to 69 bytes gives it 65 characters, ended by the chunk
         // itself.
         b.resize(3 + 65 + 1, 'c');
         m.data("ATHR") = b;
       }},
      // Block structures.
      {"background past the graphics", [](MapFile& m) { put32(m.data("BKDT"), 32, 4 * 128); }},
      {"foreground inside a graphic", [](MapFile& m) { put32(m.data("BKDT"), 32 + 4, 129); }},
      {"negative background", [](MapFile& m) { put32(m.data("BKDT"), 64, -128); }},
      {"third foreground past the graphics",
       [](MapFile& m) { put32(m.data("BKDT"), 96 + 12, 65536); }},
      // The anim area.
      {"ANDT over 64 KB",
       [](MapFile& m) {
         // The padding goes in front because records and marker are found from the end. 65540 is a
         // multiple of 4, so the size is the one thing wrong.
         m.data("ANDT").insert(m.data("ANDT").begin(), 65540 - m.data("ANDT").size(), 0);
       }},
      {"ANDT not of whole entries",
       [](MapFile& m) { m.data("ANDT").insert(m.data("ANDT").begin(), 2, 0); }},
      {"ANDT of 12 bytes", [](MapFile& m) { m.data("ANDT").assign(12, 0xFF); }},
      {"no end marker in ANDT",
       [&](MapFile& m) { m.data("ANDT")[anim_field(m.data("ANDT"), 3, 0)] = 0; }},
      {"lowest list outside ANDT",
       [](MapFile& m) {
         // List positions count back from the end of the data, so dropping the first entry leaves
         // them as they were, and the lowest list now begins 4 bytes before the data. In the same
         // way, the -60 used further down lies inside the marker, which starts at -64 below three
         // records.
         m.data("ANDT").erase(m.data("ANDT").begin(), m.data("ANDT").begin() + 4);
       }},
      {"list ending below its start",
       [&](MapFile& m) {
         Bytes& a = m.data("ANDT");
         // Puts the list's end one 4-byte entry below its own start.
         put32(a, anim_field(a, 0, 12), map_test::get32(a, anim_field(a, 0, 8)) - 4);
       }},
      {"list reaching into the marker",
       [&](MapFile& m) { put32(m.data("ANDT"), anim_field(m.data("ANDT"), 2, 12), -60); }},
      {"frame position not a multiple of 4",
       [&](MapFile& m) {
         Bytes& a = m.data("ANDT");
         put32(a, anim_field(a, 1, 8), map_test::get32(a, anim_field(a, 1, 8)) - 2);
       }},
      {"two anims sharing a list",
       [&](MapFile& m) {
         Bytes& a = m.data("ANDT");
         // Anim 1 takes both ends of anim 0's list. The range itself is well formed, so it is the
         // sharing that must be refused.
         put32(a, anim_field(a, 1, 8), map_test::get32(a, anim_field(a, 0, 8)));
         put32(a, anim_field(a, 1, 12), map_test::get32(a, anim_field(a, 0, 12)));
       }},
      {"reference entry naming block 5", [](MapFile& m) { put32(m.data("ANDT"), 0, 160); }},
      {"frame entry between blocks", [](MapFile& m) { put32(m.data("ANDT"), 4, 33); }},
      {"negative frame entry", [](MapFile& m) { put32(m.data("ANDT"), 8, -32); }},
  };
  // The untouched sample has to load first; otherwise the refusals below would prove nothing about
  // the changes.
  ASSERT_EQ(load(sample().pack()), 0);
  for (const Case& c : cases) {
    MapFile m = sample();
    c.change(m);
    EXPECT_EQ(load(m.pack()), -1) << c.name;
    EXPECT_EQ(project.error_code, kErrBadMap) << c.name;
  }
}

// The smallest open project: one block structure and one graphic (its cells
// name block 0, whose background is graphic 0).
TEST_F(MapReader, AnOpenProjectNeedsABlockAndAGraphic) {
  struct Case {
    int blocks, graphics, rc;
  };
  for (const Case c : {Case{1, 1, 0}, {0, 1, -1}, {1, 0, -1}}) {
    MapFile m;
    // Chunk sizes follow the counts, 32 bytes a block structure and 64 bytes an 8 x 8 graphic at
    // depth 8, so a zero count is not also a size mismatch. BODY is 16 * 8 cells of 2 bytes, 256
    // in all.
    m.chunks = {{"MPHD", map_test::map_header(16, 8, 8, 8, 8, c.blocks, c.graphics)},
                {"BKDT", Bytes(32 * c.blocks, 0)},
                {"BGFX", Bytes(64 * c.graphics, 0)},
                {"BODY", Bytes(256, 0)}};
    EXPECT_EQ(load(m.pack()), c.rc) << c.blocks << " blocks, " << c.graphics << " graphics";
  }
}

// 2048 anims, anims 0..2047, is what cells can name; one more is refused.
TEST_F(MapReader, AtMost2048Anims) {
  // Anim n is written in a cell as -16 * (n + 1). For 2047 that is -32768, the lowest value a
  // 16-bit cell can hold.
  for (const int count : {2048, 2049}) {
    map_test::make_sample_project();
    map_builder::set_anims(std::vector<map_builder::Anim>(count, {kAnimLoopF, 1, 1, {2}}));
    // save_to expects the save to succeed for 2049 anims too; it is the load that refuses them.
    const Bytes file = map_test::save_to(dir_ / "anims.fmp");
    EXPECT_EQ(load(file), count == 2048 ? 0 : -1) << count;
    if (count == 2048) {
      EXPECT_EQ(project.anim_count, 2048);
    }
  }
}

// The example map and the fuzzer's seeds are files of our writer; they must
// load, and the example must be the project it is described as.
TEST_F(MapReader, OurExampleMapAndSeedsLoad) {
  const std::filesystem::path source = ZORWICK_SOURCE_DIR;
  // Loaded in place rather than through load(), which would write a copy to the scratch directory.
  // That is why the test also checks that no demo.BAK has appeared beside the example.
  map_test::set_map_file_name((source / "examples/demo.fmp").string());
  ASSERT_EQ(load_map(), 0);
  EXPECT_EQ(project.map_width, 100);
  EXPECT_EQ(project.map_height, 60);
  EXPECT_EQ(project.block_width, 16);
  EXPECT_EQ(project.map_depth, 16);
  EXPECT_EQ(project.screen_width, 640);
  EXPECT_EQ(project.screen_height, 480);
  EXPECT_EQ(project.panel_height, 32);
  EXPECT_TRUE(project.layers[0] && project.layers[1]);
  EXPECT_TRUE(project.brushes[1]);
  EXPECT_GE(project.anim_count, 3);
  EXPECT_STRNE(project.author_name, "");
  EXPECT_FALSE(std::filesystem::exists(source / "examples/demo.BAK"));

  int seeds = 0;
  for (const auto& seed : std::filesystem::directory_iterator(source / "fuzz/seeds/map_file")) {
    map_test::set_map_file_name(seed.path().string());
    EXPECT_EQ(load_map(), 0) << seed.path();
    ++seeds;
  }
  // An empty seed directory would pass the loop without loading anything.
  EXPECT_GT(seeds, 0);
}

}  // namespace

// --- the outline ---------------------------------------------------------------

class MapOutlineTest : public MapReader {
 protected:
  // The path is passed in directly, so project.map_file_name is not set here. The temporary string
  // behind c_str() lives until the call has returned. Results come back in two places: the chunk
  // list and layer flags in `o`, the rest in `project`.
  int outline(const Bytes& file, MapOutline* o) {
    map_test::write_file(dir_ / "outline.fmp", file);
    return read_map_outline((dir_ / "outline.fmp").c_str(), o);
  }
};

// Every chunk is listed as stored; the headers, the author text, the brushes
// and the anims are read as a load reads them; the layers are noted.
TEST_F(MapOutlineTest, ListsTheChunksAndReadsWhatDescribesTheMap) {
  MapFile m = sample();
  // Unknown chunks must be listed too, in their place and with their size, although nothing is
  // read from them.
  m.chunks.insert(m.chunks.begin() + 2, {"XXXX", {1, 2, 3, 4, 5, 6}});
  MapOutline o;
  ASSERT_EQ(outline(m.pack(), &o), 0);
  ASSERT_EQ(o.chunks.size(), m.chunks.size());
  for (size_t i = 0; i < m.chunks.size(); ++i) {
    EXPECT_EQ(o.chunks[i].id, m.chunks[i].id) << i;
    EXPECT_EQ(o.chunks[i].size, m.chunks[i].data.size()) << i;
  }
  for (int k = 0; k < kLayerCount; ++k) EXPECT_EQ(o.layers[k], k == 0 || k == 2) << k;
  EXPECT_EQ(project.map_width, 20);
  EXPECT_EQ(project.graphic_count, 4);
  EXPECT_EQ(project.anim_count, 3);
  EXPECT_STREQ(project.project_info_3, "third line");
  // The sample's brushes were in slots 2 and 5; they come back in 1 and 2, as after a load.
  EXPECT_TRUE(project.brushes[1] && project.brushes[2] && !project.brushes[3]);
  EXPECT_FALSE(project.layers[0] || project.graphics || project.blocks || project.colour_map)
      << "the bulk of the file stays unread";
}

// What the outline passes over is not checked; what it reads is, and a file
// without a sound MPHD has nothing to outline.
TEST_F(MapOutlineTest, RefusesOnlyWhatItReads) {
  struct Case {
    const char* name;
    std::function<void(MapFile&)> change;
    int error;
  };
  // The first three rows damage chunks that the outline only lists, so they pass here although
  // load_map refuses such data. The short MPHD also claims a newer version, which settles the
  // order of the checks: its size is looked at first.
  const Case cases[] = {
      {"a cell naming no block", [](MapFile& m) { map_test::put16(m.data("BODY"), 0, 9 * 32); }, 0},
      {"a colour map of 700 bytes", [](MapFile& m) { m.data("CMAP").resize(700); }, 0},
      {"a layer of odd size", [](MapFile& m) { m.data("LYR2").resize(3); }, 0},
      {"no MPHD", [](MapFile& m) { m.chunks.erase(m.chunks.begin() + 1); }, kErrBadMap},
      {"a newer MPHD", [](MapFile& m) { m.data("MPHD")[0] = 1; }, kErrTooNew},
      {"an MPHD too short for the sizes, whatever its version",
       [](MapFile& m) {
         m.data("MPHD").resize(10);
         m.data("MPHD")[0] = 1;
       },
       kErrBadMap},
      {"a brush without a size", [](MapFile& m) { map_test::put16(m.data("EDHD"), 32, 0); },
       kErrBadMap},
      {"an author text of 65 characters", [](MapFile& m) { m.data("ATHR") = Bytes(68, 'a'); },
       kErrBadMap},
      {"anim data without its end marker", [](MapFile& m) { m.data("ANDT") = Bytes(16, 1); },
       kErrBadMap},
  };
  for (const Case& c : cases) {
    MapFile m = sample();
    // The "no MPHD" case erases the chunk at index 1, so it depends on this position. If the
    // writer's order changed, the test would stop here instead of removing some other chunk.
    ASSERT_EQ(m.chunks[1].id, "MPHD");
    c.change(m);
    MapOutline o;
    EXPECT_EQ(outline(m.pack(), &o), c.error == 0 ? 0 : -1) << c.name;
    EXPECT_EQ(project.error_code, c.error) << c.name;
  }
  MapOutline o;
  // A file that cannot be opened gives the same error as with load_map.
  EXPECT_EQ(read_map_outline((dir_ / "missing.fmp").c_str(), &o), -1);
  EXPECT_EQ(project.error_code, kErrOpen);
}
