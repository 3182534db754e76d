// zorwick-tool to-tmx and to-json as a program: where the files go and what
// they hold beyond what the tool_cli tests check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/map_file_fixture.h"
#include "model/project.h"
#include "tool/tool_run.h"

namespace {

using tool_test::run_command;
using tool_test::run_tool;
using tool_test::shell_word;

class TiledExport : public ::testing::Test {
 protected:
  void SetUp() override {
    map_test::make_sample_project();
    map_ = dir_ / "sample.fmp";
    map_test::save_to(map_);
  }
  void TearDown() override {
    reset_project();
    project.error_code = 0;
  }
  map_test::ScratchDir dir_;
  std::string map_;
};

// "-" writes the JSON to standard output, byte for byte what a file of the
// input's name gets; the tileset picture goes into the current folder.
TEST_F(TiledExport, JsonOnStandardOutputIsTheFilesJson) {
  const std::string file = dir_ / "sample.json";
  ASSERT_EQ(run_tool("to-json " + shell_word(map_) + " " + shell_word(file)).status, 0);
  const map_test::Bytes written = map_test::read_file(file);
  const map_test::Bytes picture = map_test::read_file(dir_ / "sample-tiles.png");
  std::filesystem::remove(dir_ / "sample-tiles.png");

  const std::string piped = dir_ / "piped.out";
  const tool_test::Run r =
      run_command("cd " + shell_word(dir_.path()) + " && " + ZORWICK_BINARY_DIR +
                  "/zorwick-tool to-json sample.fmp - >" + shell_word(piped));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(written.empty());
  EXPECT_EQ(map_test::read_file(piped), written);
  EXPECT_EQ(map_test::read_file(dir_ / "sample-tiles.png"), picture);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "-"));
}

}  // namespace
