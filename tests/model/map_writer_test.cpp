// save_map: the backup, the refusal, failures, the layout of every chunk, and
// the round trip through load_map.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "map_file_fixture.h"
#include "model/map_file.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/platform.h"
#include "support/harness.h"
#include "support/restricted_child.h"

namespace {

using map_test::Bytes;
using map_test::MapFile;

class MapWriter : public ::testing::Test {
 protected:
  void SetUp() override { backend_.install(); }
  void TearDown() override {
    backend_.uninstall();
    reset_project();
    project.error_code = 0;
  }

  harness::ScriptedBackend backend_;
  map_test::ScratchDir dir_;
};

TEST(BackupFileName, ReplacesTheLastExtensionAnywhereInThePath) {
  const std::string long_path = "/" + std::string(120, 'd') + "/" + std::string(100, 'f');
  struct Case {
    std::string name, backup;
  };
  const Case cases[] = {
      {"map.fmp", "map.BAK"},
      {"map.f", "map.BAK"},
      {"map.", "map.BAK"},
      {"maps/level.one.fmp", "maps/level.one.BAK"},
      {"level", "level.BAK"},
      {"my.maps/level", "my.BAK"},
      {".fmp", ".fmp.BAK"},  // a "." at the very start is not an extension
      {"", ".BAK"},
      {long_path + ".fmp", long_path + ".BAK"},
      {long_path + "gg", long_path + "gg.BAK"},
  };
  for (const Case& c : cases) EXPECT_EQ(backup_file_name(c.name.c_str()), c.backup) << c.name;
}

TEST_F(MapWriter, KeepsThePreviousFileUnderItsBackupName) {
  const std::string path = dir_ / "level.one.fmp";
  map_test::write_file(path, {'o', 'l', 'd'});
  map_test::make_sample_project();
  const Bytes first = map_test::save_to(path);
  EXPECT_EQ(map_test::read_file(dir_ / "level.one.BAK"), Bytes({'o', 'l', 'd'}));

  project.view_x = 7;
  const Bytes second = map_test::save_to(path);
  EXPECT_NE(first, second);
  EXPECT_EQ(map_test::read_file(dir_ / "level.one.BAK"), first);
}

// Names far past 123 characters get their backup like short ones.
TEST_F(MapWriter, LongNamesGetTheirBackupToo) {
  const std::string folder = dir_ / std::string(100, 'd');
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/" + std::string(240 - folder.size(), 'f') + ".fmp";
  ASSERT_GT(path.size(), 200u);
  map_test::write_file(path, {1, 2, 3});
  map_test::make_sample_project();
  map_test::save_to(path);
  EXPECT_EQ(map_test::read_file(path.substr(0, path.size() - 3) + "BAK"), Bytes({1, 2, 3}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
}

TEST_F(MapWriter, RefusesAProjectWithoutBlocksGraphicsColoursOrCells) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"no colour map", [] { project.colour_map.reset(); }},
      {"no current cells", [] { project.current_layer = 1; }},  // the sample has no layer 1
      {"no block array", [] { project.blocks.reset(); }},
      {"no graphics store", [] { project.graphics.reset(); }},
      {"no block structures", [] { project.block_count = 0; }},
      {"no graphics", [] { project.graphic_count = 0; }},
  };
  const std::string path = dir_ / "keep.fmp";
  for (const Case& c : cases) {
    map_test::write_file(path, {'o', 'l', 'd'});
    map_test::make_sample_project();
    c.change();
    backend_.alerts.clear();
    project.error_code = 3;
    map_test::set_map_file_name(path);
    EXPECT_EQ(save_map(), SaveResult::kNothingToSave) << c.name;
    EXPECT_EQ(project.error_code, 0) << c.name;
    EXPECT_TRUE(backend_.alerts.empty()) << c.name << ": telling the user is the caller's";
    EXPECT_EQ(map_test::read_file(path), Bytes({'o', 'l', 'd'})) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "keep.BAK")) << c.name;
  }
}

// What a folder holds, hidden names included: a save leaves no temporary.
std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
  std::sort(names.begin(), names.end());
  return names;
}

// A folder holding a map and the backup of the one before it; each failure
// must leave both as they are and nothing else beside them.
class MapWriterFailure : public MapWriter {
 protected:
  void SetUp() override {
    MapWriter::SetUp();
    // An ordinary user must reach the folder, for the read-only case.
    std::filesystem::permissions(dir_.path(), std::filesystem::perms(0755));
    folder_ = dir_ / "maps";
    std::filesystem::create_directory(folder_);
    map_ = folder_ + "/level.fmp";
    backup_ = folder_ + "/level.BAK";
    map_test::make_sample_project();
    previous_ = map_test::save_to(map_);
    older_ = Bytes(previous_.begin(), previous_.begin() + 100);
    map_test::write_file(backup_, older_);
    project.view_x = 9;  // the save under test differs from both
  }
  void TearDown() override {
    std::filesystem::permissions(folder_, std::filesystem::perms(0755));
    MapWriter::TearDown();
  }

  void expect_untouched(const std::vector<std::string>& files = {"level.BAK", "level.fmp"}) {
    EXPECT_EQ(map_test::read_file(map_), previous_);
    if (std::filesystem::is_regular_file(backup_)) {
      EXPECT_EQ(map_test::read_file(backup_), older_);
    }
    EXPECT_EQ(listing(folder_), files);
  }

  // save_map in a child under these limits: 0 for success, else 10 + the
  // error code.
  int save_in_child(const harness::ChildLimits& limits) {
    map_test::set_map_file_name(map_);
    return harness::run_in_child(
        limits, [] { return save_map() == SaveResult::kSaved ? 0 : 10 + project.error_code; });
  }

  std::string folder_, map_, backup_;
  Bytes previous_, older_;
};

TEST_F(MapWriterFailure, AMissingFolderIsError5AndCreatesNothing) {
  map_test::set_map_file_name(folder_ + "/no/such/folder/map.fmp");
  EXPECT_EQ(save_map(), SaveResult::kFailed);
  EXPECT_EQ(project.error_code, kErrOpen);
  expect_untouched();
}

TEST_F(MapWriterFailure, AReadOnlyFolderIsError5) {
  if (!harness::can_run_unprivileged()) GTEST_SKIP() << "no ordinary user to run the save as";
  std::filesystem::permissions(folder_, std::filesystem::perms(0555));
  EXPECT_EQ(save_in_child({-1, true}), 10 + kErrOpen);
  expect_untouched();
}

// A map the user may write in a folder the user may not: the map could be
// written over, but no backup could be kept beside it, and the message says
// that rather than calling the name invalid. A new map in such a folder, or a
// map the user may not write either, cannot be opened at all (error 5).
TEST_F(MapWriterFailure, AReadOnlyFolderWithAWritableMapSaysTheFolderCannotBeWritten) {
  if (!harness::can_run_unprivileged()) GTEST_SKIP() << "no ordinary user to run the save as";
  std::filesystem::permissions(map_, std::filesystem::perms(0666));
  std::filesystem::permissions(folder_, std::filesystem::perms(0555));
  EXPECT_EQ(save_in_child({-1, true}), 10 + kErrFolderReadOnly);
  expect_untouched();

  const std::string fresh = folder_ + "/fresh.fmp";
  const int result = harness::run_in_child({-1, true}, [&] {
    map_test::set_map_file_name(fresh);
    return save_map() == SaveResult::kSaved ? 0 : 10 + project.error_code;
  });
  EXPECT_EQ(result, 10 + kErrOpen);
  expect_untouched();
}

// The map's own name taken by a folder cannot be written; a folder at the
// backup name, or a map whose name is its own backup name, cannot keep the
// previous map: nothing is saved rather than saving without a backup.
TEST_F(MapWriterFailure, ANameOrBackupNameThatCannotBeUsedSavesNothing) {
  std::filesystem::create_directory(folder_ + "/folder.fmp");
  map_test::set_map_file_name(folder_ + "/folder.fmp");
  EXPECT_EQ(save_map(), SaveResult::kFailed);
  EXPECT_EQ(project.error_code, kErrOpen);
  EXPECT_TRUE(std::filesystem::is_empty(folder_ + "/folder.fmp"));
  std::filesystem::remove(folder_ + "/folder.fmp");

  std::filesystem::copy_file(map_, folder_ + "/same.BAK");
  map_test::set_map_file_name(folder_ + "/same.BAK");
  EXPECT_EQ(save_map(), SaveResult::kFailed);
  EXPECT_EQ(project.error_code, kErrBackup);
  EXPECT_EQ(map_test::read_file(folder_ + "/same.BAK"), previous_);
  std::filesystem::remove(folder_ + "/same.BAK");

  std::filesystem::remove(backup_);
  std::filesystem::create_directory(backup_);
  map_test::write_file(backup_ + "/inside", {7});
  map_test::set_map_file_name(map_);
  EXPECT_EQ(save_map(), SaveResult::kFailed);
  EXPECT_EQ(project.error_code, kErrBackup);
  expect_untouched({"level.BAK/", "level.fmp"});
  EXPECT_EQ(map_test::read_file(backup_ + "/inside"), Bytes({7}));
}

// In a folder with the sticky bit only a file's owner may move it. Whichever
// of the map and its backup belongs to someone else, the save that cannot
// move it saves nothing and puts back whatever it had moved already.
TEST_F(MapWriterFailure, AFileTheUserMayNotMoveSavesNothing) {
  if (geteuid() != 0 || !harness::can_run_unprivileged())
    GTEST_SKIP() << "needs root to own files and an ordinary user to save";
  std::filesystem::permissions(folder_, std::filesystem::perms(01777));
  for (const bool backup_is_the_users : {false, true}) {
    SCOPED_TRACE(backup_is_the_users ? "the map is someone else's"
                                     : "the backup is someone else's");
    const uid_t map_owner = backup_is_the_users ? 0 : 65534;
    const uid_t backup_owner = backup_is_the_users ? 65534 : 0;
    ASSERT_EQ(chown(map_.c_str(), map_owner, map_owner), 0);
    ASSERT_EQ(chown(backup_.c_str(), backup_owner, backup_owner), 0);
    EXPECT_EQ(save_in_child({-1, true}), 10 + kErrBackup);
    expect_untouched();
  }
}

// Only the folder's permission counts for the map: a map the user may not
// write is kept as the backup and replaced, as a save always did.
TEST_F(MapWriterFailure, AReadOnlyMapIsKeptAsTheBackupAndReplaced) {
  if (!harness::can_run_unprivileged()) GTEST_SKIP() << "no ordinary user to save as";
  std::filesystem::permissions(map_, std::filesystem::perms(0444));
  if (geteuid() == 0) {
    for (const std::string& path : {folder_, map_, backup_}) {
      ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
  }
  EXPECT_EQ(save_in_child({-1, true}), 0);
  EXPECT_EQ(map_test::read_file(backup_), previous_);
  EXPECT_NE(map_test::read_file(map_), previous_);
  EXPECT_EQ(listing(folder_), (std::vector<std::string>{"level.BAK", "level.fmp"}));
}

// A disk that fills up anywhere in the file, down to its last flush: the
// save fails with error 6 and leaves the map and its backup as they were.
TEST_F(MapWriterFailure, AFullDiskIsError6AndKeepsTheMapAndItsBackup) {
  // A file of some 90 KB, so that writes go past stdio's buffer.
  map_builder::start_project(200, 100, 16, 16, 16);
  map_builder::add_layer(1);
  for (int i = 0; i < 20000; i += 7) project.layers[1][i] = 32 * (i % 5 == 0);
  map_builder::add_block({});
  const Bytes full_file = map_test::save_to(dir_ / "size.fmp");
  const long full = static_cast<long>(full_file.size());
  ASSERT_GT(full, 80000);

  for (const long limit : {0L, 100L, 3000L, 5000L, 50000L, full - 4, full - 1}) {
    SCOPED_TRACE(limit);
    EXPECT_EQ(save_in_child({limit, false}), 10 + kErrSave);
    expect_untouched();
  }
  // Room for exactly the whole file: saved, and the previous map is the backup.
  EXPECT_EQ(save_in_child({full, false}), 0);
  EXPECT_EQ(map_test::read_file(map_), full_file);
  EXPECT_EQ(map_test::read_file(backup_), previous_);
  EXPECT_EQ(listing(folder_), (std::vector<std::string>{"level.BAK", "level.fmp"}));
}

// A name longer than the project holds is refused whole, never saved under a
// shortened name, and the project keeps the name it had.
TEST_F(MapWriterFailure, ANameThatDoesNotFitIsRefusedAndTheOldNameKept) {
  map_test::set_map_file_name(map_);
  const std::string stem = folder_ + "/" + std::string(kMapFileNameLen - folder_.size() - 5, 'n');
  for (const std::string& chosen : {stem + "x.fmp", stem + "xxxxxxxxxxx.fmp"}) {
    ASSERT_GT(chosen.size(), static_cast<size_t>(kMapFileNameLen));
    EXPECT_EQ(save_map_as(chosen.c_str()), SaveResult::kFailed);
    EXPECT_EQ(project.error_code, kErrNameTooLong);
    EXPECT_STREQ(project.map_file_name, map_.c_str());
    expect_untouched();
  }
  // The longest name that fits is saved under that very name.
  const std::string longest = stem + ".fmp";
  ASSERT_EQ(longest.size(), static_cast<size_t>(kMapFileNameLen));
  EXPECT_EQ(save_map_as(longest.c_str()), SaveResult::kSaved);
  EXPECT_STREQ(project.map_file_name, longest.c_str());
  EXPECT_EQ(map_test::read_file(longest).size(), previous_.size());

  // A map_file_name without its terminator opens nothing.
  std::memset(project.map_file_name, 'n', sizeof project.map_file_name);
  EXPECT_EQ(save_map(), SaveResult::kFailed);
  EXPECT_EQ(project.error_code, kErrOpen);
}

// A name whose backup name would be longer than a name may be in its folder
// (255 characters) would save once and be refused at every later save: it is
// refused at the first, and one character less saves and keeps its backup.
TEST_F(MapWriterFailure, ANameWhoseBackupNameWouldBeTooLongIsRefusedAtTheFirstSave) {
  struct Case {
    std::string name;
    bool saved;
  };
  const Case cases[] = {
      {std::string(255, 'n'), false},          // backup: 259 characters
      {std::string(252, 'n'), false},          // 256
      {std::string(251, 'n'), true},           // 255
      {std::string(253, 'n') + ".f", false},   // 253 + ".BAK"
      {std::string(250, 'n') + ".fmp", true},  // 250 + ".BAK"
      {std::string(200, 'n') + "." + std::string(54, 'e'), true},
  };
  // Names of a whole 255 characters fit map_file_name only without a folder.
  struct InFolder {
    explicit InFolder(const std::string& folder) { std::filesystem::current_path(folder); }
    ~InFolder() { std::filesystem::current_path(was); }
    const std::filesystem::path was = std::filesystem::current_path();
  } in_folder(folder_);
  const auto exists = [](const std::string& name) {
    std::error_code error;  // a name too long to exist is not an exception here
    return std::filesystem::exists(name, error);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    ASSERT_LE(c.name.size(), static_cast<size_t>(kMapFileNameLen));
    map_test::set_map_file_name(map_);
    for (int save = 0; save < 2; ++save) {
      EXPECT_EQ(save_map_as(c.name.c_str()), c.saved ? SaveResult::kSaved : SaveResult::kFailed);
      EXPECT_EQ(project.error_code, c.saved ? kErrNone : kErrBackupNameTooLong);
    }
    EXPECT_EQ(exists(c.name), c.saved);
    EXPECT_EQ(exists(backup_file_name(c.name.c_str())), c.saved);
    EXPECT_STREQ(project.map_file_name, c.saved ? c.name.c_str() : map_.c_str());
    if (c.saved) {
      std::filesystem::remove(c.name);
      std::filesystem::remove(backup_file_name(c.name.c_str()));
    }
  }
  expect_untouched();
}

TEST_F(MapWriterFailure, AFailedSaveAsKeepsTheNameASuccessfulOneTakesTheNew) {
  map_test::set_map_file_name(map_);
  EXPECT_EQ(save_map_as((folder_ + "/missing/x.fmp").c_str()), SaveResult::kFailed);
  EXPECT_EQ(project.error_code, kErrOpen);
  EXPECT_STREQ(project.map_file_name, map_.c_str());
  const std::string other = folder_ + "/other.fmp";
  EXPECT_EQ(save_map_as(other.c_str()), SaveResult::kSaved);
  EXPECT_EQ(project.error_code, 0);
  EXPECT_STREQ(project.map_file_name, other.c_str());
  project.error_code = 4;
  EXPECT_EQ(save_map_as(project.map_file_name), SaveResult::kSaved)
      << "saving again under its own name";
  EXPECT_EQ(project.error_code, 0);
  EXPECT_EQ(listing(folder_),
            (std::vector<std::string>{"level.BAK", "level.fmp", "other.BAK", "other.fmp"}));
}

// The first save makes no backup; every later one keeps exactly the map and
// the previous map as its backup, whatever stood at the backup name before.
TEST_F(MapWriterFailure, SuccessiveSavesLeaveTheMapAndThePreviousAsBackup) {
  const std::string fresh = folder_ + "/fresh.fmp";
  map_test::set_map_file_name(fresh);
  std::vector<Bytes> saved;
  for (int i = 0; i < 3; ++i) {
    project.view_x = static_cast<int16_t>(i);
    saved.push_back(map_test::save_to(fresh));
    EXPECT_EQ(std::filesystem::exists(folder_ + "/fresh.BAK"), i > 0);
    if (i > 0) {
      EXPECT_EQ(map_test::read_file(folder_ + "/fresh.BAK"), saved[i - 1]);
    }
  }
  EXPECT_EQ(listing(folder_),
            (std::vector<std::string>{"fresh.BAK", "fresh.fmp", "level.BAK", "level.fmp"}));
}

// Something that is not a file at the map's name (a pipe here, a device
// such as /dev/null) is written where it is, never replaced by a file nor
// moved to the backup name. A map needs its start rewritten once the size is
// known, which a pipe cannot do: error 6.
TEST_F(MapWriterFailure, APipeAtTheNameIsWrittenInPlaceAndNeverMoved) {
  const std::string pipe = folder_ + "/pipe.fmp";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  // Held open for reading and writing, the pipe takes the writer at once.
  const int reader = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  map_builder::start_project(16, 8, 8, 8, 8);  // a file smaller than the pipe's buffer
  map_test::set_map_file_name(pipe);
  EXPECT_EQ(save_map(), SaveResult::kFailed);
  EXPECT_EQ(project.error_code, kErrSave);
  Bytes got(70000);
  const ssize_t n = read(reader, got.data(), got.size());
  close(reader);
  ASSERT_GT(n, 12);
  EXPECT_EQ(std::string(got.begin(), got.begin() + 4), "FORM");
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_EQ(listing(folder_), (std::vector<std::string>{"level.BAK", "level.fmp", "pipe.fmp"}));
}

TEST(MapFileFailureAlert, TheMessageIsLaidOutInLinesThatFitTheSmallestScreen) {
  struct Case {
    int code;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {kErrOpen, {"Can't open file, invalid filename?"}},
      {kErrSave, {"Couldn't save map file (out of disk", "space, or empty map?)"}},
      {kErrNameTooLong, {"File name too long (255 characters", "at most)"}},
      {kErrBackup, {"Can't make the backup (.BAK) of the", "old map, nothing saved"}},
      {kErrFolderReadOnly,
       {"Can't write in the map's folder, so", "no backup (.BAK) can be made:", "nothing saved"}},
      {kErrBackupNameTooLong,
       {"File name too long for its backup", "(.BAK) name: use a shorter one"}},
      {kErrNoMemory, {"Out of memory!"}},
      {kErrBadMap, {"Couldn't load map file (missing,", "corrupt or not a map file?)"}},
      {kErrorCodes, {"Unknown error"}},
  };
  for (const Case& c : cases) {
    project.error_code = static_cast<int16_t>(c.code);
    const AlertLines a = map_file_failure_alert();
    std::vector<std::string> lines;
    for (int i = 0; i < 3; ++i)
      if (a.line(i)) lines.emplace_back(a.line(i));
    EXPECT_EQ(lines, c.lines) << c.code;
  }
  project.error_code = 0;
}

TEST_F(MapWriter, WritesTheChunksInOrderAndPatchesTheFormSize) {
  map_test::make_sample_project();
  const Bytes file = map_test::save_to(dir_ / "m.fmp");
  EXPECT_EQ(map_test::get_be32(file, 4), file.size() - 8);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "FORM");
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "FMAP");
  EXPECT_EQ(MapFile::parse(file).ids(),
            (std::vector<std::string>{"ATHR", "MPHD", "EDHD", "CMAP", "BKDT", "ANDT", "BGFX",
                                      "LYR2", "BODY"}));
}

TEST_F(MapWriter, LayerChunksPrecedeBodyInRisingOrder) {
  map_test::make_sample_project();
  project.layers[2].reset();
  map_builder::add_layer(7);
  map_builder::add_layer(4);
  MapFile m = MapFile::parse(map_test::save_to(dir_ / "m.fmp"));
  const std::vector<std::string> ids = m.ids();
  EXPECT_EQ(std::vector<std::string>(ids.end() - 3, ids.end()),
            (std::vector<std::string>{"LYR4", "LYR7", "BODY"}));
  EXPECT_EQ(m.data("LYR4").size(), 400u);
  EXPECT_EQ(m.find("LYR2"), nullptr);
}

TEST_F(MapWriter, MapHeaderLayout) {
  map_test::make_sample_project();
  MapFile m = MapFile::parse(map_test::save_to(dir_ / "m.fmp"));
  EXPECT_EQ(m.data("MPHD"), map_test::map_header(20, 10, 8, 8, 16, 5, 4));
}

TEST_F(MapWriter, EditorHeaderPacksTheBrushes) {
  map_test::make_sample_project();
  project.current_anim = 2;
  project.ui_paper_colour = 0x123456;
  project.ui_ink_colour = 0x0A0B0C;
  project.brush_count = 7;
  MapFile m = MapFile::parse(map_test::save_to(dir_ / "m.fmp"));
  const Bytes& e = m.data("EDHD");
  ASSERT_EQ(e.size(), 32u + 8 + 10);
  EXPECT_EQ(project.brush_count, 2);
  using map_test::get16;
  const int want[] = {3, 1, 320, 240, 1, 2, 2, 2, 4, 16, 2, 0};
  const int at[] = {0, 2, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(get16(e, at[i]), want[i]) << "offset " << at[i];
  EXPECT_EQ(map_test::get32(e, 4), 0x123456);
  EXPECT_EQ(map_test::get32(e, 8), 0x0A0B0C);
  // Slot 2 (2 x 1), then slot 5 (1 x 3).
  const int brushes[] = {2, 1, 32, -16, 1, 3, 0, 64, 128};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(get16(e, 32 + 2 * i), brushes[i]) << i;
}

TEST_F(MapWriter, AuthorChunkIsPaddedToAMultipleOf4) {
  struct Case {
    std::vector<const char*> fields;
    size_t size;  // 0 = no ATHR chunk
  };
  const std::string longest(64, 'z');
  const Case cases[] = {
      {{"", "", "", ""}, 0},
      {{"ab", "", "", ""}, 8},     // S = 6
      {{"abc", "d", "", ""}, 12},  // S = 8: four padding zeros
      {{"", "", "", "q"}, 8},
      {{"abcd", "efg", "hi", "j"}, 16},                                             // S = 14
      {{longest.c_str(), longest.c_str(), longest.c_str(), longest.c_str()}, 264},  // S = 260
  };
  for (const Case& c : cases) {
    map_test::make_sample_project();
    char* const fields[] = {project.author_name, project.project_info_1, project.project_info_2,
                            project.project_info_3};
    std::string want;
    for (int i = 0; i < 4; ++i) {
      std::strcpy(fields[i], c.fields[i]);
      want += std::string(c.fields[i]) + '\0';
    }
    want.resize(c.size, '\0');
    MapFile m = MapFile::parse(map_test::save_to(dir_ / "m.fmp"));
    if (c.size == 0) {
      EXPECT_EQ(m.find("ATHR"), nullptr);
      continue;
    }
    EXPECT_EQ(m.ids()[0], "ATHR");
    EXPECT_EQ(m.data("ATHR"), Bytes(want.begin(), want.end())) << c.fields[0];
  }
}

TEST_F(MapWriter, AnimDataIsWrittenOnlyWithAnims) {
  for (const bool with_area : {false, true}) {
    map_test::make_sample_project();
    map_builder::set_anims({});
    if (!with_area) project.anim_area.reset();
    MapFile m = MapFile::parse(map_test::save_to(dir_ / "m.fmp"));
    EXPECT_EQ(m.find("ANDT"), nullptr) << with_area;
  }
}

// The chunk spans the lowest list up to the area's end, with every anim in
// its starting state; the model's anims are reset too.
TEST_F(MapWriter, AnimDataSpansTheLowestListInItsStartingState) {
  map_test::make_sample_project();
  AnimRecord running = anim_record(1);  // PPREV, 2 frames
  running.type = kAnimPpRevForwardLeg;
  running.current_frame = running.first_frame;
  running.delay_counter = -3;
  store_anim_record(1, running);
  project.anim_count = 0;
  MapFile m = MapFile::parse(map_test::save_to(dir_ / "m.fmp"));

  int lowest = 0;
  for (int i = 0; i < 3; ++i) lowest = std::min(lowest, anim_record(i).first_frame);
  const Bytes& a = m.data("ANDT");
  ASSERT_EQ(a.size(), static_cast<size_t>(4 - lowest));
  EXPECT_EQ(a.size(), 48u + 16 + 4 * 4 + 3 * 4 + 4);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), project.anim_area.get() + kAnimAreaSize - a.size()));
  EXPECT_EQ(project.anim_count, 3);
  const AnimRecord stored = anim_record(1);
  EXPECT_EQ(stored.type, kAnimPpRev);
  EXPECT_EQ(stored.current_frame, stored.end_frame - 4);
  EXPECT_EQ(stored.delay_counter, stored.delay);
}

TEST_F(MapWriter, OddGraphicsAreEvenedOutWithTheNextStoreByte) {
  struct Case {
    int block, depth, graphics;
    size_t size;
  };
  for (const Case c : {Case{9, 24, 1, 244}, {9, 8, 3, 244}, {8, 8, 1, 64}, {9, 16, 1, 162}}) {
    map_builder::start_project(16, 8, c.block, c.block, c.depth);
    for (int i = 1; i < c.graphics; ++i) map_builder::add_graphic();
    const size_t bytes = static_cast<size_t>(c.graphics * graphic_size());
    std::memset(project.graphics.get(), 0x11, bytes);
    project.graphics[bytes] = 0x77;
    MapFile m = MapFile::parse(map_test::save_to(dir_ / "m.fmp"));
    const Bytes& g = m.data("BGFX");
    ASSERT_EQ(g.size(), c.size) << c.block << " at " << c.depth;
    EXPECT_EQ(g.back(), c.size % 2 == bytes % 2 ? 0x11 : 0x77);
  }
}

// What a load brings back, with brushes listed in slot order.
struct Snapshot {
  MapHeader header;
  EditorState editor;
  std::string author[4];
  Bytes colour_map, blocks, graphics, anim_area;
  std::vector<Bytes> layers;
  std::vector<std::vector<int16_t>> brushes;

  static Bytes bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return p ? Bytes(b, b + n) : Bytes();
  }
  static Snapshot take() {
    Snapshot s;
    s.header = project;
    s.editor = project;
    s.author[0] = project.author_name;
    s.author[1] = project.project_info_1;
    s.author[2] = project.project_info_2;
    s.author[3] = project.project_info_3;
    s.colour_map = bytes(project.colour_map.get(), kColourMapSize);
    s.blocks = bytes(project.blocks.get(), project.block_count * kBlockRecordSize);
    s.graphics = bytes(project.graphics.get(), project.graphic_count * graphic_size());
    s.anim_area = bytes(project.anim_area.get(), kAnimAreaSize);
    for (const auto& layer : project.layers)
      s.layers.push_back(bytes(layer.get(), layer_cell_count() * 2));
    for (int k = 1; k <= kBrushSlots; ++k)
      if (const BrushBuffer& b = project.brushes[k])
        s.brushes.emplace_back(b.get(), b.get() + 2 + brush_width(b) * brush_height(b));
    return s;
  }
};

void expect_same(const Snapshot& a, const Snapshot& b) {
  // Field by field: the bytes between fields hold nothing a file stores.
  EXPECT_TRUE(a.header == b.header);
  EXPECT_TRUE(a.editor == b.editor);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.author[i], b.author[i]);
  EXPECT_EQ(a.colour_map, b.colour_map);
  EXPECT_EQ(a.blocks, b.blocks);
  EXPECT_EQ(a.graphics, b.graphics);
  EXPECT_EQ(a.anim_area, b.anim_area);
  EXPECT_EQ(a.layers, b.layers);
  EXPECT_EQ(a.brushes, b.brushes);
}

TEST_F(MapWriter, ASavedProjectLoadsBackTheSame) {
  map_test::make_sample_project();
  const std::string path = dir_ / "m.fmp";
  map_test::save_to(path);
  const Snapshot saved = Snapshot::take();
  ASSERT_EQ(load_map(), 0);
  expect_same(saved, Snapshot::take());
  EXPECT_EQ(project.current_cells(), project.layers[0].get());
  EXPECT_EQ(project.anim_count, 3);
  EXPECT_EQ(project.brush_count, 2);
  EXPECT_TRUE(project.brushes[1] && project.brushes[2] && !project.brushes[5]);
}

// Written, loaded and written again, a file comes out byte for byte the same,
// apart from the EDHD fields the reader changes: the current anim, and the
// screen size of a map smaller than 640 x 480.
TEST_F(MapWriter, RewritesItsOwnFileByteForByte) {
  map_test::make_sample_project();
  project.current_anim = 1;
  project.screen_width = 640;
  project.screen_height = 480;
  project.panel_height = 32;
  const Bytes first = map_test::save_to(dir_ / "a.fmp");
  ASSERT_EQ(load_map(), 0);
  const Bytes second = map_test::save_to(dir_ / "b.fmp");
  ASSERT_EQ(first.size(), second.size());

  size_t edhd = 0;
  for (size_t at = 12; at < first.size(); at += 8 + map_test::get_be32(first, at + 4))
    if (std::memcmp(&first[at], "EDHD", 4) == 0) edhd = at + 8;
  const std::vector<size_t> changed = {edhd + 12, edhd + 13, edhd + 14, edhd + 15,
                                       edhd + 22, edhd + 23, edhd + 26};
  std::vector<size_t> differ;
  for (size_t i = 0; i < first.size(); ++i)
    if (first[i] != second[i]) differ.push_back(i);
  EXPECT_EQ(differ, changed);

  ASSERT_EQ(load_map(), 0);
  EXPECT_EQ(map_test::save_to(dir_ / "c.fmp"), second);
}

}  // namespace
