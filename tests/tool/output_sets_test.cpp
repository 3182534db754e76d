// zorwick-tool's commands that write several files (to-tmx and to-json: the
// map and its two tileset pictures; export: the side files) write them as
// one set: when any one of them cannot be written, none is, and a set
// written before keeps its bytes, still matching. And every failure names
// the file and the system's reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "mapkit/map_builder.h"
#include "model/map_file_fixture.h"
#include "model/project.h"
#include "model/records.h"
#include "support/restricted_child.h"
#include "support/temp_dir.h"
#include "tool/tool_run.h"

namespace {

namespace fs = std::filesystem;
using harness::listing;
using map_test::Bytes;
using tool_test::run_tool;
using tool_test::shell_word;

std::map<std::string, Bytes> contents(const std::string& folder) {
  std::map<std::string, Bytes> all;
  for (const std::string& name : listing(folder))
    if (fs::is_regular_file(folder + "/" + name))
      all[name] = map_test::read_file(folder + "/" + name);
  return all;
}

// Graphics of noise, which no picture compresses below 64 KB when there
// are 256 of 32 x 32 pixels.
void fill_with_noise(int graphics) {
  uint32_t seed = 12345;
  for (int g = 0; g < graphics; ++g) {
    uint8_t* px = graphic_pixels_mut(g * graphic_size());
    for (int i = 0; i < graphic_size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      px[i] = static_cast<uint8_t>(seed >> 16);
    }
  }
}

// A colour map in which every index has a colour of its own.
void colour_every_index() {
  for (int i = 0; i < 256; ++i) {
    project.colour_map[3 * i] = static_cast<uint8_t>(i);
    project.colour_map[3 * i + 1] = static_cast<uint8_t>(i * 7);
    project.colour_map[3 * i + 2] = static_cast<uint8_t>(i * 13);
  }
}

class OutputSets : public ::testing::Test {
 protected:
  void TearDown() override {
    reset_project();
    project.error_code = 0;
  }

  // The maps whose sets fail at each of their files under the 64 KB limit
  // of tool_test::run_tool_size_limited, each of them in set order the
  // first too large: the tileset picture (256 blocks of noise), the
  // graphics picture (256 graphics of noise behind one block) and the map
  // file (256 x 256 cells, two digits or more each).
  std::string tiles_too_large() {
    map_builder::start_project(16, 16, 32, 32, 8);
    map_builder::set_solid_blocks(256, 1);
    fill_with_noise(256);
    colour_every_index();
    for (int i = 0; i < 256; ++i) project.layers[0].get()[i] = block_cell(i);
    return save("tiles.fmp");
  }
  std::string graphics_too_large() {
    map_builder::start_project(16, 16, 32, 32, 8);
    map_builder::set_solid_blocks(1, 1);
    for (int g = 1; g < 256; ++g) map_builder::add_graphic();
    fill_with_noise(256);
    colour_every_index();
    return save("graphics.fmp");
  }
  std::string map_too_large() {
    map_builder::start_project(256, 256, 16, 16, 16);
    map_builder::set_solid_blocks(20, 1);
    for (size_t i = 0; i < layer_cell_count(); ++i)
      project.current_cells()[i] = block_cell(static_cast<int>(10 + i % 10));
    return save("cells.fmp");
  }
  std::string small_map() {
    map_test::make_sample_project();
    return save("small.fmp");
  }
  std::string save(const std::string& name) {
    const std::string path = dir_ / name;
    map_test::save_to(path);
    reset_project();
    return path;
  }

  map_test::ScratchDir dir_;
};

// A set written before from another map is left whole by a conversion that
// fails at any of its files; the message names that file and the reason.
TEST_F(OutputSets, TiledConversionsThatFailAtAnyFileKeepTheEarlierSet) {
  struct Case {
    std::string map;
    std::string failing;  // the file named, after OUT's stem
  };
  const Case cases[] = {{tiles_too_large(), "-tiles.png: tileset picture not written"},
                        {graphics_too_large(), "-graphics.png: graphics picture not written"},
                        {map_too_large(), ".EXT: not written"}};
  const std::string earlier = small_map();
  for (const char* command : {"to-tmx", "to-json"}) {
    const std::string ext = command[3] == 't' ? "tmx" : "json";
    const std::string folder = dir_ / ext;
    fs::create_directory(folder);
    const std::string out = folder + "/level." + ext;
    ASSERT_EQ(tool_test::run_on_map(command, earlier, out, false).status, 0);
    const auto before = contents(folder);
    ASSERT_EQ(before.size(), 3u);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(command) + " " + c.map);
      // Unlimited, the map writes a set unlike the earlier one.
      ASSERT_EQ(tool_test::run_on_map(command, c.map, dir_ / "scratch." + ext, false).status, 0);
      const tool_test::Run r = tool_test::run_on_map(command, c.map, out, true);
      EXPECT_EQ(r.status, 1) << r.out;
      std::string expected = folder + "/level" + c.failing + ": file too large";
      if (const size_t at = expected.find(".EXT"); at != std::string::npos)
        expected.replace(at + 1, 3, ext);
      EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
      EXPECT_EQ(contents(folder), before) << "the earlier set, and nothing else";
    }
  }
}

// export names the side file that could not be written and the reason, and
// says that the others were held back with it.
TEST_F(OutputSets, AnExportThatFailsSaysWhichFileAndKeepsTheEarlierOnes) {
  const std::string earlier = small_map(), map = tiles_too_large();
  const std::string generic = dir_ / "side";
  ASSERT_EQ(run_tool("export " + earlier + " " + generic).status, 0);
  const auto before = contents(dir_.path());
  const tool_test::Run r = tool_test::run_tool_size_limited("export " + map + " " + generic);
  EXPECT_EQ(r.status, 1) << r.out;
  // The 256 graphics of 32 x 32 are the first file over 64 KB.
  EXPECT_NE(r.out.find(generic + ".GFX: not written: file too large"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(generic + ".CMA, " + generic + ".ABD, " + generic + ".MAR, " + generic +
                       ".TGA: not written either"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(contents(dir_.path()), before);
}

// The reason a user can act on, for every command that writes.
TEST_F(OutputSets, EveryFailureNamesTheFileAndTheSystemsReason) {
  const std::string map = small_map();
  struct Case {
    std::string args, expected;
  };
  const std::string missing = dir_ / "no/such";
  std::vector<Case> cases = {
      {"render " + map + " " + missing + ".png",
       missing + ".png: cannot be created: no such folder"},
      {"to-tmx " + map + " " + missing + ".tmx",
       missing + "-tiles.png: tileset picture not written: no such folder"},
      {"export " + map + " " + missing, missing + ".CMA: not written: no such folder"},
      {"render " + map + " - > /dev/full", "standard output: not written: disk full"},
      {"to-json " + map + " - > /dev/full", "standard output: not written: disk full"},
  };
  if (!fs::exists("/dev/full")) cases.resize(3);
  for (const Case& c : cases) {
    // In the scratch folder, where to-json on standard output would put its
    // pictures; grouped, so that only the tool's standard output goes where
    // the case says.
    const tool_test::Run r =
        tool_test::run_command("cd " + shell_word(dir_.path()) + " && { " +
                               std::string(ZORWICK_BINARY_DIR) + "/zorwick-tool " + c.args + "; }");
    EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.args << "\n" << r.out;
    EXPECT_EQ(listing(dir_.path()), std::vector<std::string>{"small.fmp"})
        << c.args << ": nothing is left";
  }
}

// Several maps need a folder for their side files: a missing one is said
// to be missing, a file to be no folder (both usage errors).
TEST_F(OutputSets, SeveralMapsNameTheirMissingFolder) {
  const std::string map = small_map();
  const std::pair<std::string, std::string> cases[] = {{dir_ / "nowhere", "no such folder"},
                                                       {map, "not a folder"}};
  for (const auto& [target, said] : cases) {
    const tool_test::Run r = run_tool("export " + map + " " + map + " " + target);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(target + ": " + said + ", for the side files of several maps"),
              std::string::npos)
        << r.out;
  }
}

TEST_F(OutputSets, AFolderThatMayNotBeWrittenSaysPermissionDenied) {
  if (!harness::can_run_unprivileged()) GTEST_SKIP() << "no ordinary user to run the tool as";
  const std::string map = small_map();
  const std::string folder = dir_ / "locked";
  fs::create_directory(folder);
  fs::permissions(dir_.path(), fs::perms(0755));
  fs::permissions(folder, fs::perms(0555));
  fs::permissions(map, fs::perms(0644));
  const std::pair<std::string, std::string> cases[] = {
      {"render " + map + " " + folder + "/l.png",
       folder + "/l.png: cannot be created: permission denied"},
      {"to-json " + map + " " + folder + "/l.json",
       folder + "/l-tiles.png: tileset picture not written: permission denied"},
      {"export " + map + " " + folder + "/l", folder + "/l.CMA: not written: permission denied"},
  };
  const std::string logs = dir_ / "logs";
  fs::create_directory(logs);
  fs::permissions(logs, fs::perms::all);
  for (const auto& [args, expected] : cases) {
    const std::string log = logs + "/log.txt";
    const std::string command = std::string(ZORWICK_BINARY_DIR) + "/zorwick-tool " + args + " > " +
                                shell_word(log) + " 2>&1";
    const int status = harness::run_in_child({-1, true}, [&] {
      const int raw = std::system(command.c_str());
      return WIFEXITED(raw) ? WEXITSTATUS(raw) : 100;
    });
    const Bytes said = map_test::read_file(log);
    const std::string text(said.begin(), said.end());
    EXPECT_EQ(status, 1) << args << "\n" << text;
    EXPECT_NE(text.find(expected), std::string::npos) << args << "\n" << text;
    EXPECT_TRUE(fs::is_empty(folder)) << args;
    fs::remove(log);
  }
  fs::permissions(folder, fs::perms(0755));
}

}  // namespace
