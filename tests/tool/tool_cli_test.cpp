// zorwick-tool run as a program on map files made by our own writer: exit
// statuses, messages, and output that must equal what the editor makes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "export/export_files.h"
#include "export/graphics_sheet.h"
#include "draw/layer_image.h"
#include "mapkit/map_builder.h"
#include "model/map_file.h"
#include "model/map_file_fixture.h"
#include "model/project.h"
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
      "render MAP - --format bmp",
      "render MAP OUT.png --layer 1 --layers 0",
      "render MAP OUT.png --layers 0,9",
      "render MAP OUT.png --scale 0",
      "export MAP MAP OUT",  // several maps need a folder
  };
  for (std::string args : cases) {
    for (size_t at; (at = args.find("MAP")) != std::string::npos;) args.replace(at, 3, map_);
    if (const size_t at = args.find("OUT"); at != std::string::npos)
      args.replace(at, 3, dir_ / "out");
    const ToolRun r = run_tool(args);
    EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
    EXPECT_FALSE(r.out.empty()) << args;
  }
  // Nothing was made by a refused command line.
  EXPECT_TRUE(map_test::read_file(dir_ / "out.png").empty());
}

TEST_F(ToolCli, VersionAndUnknownSubcommands) {
  const ToolRun v = run_tool("--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("zorwick-tool ", 0), 0u) << v.out;
  EXPECT_NE(v.out.find_first_of("0123456789"), std::string::npos) << v.out;
  const ToolRun u = run_tool("frobnicate " + map_);
  EXPECT_EQ(u.status, 2);
  EXPECT_NE(u.out.find("unknown subcommand 'frobnicate'"), std::string::npos) << u.out;
}

// The usage lines name the program, not the path it was started by.
TEST_F(ToolCli, HelpNamesTheProgram) {
  for (const char* args : {"--help", "render --help"}) {
    const ToolRun r = run_tool(args);
    EXPECT_NE(r.out.find("Usage: zorwick-tool"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(ZORWICK_BINARY_DIR), std::string::npos) << r.out;
  }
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
      // 9999 graphics of 8 pixels a row: wider than a TGA header can state.
      {"export " + map_ + " " + (dir_ / "wide") + " --tga --per-row 9999",
       (dir_ / "wide.TGA") + ": not written"},
  };
  for (const Case& c : cases) {
    const ToolRun r = run_tool(c.args);
    EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.args << "\n" << r.out;
  }
  EXPECT_TRUE(map_test::read_file(dir_ / "wide.TGA").empty());
}

// The side files keep to the chosen folder whatever full stops its path
// holds; only the file name loses its extension.
TEST_F(ToolCli, ExportNamesComeFromTheFileName) {
  const std::string folder = dir_ / "out.d";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const ToolRun r = run_tool("export " + map_ + " " + folder + "/level1.fmp --cma --mar");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, folder + "/level1.CMA\n" + folder + "/level1.MAR\n");
  EXPECT_EQ(map_test::read_file(folder + "/level1.CMA").size(), 768u);
  EXPECT_EQ(map_test::read_file(folder + "/level1.MAR").size(), 400u);
  EXPECT_TRUE(map_test::read_file(dir_ / "out.CMA").empty());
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

// A stored screen the editor replaces leaves the file sound; check says
// what the editor opens instead.
TEST_F(ToolCli, CheckSaysWhichStoredScreenTheEditorReplaces) {
  map_test::MapFile m = map_test::MapFile::parse(sample_bytes_);
  map_test::put16(m.data("EDHD"), 12, 0);
  const std::string odd = dir_ / "no_width.fmp";
  map_test::write_file(odd, m.pack());
  const ToolRun r = run_tool("check " + odd);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, odd +
                       ": EDHD: screen 0 x 240 with a panel of 16 cannot be laid out (sizes of "
                       "at least 320 x 200, panels of 16 or 32); the editor opens it on "
                       "320 x 200\n" +
                       odd + ": sound\n");
  const ToolRun good = run_tool("check " + map_);
  EXPECT_EQ(good.out, map_ + ": sound\n");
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
    project.current_cells()[i] = block_cell(static_cast<int>((i * 5 + i / 320) % 7));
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

  // The PNG, compressed in many pieces, holds the same pixels, and its bytes
  // do not depend on how many processors compressed them.
  const std::string png = dir_ / "big.png", png1 = dir_ / "big1.png";
  ASSERT_EQ(run_tool("render " + big + " " + png).status, 0);
  const std::string one_cpu = "taskset -c 0 " + std::string(ZORWICK_BINARY_DIR) + "/zorwick-tool";
  ASSERT_EQ(std::system((one_cpu + " render " + big + " " + png1).c_str()), 0);
  const Bytes png_bytes = map_test::read_file(png);
  EXPECT_EQ(png_bytes, map_test::read_file(png1));
  EXPECT_EQ(tool_test::read_png(png_bytes).px, px);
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

namespace {

// Several maps in one call: each named in what is printed, the status the
// worst of them.
TEST_F(ToolCli, InfoAndCheckTakeSeveralMaps) {
  map_test::MapFile m = map_test::MapFile::parse(sample_bytes_);
  map_test::put16(m.data("BODY"), 0, 9 * 32);
  const std::string bad = dir_ / "bad.fmp";
  map_test::write_file(bad, m.pack());
  const std::string other = dir_ / "other.fmp";
  map_test::write_file(other, sample_bytes_);

  const ToolRun both = run_tool("check " + map_ + " " + bad + " " + other);
  EXPECT_EQ(both.status, 1) << both.out;
  EXPECT_NE(both.out.find(map_ + ": sound"), std::string::npos) << both.out;
  EXPECT_NE(both.out.find(bad + ": BODY: 1 bad cell"), std::string::npos) << both.out;
  EXPECT_NE(both.out.find(other + ": sound"), std::string::npos) << both.out;
  EXPECT_EQ(run_tool("check " + map_ + " " + other).status, 0);

  const ToolRun text = run_tool("info " + map_ + " " + other);
  EXPECT_EQ(text.status, 0) << text.out;
  EXPECT_NE(text.out.find("file: " + map_ + "\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("file: " + other + "\n"), std::string::npos) << text.out;

  int status = -1;
  const Bytes out = tool_test::tool_stdout("info --json " + map_ + " " + dir_ / "missing.fmp" +
                                               " " + other + " 2>/dev/null",
                                           &status);
  EXPECT_EQ(status, 1);
  const nlohmann::json j = nlohmann::json::parse(out.begin(), out.end());
  ASSERT_TRUE(j.is_array());
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0]["file"], map_);
  EXPECT_EQ(j[1]["file"], other);
  EXPECT_EQ(j[1]["anim_count"], 3);
}

// info reads only the chunks it prints: a layer's bad cells, which make the
// editor refuse the file, do not stop it describing the file; a file that
// is no map, or whose chunks run past its end, is still refused.
TEST_F(ToolCli, InfoReadsOnlyWhatItPrints) {
  map_test::MapFile m = map_test::MapFile::parse(sample_bytes_);
  map_test::put16(m.data("BODY"), 0, 9 * 32);
  const std::string cells = dir_ / "cells.fmp";
  map_test::write_file(cells, m.pack());
  const ToolRun r = run_tool("info " + cells);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("layers: 0 2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("anim 1: PPREV, delay 0, 2 frames, reference block 4"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("brush 1: 2 x 1\nbrush 2: 1 x 3\n"), std::string::npos) << r.out;

  Bytes cut = sample_bytes_;
  ASSERT_GT(cut.size(), 10u);
  cut.erase(cut.end() - 10, cut.end());
  cut[7] = static_cast<uint8_t>(cut[7] - 10);  // FORM size agrees, the last chunk is cut
  const std::string short_file = dir_ / "short.fmp";
  map_test::write_file(short_file, cut);
  map_test::MapFile newer = map_test::MapFile::parse(sample_bytes_);
  newer.data("MPHD")[0] = 1;
  const std::string new_file = dir_ / "new.fmp";
  map_test::write_file(new_file, newer.pack());
  for (const auto& [file, message] : {std::pair{short_file, "Couldn't load map file"},
                                      std::pair{new_file, "Map file too new"}}) {
    const ToolRun bad = run_tool("info " + file);
    EXPECT_EQ(bad.status, 1) << file;
    EXPECT_NE(bad.out.find(file + ": " + message), std::string::npos) << bad.out;
  }
}

// Side files of several maps go into a folder, named after each map, with
// the bytes a call for each map alone writes.
TEST_F(ToolCli, ExportOfSeveralMapsFillsAFolder) {
  std::filesystem::create_directory(dir_ / "in");
  std::filesystem::create_directory(dir_ / "out");
  const std::string a = dir_ / "in/a.fmp", b = dir_ / "b.fmp";
  map_test::write_file(a, sample_bytes_);
  map_test::write_file(b, sample_bytes_);
  const ToolRun r = run_tool("export " + a + " " + b + " " + dir_ / "out" + " --mar --layer 2");
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(run_tool("export " + a + " " + dir_ / "alone" + " --mar --layer 2").status, 0);
  const Bytes alone = map_test::read_file(dir_ / "alone.MAR");
  EXPECT_FALSE(alone.empty());
  EXPECT_EQ(map_test::read_file(dir_ / "out/a.MAR"), alone);
  EXPECT_EQ(map_test::read_file(dir_ / "out/b.MAR"), alone);

  const ToolRun same = run_tool("export " + a + " " + dir_ / "a.fmp" + " " + dir_ / "out");
  EXPECT_EQ(same.status, 2) << same.out;
  EXPECT_NE(same.out.find("two maps named a"), std::string::npos) << same.out;
}

// "-" is standard output: the same bytes as the file, in the format asked.
TEST_F(ToolCli, RenderToStandardOutput) {
  for (const char* format : {"png", "tga"}) {
    const std::string file = dir_ / (std::string("file.") + format);
    ASSERT_EQ(run_tool("render " + map_ + " " + file + " --layer 2").status, 0);
    int status = -1;
    const std::string fmt = std::string(format) == "png" ? "" : " --format tga";
    const Bytes piped = tool_test::tool_stdout("render " + map_ + " - --layer 2" + fmt, &status);
    EXPECT_EQ(status, 0) << format;
    EXPECT_FALSE(piped.empty()) << format;
    EXPECT_EQ(piped, map_test::read_file(file)) << format;
  }
  EXPECT_FALSE(std::filesystem::exists("-"));
}

TEST_F(ToolCli, TiledBlock0EmptyIsGidZero) {
  const std::string plain = dir_ / "plain.json", empty = dir_ / "empty.json";
  ASSERT_EQ(run_tool("to-json " + map_ + " " + plain).status, 0);
  ASSERT_EQ(run_tool("to-json " + map_ + " " + empty + " --block0-empty").status, 0);
  ASSERT_EQ(run_tool("to-tmx " + map_ + " " + dir_ / "empty.tmx" + " --block0-empty").status, 0);
  const Bytes a = map_test::read_file(plain), b = map_test::read_file(empty);
  const nlohmann::json p = nlohmann::json::parse(a.begin(), a.end());
  const nlohmann::json e = nlohmann::json::parse(b.begin(), b.end());
  for (size_t k = 0; k < p["layers"].size(); ++k)
    for (size_t i = 0; i < p["layers"][k]["data"].size(); ++i) {
      const uint32_t gid = p["layers"][k]["data"][i];
      EXPECT_EQ(e["layers"][k]["data"][i], gid == 1 ? 0 : gid) << k << " " << i;
    }
  // Layer 0 starts with block 0, GID 1 before.
  EXPECT_EQ(p["layers"][0]["data"][0], 1);
  const Bytes tmx = map_test::read_file(dir_ / "empty.tmx");
  EXPECT_NE(std::string(tmx.begin(), tmx.end()).find("<data encoding=\"csv\">\n0,"),
            std::string::npos);
}

}  // namespace
