// FileSet: files written together take their names together; a failure at
// any one of them leaves every name with the bytes it had and no temporary.
#include "files/file_set.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "model/map_file_fixture.h"
#include "support/restricted_child.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using files::FileSet;
using files::ReplaceFile;
using harness::listing;
using map_test::Bytes;

// Three files of 300, 3,000 and 30,000 bytes, as a map and its pictures
// might be; the first is written by name, the others through their streams.
class FileSetTest : public ::testing::Test {
 protected:
  struct Member {
    std::string name;
    size_t size;
  };
  const std::vector<Member> members_{
      {"a-tiles.png", 300}, {"a.tmx", 3000}, {"a-graphics.png", 30000}};

  // Each file of an earlier set holds its own name.
  void earlier_set() {
    for (const Member& m : members_)
      map_test::write_file(dir_ / m.name, Bytes(m.name.begin(), m.name.end()));
  }
  Bytes new_bytes(const Member& m) const { return Bytes(m.size, static_cast<uint8_t>(m.name[2])); }

  // A writer that opens its file by name and reports only success or failure.
  static bool write_by_name(const std::string& path, const Bytes& bytes) {
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
  }

  // Writes the three through a set, the first by its temporary's path as a
  // writer that opens files by name does; true when the set was committed.
  bool write_set(FileSet& set) const {
    for (size_t i = 0; i < members_.size(); ++i) {
      const Bytes bytes = new_bytes(members_[i]);
      if (i == 0) {
        ReplaceFile* member = set.reserve(dir_ / members_[i].name);
        if (!member) return false;
        if (!write_by_name(member->temp_path(), bytes)) set.fail(member, errno);
      } else {
        ReplaceFile* member = set.open(dir_ / members_[i].name);
        if (!member) return false;
        member->write(bytes.data(), bytes.size());
      }
    }
    return set.commit();
  }

  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const Member& m : members_) n.push_back(m.name);
    std::sort(n.begin(), n.end());
    return n;
  }

  map_test::ScratchDir dir_;
};

TEST_F(FileSetTest, ACompleteSetTakesEveryName) {
  earlier_set();
  FileSet set;
  ASSERT_TRUE(write_set(set));
  for (const Member& m : members_)
    EXPECT_EQ(map_test::read_file(dir_ / m.name), new_bytes(m)) << m.name;
  EXPECT_EQ(listing(dir_.path()), names());
  EXPECT_FALSE(set.failed());
}

// Files may grow to `limit` bytes: whichever member is the first too large,
// no name changes, and the set names that member and the system's reason.
TEST_F(FileSetTest, AFullDiskAtAnyMemberLeavesTheEarlierSetWhole) {
  struct Case {
    long limit;
    const char* failing;
  };
  const Case cases[] = {{0, "a-tiles.png"}, {299, "a-tiles.png"},     {300, "a.tmx"},
                        {2999, "a.tmx"},    {3000, "a-graphics.png"}, {29999, "a-graphics.png"}};
  for (const bool earlier : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.limit) + (earlier ? " over an earlier set" : " alone"));
      for (const std::string& name : listing(dir_.path())) fs::remove(dir_ / name);
      if (earlier) earlier_set();
      const int result = harness::run_in_child({c.limit, false}, [&] {
        FileSet set;
        if (write_set(set)) return 1;
        if (set.failed_target() != dir_ / c.failing) return 2;
        return set.error() == EFBIG ? 0 : 3;
      });
      EXPECT_EQ(result, 0);
      if (earlier) {
        EXPECT_EQ(listing(dir_.path()), names()) << "no temporary left";
        for (const Member& m : members_)
          EXPECT_EQ(map_test::read_file(dir_ / m.name), Bytes(m.name.begin(), m.name.end()))
              << m.name;
      } else {
        EXPECT_TRUE(listing(dir_.path()).empty());
      }
    }
  }
}

TEST_F(FileSetTest, AMemberThatCannotBeMadeFailsTheSetAndOneDroppedLeavesNothing) {
  earlier_set();
  {
    FileSet set;
    ReplaceFile* first = set.open(dir_ / "a.tmx");
    ASSERT_NE(first, nullptr);
    first->write("new", 3);
    EXPECT_EQ(set.open(dir_ / "missing/a-tiles.png"), nullptr);
    EXPECT_TRUE(set.failed());
    EXPECT_EQ(set.failed_target(), dir_ / "missing/a-tiles.png");
    EXPECT_EQ(files::output_reason(set.error()), "no such folder");
    EXPECT_FALSE(set.commit());
  }
  {
    FileSet dropped;
    ASSERT_NE(dropped.open(dir_ / "a.tmx"), nullptr);
    ASSERT_NE(dropped.reserve(dir_ / "a-tiles.png"), nullptr);
  }
  EXPECT_EQ(listing(dir_.path()), names());
  EXPECT_EQ(map_test::read_file(dir_ / "a.tmx"), Bytes({'a', '.', 't', 'm', 'x'}));
}

// finish() checks the members and places none, for a caller that gives up
// for a fault outside the set (its standard output failed, say).
TEST_F(FileSetTest, FinishPlacesNothing) {
  earlier_set();
  {
    FileSet set;
    for (const Member& m : members_) {
      ReplaceFile* member = set.open(dir_ / m.name);
      ASSERT_NE(member, nullptr);
      member->write("new", 3);
    }
    EXPECT_TRUE(set.finish());
    EXPECT_FALSE(set.failed());
  }
  EXPECT_EQ(listing(dir_.path()), names());
  for (const Member& m : members_)
    EXPECT_EQ(map_test::read_file(dir_ / m.name), Bytes(m.name.begin(), m.name.end())) << m.name;
}

// A writer's own fault, marked on its member, stops the whole set.
TEST_F(FileSetTest, AMemberMarkedFailedStopsTheSet) {
  FileSet set;
  ReplaceFile* a = set.open(dir_ / "a.tmx");
  ReplaceFile* b = set.open(dir_ / "b.tmx");
  ASSERT_TRUE(a && b);
  a->write("a", 1);
  b->fail();
  EXPECT_FALSE(set.commit());
  EXPECT_EQ(set.failed_target(), dir_ / "b.tmx");
  EXPECT_TRUE(listing(dir_.path()).empty());
}

TEST(OutputReason, SaysWhatAUserCanActOn) {
  const std::pair<int, const char*> cases[] = {{ENOENT, "no such folder"},
                                               {ENOSPC, "disk full"},
                                               {EACCES, "permission denied"},
                                               {EISDIR, "is a folder"},
                                               {EFBIG, "file too large"}};
  for (const auto& [err, text] : cases) EXPECT_EQ(files::output_reason(err), text) << err;
}

}  // namespace
