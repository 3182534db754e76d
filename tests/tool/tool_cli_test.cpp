// zorwick-tool run as a program on map files made by our own writer: exit
// statuses, messages, and output that must equal what the editor makes.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "export/export_files.h"
#include "export/graphics_sheet.h"
#include "draw/layer_image.h"
#include "model/map_file.h"
#include "model/map_file_fixture.h"
#include "model/project.h"
#include "../tools/map_builder.h"
#include "tool/render.h"
#include "tool/tool_run.h"

namespace {

using map_test::Bytes;

using tool_test::run_tool;
using tool_test::ToolRun;

class ToolCli : public ::testing::Test {
 protected:
  void SetUp() override {
    map_test::make_sample_project();
    map_ = dir_ / "sample.fmp";
    sample_bytes_ = map_test::save_to(map_);
  }
  void TearDown() override {
    reset_project();
    project.error_code = 0;
    set_color_depth(8);
  }
  void reload() {
    map_test::set_map_file_name(map_);
    ASSERT_EQ(load_map(), 0);
  }
  map_test::ScratchDir dir_;
  std::string map_;
  Bytes sample_bytes_;
};

TEST_F(ToolCli, UsageErrorsExitWithTwo) {
  const std::string bad_map = dir_ / "missing.fmp";
  const char* cases[] = {
      "",
      "frobnicate ",
      "info",
      "info --colour MAP",
      "render MAP",
      "render MAP OUT.bmp",
      "render MAP OUT.png --layer 8",
      "export MAP OUT --per-row 0",
      "export MAP OUT --per-row 10000",
      "export MAP OUT --layer -1",
      "to-tmx MAP",
  };
  for (std::string args : cases) {
    if (const size_t at = args.find("MAP"); at != std::string::npos) args.replace(at, 3, map_);
    if (const size_t at = args.find("OUT"); at != std::string::npos)
      args.replace(at, 3, dir_ / "out");
    const ToolRun r = run_tool(args);
    EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
    EXPECT_FALSE(r.out.empty()) << args;
  }
  // Nothing was made by a refused command line.
  EXPECT_TRUE(map_test::read_file(dir_ / "out.png").empty());
}

TEST_F(ToolCli, EverySubcommandHasHelp) {
  for (const char* sub : {"info", "check", "export", "render", "to-tmx", "to-json"}) {
    const ToolRun r = run_tool(std::string(sub) + " --help");
    EXPECT_EQ(r.status, 0) << sub;
    EXPECT_NE(r.out.find("Usage:"), std::string::npos) << sub << "\n" << r.out;
  }
  EXPECT_NE(run_tool("to-tmx --help").out.find("60 ticks a second"), std::string::npos);
}

// Input problems exit with 1 and name the file and what is wrong with it.
TEST_F(ToolCli, InputProblemsExitWithOneAndNameTheFile) {
  Bytes broken = sample_bytes_;
  broken[0] = 'X';
  const std::string bad = dir_ / "bad.fmp";
  map_test::write_file(bad, broken);
  const std::string missing = dir_ / "missing.fmp";
  struct Case {
    std::string args, expected;
  };
  const Case cases[] = {
      {"info " + missing, missing + ": Can't open file"},
      {"info " + bad, bad + ": Couldn't load map file"},
      {"check " + bad, bad + ": not a map file: no FORM header"},
      {"check " + missing, missing + ": cannot be opened"},
      {"render " + map_ + " " + (dir_ / "l.png") + " --layer 1", map_ + ": layer 1 does not exist"},
      {"export " + map_ + " " + (dir_ / "x") + " --mar --layer 3",
       map_ + ": layer 3 does not exist"},
      {"render " + map_ + " " + (dir_ / "no/such/dir.png"), "dir.png: cannot be created"},
      {"to-json " + map_ + " " + (dir_ / "no/such/dir.json"),
       "tiles.png: tileset picture not written"},
  };
  for (const Case& c : cases) {
    const ToolRun r = run_tool(c.args);
    EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.args << "\n" << r.out;
  }
}

TEST_F(ToolCli, CheckListsEveryProblemOfAFile) {
  map_test::MapFile m = map_test::MapFile::parse(sample_bytes_);
  map_test::put16(m.data("BODY"), 0, 9 * 32);
  map_test::put32(m.data("BKDT"), 32, 3);
  const std::string bad = dir_ / "two.fmp";
  map_test::write_file(bad, m.pack());
  const ToolRun r = run_tool("check " + bad);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(bad + ": BKDT: block 1: background offset 3"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(bad + ": BODY: 1 bad cell, the first at (0, 0): block 9"), std::string::npos)
      << r.out;
  const ToolRun good = run_tool("check " + map_);
  EXPECT_EQ(good.status, 0) << good.out;
}

TEST_F(ToolCli, InfoJsonHoldsTheMapsFacts) {
  const ToolRun r = run_tool("info --json " + map_);
  ASSERT_EQ(r.status, 0) << r.out;
  // The sample: 20 x 10 of 8 x 8 at 16 bits, 5 blocks, 4 graphics, layers
  // 0 and 2, anims LOOPF (delay 2, 3 frames), PPREV (0, 2), NONE (3, 0).
  for (const char* fact :
       {"\"map_width\": 20", "\"map_height\": 10", "\"block_width\": 8", "\"depth\": 16",
        "\"block_count\": 5", "\"graphic_count\": 4", "\"anim_count\": 3", "\"name\": \"Ada\"",
        "\"info3\": \"third line\"", "\"type\": \"PPREV\""}) {
    EXPECT_NE(r.out.find(fact), std::string::npos) << fact << "\n" << r.out;
  }
  EXPECT_NE(r.out.find("\"layers\": [\n    0,\n    2\n  ]"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"slot\": 1,\n      \"width\": 2"), std::string::npos) << r.out;
}

// The side files of layer 2 equal what the editor's writers make of the
// same project, the TGA sheet drawn in the map's depth as on its screen.
TEST_F(ToolCli, ExportWritesTheEditorsBytes) {
  const std::string tool_name = dir_ / "tool";
  const ToolRun r = run_tool("export " + map_ + " " + tool_name + " --layer 2 --per-row 3");
  ASSERT_EQ(r.status, 0) << r.out;

  reload();
  project.current_layer = 2;
  project.current_cells = project.layers[2].get();
  set_color_depth(project.screen_depth);
  const std::string editor_name = dir_ / "editor";
  ASSERT_TRUE(export_side_files({true, true, true, true}, editor_name.c_str()));
  ASSERT_TRUE(save_graphics_sheet((editor_name + ".TGA").c_str(), 3));
  for (const char* ext : {".CMA", ".ABD", ".GFX", ".MAR", ".TGA"}) {
    const Bytes mine = map_test::read_file(tool_name + ext);
    EXPECT_FALSE(mine.empty()) << ext;
    EXPECT_EQ(mine, map_test::read_file(editor_name + ext)) << ext;
  }
}

// Every pixel of the tool's picture is the map dump's; a band of rows at a
// time gives the same picture as the whole layer at once.
TEST_F(ToolCli, RenderDrawsTheLayerAsTheMapDump) {
  for (int layer : {0, 2}) {
    const std::string out = dir_ / ("layer" + std::to_string(layer) + ".tga");
    const ToolRun r = run_tool("render " + map_ + " " + out + " --layer " + std::to_string(layer));
    ASSERT_EQ(r.status, 0) << r.out;
    const tool_test::Picture pic = tool_test::read_tga(map_test::read_file(out));
    const int w = pic.w, h = pic.h;
    const std::vector<uint32_t>& px = pic.px;
    ASSERT_EQ(w, 160);
    ASSERT_EQ(h, 80);

    reload();
    project.current_layer = static_cast<int16_t>(layer);
    project.current_cells = project.layers[layer].get();
    set_color_depth(32);
    BitmapPtr dump = render_layer_image();
    ASSERT_TRUE(dump);
    int differing = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        differing +=
            (static_cast<uint32_t>(getpixel(dump.get(), x, y)) & 0xFFFFFF) != px[y * w + x];
    EXPECT_EQ(differing, 0) << "layer " << layer;
  }
}

// A layer too big for one band of rows is drawn band by band; the seams
// between bands must not show.
TEST_F(ToolCli, RenderOfALayerOfManyBandsEqualsTheMapDump) {
  map_builder::start_project(320, 240, 16, 16, 16);
  ASSERT_GT(int64_t{320} * 16 * 16 * 240 * 4, 4 * kRenderBandBytes);  // several bands
  for (int g = 1; g <= 6; ++g) {
    uint8_t* p = map_builder::add_graphic();
    for (int i = 0; i < graphic_size(); ++i) p[i] = static_cast<uint8_t>(g * 37 + i * 5);
    BlockRecord r{};
    r.bg_offset = g * graphic_size();
    map_builder::add_block(r);
  }
  for (size_t i = 0; i < layer_cell_count(); ++i)
    project.current_cells[i] = block_cell(static_cast<int>((i * 5 + i / 320) % 7));
  const std::string big = dir_ / "big.fmp";
  map_test::save_to(big);
  const std::string out = dir_ / "big.tga";
  const ToolRun r = run_tool("render " + big + " " + out);
  ASSERT_EQ(r.status, 0) << r.out;
  const tool_test::Picture pic = tool_test::read_tga(map_test::read_file(out));
  const int w = pic.w, h = pic.h;
  const std::vector<uint32_t>& px = pic.px;
  ASSERT_EQ(w, 320 * 16);
  ASSERT_EQ(h, 240 * 16);

  set_color_depth(32);
  BitmapPtr dump = render_layer_image();
  ASSERT_TRUE(dump);
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      differing += (static_cast<uint32_t>(_getpixel32(dump.get(), x, y)) & 0xFFFFFF) != px[y * w + x];
  EXPECT_EQ(differing, 0);
}

TEST_F(ToolCli, TiledJsonNamesBlocksAndAnimsByTheirTiles) {
  const std::string out = dir_ / "map.json";
  const ToolRun r = run_tool("to-json " + map_ + " " + out);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(map_test::read_file(dir_ / "map-tiles.png").empty());
  const Bytes bytes = map_test::read_file(out);
  const nlohmann::json j = nlohmann::json::parse(bytes.begin(), bytes.end());
  EXPECT_EQ(j["version"], "1.8");
  ASSERT_EQ(j["layers"].size(), 2u);
  EXPECT_EQ(j["layers"][1]["name"], "layer 2");
  // Layer 0 starts with blocks 0..4, then anims 2 and 0 (i % 7 == 5, 6):
  // GIDs 1..5, then 5 + 2 + 1 and 5 + 0 + 1.
  const std::vector<uint32_t> first(j["layers"][0]["data"].begin(),
                                    j["layers"][0]["data"].begin() + 7);
  EXPECT_EQ(first, (std::vector<uint32_t>{1, 2, 3, 4, 5, 8, 6}));
  EXPECT_EQ(j["layers"][1]["data"][199], 5 + 2 + 1);

  const nlohmann::json& set = j["tilesets"][0];
  EXPECT_EQ(set["tilecount"], 5 + 3);
  EXPECT_EQ(set["image"], "map-tiles.png");
  // Each tile's animation as (tile id, duration) pairs: the reference block
  // for 1 ms, then the frames at (delay + 1) / 60 s.
  using Frames = std::vector<std::pair<int, int>>;
  struct Case {
    int tile;
    Frames frames;
  };
  const Case cases[] = {
      {5, {{1, 1}, {1, 50}, {2, 50}, {3, 50}}},  // LOOPF 1, 2, 3, delay 2, reference 1
      {6, {{4, 1}, {2, 17}, {4, 17}}},           // PPREV over 4, 2: there and back
      {7, {}},                                   // NONE: a still tile of its reference
  };
  for (const Case& c : cases) {
    Frames got;
    for (const auto& f : set["tiles"][c.tile].value("animation", nlohmann::json::array()))
      got.emplace_back(f["tileid"], f["duration"]);
    EXPECT_EQ(set["tiles"][c.tile]["id"], c.tile);
    EXPECT_EQ(got, c.frames) << "tile " << c.tile;
  }
  // Block 1's user1 0x11223344 and flags 0x0F; the author as a map property.
  EXPECT_EQ(set["tiles"][1]["properties"][0]["value"], 0x11223344);
  EXPECT_EQ(set["tiles"][1]["properties"][7]["name"], "flags");
  EXPECT_EQ(set["tiles"][1]["properties"][7]["value"], 0x0F);
  EXPECT_EQ(j["properties"][0]["value"], "Ada");
}

}  // namespace
