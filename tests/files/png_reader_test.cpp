// The PNG reader on files of every colour type and bit depth, written here
// through libpng with exactly the samples wanted (and one by netpbm): the
// colours each pixel comes back as, the same from memory and from a stream;
// files that are no PNG, damaged, cut short or too large are refused with
// the problem named and nothing printed.
#include "files/png_reader.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "model/map_file_fixture.h"

namespace {

using files::PngColour;
using files::PngPicture;
using files::PngProblem;
using map_test::Bytes;

// What a fixture file holds: the samples of each pixel, row by row, as the
// file stores them (an index, a grey level, grey and alpha, R G B, R G B A).
struct PngFile {
  // The defaults make an opaque 8-bit RGB file. png_file() sets the size, colour type, depth and
  // samples; a case that wants interlacing, a palette or transparency sets those fields itself
  // afterwards.
  int width = 0, height = 0;
  int colour_type = PNG_COLOR_TYPE_RGB;
  int bit_depth = 8;
  bool interlaced = false;
  std::vector<int> samples;
  std::vector<png_color> palette;
  // It may be shorter than the palette: entries past its end stay opaque, so {0, 128} with three
  // colours leaves the third at 255.
  std::vector<uint8_t> palette_alpha;  // a paletted file's tRNS
  bool colour_key = false;             // a grey or RGB file's tRNS
  // A grey file uses only its gray member, an RGB file red, green and blue, with values at the
  // file's own bit depth.
  png_color_16 key{};
};

PngFile png_file(int width, int height, int colour_type, int bit_depth, std::vector<int> samples) {
  PngFile s;
  s.width = width;
  s.height = height;
  s.colour_type = colour_type;
  s.bit_depth = bit_depth;
  s.samples = std::move(samples);
  return s;
}

// Samples stored for one pixel. The default covers both grey and paletted files, which hold a
// single level or index.
int channels_of(int colour_type) {
  switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;
  }
}

// libpng's write callback: the io pointer is the Bytes that write_rows() handed to
// png_set_write_fn, so the file grows in memory piece by piece.
void append_bytes(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// Given so that libpng does not fall back on its own flush, which would take the io pointer for a
// FILE*.
void no_flush(png_structp) {}

// The writing itself, apart from the locals of the caller, which a long
// jump back from libpng would skip.
bool write_rows(png_structp png, png_infop info, const PngFile& s, std::vector<png_bytep>& rows,
                Bytes& out) {
  // An error in the libpng calls below jumps back here with a value other than zero and comes out
  // as false, so this has to stand before the first of them.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &out, append_bytes, no_flush);
  png_set_IHDR(png, info, s.width, s.height, s.bit_depth, s.colour_type,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty())
    png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
  if (!s.palette_alpha.empty())
    png_set_tRNS(png, info, s.palette_alpha.data(), static_cast<int>(s.palette_alpha.size()),
                 nullptr);
  if (s.colour_key) png_set_tRNS(png, info, nullptr, 0, &s.key);
  png_set_check_for_invalid_index(png, 0);  // a fixture may hold an index past its palette
  // This writes the header chunks, PLTE and tRNS among them, so whatever goes ahead of the pixels
  // has to be set by now.
  png_write_info(png, info);
  // The rows hold one sample to a byte even at 1, 2 or 4 bits. Packing has libpng squeeze them
  // together; without it the bytes would be taken as packed already. Nine 1-bit samples go from
  // nine bytes to two.
  if (s.bit_depth < 8) png_set_packing(png);
  // Takes the whole picture at once and makes the seven Adam7 passes itself when the file is
  // interlaced, so the rows are given in full and in plain order either way.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  return true;
}

// Lays the samples out as bytes, points a row pointer at each line and lets write_rows() encode
// them. A failure is recorded as a test failure and whatever was written so far is still returned.
Bytes write_png(const PngFile& s) {
  const int bytes_per_sample = s.bit_depth == 16 ? 2 : 1;
  const size_t row_bytes =
      static_cast<size_t>(s.width) * channels_of(s.colour_type) * bytes_per_sample;
  Bytes pixels;
  for (const int v : s.samples) {
    // PNG stores 16-bit samples high byte first, so 0x1091 becomes 0x10, 0x91.
    if (bytes_per_sample == 2) pixels.push_back(static_cast<uint8_t>(v >> 8));
    pixels.push_back(static_cast<uint8_t>(v));
  }
  EXPECT_EQ(pixels.size(), row_bytes * s.height) << "the fixture's samples do not fill it";
  // The expectation above does not stop the function; with too few samples the row pointers would
  // otherwise run past the buffer.
  pixels.resize(row_bytes * s.height);
  std::vector<png_bytep> rows;
  // The rows point into pixels, which must not be resized from here until the writing is done.
  for (int y = 0; y < s.height; ++y) rows.push_back(pixels.data() + row_bytes * y);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Bytes out;
  const bool written = write_rows(png, info, s, rows, out);
  // Reached after success and failure alike, since write_rows() catches the jump and returns
  // normally.
  png_destroy_write_struct(&png, &info);
  EXPECT_TRUE(written);
  return out;
}

// A 16-bit RGB PNG made by netpbm's pnmtopng from a PPM of the given
// samples (maxval 65535).
Bytes netpbm_png(int width, int height, const std::vector<int>& samples) {
  const map_test::ScratchDir dir;
  Bytes ppm;
  const std::string head =
      "P6 " + std::to_string(width) + " " + std::to_string(height) + " 65535\n";
  ppm.assign(head.begin(), head.end());
  for (const int v : samples) {
    // With a maxval above 255 a PPM sample takes two bytes, the high one first.
    ppm.push_back(static_cast<uint8_t>(v >> 8));
    ppm.push_back(static_cast<uint8_t>(v));
  }
  map_test::write_file(dir / "in.ppm", ppm);
  const std::string command =
      "pnmtopng '" + (dir / "in.ppm") + "' >'" + (dir / "out.png") + "' 2>/dev/null";
  // The shell's status is also non-zero when pnmtopng is not installed, so the tests need netpbm
  // on the path.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return map_test::read_file(dir / "out.png");
}

// The stream a file's bytes are read from, as the tool reads its pictures.
struct Stream {
  explicit Stream(const Bytes& b) : file(std::tmpfile()) {
    if (!b.empty()) std::fwrite(b.data(), 1, b.size(), file);
    // Puts the reader at the first byte; C also requires a repositioning or a flush between
    // writing to a stream and reading from it.
    std::rewind(file);
  }
  // Closing a tmpfile() stream also deletes the file behind it.
  ~Stream() { std::fclose(file); }
  // A copy would close the same FILE a second time.
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  std::FILE* file;
};

// About 16.7 million pixels, far above the largest fixture here, which has 81, so the limit plays
// no part where this is passed.
constexpr int64_t kAnySize = int64_t{1} << 24;

PngColour grey(int v, int a = 255) {
  const auto c = static_cast<uint8_t>(v);
  return {c, c, c, static_cast<uint8_t>(a)};
}
PngColour rgb(int r, int g, int b, int a = 255) {
  return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
          static_cast<uint8_t>(a)};
}

// 16-bit samples on which rounding to the nearest (v / 257) and dropping the
// low byte (v >> 8, in brackets) differ, and the two ends.
//   0x00FF -> 1 (0), 0x1090 -> 16, 0x1091 -> 17 (16), 0x8100 -> 128 (129),
//   0xFF00 -> 254 (255), 0x0000 -> 0, 0xFFFF -> 255.
const std::vector<int> kWide = {0x00FF, 0x1090, 0x1091, 0x8100, 0xFF00, 0x0000, 0xFFFF};
// What kWide reads as, entry for entry: 0x1091 is 4241, and 4241 / 257 is 16.502, so 17; 0x1090 is
// one less, 16.498, so 16. The two lists must be changed together.
const std::vector<int> kNarrow = {1, 16, 17, 128, 254, 0, 255};

struct Case {
  const char* what;
  Bytes file;
  int width, height;
  std::vector<PngColour> colours;
  // A paletted file's indices and entries as read.
  std::vector<uint8_t> indices = {};
  // Each entry carries its tRNS alpha. Leaving indices empty tells expect_picture() that the
  // picture should come back without a palette.
  std::vector<PngColour> palette = {};
};

std::vector<Case> cases() {
  std::vector<Case> c;
  const std::vector<png_color> rgb_palette = {{200, 0, 0}, {0, 150, 0}, {0, 0, 100}};
  {
    PngFile s = png_file(3, 2, PNG_COLOR_TYPE_PALETTE, 8, {2, 0, 1, 1, 2, 0});
    s.palette = rgb_palette;
    // Two alphas for three colours: index 0 is fully transparent, 1 half so, and 2 has no alpha of
    // its own and reads as 255.
    s.palette_alpha = {0, 128};
    c.push_back({"8-bit palette with tRNS",
                 write_png(s),
                 3,
                 2,
                 {rgb(0, 0, 100), rgb(200, 0, 0, 0), rgb(0, 150, 0, 128), rgb(0, 150, 0, 128),
                  rgb(0, 0, 100), rgb(200, 0, 0, 0)},
                 {2, 0, 1, 1, 2, 0},
                 {rgb(200, 0, 0, 0), rgb(0, 150, 0, 128), rgb(0, 0, 100)}});
  }
  {
    // Indices of 2 bits, five a row so that the last byte is partly used.
    const std::vector<png_color> four = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    PngFile s = png_file(5, 1, PNG_COLOR_TYPE_PALETTE, 2, {3, 0, 2, 1, 3});
    s.palette = four;
    c.push_back({"2-bit palette",
                 write_png(s),
                 5,
                 1,
                 {rgb(10, 11, 12), rgb(1, 2, 3), rgb(7, 8, 9), rgb(4, 5, 6), rgb(10, 11, 12)},
                 {3, 0, 2, 1, 3},
                 {rgb(1, 2, 3), rgb(4, 5, 6), rgb(7, 8, 9), rgb(10, 11, 12)}});
  }
  {
    // Index 7 has no entry among two colours. The stored index is expected back unchanged, and
    // only the colour looked up for it is black.
    PngFile s = png_file(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 7});
    s.palette = {{9, 9, 9}, {50, 60, 70}};
    c.push_back({"an index past the palette is opaque black",
                 write_png(s),
                 2,
                 1,
                 {rgb(50, 60, 70), rgb(0, 0, 0)},
                 {1, 7},
                 {rgb(9, 9, 9), rgb(50, 60, 70)}});
  }
  c.push_back({"8-bit grey",
               write_png(png_file(3, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 100, 255})),
               3,
               1,
               {grey(0), grey(100), grey(255)}});
  // Nine pixels, so the last one lies in a second byte. A set bit widens to 255.
  c.push_back({"1-bit grey",
               write_png(png_file(9, 1, PNG_COLOR_TYPE_GRAY, 1, {1, 0, 0, 1, 1, 0, 1, 0, 1})),
               9,
               1,
               {grey(255), grey(0), grey(0), grey(255), grey(255), grey(0), grey(255), grey(0),
                grey(255)}});
  // Four bits widen by a factor of 17, so that 15 reaches 255 and 5 becomes 85.
  c.push_back({"4-bit grey",
               write_png(png_file(3, 1, PNG_COLOR_TYPE_GRAY, 4, {0, 5, 15})),
               3,
               1,
               {grey(0), grey(85), grey(255)}});
  {
    PngFile s = png_file(3, 1, PNG_COLOR_TYPE_GRAY, 8, {100, 101, 99});
    s.colour_key = true;
    // Only a level equal to the key turns transparent, its neighbours 99 and 101 do not; the keyed
    // pixel keeps its grey of 100.
    s.key.gray = 100;
    c.push_back(
        {"grey with a tRNS colour key", write_png(s), 3, 1, {grey(100, 0), grey(101), grey(99)}});
  }
  c.push_back({"8-bit grey and alpha",
               write_png(png_file(3, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {50, 0, 200, 128, 255, 255})),
               3,
               1,
               {grey(50, 0), grey(200, 128), grey(255)}});
  c.push_back({"8-bit RGB",
               write_png(png_file(2, 2, PNG_COLOR_TYPE_RGB, 8,
                                  {1, 2, 3, 250, 251, 252, 0, 0, 0, 255, 255, 255})),
               2,
               2,
               {rgb(1, 2, 3), rgb(250, 251, 252), rgb(0, 0, 0), rgb(255, 255, 255)}});
  {
    // The second pixel differs from the key in blue alone, which is enough to keep it opaque.
    PngFile s = png_file(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 1, 2, 4});
    s.colour_key = true;
    s.key.red = 1;
    s.key.green = 2;
    s.key.blue = 3;
    c.push_back(
        {"RGB with a tRNS colour key", write_png(s), 2, 1, {rgb(1, 2, 3, 0), rgb(1, 2, 4)}});
  }
  c.push_back({"8-bit RGBA",
               write_png(png_file(3, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8,
                                  {10, 20, 30, 0, 40, 50, 60, 1, 70, 80, 90, 255})),
               3,
               1,
               {rgb(10, 20, 30, 0), rgb(40, 50, 60, 1), rgb(70, 80, 90)}});
  {
    std::vector<PngColour> greys;
    for (const int v : kNarrow) greys.push_back(grey(v));
    c.push_back({"16-bit grey, rounded", write_png(png_file(7, 1, PNG_COLOR_TYPE_GRAY, 16, kWide)),
                 7, 1, greys});
  }
  // Alpha is rounded like the colours: 0x00FF gives 1, where dropping the low byte would give 0,
  // and 0x8100 gives 128, not 129.
  c.push_back(
      {"16-bit grey and alpha, rounded",
       write_png(png_file(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0x1091, 0x00FF, 0xFF00, 0x8100})),
       2,
       1,
       {grey(17, 1), grey(254, 128)}});
  c.push_back({"16-bit RGB, rounded",
               write_png(png_file(2, 1, PNG_COLOR_TYPE_RGB, 16,
                                  {0x00FF, 0xFF00, 0x1091, 0x8100, 0x1090, 0xFFFF})),
               2,
               1,
               {rgb(1, 254, 17), rgb(128, 16, 255)}});
  c.push_back({"16-bit RGBA, rounded",
               write_png(png_file(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16,
                                  {0x8100, 0x00FF, 0xFFFF, 0x00FF, 0x1091, 0x1090, 0, 0xFF00})),
               2,
               1,
               {rgb(128, 1, 255, 1), rgb(17, 16, 0, 254)}});
  {
    PngFile s = png_file(2, 1, PNG_COLOR_TYPE_RGB, 16, {0x1234, 0x5678, 0x9ABC, 0x00FF, 0xFF00, 0});
    s.colour_key = true;
    s.key.red = 0x1234;
    s.key.green = 0x5678;
    s.key.blue = 0x9ABC;
    // The key is matched on the 16-bit samples, before they are rounded.
    c.push_back({"16-bit RGB with a tRNS colour key",
                 write_png(s),
                 2,
                 1,
                 {rgb(0x12, 0x56, 0x9A, 0), rgb(1, 254, 0)}});
  }
  {
    // Adam7 spreads a picture of 9 x 9 over all seven passes.
    PngFile s = png_file(9, 9, PNG_COLOR_TYPE_RGB, 8, {});
    s.interlaced = true;
    std::vector<PngColour> colours;
    for (int i = 0; i < 81; ++i) {
      // With i up to 80 the channels stay within a byte (3 * 80 is 240, 255 - 80 is 175) and no
      // two pixels are alike, so one put in the wrong place by a pass shows up.
      const PngColour p = rgb(i, 3 * i, 255 - i);
      s.samples.insert(s.samples.end(), {p.r, p.g, p.b});
      colours.push_back(p);
    }
    c.push_back({"interlaced RGB", write_png(s), 9, 9, colours});
  }
  c.push_back(
      {"16-bit RGB by netpbm, rounded",
       netpbm_png(3, 1, {0x00FF, 0xFF00, 0x1091, 0x8100, 0x1090, 0xFFFF, 0, 0x0080, 0x7FFF}),
       3,
       1,
       {rgb(1, 254, 17), rgb(128, 16, 255), rgb(0, 0, 127)}});
  return c;
}

// A failed ASSERT leaves only this helper, and the calling loop goes on to its next check. The
// size checks come first because the pixel loop relies on them.
void expect_picture(const PngPicture& got, const Case& c, const std::string& where) {
  ASSERT_EQ(got.width, c.width) << where;
  ASSERT_EQ(got.height, c.height) << where;
  ASSERT_EQ(c.colours.size(), static_cast<size_t>(c.width) * c.height) << where;
  EXPECT_EQ(got.paletted, !c.indices.empty()) << where;
  if (got.paletted) {
    // A paletted picture holds one index byte per pixel, whatever the file's bit depth; any other
    // holds four bytes per pixel.
    EXPECT_EQ(got.pixels, c.indices) << where;
    EXPECT_EQ(got.palette, c.palette) << where;
  } else {
    EXPECT_EQ(got.pixels.size(), 4 * c.colours.size()) << where;
    EXPECT_TRUE(got.palette.empty()) << where;
  }
  for (size_t i = 0; i < c.colours.size(); ++i) {
    // colour_at() is asked the same way for both layouts, so the expected colours need no regard
    // for how the pixels are stored.
    const PngColour p = got.colour_at(i), want = c.colours[i];
    EXPECT_EQ(p, want) << where << ": pixel " << i << " is " << int(p.r) << "," << int(p.g) << ","
                       << int(p.b) << "," << int(p.a) << ", not " << int(want.r) << ","
                       << int(want.g) << "," << int(want.b) << "," << int(want.a);
  }
}

TEST(PngReader, EveryKindOfPngReadsAsItsColoursFromMemoryAndFromAStream) {
  for (const Case& c : cases()) {
    // A fixture that failed to be written stops the test here, as a PNG is longer than its 8-byte
    // signature.
    ASSERT_GT(c.file.size(), 8u) << c.what;
    PngPicture from_memory;
    ASSERT_EQ(files::read_png(c.file.data(), c.file.size(), kAnySize, from_memory),
              PngProblem::kNone)
        << c.what;
    expect_picture(from_memory, c, std::string(c.what) + " from memory");
    const Stream stream(c.file);
    PngPicture from_stream;
    ASSERT_EQ(files::read_png(stream.file, kAnySize, from_stream), PngProblem::kNone) << c.what;
    expect_picture(from_stream, c, std::string(c.what) + " from a stream");
  }
}

// Reads `file` both ways; the problem must be the same, and so the picture.
PngProblem read_both_ways(const Bytes& file, int64_t max_pixels, PngPicture& picture,
                          const std::string& where) {
  // The caller's picture may hold leftovers while the one for the stream starts empty, so the
  // comparisons below also show that old contents do not survive a read.
  const PngProblem problem = files::read_png(file.data(), file.size(), max_pixels, picture);
  const Stream stream(file);
  PngPicture from_stream;
  EXPECT_EQ(files::read_png(stream.file, max_pixels, from_stream), problem) << where;
  EXPECT_EQ(from_stream.width, picture.width) << where;
  EXPECT_EQ(from_stream.height, picture.height) << where;
  EXPECT_EQ(from_stream.pixels, picture.pixels) << where;
  return problem;
}

TEST(PngReader, FilesThatAreNoGoodPngAreRefusedWithTheProblemAndNothingPrinted) {
  const Bytes good =
      write_png(png_file(4, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, std::vector<int>(32, 77)));
  Bytes bad_crc = good;
  // 8 bytes of signature, 8 of chunk length and type and 13 of IHDR data come before it, so this
  // is byte 29, the first of the checksum.
  bad_crc[8 + 8 + 13] ^= 0x01;  // the IHDR chunk's checksum
  Bytes bad_data = good;
  // The last 12 bytes are the IEND chunk and the 4 before them the checksum of IDAT, which puts
  // this at the last byte but one of the compressed data.
  bad_data[bad_data.size() - 12 - 6] ^= 0x55;  // inside the compressed pixels
  const Bytes text = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', '\n'};
  struct Refusal {
    const char* what;
    Bytes file;
    int64_t max_pixels;
    PngProblem problem;
    // Left at zero for the other refusals, which are expected to report no size at all.
    int width = 0, height = 0;  // what a refusal for its size reports
  };
  const Refusal refusals[] = {
      {"text", text, kAnySize, PngProblem::kNotPng},
      {"empty", {}, kAnySize, PngProblem::kNotPng},
      {"the signature alone", Bytes(good.begin(), good.begin() + 8), kAnySize,
       PngProblem::kDamaged},
      {"no IEND", Bytes(good.begin(), good.end() - 12), kAnySize, PngProblem::kDamaged},
      {"a bad checksum", bad_crc, kAnySize, PngProblem::kDamaged},
      {"a changed byte of the pixels", bad_data, kAnySize, PngProblem::kDamaged},
      {"one pixel more than taken", good, 7, PngProblem::kSize, 4, 2},
      {"no pixels taken", good, 0, PngProblem::kSize, 4, 2},
  };
  // Begins after the fixtures are written, so only what the reads print is caught;
  // GetCapturedStderr() below ends it.
  testing::internal::CaptureStderr();
  for (const Refusal& r : refusals) {
    PngPicture picture;
    picture.width = 99;  // left over from before: a refusal clears it
    picture.pixels.assign(5, 1);
    EXPECT_EQ(read_both_ways(r.file, r.max_pixels, picture, r.what), r.problem) << r.what;
    EXPECT_EQ(picture.width, r.width) << r.what;
    EXPECT_EQ(picture.height, r.height) << r.what;
    EXPECT_TRUE(picture.pixels.empty()) << r.what;
    EXPECT_TRUE(picture.palette.empty()) << r.what;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  PngPicture exactly;
  // The limit is inclusive: 4 x 2 is 8 pixels, taken at a limit of 8 and refused above at 7.
  EXPECT_EQ(read_both_ways(good, 8, exactly, "as many pixels as taken"), PngProblem::kNone);
  EXPECT_EQ(exactly.colour_at(7), rgb(77, 77, 77, 77));
}

// Cut anywhere, a file is refused, from memory and from a stream alike;
// nothing is read past the bytes given (which the sanitizer build checks).
TEST(PngReader, EveryCutOfAFileIsRefused) {
  PngFile interlaced = png_file(9, 9, PNG_COLOR_TYPE_PALETTE, 4, {});
  interlaced.interlaced = true;
  interlaced.palette = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
  for (int i = 0; i < 81; ++i) interlaced.samples.push_back(i % 4);
  const Bytes wholes[] = {
      write_png(interlaced),
      write_png(png_file(7, 1, PNG_COLOR_TYPE_GRAY, 16, kWide)),
  };
  for (const Bytes& whole : wholes) {
    PngPicture picture;
    // The whole file has to read well first; otherwise the refusals below could come from the
    // fixture and not from the cut.
    ASSERT_EQ(files::read_png(whole.data(), whole.size(), kAnySize, picture), PngProblem::kNone);
    // Runs from an empty file to one that lacks only the last byte of IEND's checksum, which is
    // still refused.
    for (size_t n = 0; n < whole.size(); ++n) {
      // A copy of exactly n bytes, so that reading one too many leaves the allocation instead of
      // landing in the rest of the whole file.
      const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(n));
      // Below 8 bytes the signature itself is incomplete; from 8 on it matches, and what follows
      // is at fault.
      const PngProblem want = n < 8 ? PngProblem::kNotPng : PngProblem::kDamaged;
      EXPECT_EQ(read_both_ways(cut, kAnySize, picture, "cut to " + std::to_string(n)), want)
          << "cut to " << n << " of " << whole.size();
    }
  }
}

}  // namespace
