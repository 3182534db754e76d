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
