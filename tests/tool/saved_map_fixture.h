// A map a test makes, saved into a scratch folder for zorwick-tool to read,
// with the project reset around the test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "model/map_file_fixture.h"
#include "model/project.h"
#include "support/temp_dir.h"
#include "tool/tool_run.h"

namespace tool_test {

class SavedMapTest : public ::testing::Test {
 protected:
  void TearDown() override {
    reset_project();
    project.error_code = 0;
  }

  // Saves the project as `name` in the scratch folder, then resets it.
  void save_map(const std::string& name) {
    map_ = dir_ / name;
    map_test::save_to(map_);
    reset_project();
  }

  // `zorwick-tool COMMAND MAP OUT` on the saved map (run_on_map).
  ToolRun tool(const std::string& command, const std::string& out, bool limited) const {
    return run_on_map(command, map_, out, limited);
  }

  map_test::ScratchDir dir_;
  std::string map_;
};

}  // namespace tool_test
