// The side files under a full disk and in folders that cannot take them:
// the chosen files are written together or not at all, the failure is
// reported, and an export from before keeps its files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "export/export_files.h"
#include "mapkit/map_builder.h"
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

// Files may grow to `limit` bytes. The files are one set: whichever of them
// is the first too large, none is written, each earlier file keeps its
// bytes, no temporary is left, and the result names the file and why.
TEST_F(ExportFailure, AFullDiskAtAnyFileWritesNoneAndKeepsTheEarlierExport) {
  const ExportChoice all{true, true, true, true, true, 40};
  const char* const exts[] = {"CMA", "ABD", "GFX", "MAR", "TGA"};
  // The sizes when nothing stops the export: the sheet is the largest file.
  const ExportResult full = export_chosen_files(all, generic_.c_str());
  ASSERT_TRUE(full.all_written());
  const size_t tga = map_test::read_file(generic_ + ".TGA").size();
  ASSERT_GT(tga, 10000u);
  struct Case {
    long limit;
    bool cma;     // chosen; without it ABD comes first
    int failing;  // index in exts; -1 when everything is written
  };
  const long whole = static_cast<long>(tga);
  const Case cases[] = {{0, true, 0},     {767, true, 0},       {0, false, 1},    {63, false, 1},
                        {768, true, 2},   {5119, true, 2},      {5120, true, 3},  {9999, true, 3},
                        {10000, true, 4}, {whole - 1, true, 4}, {whole, true, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit) + (c.cma ? "" : " without CMA"));
    for (const char* ext : exts) map_test::write_file(generic_ + "." + ext, Bytes(ext, ext + 3));
    ExportChoice choice = all;
    choice.cma = c.cma;
    const size_t chosen = c.cma ? 5 : 4;
    const int result = harness::run_in_child({c.limit, false}, [&] {
      const ExportResult r = export_chosen_files(choice, generic_.c_str());
      if (r.all_written()) return r.written.size() == chosen ? 10 : 20;
      if (!r.failed || !r.written.empty() || r.held_back.size() != chosen - 1) return 30;
      if (r.failed->reason != "file too large") return 40;
      for (int i = 0; i < 5; ++i)
        if (r.failed->file == generic_ + "." + exts[i]) return i;
      return 50;
    });
    EXPECT_EQ(result, c.failing < 0 ? 10 : c.failing);
    std::vector<std::string> names;
    for (const char* ext : exts) names.push_back(std::string("level.") + ext);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(listing(dir_.path()), names) << "no temporary left";
    for (const char* ext : exts) {
      const Bytes file = map_test::read_file(generic_ + "." + ext);
      if (c.failing < 0 && (c.cma || std::string(ext) != "CMA"))
        EXPECT_NE(file.size(), 3u) << ext;
      else
        EXPECT_EQ(file, Bytes(ext, ext + 3)) << ext << " keeps the earlier export's bytes";
    }
  }
}

TEST_F(ExportFailure, AFirstExportThatFailsLeavesNoFileAtAll) {
  const int result = harness::run_in_child({1000, false}, [&] {
    return export_side_files(ExportChoice{true, false, true, true}, generic_.c_str()) ? 1 : 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

// A file the project cannot make is left out, with its reason, and the
// others are written as one set.
TEST_F(ExportFailure, AFileTheMapCannotMakeIsLeftOutAndTheOthersWritten) {
  project.colour_map.reset();
  const ExportResult r =
      export_chosen_files(ExportChoice{true, false, true, false, true, 0}, generic_.c_str());
  EXPECT_FALSE(r.all_written());
  EXPECT_FALSE(r.failed);
  ASSERT_EQ(r.left_out.size(), 2u);
  EXPECT_EQ(r.left_out[0].file, generic_ + ".CMA");
  EXPECT_EQ(r.left_out[0].reason, "the map has no colour map");
  EXPECT_EQ(r.left_out[1].file, generic_ + ".TGA");
  EXPECT_EQ(r.left_out[1].reason, "blocks per row must be a number of at least 1");
  EXPECT_EQ(r.written, std::vector<std::string>{generic_ + ".GFX"});
  EXPECT_EQ(listing(dir_.path()), std::vector<std::string>{"level.GFX"});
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
