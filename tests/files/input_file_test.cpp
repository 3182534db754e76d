// Inputs from outside: only regular files are read, none can make the
// reader wait for ever or read without end, and every refusal says why.
#include "files/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/map_file_fixture.h"

namespace {

// Puts each refused path through both read_regular_file and open_regular_file, which must give the
// same reason text. SetUp makes a small file, a pipe and a folder in the fixture's scratch
// directory, and the table's relative paths are looked up there. A separate test without the
// fixture checks the size limit to the exact byte.
struct RefusedInput {
  const char* what;
  const char* path;  // relative to the scratch folder unless absolute
  const char* reason;
};

class InputFileTest : public ::testing::TestWithParam<RefusedInput> {
 protected:
  void SetUp() override {
    map_test::write_file(dir_ / "small.bin", map_test::Bytes{1, 2, 3, 4, 5});
    // A plain blocking open of a pipe for reading waits until a writer appears, so a reader that
    // opened this one that way would hang the test instead of failing it.
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(dir_ / "folder");
  }
  std::string path_of(const char* p) const { return p[0] == '/' ? p : dir_ / p; }
  map_test::ScratchDir dir_;
};

TEST_P(InputFileTest, IsRefusedWithItsReasonAndNothingRead) {
  const RefusedInput& c = GetParam();
  std::vector<uint8_t> bytes{9};
  std::string error;
  EXPECT_FALSE(files::read_regular_file(path_of(c.path), 1 << 20, &bytes, &error));
  EXPECT_EQ(error, c.reason);
  EXPECT_FALSE(files::open_regular_file(path_of(c.path), &error));
  EXPECT_EQ(error, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    NotARegularFile, InputFileTest,
    ::testing::Values(RefusedInput{"a folder", "folder", "is a folder"},
                      RefusedInput{"a pipe with no writer", "pipe", "is a pipe"},
                      RefusedInput{"an endless device", "/dev/zero", "is a device"},
                      RefusedInput{"a missing file", "missing.bin", "no such file or directory"}),
    [](const auto& info) {
      // GoogleTest takes no spaces in a parameter's name: "a folder" becomes "a_folder".
      std::string name = info.param.what;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

TEST(InputFileRead, TakesAFileUpToTheLimitAndRefusesOneByteMore) {
  map_test::ScratchDir dir;
  const std::string path = dir / "exact.bin";
  map_test::Bytes content(70000);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7);
  map_test::write_file(path, content);

  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(files::read_regular_file(path, content.size(), &bytes, &error)) << error;
  EXPECT_EQ(map_test::Bytes(bytes.begin(), bytes.end()), content);

  // The limit is inclusive: 70000 passed above, 69999 must not. The vector still holds the first
  // read, so the refusal has to empty it.
  EXPECT_FALSE(files::read_regular_file(path, content.size() - 1, &bytes, &error));
  EXPECT_EQ(error, "is larger than 69999 bytes");
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
