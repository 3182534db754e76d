// The TGA writer both the map dump and zorwick-tool write through: which
// formats it starts, the header and palette it writes, and that a picture
// is complete only when exactly its rows came.
#include "draw/tga_writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// An anonymous file and what has been written to it.
class Scratch {
 public:
  Scratch() : f_(std::tmpfile()) {}
  FILE* get() const { return f_.get(); }
  std::vector<uint8_t> bytes() const {
    std::fflush(f_.get());
    std::fseek(f_.get(), 0, SEEK_END);  // a mapped file's rows are past the stream's place
    std::vector<uint8_t> b(static_cast<size_t>(std::ftell(f_.get())));
    std::rewind(f_.get());
    if (!b.empty() && std::fread(b.data(), 1, b.size(), f_.get()) != b.size()) b.clear();
    return b;
  }

 private:
  std::unique_ptr<FILE, FileCloser> f_;
};

const std::array<uint8_t, 768> kPalette = [] {
  std::array<uint8_t, 768> p{};
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 5);
  return p;
}();

TEST(TgaWriter, StartsOnlyFormatsATgaCanHold) {
  struct Case {
    int width, height, bits, alpha_bits;
    bool palette, starts;
  };
  const Case cases[] = {
      {65535, 65535, 32, 8, false, true}, {1, 1, 8, 0, true, true},
      {65536, 1, 24, 0, false, false},    {1, 65536, 24, 0, false, false},
      {0, 5, 24, 0, false, false},        {5, 0, 24, 0, false, false},
      {5, 5, 12, 0, false, false},        {5, 5, 24, 8, false, false},  // alpha only at 32 bits
      {5, 5, 8, 0, false, false},                                       // indices need a palette
      {5, 5, 16, 0, true, false},
  };
  for (const Case& c : cases) {
    Scratch file;
    TgaFormat f;
    f.width = c.width;
    f.height = c.height;
    f.bits = c.bits;
    f.alpha_bits = c.alpha_bits;
    f.palette = c.palette ? &kPalette : nullptr;
    EXPECT_EQ(TgaWriter::start(file.get(), f) != nullptr, c.starts)
        << c.width << " x " << c.height << " at " << c.bits << " bits";
  }
}

// The header fields, the palette after it, then the rows as given; a
// stride of 0 repeats one row.
TEST(TgaWriter, WritesTheHeaderThePaletteAndTheRows) {
  Scratch file;
  TgaFormat f;
  f.width = 3;
  f.height = 0x102;
  f.bits = 8;
  f.palette = &kPalette;
  auto tga = TgaWriter::start(file.get(), f);
  ASSERT_TRUE(tga);
  EXPECT_EQ(tga->row_bytes(), 3u);
  const uint8_t rows[] = {1, 2, 3, 0, 4, 5, 6};  // two rows 4 bytes apart
  ASSERT_TRUE(tga->write_rows(rows, 4, 2));
  ASSERT_TRUE(tga->write_rows(rows + 4, 0, 0x100));
  EXPECT_TRUE(tga->complete());

  const std::vector<uint8_t> b = file.bytes();
  ASSERT_EQ(b.size(), 18u + 768 + 3 * 0x102);
  const std::vector<uint8_t> header(b.begin(), b.begin() + 18);
  EXPECT_EQ(header, (std::vector<uint8_t>{0, 1, 1, 0, 0, 0, 1, 24, 0, 0, 0, 0, 3, 0, 2, 1, 8, 0}));
  EXPECT_TRUE(std::equal(kPalette.begin(), kPalette.end(), b.begin() + 18));
  const size_t at = 18 + 768;
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + at, b.begin() + at + 9),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 4, 5, 6}));
  EXPECT_EQ(std::vector<uint8_t>(b.end() - 3, b.end()), (std::vector<uint8_t>{4, 5, 6}));

  Scratch top;
  TgaFormat t;
  t.width = 2;
  t.height = 1;
  t.bits = 32;
  t.alpha_bits = 8;
  t.top_first = true;
  ASSERT_TRUE(TgaWriter::start(top.get(), t));
  EXPECT_EQ(top.bytes(),
            (std::vector<uint8_t>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0x28}));
}

// A picture short of rows, or given more than it has, is not complete: its
// writer must not report it written.
TEST(TgaWriter, IsCompleteOnlyWithExactlyItsRows) {
  const uint8_t row[6] = {};
  for (const int given : {0, 2, 3, 4}) {
    Scratch file;
    TgaFormat f;
    f.width = 2;
    f.height = 3;
    auto tga = TgaWriter::start(file.get(), f);
    ASSERT_TRUE(tga);
    bool ok = true;
    for (int y = 0; y < given; ++y) ok = tga->write_rows(row, 0, 1) && ok;
    EXPECT_EQ(ok, given <= 3) << given << " rows";
    EXPECT_EQ(tga->complete(), given == 3) << given << " rows";
  }
}

// Rows filled in the mapped file, rows copied into it and rows streamed
// make the same file, and only a regular file this picture starts is mapped
// (not a pipe, not a stream that cannot be read, not a file appended to).
// The picture spans many pages, so pages let go while writing must keep
// their bytes.
TEST(TgaWriter, MappedRowsMakeTheSameFileAsStreamedOnes) {
  TgaFormat f;
  f.width = 1001;
  f.height = 37;
  f.bits = 8;
  f.palette = &kPalette;
  std::vector<uint8_t> rows(size_t(f.width) * f.height);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 7 + i / 1001);
  const auto write_picture = [&](TgaWriter& tga) {
    bool ok = true;
    for (int y = 0; y < f.height && ok; y += 5) {
      const int n = std::min(5, f.height - y);
      uint8_t* in_place = tga.rows_at(y, n);
      const uint8_t* from = rows.data() + tga.row_bytes() * y;
      if (in_place && y % 2 == 0) {  // every other band filled in place
        std::copy(from, from + tga.row_bytes() * n, in_place);
        from = in_place;
      }
      ok = tga.write_rows(from, tga.row_bytes(), n);
    }
    return ok && tga.complete();
  };

  Scratch streamed_file;
  auto streamed = TgaWriter::start(streamed_file.get(), f);
  ASSERT_TRUE(streamed);
  EXPECT_EQ(streamed->rows_at(0, 1), nullptr) << "not mapped unless asked";
  ASSERT_TRUE(write_picture(*streamed));
  const std::vector<uint8_t> want = streamed_file.bytes();
  ASSERT_EQ(want.size(), 18u + 768 + rows.size());

  Scratch mapped_file;
  auto mapped = TgaWriter::start(mapped_file.get(), f);
  ASSERT_TRUE(mapped);
  mapped->map_rows();
  ASSERT_NE(mapped->rows_at(0, f.height), nullptr) << "a new regular file is mapped";
  EXPECT_EQ(mapped->rows_at(1, f.height), nullptr) << "rows past the picture";
  ASSERT_TRUE(write_picture(*mapped));
  mapped.reset();
  EXPECT_EQ(mapped_file.bytes(), want);

  const auto not_mapped = [&](FILE* out, const char* what) {
    auto tga = TgaWriter::start(out, f);
    ASSERT_TRUE(tga) << what;
    tga->map_rows();
    EXPECT_EQ(tga->rows_at(0, 1), nullptr) << what;
  };
  char name[] = "/tmp/zorwick-tga-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    std::unique_ptr<FILE, FileCloser> write_only(std::fopen(name, "wb"));
    not_mapped(write_only.get(), "a stream open for writing only");
  }
  {
    std::unique_ptr<FILE, FileCloser> appended(std::fopen(name, "a+b"));
    not_mapped(appended.get(), "a file appended to");
  }
  {
    std::unique_ptr<FILE, FileCloser> after(std::fopen(name, "w+b"));
    std::fputs("earlier output", after.get());
    not_mapped(after.get(), "a picture after other bytes");
  }
  std::remove(name);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  {
    std::unique_ptr<FILE, FileCloser> pipe_end(fdopen(ends[1], "w"));
    close(ends[0]);
    signal(SIGPIPE, SIG_IGN);
    not_mapped(pipe_end.get(), "a pipe");
  }
}

}  // namespace
