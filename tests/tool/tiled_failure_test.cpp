// to-tmx and to-json when the map file cannot be written whole: the tool says
// so with a failing status, no file cut short is left at OUT, and a map file
// written there before keeps its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "mapkit/map_builder.h"
#include "model/map_file_fixture.h"
#include "model/project.h"
#include "support/temp_dir.h"
#include "tool/saved_map_fixture.h"
#include "tool/tool_run.h"

namespace {

namespace fs = std::filesystem;
using harness::listing;

// A 256 x 256 map of one block: its map file, two digits or more a cell, is
// well over 64 KB, while both tileset pictures stay far below it.
class TiledFailure : public tool_test::SavedMapTest {
 protected:
  void SetUp() override {
    map_builder::start_project(256, 256, 16, 16, 16);
    map_builder::add_block({});
    save_map("big.fmp");
  }
};

TEST_F(TiledFailure, AMapFileCutShortIsNeverLeftAndAnEarlierOneStays) {
  for (const char* command : {"to-tmx", "to-json"}) {
    SCOPED_TRACE(command);
    const std::string name = std::string("big.") + (command[3] == 't' ? "tmx" : "json");
    const std::string out = dir_ / name;
    const std::vector<std::string> files = {"big-graphics.png", "big-tiles.png", "big.fmp"};

    const std::vector<std::string> before = listing(dir_.path());
    tool_test::Run r = tool(command, out, true);
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("not written"), std::string::npos) << r.out;
    // The pictures and the map take their names together: none of them.
    EXPECT_EQ(listing(dir_.path()), before) << "no file of the set, no temporary left";

    r = tool(command, out, false);
    ASSERT_EQ(r.status, 0) << r.out;
    const map_test::Bytes good = map_test::read_file(out);
    ASSERT_GT(good.size(), 64u * 1024);

    r = tool(command, out, true);
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_EQ(map_test::read_file(out), good);
    std::vector<std::string> with_map = files;
    with_map.push_back(name);
    std::sort(with_map.begin(), with_map.end());
    EXPECT_EQ(listing(dir_.path()), with_map);
    fs::remove(out);
  }
}

}  // namespace
