// from-tmx of JPEG tileset pictures: tiles keep their colours (within the
// decoder's rounding), sequential or progressive, and a picture is refused,
// named, with its reason when the file is cut short, when its header claims
// a picture past the limits (refused from the header, before any decoding:
// the file holds no such pixels), when its colours are CMYK, or when it
// holds more scans than the most (refused as soon as it passes them, however
// many more follow).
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
  // at the best quality, so that each colour comes back within rounding;
  // and the same picture made progressive.
  void SetUp() override {
    const std::string three_colours =
        "convert -size 24x8 xc:'rgb(200,40,16)' -fill 'rgb(24,160,80)' "
        "-draw 'rectangle 8,0 15,7' -fill 'rgb(16,32,240)' -draw 'rectangle 16,0 23,7' "
        "-quality 100 -sampling-factor 1x1 ";
    good_ = make(three_colours, "good.jpg");
    progressive_ = make(three_colours + "-interlace JPEG ", "progressive.jpg");
    ASSERT_GT(good_.size(), 200u);
    ASSERT_GT(progressive_.size(), 200u);
  }

  std::string path(const std::string& name) const { return dir_ / name; }
  void write(const std::string& name, const Bytes& bytes) const {
    map_test::write_file(path(name), bytes);
  }
  Bytes read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  // Runs `command` followed by the path of `name`, and reads back the file.
  Bytes make(const std::string& command, const std::string& name) const {
    const tool_test::Run r = run_command(command + shell_word(path(name)));
    EXPECT_EQ(r.status, 0) << r.out;
    return read(name);
  }

  // The JPEG `b` with its first scan that sets AC coefficients (rather
  // than refines them) repeated in place until it holds `total` scans. The
  // repeats set the same coefficients to the same values, so the pixels
  // do not change; the decoder still goes over the picture for each.
  static Bytes with_scans(const Bytes& b, size_t total) {
    size_t scans = 0, begin = 0, end = 0;
    size_t i = 2;
    while (i + 4 <= b.size() && b[i] == 0xFF && b[i + 1] != 0xD9) {
      const size_t after_header = i + 2 + (size_t{b[i + 2]} << 8 | b[i + 3]);
      if (b[i + 1] != 0xDA) {
        i = after_header;
        continue;
      }
      // The scan's data runs to the next marker: FF 00 is a stuffed FF
      // byte and FF D0 to FF D7 are restart markers within the data.
      size_t j = after_header;
      while (j + 1 < b.size() &&
             !(b[j] == 0xFF && b[j + 1] != 0 && (b[j + 1] < 0xD0 || b[j + 1] > 0xD7)))
        ++j;
      const size_t n = b[i + 4];
      const bool sets_ac =
          i + 7 + 2 * n < b.size() && b[i + 5 + 2 * n] > 0 && (b[i + 7 + 2 * n] >> 4) == 0;
      if (sets_ac && end == 0) begin = i, end = j;
      ++scans;
      i = j;
    }
    if (end == 0 || scans >= total) {
      ADD_FAILURE() << "no AC scan to repeat, or already " << scans << " scans";
      return b;
    }
    Bytes out(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(end));
    for (size_t k = scans; k < total; ++k)
      out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(begin),
                 b.begin() + static_cast<std::ptrdiff_t>(end));
    out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(end), b.end());
    return out;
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

  // m.fmp's layer 0 rendered to m.png and read back (empty when it fails).
  tool_test::Picture render() {
    const std::string png = path("m.png");
    const tool_test::Run r =
        run_tool("render " + shell_word(path("m.fmp")) + " " + shell_word(png) + " --layers 0");
    EXPECT_EQ(r.status, 0) << r.out;
    return tool_test::read_png(read("m.png"));
  }

  // Every pixel of the rendered 3 x 1 map within rounding of its tile's
  // colour.
  static void expect_three_colours(const tool_test::Picture& pic, const char* what) {
    ASSERT_EQ(pic.w, 24) << what;
    ASSERT_EQ(pic.h, 8) << what;
    const int expected[3][3] = {{200, 40, 16}, {24, 160, 80}, {16, 32, 240}};
    for (int y = 0; y < pic.h; ++y)
      for (int x = 0; x < pic.w; ++x) {
        const int* want = expected[x / 8];
        const int got[3] = {getr32(pic.at(x, y)), getg32(pic.at(x, y)), getb32(pic.at(x, y))};
        for (int k = 0; k < 3; ++k)
          EXPECT_LE(std::abs(got[k] - want[k]), 3)
              << what << ": " << x << "," << y << " channel " << k;
      }
  }

  map_test::ScratchDir dir_;
  Bytes good_, progressive_;
};

TEST_F(TiledJpeg, TilesKeepTheirColours) {
  ASSERT_EQ(convert("good.jpg").status, 0);
  expect_three_colours(render(), "good.jpg");
}

// A progressive picture is read as the sequential one is, and so is one of
// as many scans as the most, its repeated scan changing no pixel.
TEST_F(TiledJpeg, ProgressiveIsReadUpToTheMostScans) {
  ASSERT_EQ(convert("progressive.jpg").status, 0);
  const tool_test::Picture as_made = render();
  expect_three_colours(as_made, "progressive.jpg");
  ASSERT_EQ(convert("good.jpg").status, 0);
  EXPECT_EQ(render().px, as_made.px) << "sequential and progressive decode alike";
  struct Case {
    const char* what;
    size_t scans;
  };
  const Case cases[] = {{"one scan repeated once", 11}, {"the most scans", 500}};
  for (const Case& c : cases) {
    write("many.jpg", with_scans(progressive_, c.scans));
    const tool_test::Run r = convert("many.jpg");
    ASSERT_EQ(r.status, 0) << c.what << "\n" << r.out;
    EXPECT_EQ(render().px, as_made.px) << c.what;
  }
}

TEST_F(TiledJpeg, RefusesCutShortOversizedCmykAndTooManyScans) {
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
      {"one scan past the most", with_scans(progressive_, 501),
       "damaged JPEG picture: it has too many scans, more than 500"},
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

// A large picture of one colour: each of its AC scans is a few bytes, yet
// the decoder goes over all of the picture's coefficients for each, so
// 100000 of them take tens of seconds to decode. Refused at the most, it
// takes a fraction of a second (a figure for the record, not checked here:
// the refusal itself shows the cap held).
TEST_F(TiledJpeg, RefusesAHostileCountOfScans) {
  const Bytes flat =
      make("convert -size 2048x2048 xc:'rgb(200,40,16)' -interlace JPEG ", "flat.jpg");
  write("bad.jpg", with_scans(flat, 100000));
  const tool_test::Run r = convert("bad.jpg");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("tileset \"photo\": " + path("bad.jpg") +
                       ": damaged JPEG picture: it has too many scans, more than 500"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(std::filesystem::exists(path("m.fmp")));
}

}  // namespace
