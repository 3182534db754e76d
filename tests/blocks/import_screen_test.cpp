// The import screen under the harness, on picture files made by other
// programs (tests/fixtures/import/make_screen_fixtures.sh and
// make_fixtures.sh): its questions and modes, the progress box, the files it
// refuses and the limits of the store and the block table.
#include "blocks/import_screen.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "blocks/import_cut.h"
#include "gfxedit/graphic_store.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"
#include "support/harness.h"
#include "support/screen_text.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Joins the name to the source tree's path set at build time, so the tests find their pictures
// whatever directory they run from.
std::string fixture(const char* name) {
  return std::string(ZORWICK_SOURCE_DIR) + "/tests/fixtures/import/" + name;
}

// counts_rgb.bmp: 32 blocks of 16 x 16, 26 in colour and 6 black.
constexpr int kCountsImported = 26;

// Each test calls open() for a known project, queues its answers in the order the import asks for
// them, then runs import_graphics() and inspects the recorded alerts and the project. The answers
// must be queued beforehand because the import runs to its end inside that one call.
class ImportScreenTest : public harness::ScreenTest {
 protected:
  // Five graphics (graphic k all bytes k + 1) and three block structures.
  void open(int depth) {
    // Block size and depth come before the loops below, since graphic_size() depends on them: 16 x
    // 16 at depth 16 is 512 bytes a graphic.
    project.block_width = project.block_height = 16;
    project.map_depth = project.screen_depth = static_cast<int16_t>(depth);
    project.screen_width = 320;
    project.screen_height = 200;
    project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
    project.graphic_count = 5;
    for (int k = 0; k < 5; ++k) std::memset(graphic_at(k), k + 1, graphic_size());
    project.blocks = std::make_unique<uint8_t[]>(kBlockArraySize);
    project.block_count = 3;
    for (int b = 0; b < 3; ++b) {
      BlockRecord r{};
      // Offsets count bytes, not graphics: at depth 16 block 2 gets 2 * 512 = 1024, the start of
      // graphic 2.
      r.bg_offset = b * graphic_size();
      // A distinct mark per block, 100 to 102, which new blocks do not carry, so an overwritten
      // block shows.
      r.user1 = 100 + b;
      store_block_record(b, r);
    }
    if (depth == 8) {
      project.colour_map = std::make_unique<uint8_t[]>(kColourMapSize);
      // The last byte is the blue of entry 255. The rest of the map is zero, so this is the one
      // entry that is not black when set_ui_colours() runs.
      project.colour_map[kColourMapSize - 1] = 255;
    }
    set_ui_colours();
    harness.use_screen(320, 200, depth);
  }
  uint8_t* graphic_at(int n) { return project.graphics.get() + n * graphic_size(); }
  // Forty graphics reach past the 5 + 26 = 31 that counts_rgb.bmp can fill, so a stray write
  // beyond the first five is seen too.
  Bytes store() const {
    return Bytes(project.graphics.get(), project.graphics.get() + 40 * graphic_size());
  }
  Bytes block_table() const {
    return Bytes(project.blocks.get(), project.blocks.get() + kBlockArraySize);
  }
  // The wait for a mouse press after the import, seen through `check`.
  void press_mouse_after(std::function<void()> check = [] {}) {
    // The check runs inside import_graphics(), while the result box is still showing, and the
    // click then ends the wait. Whatever the check captures by reference must outlive that call.
    harness.at_poll(std::move(check)).click(10, 10);
  }
  const harness::AlertCall new_blocks_question = harness::alert_call(
      "Make all imported graphics", "into NEW block structures?", nullptr, "&Yes", "&No", 'y', 'n');
  const harness::AlertCall replace_question =
      harness::alert_call("Replace existing graphics?", "(Make sure you've backed up)",
                          "See readme.txt for full info", "&Yes", "&No", 'y', 'n');
};

// Answering Yes to the first question settles the mode, so the replace question is not asked. The
// counts are four hex digits: 26 shows as 001A and 6 as 0006.
TEST_F(ImportScreenTest, NewBlocksModeCountsInHexAndMakesOneBlockPerGraphic) {
  open(16);
  harness.answer_file_select(fixture("counts_rgb.bmp"));
  harness.answer_alert(1);
  press_mouse_after([&] {
    const int paper = project.ui_paper_colour, ink = project.ui_ink_colour;
    EXPECT_TRUE(harness::text_at(80, 92, "Imported 001A blocks", ink, paper));
    EXPECT_TRUE(harness::text_at(80, 100, "Skipped  0006 blocks", ink, paper));
    EXPECT_TRUE(harness::text_at(88, 110, "Press mouse button", ink, paper));
    EXPECT_EQ(harness.pixel(60, 86), paper) << "the box's corners";
    EXPECT_EQ(harness.pixel(259, 123), paper);
  });
  import_graphics();

  ASSERT_EQ(harness.file_selects.size(), 1u);
  EXPECT_EQ(harness.file_selects[0].message, "Import block graphics");
  EXPECT_EQ(harness.file_selects[0].ext, "BMP;PCX;TGA;LBM;PNG");
  EXPECT_EQ(harness.file_selects[0].size, static_cast<int>(sizeof project.import_file_name));
  EXPECT_EQ(std::string(project.import_file_name), fixture("counts_rgb.bmp")) << "kept";
  EXPECT_EQ(harness.alerts, std::vector<harness::AlertCall>{new_blocks_question});

  EXPECT_EQ(project.graphic_count, 5 + kCountsImported);
  ASSERT_EQ(project.block_count, 3 + kCountsImported);
  for (int i = 0; i < kCountsImported; ++i) {
    // Apart from the offset a new block is all zero, and memcmp holds every other field to that.
    // For i = 0, block 3 points at graphic 5, byte 5 * 512 = 2560; for i = 25, block 28 points at
    // graphic 30.
    BlockRecord want{};
    want.bg_offset = (5 + i) * graphic_size();
    const BlockRecord got = block_record(3 + i);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0) << "block " << 3 + i;
  }
  EXPECT_EQ(block_record(1).user1, 101u) << "existing blocks untouched";
}

TEST_F(ImportScreenTest, ReplaceModeRestartsAfterGraphicZeroAndLeavesTheBlocks) {
  open(16);
  const Bytes blocks = block_table();
  const Bytes graphic0(graphic_at(0), graphic_at(1));
  harness.answer_file_select(fixture("counts_rgb.bmp"));
  // Button 2 is No to new blocks, which brings up the second question; button 1 is Yes to
  // replacing.
  harness.answer_alert(2);
  harness.answer_alert(1);
  press_mouse_after();
  import_graphics();
  EXPECT_EQ(harness.alerts,
            (std::vector<harness::AlertCall>{new_blocks_question, replace_question}));
  // The count restarts at 1, not 0, because graphic 0 is kept: 1 + 26 = 27, and the old graphics 1
  // to 4 are overwritten.
  EXPECT_EQ(project.graphic_count, 1 + kCountsImported);
  EXPECT_EQ(block_table(), blocks);
  EXPECT_EQ(Bytes(graphic_at(0), graphic_at(1)), graphic0);
  // The first block of the picture, (8, 248, 0), as RRRRRGGGGGGBBBBB.
  EXPECT_EQ(graphic_at(1)[0], 0x0F);
  // Red 8 >> 3 = 1, green 248 >> 2 = 62 and blue 0 give 00001 111110 00000, or 0x0FC0, stored high
  // byte first.
  EXPECT_EQ(graphic_at(1)[1], 0xC0);
}

TEST_F(ImportScreenTest, AppendModeAddsGraphicsOnly) {
  open(16);
  const Bytes blocks = block_table();
  const Bytes first_five(graphic_at(0), graphic_at(5));
  harness.answer_file_select(fixture("counts_rgb.bmp"));
  // No to both questions leaves appending: new graphics start at index 5 and no block refers to
  // them yet.
  harness.answer_alert(2);
  harness.answer_alert(2);
  press_mouse_after();
  import_graphics();
  EXPECT_EQ(project.graphic_count, 5 + kCountsImported);
  EXPECT_EQ(block_table(), blocks);
  EXPECT_EQ(Bytes(graphic_at(0), graphic_at(5)), first_five);
}

struct RefusedCase {
  std::string name;
  const char* file;
};

class RefusedFile : public ImportScreenTest, public ::testing::WithParamInterface<RefusedCase> {};

// The single answer dismisses the alert. Comparing the whole alert list also proves that a bad
// file is refused before either mode question, and no mouse press is queued because none is waited
// for.
TEST_P(RefusedFile, SaysSoAndChangesNothing) {
  open(16);
  const Bytes graphics = store(), blocks = block_table();
  harness.answer_file_select(fixture(GetParam().file));
  harness.answer_alert(1);
  import_graphics();
  EXPECT_EQ(harness.alerts,
            std::vector<harness::AlertCall>{harness::alert_call(
                "Can't import that file!", "Sorry about that", nullptr, "&OK", nullptr, 'o', 0)});
  EXPECT_EQ(project.graphic_count, 5);
  EXPECT_EQ(project.block_count, 3);
  EXPECT_EQ(store(), graphics);
  EXPECT_EQ(block_table(), blocks);
}

// One truncated file for each of the five formats the selector offers. gtest allows only letters,
// digits and underscores in the generated names.
INSTANTIATE_TEST_SUITE_P(Files, RefusedFile,
                         ::testing::Values(RefusedCase{"not_a_picture", "not_a_picture.bmp"},
                                           RefusedCase{"truncated_bmp", "truncated_rgb.bmp"},
                                           RefusedCase{"truncated_pcx", "truncated_pal.pcx"},
                                           RefusedCase{"truncated_tga", "truncated_rgb.tga"},
                                           RefusedCase{"truncated_lbm", "truncated_pal.lbm"},
                                           RefusedCase{"truncated_png", "truncated_rgba.png"},
                                           RefusedCase{"damaged_png", "bad_checksum.png"},
                                           RefusedCase{"missing", "no_such_file.bmp"}),
                         harness::case_name);

TEST_F(ImportScreenTest, CancelledSelectionOnlyRedrawsTheBlockEditor) {
  open(16);
  const Bytes graphics = store();
  rectfill(screen, 0, 0, 319, 199, makecol(1, 2, 3));
  harness.cancel_file_select();
  import_graphics();
  EXPECT_TRUE(harness.alerts.empty());
  EXPECT_EQ(store(), graphics);
  EXPECT_EQ(harness.pixel(200, 17), project.ui_paper_colour) << "the top bar";
  EXPECT_EQ(harness.pixel(100, 190), project.ui_paper_colour) << "the button bar";
  EXPECT_EQ(harness.pixel(319, 100), 0) << "cleared";
}

TEST_F(ImportScreenTest, AFullStoreStopsTheImportAndSaysHowManyCameIn) {
  open(16);
  const int capacity = graphic_store_capacity();
  // Room for three more of the picture's 26 graphics, so the fourth meets the full store. Only the
  // count is moved; the graphics it now covers are left zero.
  project.graphic_count = static_cast<int16_t>(capacity - 3);
  harness.answer_file_select(fixture("counts_rgb.bmp"));
  harness.answer_alert(2);
  harness.answer_alert(2);
  // The third answer closes the store-full alert, which follows the two mode questions.
  harness.answer_alert(1);
  press_mouse_after();
  import_graphics();
  ASSERT_EQ(harness.alerts.size(), 3u);
  EXPECT_EQ(harness.alerts[2],
            harness::alert_call(kImportStoreFullAlert[0], kImportStoreFullAlert[1],
                                "Imported 0003 blocks", "&OK", nullptr, 'o', 0));
  EXPECT_EQ(project.graphic_count, capacity);
}

TEST_F(ImportScreenTest, AFullBlockTableStopsTheImportAndSaysHowManyCameIn) {
  open(16);
  // Room for two more blocks, while the graphics store still has plenty, so the block table is the
  // limit that is reached.
  project.block_count = kMaxBlocks - 2;
  harness.answer_file_select(fixture("counts_rgb.bmp"));
  harness.answer_alert(1);
  harness.answer_alert(1);
  press_mouse_after();
  import_graphics();
  ASSERT_EQ(harness.alerts.size(), 2u);
  EXPECT_EQ(harness.alerts[1],
            harness::alert_call(kImportBlocksFullAlert[0], kImportBlocksFullAlert[1],
                                "Imported 0002 blocks", "&OK", nullptr, 'o', 0));
  EXPECT_EQ(project.block_count, kMaxBlocks);
  // The graphic count stops with the block count: the third picture block leaves no graphic behind
  // without a block to use it.
  EXPECT_EQ(project.graphic_count, 5 + 2);
}

class PaletteShown : public ImportScreenTest, public ::testing::WithParamInterface<const char*> {};

// Run on the same grid as a BMP and as a PNG, so both readers must deliver a palette that reaches
// the project and the screen.
TEST_P(PaletteShown, AtDepth8ThePicturesPaletteGoesOnTheScreen) {
  open(8);
  harness.answer_file_select(fixture(GetParam()));
  harness.answer_alert(2);
  harness.answer_alert(2);
  press_mouse_after();
  import_graphics();
  EXPECT_EQ(project.graphic_count, 5 + 8);
  // The paper colour is the brightest entry, the grid's (248, 248, 248).
  const int paper = project.ui_paper_colour;
  EXPECT_EQ(project.colour_map[3 * paper], 248);
  EXPECT_EQ(project.colour_map[3 * paper + 2], 248);
  PALETTE shown;
  get_palette(shown);
  for (int i = 0; i < 256; ++i) {
    // The colour map holds 0 to 255 and Allegro's palette 0 to 63, hence the shift: 248 >> 2 = 62.
    ASSERT_EQ(shown[i].r, project.colour_map[3 * i] >> 2) << i;
    ASSERT_EQ(shown[i].b, project.colour_map[3 * i + 2] >> 2) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, PaletteShown, ::testing::Values("grid_pal.bmp", "grid_pal.png"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           // gtest rejects a dot in a test name, so grid_pal.bmp becomes
                           // grid_pal_bmp. Each value listed must contain a dot, or find() returns
                           // npos and the index is out of range.
                           name[name.find('.')] = '_';
                           return name;
                         });

}  // namespace
