// The TGA sheet as a file: a sheet a TGA header cannot state is refused with
// no file made, one that fits is written with its real size, and a sheet
// whose writing fails leaves no file behind and an earlier sheet in place.
#include "export/graphics_sheet.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "export/export_files.h"
#include "model/project.h"
#include "support/restricted_child.h"

namespace fs = std::filesystem;

namespace {

class GraphicsSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zorwick_sheet_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    saved_depth_ = get_color_depth();
    set_color_depth(8);
  }
  void TearDown() override {
    set_color_depth(saved_depth_);
    reset_project();
    fs::remove_all(dir_);
  }

  // An 8-bit project of `count` graphics of bw x bh, graphic k all k + 1.
  static void make_project(int bw, int bh, int count) {
    reset_project();
    project.block_width = static_cast<int16_t>(bw);
    project.block_height = static_cast<int16_t>(bh);
    project.map_depth = project.screen_depth = 8;
    project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
    project.graphic_count = static_cast<int16_t>(count);
    for (int k = 0; k < count; ++k)
      std::fill_n(project.graphics.get() + k * bw * bh, bw * bh, static_cast<uint8_t>(k + 1));
  }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
  int saved_depth_ = 8;
};

std::vector<uint8_t> read_file(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }

TEST_F(GraphicsSheetTest, ASheetTooLargeForATgaHeaderIsRefusedWithNoFile) {
  struct Case {
    int bw, bh, graphics, per_row;
    int width, height;  // of the sheet
    bool written;
  };
  const Case cases[] = {
      {16, 16, 10, 4095, 65520, 16, true},   {16, 16, 10, 4096, 65536, 16, false},
      {16, 16, 10, 9999, 159984, 16, false},  // 28,912 in a 16-bit header
      {8, 8, 8190, 1, 8, 65528, true},       {8, 8, 8191, 1, 8, 65536, false},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
    make_project(c.bw, c.bh, c.graphics);
    ASSERT_EQ(graphics_sheet_size(c.per_row).width, c.width) << what;
    ASSERT_EQ(graphics_sheet_size(c.per_row).height, c.height) << what;
    EXPECT_EQ(sheet_fits_a_tga(c.per_row), c.written) << what;
    const std::string tga = path("sheet.TGA");
    EXPECT_EQ(save_graphics_sheet(tga.c_str(), c.per_row), c.written) << what;
    if (!c.written) {
      EXPECT_FALSE(fs::exists(tga)) << what;
      continue;
    }
    // The header states the whole sheet: width at 12, height at 14.
    const std::vector<uint8_t> bytes = read_file(tga);
    ASSERT_GE(bytes.size(), 18u + size_t(c.width) * c.height) << what;
    EXPECT_EQ(le16(bytes, 12), c.width) << what;
    EXPECT_EQ(le16(bytes, 14), c.height) << what;
    fs::remove(tga);
  }
}

// A file that cannot be written whole (here the child may write only 4 KB
// into any file) is reported as not written and never takes the name: a
// first sheet leaves nothing, and a sheet written before keeps its bytes.
TEST_F(GraphicsSheetTest, ASheetWrittenOnlyInPartLeavesNoFileAndKeepsTheEarlierOne) {
  make_project(16, 16, 400);
  const std::string tga = path("cut.TGA");
  const auto save_limited = [&] {
    return harness::run_in_child({4096, false},
                                 [&] { return save_graphics_sheet(tga.c_str(), 20) ? 1 : 0; });
  };
  EXPECT_EQ(save_limited(), 0);
  EXPECT_FALSE(fs::exists(tga));
  EXPECT_TRUE(fs::is_empty(dir_)) << "no temporary is left either";

  // Without the limit the same sheet is written: 320 x 336 pixels.
  ASSERT_TRUE(save_graphics_sheet(tga.c_str(), 20));
  EXPECT_GE(fs::file_size(tga), 18u + 320u * 336u);
  const std::vector<uint8_t> good = read_file(tga);

  EXPECT_EQ(save_limited(), 0);
  EXPECT_EQ(read_file(tga), good);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace
