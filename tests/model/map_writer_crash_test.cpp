// save_map stopped dead: the save runs in a child that is killed as it enters
// each call that changes a name or flushes a file, one stopping point after
// the other. Whatever the point, the map's name holds the old map or the new
// one, whole, and the next save leaves exactly the map and its backup.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "map_file_fixture.h"
#include "model/map_file.h"
#include "model/project.h"
#include "support/file_call_trace.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using harness::FileCall;
using map_test::Bytes;

// What a stopped save may leave beside the map and its backup: its own
// temporary (".level.fmp.xxxxxx~") or the old backup set aside
// (".level.BAK.xxxxxx.old").
bool leftover_of_a_save(const std::string& name) {
  const auto made_beside = [&](const std::string& stem, const std::string& tag) {
    return name.size() == stem.size() + 6 + tag.size() && name.starts_with(stem) &&
           name.ends_with(tag);
  };
  return made_beside(".level.fmp.", "~") || made_beside(".level.BAK.", ".old");
}

std::string describe(const FileCall& call) {
  static constexpr const char* kKinds[] = {"create", "link", "rename", "remove", "flush"};
  std::string text = kKinds[call.kind];
  for (const std::string& path : call.paths) text += " " + fs::path(path).filename().string();
  return text;
}

class MapWriterCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::canonical(dir_.path()).string() + "/maps";
    fs::create_directory(folder_);
    map_ = folder_ + "/level.fmp";
    backup_ = folder_ + "/level.BAK";
    map_test::make_sample_project();
    previous_ = map_test::save_to(dir_ / "previous.fmp");
    older_ = Bytes(previous_.begin(), previous_.begin() + 100);
    project.view_x = 9;  // the save under test writes neither of those
    next_ = map_test::save_to(dir_ / "next.fmp");
    map_test::set_map_file_name(map_);
  }
  void TearDown() override {
    reset_project();
    project.error_code = 0;
  }

  // The folder as the save finds it: the map and the backup of the one
  // before, nothing else.
  void start_over() {
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    map_test::write_file(map_, previous_);
    map_test::write_file(backup_, older_);
  }

  harness::FileCallTrace save_stopped_at(int call) {
    return harness::trace_file_calls(
        call, [] { return save_map() == SaveResult::kSaved ? 0 : 10 + project.error_code; });
  }

  map_test::ScratchDir dir_;
  std::string folder_, map_, backup_;
  Bytes previous_, older_, next_;
};

TEST_F(MapWriterCrash, AStopAtAnyPointLeavesTheOldMapOrTheNewAndTheNextSaveCleansUp) {
  int points = 0;
  for (int stop_at = 1;; ++stop_at) {
    ASSERT_LT(stop_at, 200) << "the save never ran to its end";
    start_over();
    const harness::FileCallTrace trace = save_stopped_at(stop_at);
    if (!trace.traced) GTEST_SKIP() << "this system does not let a test trace a child";
    if (!trace.stopped) {
      EXPECT_EQ(trace.result, 0);
      break;
    }
    ++points;
    SCOPED_TRACE("stopped as it entered: " + describe(trace.calls.back()));

    const Bytes at_name = map_test::read_file(map_);
    ASSERT_TRUE(at_name == previous_ || at_name == next_) << "the name holds a map, whole";
    if (at_name == next_) {
      EXPECT_EQ(map_test::read_file(backup_), previous_) << "the new map came with its backup";
    }
    for (const std::string& name : harness::listing(folder_)) {
      if (name != "level.fmp" && name != "level.BAK") {
        EXPECT_TRUE(leftover_of_a_save(name)) << name;
      }
    }

    // The next save runs to its end and takes away what the stopped one left.
    ASSERT_EQ(save_map(), SaveResult::kSaved);
    EXPECT_EQ(map_test::read_file(map_), next_);
    EXPECT_EQ(map_test::read_file(backup_), at_name);
    EXPECT_EQ(harness::listing(folder_), (std::vector<std::string>{"level.BAK", "level.fmp"}));
  }
  // Creating, flushing and linking the temporary, setting the old backup
  // aside, linking the map to the backup name, the rename, the folder's flush
  // and the old backup's removal, at the least.
  EXPECT_GE(points, 7);
}

// The order that makes the above hold: the new file reaches the disk before
// it takes the name, the map is linked to the backup name before it is
// replaced (never renamed away: the name is never empty), and the folder is
// flushed after the rename.
TEST_F(MapWriterCrash, TheNewFileIsFlushedBeforeTheRenameAndTheFolderAfter) {
  start_over();
  const harness::FileCallTrace trace = save_stopped_at(0);
  if (!trace.traced) GTEST_SKIP() << "this system does not let a test trace a child";
  ASSERT_EQ(trace.result, 0);
  const std::vector<FileCall>& calls = trace.calls;
  std::string listed;
  for (const FileCall& call : calls) listed += describe(call) + "; ";
  SCOPED_TRACE(listed);

  const auto find = [&](auto&& is) {
    return static_cast<size_t>(std::find_if(calls.begin(), calls.end(), is) - calls.begin());
  };
  const size_t placing =
      find([&](const FileCall& c) { return c.kind == FileCall::kRename && c.paths[1] == map_; });
  ASSERT_LT(placing, calls.size()) << "the new file is renamed onto the map";
  const std::string temporary = calls[placing].paths[0];
  EXPECT_TRUE(leftover_of_a_save(fs::path(temporary).filename().string())) << temporary;
  ASSERT_NE(calls[placing].inode, 0u);

  const size_t file_flushed = find([&](const FileCall& c) {
    return c.kind == FileCall::kFlush && c.inode == calls[placing].inode;
  });
  EXPECT_LT(file_flushed, placing);
  const size_t linked = find([&](const FileCall& c) {
    return c.kind == FileCall::kLink && c.paths[0] == map_ && c.paths[1] == backup_;
  });
  EXPECT_LT(linked, placing);
  const size_t folder_flushed =
      find([&](const FileCall& c) { return c.kind == FileCall::kFlush && c.paths[0] == folder_; });
  EXPECT_LT(placing, folder_flushed);
  EXPECT_LT(folder_flushed, calls.size());
  for (const FileCall& c : calls) {
    if (c.kind == FileCall::kRename || c.kind == FileCall::kRemove) {
      EXPECT_NE(c.paths[0], map_) << "the map is never moved or removed";
    }
  }
}

}  // namespace
