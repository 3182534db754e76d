// from-tmx of JPEG tileset pictures: tiles keep their colours (within the
// decoder's rounding), and a picture is refused, named, with its reason
// when the file is cut short, when its header claims a picture past the
// limits (refused from the header, before any decoding: the file holds no
// such pixels), or when its colours are CMYK.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/map_file_fixture.h"
#include "tool/tool_run.h"

namespace {

using map_test::Bytes;
using tool_test::run_command;
using tool_test::run_tool;
using tool_test::shell_word;

class TiledJpeg : public ::testing::Test {
 protected:
  // A 24 x 8 JPEG of three flat colours side by side, made by ImageMagick
  // at the best quality, so that each colour comes back within rounding.
  void SetUp() override {
    const tool_test::Run r = run_command(
        "convert -size 24x8 xc:'rgb(200,40,16)' -fill 'rgb(24,160,80)' "
        "-draw 'rectangle 8,0 15,7' -fill 'rgb(16,32,240)' -draw 'rectangle 16,0 23,7' "
        "-quality 100 -sampling-factor 1x1 " +
        shell_word(path("good.jpg")));
    ASSERT_EQ(r.status, 0) << r.out;
    std::ifstream in(path("good.jpg"), std::ios::binary);
    good_.assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_GT(good_.size(), 200u);
  }

  std::string path(const std::string& name) const { return dir_ / name; }
  void write(const std::string& name, const Bytes& bytes) const {
    map_test::write_file(path(name), bytes);
  }

  // The good picture with its frame header's height and width set.
  Bytes with_size(int width, int height) const {
    Bytes b = good_;
    for (size_t i = 2; i + 8 < b.size(); ++i)
      if (b[i] == 0xFF && b[i + 1] >= 0xC0 && b[i + 1] <= 0xC2) {
        b[i + 5] = static_cast<uint8_t>(height >> 8);
        b[i + 6] = static_cast<uint8_t>(height);
        b[i + 7] = static_cast<uint8_t>(width >> 8);
        b[i + 8] = static_cast<uint8_t>(width);
        return b;
      }
    ADD_FAILURE() << "no frame header";
    return b;
  }

  // from-tmx at depth 32 of a 3 x 1 map of the picture's three 8 x 8
  // tiles, GIDs 1, 2 and 3, into m.fmp.
  tool_test::Run convert(const std::string& picture) {
    const std::string map = path("m.tmx"), out = path("m.fmp");
    std::filesystem::remove(out);
    std::ofstream(map) << "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" width=\"3\" "
                          "height=\"1\" tilewidth=\"8\" tileheight=\"8\">\n <tileset "
                          "firstgid=\"1\" name=\"photo\" tilewidth=\"8\" tileheight=\"8\">"
                          "<image source=\""
                       << picture
                       << "\"/></tileset>\n <layer name=\"a\" "
                          "width=\"3\" height=\"1\"><data encoding=\"csv\">1,2,3</data>"
                          "</layer>\n</map>\n";
    return run_tool("from-tmx " + shell_word(map) + " " + shell_word(out) + " --depth 32");
  }

  map_test::ScratchDir dir_;
  Bytes good_;
};

TEST_F(TiledJpeg, TilesKeepTheirColours) {
  ASSERT_EQ(convert("good.jpg").status, 0);
  const std::string png = path("m.png");
  const tool_test::Run r =
      run_tool("render " + shell_word(path("m.fmp")) + " " + shell_word(png) + " --layers 0");
  ASSERT_EQ(r.status, 0) << r.out;
  std::ifstream in(png, std::ios::binary);
  const tool_test::Picture pic = tool_test::read_png(Bytes(std::istreambuf_iterator<char>(in), {}));
  ASSERT_EQ(pic.w, 24);
  ASSERT_EQ(pic.h, 8);
  const int expected[3][3] = {{200, 40, 16}, {24, 160, 80}, {16, 32, 240}};
  for (int y = 0; y < pic.h; ++y)
    for (int x = 0; x < pic.w; ++x) {
      const int* want = expected[x / 8];
      const int got[3] = {getr32(pic.at(x, y)), getg32(pic.at(x, y)), getb32(pic.at(x, y))};
      for (int k = 0; k < 3; ++k)
        EXPECT_LE(std::abs(got[k] - want[k]), 3) << x << "," << y << " channel " << k;
    }
}

TEST_F(TiledJpeg, RefusesCutShortOversizedAndCmyk) {
  ASSERT_EQ(run_command("convert " + shell_word(path("good.jpg")) + " -colorspace CMYK " +
                        shell_word(path("cmyk.jpg")))
                .status,
            0);
  std::ifstream in(path("cmyk.jpg"), std::ios::binary);
  const Bytes cmyk(std::istreambuf_iterator<char>(in), {});
  struct Case {
    const char* what;
    Bytes bytes;
    const char* expected;
  };
  const Case cases[] = {
      {"cut in its pixels", Bytes(good_.begin(), good_.end() - good_.size() / 3),
       "damaged JPEG picture: Premature end of JPEG file"},
      {"cut in its header", Bytes(good_.begin(), good_.begin() + 40), "damaged JPEG picture: "},
      {"side past the limit", with_size(16385, 8),
       "a picture of 16385 x 8 pixels is too large: at most 16384 a side and 67108864 pixels"},
      {"too many pixels", with_size(16384, 8192), "a picture of 16384 x 8192 pixels is too large"},
      {"CMYK", cmyk, "a CMYK JPEG picture is not read"},
  };
  for (const Case& c : cases) {
    write("bad.jpg", c.bytes);
    const tool_test::Run r = convert("bad.jpg");
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find("tileset \"photo\": " + path("bad.jpg") + ": " + c.expected),
              std::string::npos)
        << c.what << "\n"
        << r.out;
    EXPECT_FALSE(std::filesystem::exists(path("m.fmp"))) << c.what;
  }
}

}  // namespace
