// zorwick-tool never writes over what it reads: an output that is one of
// the command's inputs (by its path, by a link, or as standard output
// appended to it) is refused with status 1 before anything is written, and
// every file in the folder keeps its bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "model/map_file_fixture.h"
#include "model/project.h"
#include "support/temp_dir.h"
#include "tool/tool_run.h"

namespace {

namespace fs = std::filesystem;
using harness::listing;
using map_test::Bytes;
using tool_test::run_command;
using tool_test::shell_word;

// Every file of a folder with its bytes, to show that nothing changed.
std::map<std::string, Bytes> contents(const std::string& folder) {
  std::map<std::string, Bytes> all;
  for (const std::string& name : listing(folder))
    if (fs::is_regular_file(folder + "/" + name))
      all[name] = map_test::read_file(folder + "/" + name);
  return all;
}

std::string tool_command(const std::string& args) {
  return std::string(ZORWICK_BINARY_DIR) + "/zorwick-tool " + args;
}

class SameFile : public ::testing::Test {
 protected:
  void SetUp() override {
    map_test::make_sample_project();
    map_ = dir_ / "level.fmp";
    map_test::save_to(map_);
    reset_project();
  }
  void TearDown() override {
    reset_project();
    project.error_code = 0;
  }

  // Runs zorwick-tool with `args` in the scratch folder, the redirections
  // of `args` for the tool alone, its messages caught.
  tool_test::Run run_here(const std::string& args) const {
    return run_command("cd " + shell_word(dir_.path()) + " && { " + tool_command(args) + "; }");
  }

  // Runs the command in the scratch folder, which must come out of it as it
  // went in; the message names the output and the input.
  void expect_refused(const std::string& args, const std::string& output,
                      const std::string& input) {
    SCOPED_TRACE(args);
    const auto before = contents(dir_.path());
    const tool_test::Run r = run_here(args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(output + ": is the same file as the input " + input), std::string::npos)
        << r.out;
    EXPECT_EQ(contents(dir_.path()), before) << "every file keeps its bytes, none is added";
  }

  map_test::ScratchDir dir_;
  std::string map_;
};

TEST_F(SameFile, AnOutputNamedLikeTheInputIsRefused) {
  struct Case {
    std::string args, output, input;
  };
  const Case cases[] = {
      {"to-tmx level.fmp level.fmp", "level.fmp", "level.fmp"},
      {"to-json level.fmp ./level.fmp", "./level.fmp", "level.fmp"},
      {"to-json level.fmp " + map_, map_, "level.fmp"},
      {"render level.fmp level.fmp --format png", "level.fmp", "level.fmp"},
      {"render level.fmp nowhere/../level.fmp --format tga", "nowhere/../level.fmp", "level.fmp"},
      // The tileset pictures are outputs too.
      {"to-tmx level-tiles.png out.tmx", "out-tiles.png", "level-tiles.png"},
  };
  fs::copy_file(map_, dir_ / "level-tiles.png");
  fs::create_symlink("level-tiles.png", dir_ / "out-tiles.png");
  for (const Case& c : cases) expect_refused(c.args, c.output, c.input);
}

// A link is the file it leads to: writing under its name would replace
// what it links, for the user's eyes if not on the disk.
TEST_F(SameFile, AnOutputThatIsTheInputByALinkIsRefused) {
  fs::create_hard_link(map_, dir_ / "hard.png");
  fs::create_symlink("level.fmp", dir_ / "soft.tmx");
  fs::create_hard_link(map_, dir_ / "out-graphics.png");
  expect_refused("render level.fmp hard.png", "hard.png", "level.fmp");
  expect_refused("to-tmx level.fmp soft.tmx", "soft.tmx", "level.fmp");
  expect_refused("to-json level.fmp out.json", "out-graphics.png", "level.fmp");
}

// ">>" onto the map would append the picture or the Tiled map to it.
TEST_F(SameFile, StandardOutputAppendedToTheInputIsRefused) {
  expect_refused("render level.fmp - >> level.fmp", "standard output", "level.fmp");
  expect_refused("to-json level.fmp - >> level.fmp", "standard output", "level.fmp");
  // Standard output elsewhere is written as ever.
  const tool_test::Run r = run_here("render level.fmp - > picture.png");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(map_test::read_file(dir_ / "picture.png").empty());
}

// Side files are named from the generic name: one of them may be the map,
// and with several maps, one map may be among another's side files.
TEST_F(SameFile, ASideFileThatIsAMapIsRefusedBeforeAnyIsWritten) {
  fs::copy_file(map_, dir_ / "level.MAR");
  expect_refused("export level.MAR level", "level.MAR", "level.MAR");
  expect_refused("export level.MAR level --cma --mar", "level.MAR", "level.MAR");
  fs::create_directory(dir_ / "out");
  fs::copy_file(map_, dir_ / "out/second.CMA");
  // level.fmp's files would come first; second.CMA is read only after them.
  expect_refused("export level.fmp out/second.CMA out", "out/second.CMA", "out/second.CMA");
  // Not chosen, the same name is no output.
  const tool_test::Run r = run_here("export level.MAR level --cma --gfx");
  EXPECT_EQ(r.status, 0) << r.out;
}

// from-tmx reads the Tiled map, the tileset files it names and their
// pictures, and keeps OUT's old file under OUT's backup name: none of these
// may be its output.
class SameFileFromTiled : public SameFile {
 protected:
  void SetUp() override {
    SameFile::SetUp();
    // The sample's 160 x 80 picture (20 x 10 cells of 8 x 8) as a tileset
    // of 200 tiles: once through a tileset file of its own, once embedded
    // with a picture named like a backup file.
    ASSERT_EQ(tool_test::run_tool("render " + map_ + " " + (dir_ / "tiles.png")).status, 0);
    fs::copy_file(dir_ / "tiles.png", dir_ / "keep.BAK");
    const std::string set_attributes =
        "tilewidth=\"8\" tileheight=\"8\" tilecount=\"200\" columns=\"20\"";
    const auto image = [](const char* name) {
      return std::string("<image source=\"") + name + "\" width=\"160\" height=\"80\"/>";
    };
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" "
        "orientation=\"orthogonal\" renderorder=\"right-down\" width=\"2\" height=\"1\" "
        "tilewidth=\"8\" tileheight=\"8\" infinite=\"0\">\n";
    const std::string layer =
        "<layer id=\"1\" name=\"l\" width=\"2\" height=\"1\"><data "
        "encoding=\"csv\">1,2</data></layer>\n</map>\n";
    write("set.tsx", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tileset name=\"s\" " +
                         set_attributes + ">" + image("tiles.png") + "</tileset>\n");
    write("map.tmx", head + "<tileset firstgid=\"1\" source=\"set.tsx\"/>\n" + layer);
    write("bak.tmx", head + "<tileset firstgid=\"1\" name=\"s\" " + set_attributes + ">" +
                         image("keep.BAK") + "</tileset>\n" + layer);
  }
  void write(const std::string& name, const std::string& text) {
    map_test::write_file(dir_ / name, Bytes(text.begin(), text.end()));
  }
};

TEST_F(SameFileFromTiled, AnyFileTheConversionReadsIsRefusedAsItsOutput) {
  struct Case {
    std::string args, output, input;
  };
  const Case cases[] = {
      {"from-tmx map.tmx map.tmx", "map.tmx", "map.tmx"},
      {"from-tmx map.tmx set.tsx", "set.tsx", "set.tsx"},
      {"from-tmx map.tmx ./tiles.png", "./tiles.png", "tiles.png"},
      // keep.fmp's old file would be kept as keep.BAK, the tileset picture.
      {"from-tmx bak.tmx keep.fmp", "keep.BAK", "keep.BAK"},
  };
  for (const Case& c : cases) expect_refused(c.args, c.output, c.input);
  // The same map to another name converts.
  const tool_test::Run r = run_here("from-tmx map.tmx out.fmp");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(map_test::read_file(dir_ / "out.fmp").empty());
}

}  // namespace
