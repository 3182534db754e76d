// What zorwick-tool refuses rather than hang, flood or crash on: a map input
// that is no regular file, a picture larger than its format or the scale
// cap, and memory that runs out. Each ends with a message and status 1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mapkit/map_builder.h"
#include "model/map_file_fixture.h"
#include "model/project.h"
#include "support/temp_dir.h"
#include "tool/tool_run.h"

namespace {

namespace fs = std::filesystem;
using harness::listing;
using map_test::Bytes;
using tool_test::run_command;
using tool_test::run_tool;
using tool_test::shell_word;

std::string tool_path() { return std::string(ZORWICK_BINARY_DIR) + "/zorwick-tool"; }

class ToolLimits : public ::testing::Test {
 protected:
  void TearDown() override {
    reset_project();
    project.error_code = 0;
  }
  std::string save(const std::string& name) {
    const std::string path = dir_ / name;
    map_test::save_to(path);
    reset_project();
    return path;
  }
  map_test::ScratchDir dir_;
};

// A pipe would make the reader wait for a writer for ever, a device give
// bytes without end; a folder is no map either. Every subcommand that reads
// a map refuses each at once, saying what it is.
TEST_F(ToolLimits, AMapInputThatIsNoRegularFileIsRefusedAtOnce) {
  const std::string fifo = dir_ / "pipe.fmp", folder = dir_ / "folder.fmp";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder);
  const std::pair<std::string, std::string> inputs[] = {{fifo, "is a pipe"},
                                                        {folder, "is a folder"},
                                                        {"/dev/zero", "is a device"},
                                                        {dir_ / "missing.fmp", "no such file"}};
  const char* const commands[] = {"info MAP",       "check MAP",          "render MAP OUT.png",
                                  "export MAP OUT", "to-tmx MAP OUT.tmx", "to-json MAP OUT.json",
                                  "info --json MAP"};
  for (const auto& [input, said] : inputs) {
    for (std::string args : commands) {
      args.replace(args.find("MAP"), 3, shell_word(input));
      if (const size_t at = args.find("OUT"); at != std::string::npos)
        args.replace(at, 3, dir_ / "out");
      // A hang would be cut short by the timeout, and fail.
      const tool_test::Run r = run_command("timeout 20 " + tool_path() + " " + args);
      EXPECT_EQ(r.status, 1) << args << "\n" << r.out;
      EXPECT_NE(r.out.find(input + ": "), std::string::npos) << args << "\n" << r.out;
      EXPECT_NE(r.out.find(said), std::string::npos) << args << "\n" << r.out;
    }
  }
  EXPECT_EQ(listing(dir_.path()), (std::vector<std::string>{"folder.fmp", "pipe.fmp"}));
}

// The picture render would write must fit its format, and a scaled one
// 2^31 pixels: what does not is refused before a file is made.
TEST_F(ToolLimits, RenderRefusesAPictureItsFormatOrTheScaleCapCannotTake) {
  map_builder::start_project(1000, 1000, 8, 8, 8);
  const std::string square = save("square.fmp");  // 8,000 x 8,000 pixels
  map_builder::start_project(4100, 8, 16, 16, 16);
  const std::string wide = save("wide.fmp");  // 65,600 x 128 pixels
  struct Case {
    std::string args, said;
  };
  const Case cases[] = {
      {"render " + square + " OUT.png --scale 64",
       "the picture at --scale 64 would have 512000 x 512000 pixels, more than the 2147483648"},
      {"render " + square + " OUT.png --scale 6", "48000 x 48000 pixels, more than"},
      {"render " + square + " OUT.tga --scale 9",
       "72000 x 72000 pixels is wider or taller than the 65535 pixels a TGA file can state"},
      {"render " + wide + " OUT.tga", "65600 x 128 pixels is wider or taller than the 65535"},
      {"render " + wide + " - --format tga", "65600 x 128 pixels is wider or taller"},
  };
  for (Case c : cases) {
    if (const size_t at = c.args.find("OUT"); at != std::string::npos)
      c.args.replace(at, 3, dir_ / "out");
    const tool_test::Run r = run_tool(c.args);
    EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << c.args << "\n" << r.out;
  }
  EXPECT_EQ(listing(dir_.path()), (std::vector<std::string>{"square.fmp", "wide.fmp"}));
  // Within the caps the same maps render (the wide one as a PNG).
  const std::string png = dir_ / "wide.png";
  ASSERT_EQ(run_tool("render " + wide + " " + png).status, 0);
  EXPECT_FALSE(map_test::read_file(png).empty());
}

// A 8,000 x 8,000 Tiled map whose one layer is a third of a megabyte of
// zlib data that inflates to 256 MB: under a limit on the address space
// the conversion runs out of memory, which it says, ending with status 1
// instead of aborting; the old OUT is untouched.
TEST_F(ToolLimits, RunningOutOfMemoryIsToldWithStatusOne) {
  constexpr int kSide = 8000;
  constexpr long kLimitKb = 200 * 1024;
  // The sanitizers' shadow memory cannot live under such a limit.
  if (run_command("ulimit -v " + std::to_string(kLimitKb) + "; " + tool_path() + " --version")
          .status != 0)
    GTEST_SKIP() << "the tool cannot start under a " << kLimitKb << " KB address space";
  std::vector<uint8_t> row(size_t{4} * kSide);
  for (size_t i = 0; i < row.size(); i += 4) row[i] = 1;  // GID 1, little-endian
  z_stream z{};
  ASSERT_EQ(deflateInit(&z, 9), Z_OK);
  std::vector<uint8_t> packed(1 << 20);
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  for (int y = 0; y < kSide; ++y) {
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    ASSERT_EQ(deflate(&z, y + 1 == kSide ? Z_FINISH : Z_NO_FLUSH),
              y + 1 == kSide ? Z_STREAM_END : Z_OK);
    ASSERT_EQ(z.avail_in, 0u);
  }
  packed.resize(packed.size() - z.avail_out);
  deflateEnd(&z);
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base64;
  for (size_t i = 0; i < packed.size(); i += 3) {
    const uint32_t v = uint32_t{packed[i]} << 16 |
                       (i + 1 < packed.size() ? uint32_t{packed[i + 1]} << 8 : 0) |
                       (i + 2 < packed.size() ? packed[i + 2] : 0);
    base64 += kDigits[v >> 18 & 63];
    base64 += kDigits[v >> 12 & 63];
    base64 += i + 1 < packed.size() ? kDigits[v >> 6 & 63] : '=';
    base64 += i + 2 < packed.size() ? kDigits[v & 63] : '=';
  }
  // Its one tile: any picture of 8 x 8 pixels, here the render of a map of
  // one cell of block 0.
  map_builder::start_project(1, 1, 8, 8, 16);
  const std::string one = save("one.fmp");
  ASSERT_EQ(run_tool("render " + one + " " + (dir_ / "tile.png")).status, 0);
  const std::string side = std::to_string(kSide);
  const std::string tmx =
      "<?xml version=\"1.0\"?>\n<map version=\"1.8\" orientation=\"orthogonal\" width=\"" + side +
      "\" height=\"" + side +
      "\" tilewidth=\"8\" tileheight=\"8\" infinite=\"0\">\n<tileset firstgid=\"1\" name=\"t\" "
      "tilewidth=\"8\" tileheight=\"8\" tilecount=\"1\" columns=\"1\"><image source=\"tile.png\" "
      "width=\"8\" height=\"8\"/></tileset>\n<layer id=\"1\" name=\"l\" width=\"" +
      side + "\" height=\"" + side + "\"><data encoding=\"base64\" compression=\"zlib\">" + base64 +
      "</data></layer>\n</map>\n";
  const std::string in = dir_ / "huge.tmx";
  map_test::write_file(in, Bytes(tmx.begin(), tmx.end()));
  const Bytes old_out = map_test::read_file(one);

  const tool_test::Run r = run_command("ulimit -v " + std::to_string(kLimitKb) + "; " +
                                       tool_path() + " from-tmx " + in + " " + one);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("out of memory"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(in), std::string::npos) << r.out;
  EXPECT_EQ(map_test::read_file(one), old_out);
}

}  // namespace
