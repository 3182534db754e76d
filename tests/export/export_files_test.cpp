#include "export/export_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/project.h"
#include "model/records.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> bytes(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  return {b, b + n};
}

// A small project: 16 x 16 blocks at depth 16, 10 graphics, 3 block
// structures, a 100 x 50 map with layers 0 and 3, a colour map, and an anim
// area holding only the end marker. Files go to a fresh folder.
class ExportFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zorwick_export_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;

    project.block_width = project.block_height = 16;
    project.map_depth = project.screen_depth = 16;
    project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
    for (int i = 0; i < kGraphicsStoreSize; ++i) project.graphics[i] = static_cast<uint8_t>(i * 7);
    project.graphic_count = 10;
    project.blocks = std::make_unique<uint8_t[]>(kBlockArraySize);
    for (int i = 0; i < kBlockArraySize; ++i) project.blocks[i] = static_cast<uint8_t>(i * 3 + 1);
    project.block_count = 3;
    project.colour_map = std::make_unique<uint8_t[]>(kColourMapSize);
    for (int i = 0; i < kColourMapSize; ++i) project.colour_map[i] = static_cast<uint8_t>(255 - i);
    project.map_width = 100;
    project.map_height = 50;
    for (int layer : {0, 3}) {
      project.layers[layer] = std::make_unique<int16_t[]>(5000);
      for (int i = 0; i < 5000; ++i)
        project.layers[layer][i] = static_cast<int16_t>(layer == 0 ? 32 : (i % 2 ? -16 : i * 32));
    }
    project.current_layer = 3;
    project.anim_area = std::make_unique<uint8_t[]>(kAnimAreaSize);
    project.anim_area[kAnimTopSlot] = kAnimEndMarker;
  }
  void TearDown() override {
    reset_project();
    fs::remove_all(dir_);
  }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  // Two anims of one frame each: anim 0's list sits directly below the
  // marker, anim 1's below that, so the lowest first_frame is -60.
  static void make_two_anims() {
    AnimRecord a0{kAnimLoopF, 3, 1, 0, -52, -52, -48};
    AnimRecord a1{kAnimOnceFinished, 2, 7, 9, -60, -60, -56};  // run-time state as it stands
    store_anim_record(0, a0);
    store_anim_record(1, a1);
    project.anim_area[kAnimTopSlot] = 0;
    project.anim_area[anim_record_offset(2)] = kAnimEndMarker;
    store_frame_entry(-56, 64);
    store_frame_entry(-52, 32);
    store_frame_entry(-64, 96);
    store_frame_entry(-60, 64);
    project.anim_count = 0;
  }

  std::vector<uint8_t> block_bytes() const {
    return bytes(project.blocks.get(), 32 * project.block_count);
  }

  fs::path dir_;
};

// Only the file name is cut: a full stop in a folder's name (or in "..")
// keeps the files in the chosen folder.
TEST(ExportFileName, GenericNameIsTheFileNameCutAtItsFirstFullStop) {
  struct Case {
    std::string chosen;
    const char* ext;
    std::string name;  // empty: refused
  };
  const std::string long_name(251, 'a');
  const Case cases[] = {
      {"level1.map", "CMA", "level1.CMA"},
      {"games/maps.old/level", "MAR", "games/maps.old/level.MAR"},
      {"games/maps.old/level.map", "MAR", "games/maps.old/level.MAR"},
      {"out.d/level1", "CMA", "out.d/level1.CMA"},
      {"../ex/lvl", "CMA", "../ex/lvl.CMA"},
      {"d/v1.2/level", "CMA", "d/v1.2/level.CMA"},
      {"maps/level.one.fmp", "GFX", "maps/level.GFX"},
      {"maps/.hidden.fmp", "ABD", "maps/.hidden.ABD"},
      {"/abs.dir/x.y", "TGA", "/abs.dir/x.TGA"},
      {"games/level", "GFX", "games/level.GFX"},
      {".hidden.fmp", "ABD", ".hidden.ABD"},  // a leading full stop is not a cut
      {"./level.fmp", "ABD", "./level.ABD"},
      {"", "CMA", ""},
      {long_name, "CMA", long_name + ".CMA"},  // 255 characters and the zero
      {long_name + "b", "CMA", ""},            // one more would not fit
      {"short." + std::string(300, 'x'), "CMA", "short.CMA"},
  };
  for (const Case& c : cases) {
    char out[kExportNameSize];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(export_file_name(c.chosen.c_str(), c.ext, out), !c.name.empty()) << c.chosen;
    EXPECT_EQ(std::string(out), c.name) << c.chosen;
  }
}

TEST_F(ExportFilesTest, OnlyTheChosenFilesAreWrittenUnderTheGenericName) {
  ExportChoice choice;
  choice.cma = true;
  ASSERT_TRUE(export_side_files(choice, path("level1.map").c_str()));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"level1.CMA"});
  EXPECT_EQ(read_file(dir_ / "level1.CMA"), bytes(project.colour_map.get(), kColourMapSize));
}

TEST_F(ExportFilesTest, AllFourFilesReadBackAsTheModelsBytes) {
  make_two_anims();
  ExportChoice all{true, true, true, true};
  ASSERT_TRUE(export_side_files(all, path("lvl").c_str()));
  EXPECT_EQ(read_file(dir_ / "lvl.CMA").size(), 768u);
  EXPECT_EQ(read_file(dir_ / "lvl.ABD").size(), 4u + 64 + 32 * 3);
  // 10 graphics of 16 x 16 pixels of 2 bytes.
  EXPECT_EQ(read_file(dir_ / "lvl.GFX"), bytes(project.graphics.get(), 5120));
  // The current layer (3), not layer 0: 100 x 50 little-endian cells.
  const std::vector<uint8_t> mar = read_file(dir_ / "lvl.MAR");
  ASSERT_EQ(mar.size(), 10000u);
  EXPECT_EQ(mar, bytes(project.layers[3].get(), 10000));
  EXPECT_EQ(mar[2], 0xF0);  // cell 1 is anim 0, -16
  EXPECT_EQ(mar[3], 0xFF);
  EXPECT_EQ(mar[4], 64);  // cell 2 is block 2
}

TEST_F(ExportFilesTest, AbdHoldsTheAnimTailFromTheLowestReferenceEntry) {
  make_two_anims();
  ASSERT_TRUE(write_abd(path("a.ABD").c_str()));
  const std::vector<uint8_t> abd = read_file(dir_ / "a.ABD");
  ASSERT_EQ(abd.size(), 4u + 64 + 32 * 3);
  EXPECT_EQ(std::vector<uint8_t>(abd.begin(), abd.begin() + 4),
            (std::vector<uint8_t>{0x40, 0x00, 0x00, 0x00}));
  EXPECT_EQ(std::vector<uint8_t>(abd.begin() + 4, abd.begin() + 68),
            bytes(project.anim_area.get() + kAnimAreaSize - 64, 64));
  EXPECT_EQ(std::vector<uint8_t>(abd.begin() + 68, abd.end()), block_bytes());
  EXPECT_EQ(project.anim_count, 2);
  // Anim 1 (16 bytes below the top record) went out with its run-time state.
  EXPECT_EQ(abd[4 + 64 - 32], kAnimOnceFinished);
  EXPECT_EQ(abd[4 + 64 - 32 + 2], 7);
}

TEST_F(ExportFilesTest, AbdWithoutAnimsIsTheBlockRecordsAlone) {
  ASSERT_TRUE(write_abd(path("a.ABD").c_str()));
  EXPECT_EQ(read_file(dir_ / "a.ABD"), block_bytes());
  project.anim_area.reset();
  ASSERT_TRUE(write_abd(path("b.ABD").c_str()));
  EXPECT_EQ(read_file(dir_ / "b.ABD"), block_bytes());
}

TEST_F(ExportFilesTest, AbdLengthStaysInsideTheAreaWhateverFirstFrameSays) {
  struct Case {
    int32_t first_frame;
    uint32_t length;
  };
  // Past the area's start: the whole area. Above the marker: records and marker.
  for (const Case c : {Case{-100000, 65536}, Case{100, 32}, Case{-36, 40}}) {
    SetUp();
    AnimRecord a{kAnimNone, 0, 0, 0, c.first_frame, c.first_frame, c.first_frame};
    store_anim_record(0, a);
    project.anim_area[kAnimTopSlot - 16] = kAnimEndMarker;
    ASSERT_TRUE(write_abd(path("a.ABD").c_str()));
    const std::vector<uint8_t> abd = read_file(dir_ / "a.ABD");
    ASSERT_EQ(abd.size(), 4 + c.length + 32 * 3) << c.first_frame;
    EXPECT_EQ(load_i32(abd.data()), static_cast<int32_t>(c.length));
    EXPECT_EQ(std::vector<uint8_t>(abd.begin() + 4, abd.begin() + 4 + c.length),
              bytes(project.anim_area.get() + kAnimAreaSize - c.length, c.length));
    TearDown();
  }
}

TEST_F(ExportFilesTest, FailuresAreReportedAndDoNotStopTheOtherFiles) {
  project.colour_map.reset();
  ExportChoice choice{true, false, true, false};
  EXPECT_FALSE(export_side_files(choice, path("x.map").c_str()));
  EXPECT_FALSE(fs::exists(dir_ / "x.CMA"));  // no colour map: no file at all
  EXPECT_EQ(read_file(dir_ / "x.GFX").size(), 5120u);

  EXPECT_FALSE(write_gfx(path("missing/x.GFX").c_str()));
  // The device takes the open but not the bytes: the failure shows at close.
  if (fs::exists("/dev/full")) {
    EXPECT_FALSE(write_gfx("/dev/full"));
  }
  project.current_layer = 1;  // a layer the project does not have
  EXPECT_FALSE(write_mar(path("x.MAR").c_str()));
}

TEST_F(ExportFilesTest, NameThatDoesNotFitWritesNothing) {
  const std::string chosen = (dir_ / std::string(250, 'n')).string();
  ExportChoice choice{true, true, true, true};
  EXPECT_FALSE(export_side_files(choice, chosen.c_str()));
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST(ExportBlocksPerRow, OnlyOneToFourDigitsWithAValueOfOneOrMore) {
  struct Case {
    const char* text;
    int per_row;
  };
  const Case cases[] = {{"20", 20}, {"1", 1},  {"0020", 20}, {"9999", 9999}, {"0", 0},
                        {"", 0},    {"2a", 0}, {"-1", 0},    {" 20", 0},     {"12345", 0}};
  for (const Case& c : cases) EXPECT_EQ(parse_blocks_per_row(c.text), c.per_row) << c.text;
}

TEST(ExportSheetSize, RowsAreCountDividedByPerRowPlusOne) {
  project.block_width = 16;
  project.block_height = 8;
  struct Case {
    int graphics, per_row, width, height;
  };
  const Case cases[] = {
      {45, 20, 320, 24},  // 3 rows
      {40, 20, 320, 24},  // 3 rows, the last one empty
      {39, 20, 320, 16}, {1, 1, 16, 16}, {10, 0, 0, 0}, {10, -3, 0, 0},
  };
  for (const Case& c : cases) {
    project.graphic_count = static_cast<int16_t>(c.graphics);
    const SheetSize s = graphics_sheet_size(c.per_row);
    EXPECT_EQ(s.width, c.width) << c.graphics << " / " << c.per_row;
    EXPECT_EQ(s.height, c.height) << c.graphics << " / " << c.per_row;
  }
  reset_project();
}

}  // namespace
