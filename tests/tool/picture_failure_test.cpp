// zorwick-tool's pictures when a write fails part way (a full disk, here a
// file-size limit on the child that runs the tool): render and the Tiled
// tileset pictures say so with a failing status, leave no picture cut short
// and no temporary file at the name, and a picture written there before keeps
// its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mapkit/map_builder.h"
#include "model/map_file_fixture.h"
#include "model/project.h"
#include "model/records.h"
#include "support/temp_dir.h"
#include "tool/saved_map_fixture.h"
#include "tool/tool_run.h"

namespace {

namespace fs = std::filesystem;
using harness::listing;

// 256 blocks of 32 x 32 noise on a 16 x 16 map that shows them all: the map
// file is small, while every picture of it (the render, the tileset sheet and
// the graphics sheet) is well over 64 KB however it is compressed.
class PictureFailure : public tool_test::SavedMapTest {
 protected:
  void SetUp() override {
    map_builder::start_project(16, 16, 32, 32, 8);
    map_builder::set_solid_blocks(256, 1);
    // A colour map in which every index has a colour of its own.
    for (int i = 0; i < 256; ++i) {
      project.colour_map[3 * i] = static_cast<uint8_t>(i);
      project.colour_map[3 * i + 1] = static_cast<uint8_t>(i * 7);
      project.colour_map[3 * i + 2] = static_cast<uint8_t>(i * 13);
    }
    uint32_t seed = 12345;
    for (int g = 0; g < 256; ++g) {
      uint8_t* px = graphic_pixels_mut(g * graphic_size());
      for (int i = 0; i < graphic_size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        px[i] = static_cast<uint8_t>(seed >> 16);
      }
    }
    for (int i = 0; i < 256; ++i) project.layers[0].get()[i] = block_cell(i);
    save_map("noise.fmp");
  }
};

TEST_F(PictureFailure, ARenderCutShortIsNeverLeftAndAnEarlierOneStays) {
  for (const char* name : {"noise.png", "noise.tga"}) {
    SCOPED_TRACE(name);
    const std::string out = dir_ / name;

    tool_test::Run r = tool("render", out, true);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("not written"), std::string::npos) << r.out;
    EXPECT_EQ(listing(dir_.path()), std::vector<std::string>{"noise.fmp"})
        << "no picture, no temporary left";

    r = tool("render", out, false);
    ASSERT_EQ(r.status, 0) << r.out;
    const map_test::Bytes good = map_test::read_file(out);
    ASSERT_GT(good.size(), 64u * 1024);

    r = tool("render", out, true);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(map_test::read_file(out), good) << "the earlier picture keeps its bytes";
    std::vector<std::string> both = {"noise.fmp", name};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(listing(dir_.path()), both);
    fs::remove(out);
  }
}

// The tileset pictures are written before the map file that names them: a
// sheet that cannot be written whole leaves neither itself cut short nor a
// temporary, and sheets of an earlier export keep their bytes.
TEST_F(PictureFailure, ATilesetPictureCutShortIsNeverLeftAndEarlierOnesStay) {
  const std::string out = dir_ / "noise.tmx";
  tool_test::Run r = tool("to-tmx", out, true);
  EXPECT_EQ(r.status, 1) << r.out;
  for (const std::string& name : listing(dir_.path())) {
    if (name == "noise.fmp") continue;
    EXPECT_LE(fs::file_size(dir_ / name), 64u * 1024) << name;
    EXPECT_TRUE(name == "noise-tiles.png" || name == "noise-graphics.png" || name == "noise.tmx")
        << "a stray file " << name;
    EXPECT_NE(name, "noise-tiles.png") << "the tileset picture cannot fit in 64 KB";
  }

  r = tool("to-tmx", out, false);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> files = listing(dir_.path());
  const map_test::Bytes tiles = map_test::read_file(dir_ / "noise-tiles.png");
  const map_test::Bytes graphics = map_test::read_file(dir_ / "noise-graphics.png");
  ASSERT_GT(tiles.size(), 64u * 1024);
  ASSERT_GT(graphics.size(), 64u * 1024);

  r = tool("to-tmx", out, true);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(listing(dir_.path()), files) << "no temporary left";
  EXPECT_EQ(map_test::read_file(dir_ / "noise-tiles.png"), tiles);
  EXPECT_EQ(map_test::read_file(dir_ / "noise-graphics.png"), graphics);
}

}  // namespace
