// ReplaceFile: the name holds the old file until a complete new one takes
// it; every failure leaves the old file and no temporary behind.
#include "files/replace_file.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "model/map_file_fixture.h"
#include "platform/bitmap.h"
#include "support/restricted_child.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using harness::listing;
using map_test::Bytes;
using files::ReplaceFile;

mode_t mode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::permissions(dir_.path(), fs::perms(0755));
    target_ = dir_ / "out.bin";
  }
  map_test::ScratchDir dir_;
  std::string target_;
  const Bytes old_{'o', 'l', 'd'};
  const Bytes new_{'n', 'e', 'w', '!', '!'};
};

TEST_F(ReplaceFileTest, TheNameKeepsTheOldFileUntilCommit) {
  map_test::write_file(target_, old_);
  ReplaceFile out(target_);
  ASSERT_TRUE(out.open());
  ASSERT_TRUE(out.write(new_.data(), new_.size()));
  EXPECT_EQ(map_test::read_file(target_), old_);
  EXPECT_NE(out.temp_path(), target_);
  EXPECT_EQ(fs::path(out.temp_path()).parent_path(), fs::path(target_).parent_path());
  EXPECT_EQ(listing(dir_.path()).size(), 2u);
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(map_test::read_file(target_), new_);
  EXPECT_EQ(listing(dir_.path()), std::vector<std::string>{"out.bin"});
}

TEST_F(ReplaceFileTest, DroppedUncommittedOrFailedItLeavesTheOldFileAlone) {
  map_test::write_file(target_, old_);
  {
    ReplaceFile out(target_);
    ASSERT_TRUE(out.open());
    out.write(new_.data(), new_.size());
  }
  EXPECT_EQ(map_test::read_file(target_), old_);
  EXPECT_EQ(listing(dir_.path()), std::vector<std::string>{"out.bin"});

  ReplaceFile marked(target_);
  ASSERT_TRUE(marked.open());
  marked.write(new_.data(), new_.size());
  marked.fail();
  EXPECT_FALSE(marked.commit());
  EXPECT_EQ(map_test::read_file(target_), old_);
  EXPECT_EQ(listing(dir_.path()), std::vector<std::string>{"out.bin"});
}

// Writing past the largest file allowed fails as a full disk does: in a
// write, or only when the last buffer is flushed at commit.
TEST_F(ReplaceFileTest, AFullDiskFailsTheCommitAndLeavesNothingBehind) {
  const Bytes big(20000, 0x5A);
  for (const long limit : {0L, 10L, 8192L, 19999L}) {
    SCOPED_TRACE(limit);
    map_test::write_file(target_, old_);
    const int result = harness::run_in_child({limit, false}, [&] {
      ReplaceFile out(target_);
      if (!out.open()) return 1;
      out.write(big.data(), big.size());
      return out.commit() ? 0 : out.error() == EFBIG ? 2 : 3;
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(map_test::read_file(target_), old_);
    EXPECT_EQ(listing(dir_.path()), std::vector<std::string>{"out.bin"});
  }
}

TEST_F(ReplaceFileTest, AFolderThatCannotTakeTheFileFailsTheOpen) {
  struct Case {
    const char* name;
    std::string target;
    int error;
  };
  fs::create_directory(dir_ / "taken");
  const Case cases[] = {
      {"missing folder", dir_ / "missing/out.bin", ENOENT},
      {"a folder at the name", dir_ / "taken", EISDIR},
      {"a name ending in a slash", dir_ / "taken/", EISDIR},
      {"an empty name", "", ENOENT},
  };
  for (const Case& c : cases) {
    ReplaceFile out(c.target);
    EXPECT_FALSE(out.open()) << c.name;
    EXPECT_EQ(out.error(), c.error) << c.name;
    EXPECT_FALSE(out.commit()) << c.name;
  }
  EXPECT_EQ(listing(dir_.path()), std::vector<std::string>{"taken"});
  EXPECT_TRUE(fs::is_empty(dir_ / "taken"));
}

TEST_F(ReplaceFileTest, AReadOnlyFolderFailsTheOpen) {
  if (!harness::can_run_unprivileged()) GTEST_SKIP() << "no ordinary user to write as";
  map_test::write_file(target_, old_);
  fs::permissions(dir_.path(), fs::perms(0555));
  const int result = harness::run_in_child({-1, true}, [&] {
    ReplaceFile out(target_);
    return out.open() ? 0 : out.error() == EACCES ? 1 : 2;
  });
  fs::permissions(dir_.path(), fs::perms(0755));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(map_test::read_file(target_), old_);
}

// A file the user may not write is not replaced, as fopen would not write
// it, unless the caller asks for it (the map writer, which keeps it as the
// backup).
TEST_F(ReplaceFileTest, AFileTheUserMayNotWriteIsReplacedOnlyWhenAskedFor) {
  if (!harness::can_run_unprivileged()) GTEST_SKIP() << "no ordinary user to write as";
  const std::string folder = dir_ / "theirs";
  fs::create_directory(folder);
  const std::string target = folder + "/locked.bin";
  map_test::write_file(target, old_);
  fs::permissions(target, fs::perms(0444));
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
  }
  for (const auto read_only : {files::ReadOnlyTarget::kRefuse, files::ReadOnlyTarget::kReplace}) {
    const bool replace = read_only == files::ReadOnlyTarget::kReplace;
    const int result = harness::run_in_child({-1, true}, [&] {
      ReplaceFile out(target, read_only);
      if (!out.open()) return out.error() == EACCES ? 1 : 2;
      return out.write(new_.data(), new_.size()) && out.commit() ? 0 : 3;
    });
    EXPECT_EQ(result, replace ? 0 : 1);
    EXPECT_EQ(map_test::read_file(target), replace ? new_ : old_);
    EXPECT_EQ(listing(folder), std::vector<std::string>{"locked.bin"});
  }
}

TEST_F(ReplaceFileTest, AWriterThatOpensByNameWritesTheReservedTemporary) {
  map_test::write_file(target_, old_);
  ReplaceFile out(target_);
  ASSERT_TRUE(out.reserve());
  EXPECT_EQ(out.stream(), nullptr);
  EXPECT_TRUE(fs::exists(out.temp_path()));
  map_test::write_file(out.temp_path(), new_);
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(map_test::read_file(target_), new_);
  EXPECT_EQ(listing(dir_.path()), std::vector<std::string>{"out.bin"});
}

TEST_F(ReplaceFileTest, TheFileReplacedKeepsItsPermissionsANewOneGetsTheUsual) {
  map_test::write_file(target_, old_);
  fs::permissions(target_, fs::perms(0640));
  {
    ReplaceFile out(target_);
    ASSERT_TRUE(out.open() && out.write(new_.data(), new_.size()) && out.commit());
  }
  EXPECT_EQ(mode_of(target_), 0640u);

  const mode_t mask = umask(022);
  ReplaceFile fresh(dir_ / "fresh.bin");
  ASSERT_TRUE(fresh.open() && fresh.commit());
  umask(mask);
  EXPECT_EQ(mode_of(dir_ / "fresh.bin"), 0644u);
}

// A device is written where it is; its failure at the flush still counts.
TEST_F(ReplaceFileTest, ADeviceIsWrittenInPlaceAndItsFailureCounts) {
  if (!fs::exists("/dev/full") || !fs::exists("/dev/null")) GTEST_SKIP() << "no /dev/full";
  ReplaceFile full("/dev/full");
  ASSERT_TRUE(full.open());
  EXPECT_EQ(full.temp_path(), "/dev/full");
  full.write(new_.data(), new_.size());
  EXPECT_FALSE(full.commit());
  EXPECT_EQ(full.error(), ENOSPC);
  EXPECT_TRUE(fs::is_character_file("/dev/full"));

  ReplaceFile null("/dev/null");
  ASSERT_TRUE(null.open() && null.write(new_.data(), new_.size()) && null.commit());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A writer that dies before the end leaves its temporary; the next write of
// the same name removes it, and only what is such a leftover: a temporary a
// live writer holds, names of another pattern or of another target, and
// what is not a plain file stay.
TEST_F(ReplaceFileTest, TheTemporariesOfWritersThatDiedAreRemovedByTheNextWrite) {
  map_test::write_file(target_, old_);
  // Two writers killed halfway, one of them with a name too long to copy whole.
  for (const std::string& target : {target_, dir_ / (std::string(60, 'L') + ".bin")}) {
    const int result = harness::run_in_child({-1, false}, [&] {
      ReplaceFile out(target);
      if (!out.open() || !out.write(new_.data(), new_.size()) || std::fflush(out.stream()) != 0)
        return 1;
      _exit(0);  // no destructor, no clean-up: as a kill would leave it
    });
    ASSERT_EQ(result, 0);
  }
  ASSERT_EQ(listing(dir_.path()).size(), 3u) << "both temporaries are left";
  const std::string long_target = dir_ / (std::string(60, 'L') + ".bin");

  struct Case {
    std::string name;
    bool removed;
  };
  const Case cases[] = {
      {".out.bin.abc123~", true},
      {".out.bin.0z9y8x~", true},
      {".out.bin.ABC123~", false},   // not a suffix we make
      {".out.bin.abc12~", false},    // one letter short
      {".out.bin.abc1234~", false},  // one too many
      {".out.bin.abc123", false},    // no tag
      {".out.bin.abc123.old", false},
      {".other.bin.abc123~", false},  // another target's
      {"out.bin.abc123~", false},
  };
  for (const Case& c : cases) map_test::write_file(dir_ / c.name, {1});
  fs::create_directory(dir_ / ".out.bin.dir123~");
  ASSERT_EQ(symlink("out.bin", (dir_ / ".out.bin.lnk123~").c_str()), 0);

  ReplaceFile alive(target_);  // a writer still at work on the same name
  ASSERT_TRUE(alive.open() && alive.write(new_.data(), new_.size()));
  ReplaceFile next(target_);
  ASSERT_TRUE(next.open() && next.write(old_.data(), old_.size()) && next.commit());
  EXPECT_TRUE(fs::exists(alive.temp_path())) << "a live writer's temporary stays";

  std::vector<std::string> want = {"out.bin", ".out.bin.dir123~", ".out.bin.lnk123~",
                                   fs::path(alive.temp_path()).filename()};
  for (const Case& c : cases)
    if (!c.removed) want.push_back(c.name);
  // The long name's leftover is its own target's to remove.
  for (const std::string& name : listing(dir_.path()))
    if (name.starts_with("." + std::string(48, 'L') + ".")) want.push_back(name);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(listing(dir_.path()), want);

  ASSERT_TRUE(alive.commit()) << "and it still takes the name";
  EXPECT_EQ(map_test::read_file(target_), new_);
  ReplaceFile long_one(long_target);
  ASSERT_TRUE(long_one.open() && long_one.commit());
  for (const std::string& name : listing(dir_.path())) {
    EXPECT_FALSE(name.starts_with("." + std::string(48, 'L') + ".")) << name;
  }
}

// Someone else's leftover is theirs to remove.
TEST_F(ReplaceFileTest, AnotherUsersLeftoverIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  const std::string theirs = dir_ / ".out.bin.abc123~";
  map_test::write_file(theirs, {1});
  ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  ReplaceFile out(target_);
  ASSERT_TRUE(out.open() && out.commit());
  EXPECT_TRUE(fs::exists(theirs));
}

ino_t inode_of(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// place_keeping: the file at the name becomes the backup (the very file, by
// a link), the backup before it goes, and the new file takes the name.
TEST_F(ReplaceFileTest, PlaceKeepingLinksTheOldFileToTheBackupName) {
  const std::string backup = dir_ / "out.BAK";
  map_test::write_file(target_, old_);
  map_test::write_file(backup, {'o', 'l', 'd', 'e', 'r'});
  const ino_t old_inode = inode_of(target_);
  ReplaceFile out(target_, files::ReadOnlyTarget::kRefuse, files::Flush::kToDisk);
  ASSERT_TRUE(out.open() && out.write(new_.data(), new_.size()));
  EXPECT_EQ(out.place_keeping(backup), files::PlaceResult::kPlaced);
  EXPECT_EQ(map_test::read_file(target_), new_);
  EXPECT_EQ(map_test::read_file(backup), old_);
  EXPECT_EQ(inode_of(backup), old_inode);
  files::wait_for_background_removals();
  EXPECT_EQ(listing(dir_.path()), (std::vector<std::string>{"out.BAK", "out.bin"}));

  // Nothing at the name: nothing to keep, and no backup is made.
  const std::string fresh = dir_ / "fresh.bin";
  ReplaceFile first(fresh);
  ASSERT_TRUE(first.open() && first.write(new_.data(), new_.size()));
  EXPECT_EQ(first.place_keeping(dir_ / "fresh.BAK"), files::PlaceResult::kPlaced);
  EXPECT_EQ(listing(dir_.path()), (std::vector<std::string>{"fresh.bin", "out.BAK", "out.bin"}));
}

// A backup name that cannot be used changes nothing and leaves no temporary.
TEST_F(ReplaceFileTest, PlaceKeepingRefusesABackupNameItCannotUse) {
  map_test::write_file(target_, old_);
  fs::create_directory(dir_ / "out.BAK");
  for (const std::string& backup : {dir_ / "out.BAK", target_, std::string()}) {
    SCOPED_TRACE(backup);
    ReplaceFile out(target_);
    ASSERT_TRUE(out.open() && out.write(new_.data(), new_.size()));
    EXPECT_EQ(out.place_keeping(backup), files::PlaceResult::kNoBackup);
    EXPECT_EQ(map_test::read_file(target_), old_);
    EXPECT_EQ(listing(dir_.path()), (std::vector<std::string>{"out.BAK", "out.bin"}));
    EXPECT_TRUE(fs::is_empty(dir_ / "out.BAK"));
  }
}

// Where the system refuses the link (here: the file is root's and not the
// user's to write, and the system lets only its owner link to it), the old
// file is copied to the backup name, bytes and permissions.
TEST_F(ReplaceFileTest, PlaceKeepingCopiesWhereTheLinkIsRefused) {
  if (geteuid() != 0 || !harness::can_run_unprivileged())
    GTEST_SKIP() << "needs root to own the file and an ordinary user to write";
  std::string protection;
  if (std::FILE* f = std::fopen("/proc/sys/fs/protected_hardlinks", "r")) {
    protection.resize(1);
    protection[0] = static_cast<char>(std::fgetc(f));
    std::fclose(f);
  }
  if (protection != "1") GTEST_SKIP() << "the system does not refuse such links";
  fs::permissions(dir_.path(), fs::perms(0777));
  const std::string backup = dir_ / "out.BAK";
  map_test::write_file(target_, old_);
  fs::permissions(target_, fs::perms(0604));
  const ino_t old_inode = inode_of(target_);
  const int result = harness::run_in_child({-1, true}, [&] {
    ReplaceFile out(target_, files::ReadOnlyTarget::kReplace, files::Flush::kToDisk);
    if (!out.open() || !out.write(new_.data(), new_.size())) return 1;
    return out.place_keeping(backup) == files::PlaceResult::kPlaced ? 0 : 2;
  });
  fs::permissions(dir_.path(), fs::perms(0755));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(map_test::read_file(target_), new_);
  EXPECT_EQ(map_test::read_file(backup), old_);
  EXPECT_NE(inode_of(backup), old_inode) << "a copy, not a link";
  EXPECT_EQ(mode_of(backup), 0604u);
  EXPECT_EQ(listing(dir_.path()), (std::vector<std::string>{"out.BAK", "out.bin"}));
}

// A 16-bit picture of 320 x 200: 18 header bytes and 128,000 of pixels.
class SaveTga : public ReplaceFileTest {
 protected:
  void SetUp() override {
    ReplaceFileTest::SetUp();
    target_ = dir_ / "sheet.tga";
    picture_.reset(create_bitmap_ex(16, 320, 200));
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) putpixel(picture_.get(), x, y, makecol16(x, y, x ^ y));
  }
  BitmapPtr picture_;
  PALETTE palette_ = {};
};

TEST_F(SaveTga, WritesTheBytesOfAllegrosSaveTga) {
  ASSERT_TRUE(files::save_tga_file(target_, picture_.get(), palette_));
  const std::string allegros = dir_ / "allegro.tga";
  ASSERT_EQ(save_tga(allegros.c_str(), picture_.get(), palette_), 0);
  const Bytes ours = map_test::read_file(target_);
  EXPECT_EQ(ours.size(), 18u + 320 * 200 * 2);
  EXPECT_TRUE(ours == map_test::read_file(allegros));
  EXPECT_EQ(listing(dir_.path()), (std::vector<std::string>{"allegro.tga", "sheet.tga"}));
}

// Allegro's own save_tga reports success when only its last buffered bytes
// fail to reach the disk; here any missing byte fails the save.
TEST_F(SaveTga, APictureCutShortIsNeverLeftAtTheName) {
  map_test::write_file(target_, old_);
  for (const long limit : {0L, 100L, 50000L, 128000L, 128017L}) {
    SCOPED_TRACE(limit);
    const int result = harness::run_in_child({limit, false}, [&] {
      return files::save_tga_file(target_, picture_.get(), palette_) ? 1 : 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(map_test::read_file(target_), old_);
    EXPECT_EQ(listing(dir_.path()), std::vector<std::string>{"sheet.tga"});
  }
  EXPECT_FALSE(files::save_tga_file(dir_ / "missing/sheet.tga", picture_.get(), palette_));
}

// The name is gone when the call returns, whether the storage is freed at
// once (a small file) or on a thread of its own (a large one).
TEST(RemoveFileInBackground, TheNameIsGoneAtOnceSmallOrLarge) {
  map_test::ScratchDir dir;
  for (const off_t size : {off_t{3}, off_t{64} << 20}) {
    const std::string name = dir / "old.BAK";
    map_test::write_file(name, {1, 2, 3});
    ASSERT_EQ(truncate(name.c_str(), size), 0);  // sparse: no time spent writing
    files::remove_file_in_background(name);
    EXPECT_FALSE(fs::exists(name)) << size;
    files::wait_for_background_removals();
  }
  files::remove_file_in_background(dir / "missing");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(UnusedNameBeside, IsInTheSameFolderAndFree) {
  map_test::ScratchDir dir;
  const std::string beside = dir / "level.BAK";
  map_test::write_file(beside, {1});
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) {
    const std::string name = files::unused_name_beside(beside, ".old");
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(fs::path(name).parent_path(), fs::path(dir.path()));
    EXPECT_FALSE(fs::exists(name));
    names.push_back(name);
    map_test::write_file(name, {2});
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

}  // namespace
