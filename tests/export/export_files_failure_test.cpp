// The side files under a full disk and in folders that cannot take them: a
// file is written whole or not at all, the failure is reported, and an
// export from before keeps its files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "mapkit/map_builder.h"
#include "export/export_files.h"
#include "model/map_file_fixture.h"
#include "model/project.h"
#include "support/restricted_child.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using harness::listing;
using map_test::Bytes;

// A 100 x 50 map of 16 x 16 blocks at depth 16 with ten graphics: CMA 768
// bytes, ABD 64 (two block records, no anims), GFX 5,120, MAR 10,000.
class ExportFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    map_builder::start_project(100, 50, 16, 16, 16);
    for (int i = 1; i < 10; ++i) map_builder::add_graphic();
    map_builder::add_block({});
    for (int i = 0; i < 5000; ++i) project.current_cells()[i] = static_cast<int16_t>(32 * (i % 2));
    generic_ = dir_ / "level";
  }
  void TearDown() override { reset_project(); }

  // The files of an export made before, each holding its extension's name.
  void earlier_export() {
    for (const char* ext : {"CMA", "ABD", "GFX", "MAR"})
      map_test::write_file(generic_ + "." + ext, Bytes(ext, ext + 3));
  }

  map_test::ScratchDir dir_;
  std::string generic_;
};

// Files may grow to `limit` bytes: the ones that fit are written, the others
// are not, and each of those still holds the earlier export's bytes.
TEST_F(ExportFailure, AFullDiskWritesWhatFitsAndKeepsTheEarlierFilesOfTheRest) {
  struct Case {
    long limit;
    std::vector<std::string> written;  // the others keep the earlier bytes
  };
  const Case cases[] = {
      {0, {}},
      {100, {"ABD"}},
      {5120, {"ABD", "CMA", "GFX"}},
      {9999, {"ABD", "CMA", "GFX"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    earlier_export();
    const int result = harness::run_in_child({c.limit, false}, [&] {
      return export_side_files(ExportChoice{true, true, true, true}, (generic_ + ".map").c_str())
                 ? 1
                 : 0;
    });
    EXPECT_EQ(result, 0) << "a file was not written, which is reported";
    EXPECT_EQ(listing(dir_.path()),
              (std::vector<std::string>{"level.ABD", "level.CMA", "level.GFX", "level.MAR"}));
    const std::pair<const char*, size_t> sizes[] = {
        {"ABD", 64}, {"CMA", 768}, {"GFX", 5120}, {"MAR", 10000}};
    for (const auto& [ext, size] : sizes) {
      const Bytes file = map_test::read_file(generic_ + "." + ext);
      const bool written = std::count(c.written.begin(), c.written.end(), ext) != 0;
      EXPECT_EQ(file.size(), written ? size : 3u) << ext;
    }
  }
}

TEST_F(ExportFailure, AFirstExportThatFailsLeavesNoEmptyFiles) {
  const int result = harness::run_in_child({1000, false}, [&] {
    return export_side_files(ExportChoice{true, false, true, true}, generic_.c_str()) ? 1 : 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(listing(dir_.path()), std::vector<std::string>{"level.CMA"});
}

TEST_F(ExportFailure, AReadOnlyFolderWritesNothingAndSaysSo) {
  if (!harness::can_run_unprivileged()) GTEST_SKIP() << "no ordinary user to export as";
  fs::permissions(dir_.path(), fs::perms(0555));
  const int result = harness::run_in_child({-1, true}, [&] {
    return export_side_files(ExportChoice{true, true, true, true}, generic_.c_str()) ? 1 : 0;
  });
  fs::permissions(dir_.path(), fs::perms(0755));
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

}  // namespace
