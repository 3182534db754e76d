// The map dump (Shift+D) writes the whole current layer a band at a time:
// byte for byte what Allegro's save_tga makes of the whole-layer bitmap, at
// every depth; any picture a TGA can describe, in the memory of a band; "Map
// too huge" past that; and an alert, with no file cut short left behind,
// when the file cannot be written.
#include "mapedit/map_dump.h"

#include <allegro.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "draw/layer_bands.h"
#include "draw/layer_image.h"
#include "mapkit/map_builder.h"
#include "model/map_file_fixture.h"
#include "model/project.h"
#include "model/records.h"
#include "support/harness.h"

namespace {

using harness::alert_call;
using map_test::Bytes;

// Runs a test inside a scratch directory, where the dump goes.
class InScratchDir {
 public:
  InScratchDir() : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
  }
  ~InScratchDir() { std::filesystem::current_path(old_); }

 private:
  map_test::ScratchDir dir_;
  std::filesystem::path old_;
};

// A layer with every kind of cell, at `depth`: graphics of random stored
// bytes (at 32 bits the byte without colour too), a quarter of the pixels of
// the upper half of them transparent; blocks with one, two or three of those
// as foregrounds; a block whose background lies outside the store (drawn as
// colour 0); an anim, shown by its reference block; random cells. At 8 bits
// a colour map in which the indices have colours of their own.
void make_layer(int map_w, int map_h, int bw, int bh, int depth) {
  map_builder::start_project(map_w, map_h, bw, bh, depth);
  for (int i = 0; i < kColourMapSize; ++i) project.colour_map[i] = static_cast<uint8_t>(i * 7);
  std::mt19937 rng(static_cast<unsigned>(depth * 1000 + map_w));
  const int bpp = bytes_per_pixel(depth);
  constexpr int kGraphics = 12;
  int32_t g[kGraphics];
  for (int n = 0; n < kGraphics; ++n) {
    uint8_t* p = map_builder::add_graphic(&g[n]);
    const std::vector<uint8_t> clear = map_builder::stored_transparent_pixel(depth, 0x5A);
    for (int i = 0; i < bw * bh; ++i, p += bpp)
      if (n >= kGraphics / 2 && rng() % 4 == 0)
        std::copy(clear.begin(), clear.end(), p);
      else
        for (int b = 0; b < bpp; ++b) p[b] = static_cast<uint8_t>(rng());
  }
  for (int b = 0; b < 10; ++b) {
    const auto fg = [&](int k) { return b % (k + 2) == 0 ? g[kGraphics / 2 + (b + k) % 6] : 0; };
    map_builder::add_block({g[b % 6], fg(0), fg(1), fg(2), 0, 0, 0, 0, 0, 0, 0, 0});
  }
  BlockRecord outside{};
  outside.bg_offset = kGraphicsStoreSize;
  outside.fg1_offset = g[kGraphics - 1];
  const int bad = map_builder::add_block(outside);
  map_builder::set_anims({{kAnimLoopF, 2, 3, {1, 2}}});
  for (size_t i = 0; i < layer_cell_count(); ++i) {
    const unsigned r = rng() % 13;
    project.current_cells()[i] = r == 11   ? anim_cell(0)
                               : r == 12 ? block_cell(bad)
                                         : block_cell(static_cast<int>(r));
  }
}

struct DumpCase {
  const char* name;
  int map_depth, screen_depth;
  int map_w, map_h, bw, bh;
  int min_bands;  // bands the picture is written in, at least
};
void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.name; }

// Every depth; the modes a project falls back to (an 8-bit project on a
// true-colour screen, a 32-bit one on 15 bits); pictures of several bands,
// the top one shorter; and the largest sides a TGA can describe.
constexpr DumpCase kDumpCases[] = {
    {"depth 8", 8, 8, 13, 9, 16, 8, 1},
    {"depth 15", 15, 15, 13, 9, 16, 8, 1},
    {"depth 16", 16, 16, 13, 9, 16, 8, 1},
    {"depth 24", 24, 24, 13, 9, 16, 8, 1},
    {"depth 32", 32, 32, 13, 9, 16, 8, 1},
    {"8-bit map on a 16-bit screen", 8, 16, 13, 9, 16, 8, 1},
    {"32-bit map on a 15-bit screen", 32, 15, 13, 9, 16, 8, 1},
    {"three bands at depth 8", 8, 8, 256, 11, 64, 64, 3},
    {"three bands at depth 16", 16, 16, 256, 11, 64, 64, 3},
    {"three bands at depth 32", 32, 32, 256, 11, 64, 64, 3},
    {"65535 pixels wide", 24, 24, 4369, 2, 15, 1, 1},
    {"65535 pixels high", 16, 16, 2, 4369, 1, 15, 1},
};

class MapDump : public harness::ScreenTest {
 protected:
  // The editor's screen in `depth`, with the palette of the colour map.
  void use_screen(int depth) {
    harness.use_screen(320, 200, depth);
    colour_map_to_palette(project.colour_map.get());
    set_palette(project.palette);
  }
  InScratchDir dir_;
};

class MapDumpBytes : public MapDump, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(MapDumpBytes, AreWhatSaveTgaWritesOfTheWholeLayerBitmap) {
  const DumpCase& c = GetParam();
  make_layer(c.map_w, c.map_h, c.bw, c.bh, c.map_depth);
  use_screen(c.screen_depth);
  const int rows = layer_band_rows(c.map_w, c.bw, c.bh, c.map_h);
  ASSERT_GE((c.map_h + rows - 1) / rows, c.min_bands) << "bands of " << rows << " cell rows";

  dump_map();
  EXPECT_TRUE(harness.alerts.empty());

  PALETTE pal;
  get_palette(pal);
  BitmapPtr whole = render_layer_image();
  ASSERT_TRUE(whole);
  ASSERT_EQ(save_tga("whole.tga", whole.get(), pal), 0);
  const Bytes dumped = map_test::read_file(kDumpFileName);
  const Bytes expected = map_test::read_file("whole.tga");
  ASSERT_EQ(dumped.size(), expected.size());
  const auto differ = std::mismatch(dumped.begin(), dumped.end(), expected.begin());
  EXPECT_TRUE(differ.first == dumped.end())
      << "first difference at byte " << differ.first - dumped.begin() << " of " << dumped.size();
}

INSTANTIATE_TEST_SUITE_P(Cases, MapDumpBytes, ::testing::ValuesIn(kDumpCases), harness::case_name);

void write_file(const char* path, const std::string& text) { std::ofstream(path) << text; }

// Past 65,535 pixels a side the picture has no TGA: the dump says so and
// leaves the last one alone.
TEST_F(MapDump, PastWhatATgaDescribesItIsMapTooHuge) {
  struct Size {
    int map_w, map_h, bw, bh;
  };
  for (const Size s : {Size{4096, 2, 16, 1}, Size{2, 4096, 1, 16}, Size{4096, 4096, 16, 16}}) {
    make_layer(s.map_w, s.map_h, s.bw, s.bh, 16);
    use_screen(16);
    write_file(kDumpFileName, "the last dump");
    harness.alerts.clear();
    harness.answer_alert(1);
    dump_map();
    ASSERT_EQ(harness.alerts.size(), 1u) << s.map_w << " x " << s.map_h;
    EXPECT_EQ(harness.alerts[0],
              alert_call("Map too huge", nullptr, nullptr, "&OK", nullptr, 'o', 0));
    const Bytes kept = map_test::read_file(kDumpFileName);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the last dump");
  }
}

// Failures the dump meets in the file system: the file cannot be made, or
// it is cut short. Either way the user is told, and no picture cut short is
// left under the dump's name.
struct FailureCase {
  const char* name;
  void (*set_up)();
  void (*put_back)();
  bool folder_stays;  // what stood in the way is not the dump's to remove
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Writes beyond the first kilobyte of any file fail (and do not end the
// process, as the signal for them would).
void limit_file_size() {
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &limit);
}
void unlimit_file_size() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, SIG_DFL);
}

constexpr FailureCase kFailures[] = {
    {"disk full", [] { std::filesystem::create_symlink("/dev/full", kDumpFileName); }, [] {},
     false},
    {"file cut short", limit_file_size, unlimit_file_size, false},
    {"a folder in the way", [] { std::filesystem::create_directory(kDumpFileName); }, [] {}, true},
};

class MapDumpFailure : public MapDump, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MapDumpFailure, SaysSoAndLeavesNoPictureCutShort) {
  const FailureCase& c = GetParam();
  make_layer(40, 30, 16, 16, 16);
  use_screen(16);
  c.set_up();
  harness.answer_alert(1);
  dump_map();
  c.put_back();
  ASSERT_EQ(harness.alerts.size(), 1u);
  EXPECT_EQ(harness.alerts[0],
            alert_call("Can't write scrndump.tga", nullptr, nullptr, "&OK", nullptr, 'o', 0));
  const auto left = std::filesystem::symlink_status(kDumpFileName).type();
  if (c.folder_stays)
    EXPECT_EQ(left, std::filesystem::file_type::directory);
  else
    EXPECT_EQ(left, std::filesystem::file_type::not_found);
}

INSTANTIATE_TEST_SUITE_P(Cases, MapDumpFailure, ::testing::ValuesIn(kFailures), harness::case_name);

// A kilobyte figure from /proc/self/status ("VmRSS", "VmHWM").
long status_kb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return -1;
}

// 128 x 257 cells of 128 x 128 at 32 bits: 16,384 x 32,896 pixels, 2.16 GB,
// more than one bitmap can hold. The dump goes into a pipe read by the
// test, which checks every row of it (bottom row first) while the process's
// memory stays that of a band.
TEST_F(MapDump, APictureOverTwoGigabytesIsWrittenInTheMemoryOfABand) {
  constexpr int kCells = 128, kRows = 257, kSide = 128;
  constexpr int kWidth = kCells * kSide, kHeight = kRows * kSide;
  map_builder::start_project(kCells, kRows, kSide, kSide, 32);
  constexpr int kBlocks = 5;
  std::array<std::array<uint8_t, 4>, kBlocks> colours;  // blue, green, red, 0 as the file has them
  for (int b = 0; b < kBlocks; ++b) {
    int32_t offset;
    uint8_t* p = map_builder::add_graphic(&offset);
    colours[b] = {static_cast<uint8_t>(40 * b), static_cast<uint8_t>(200 - 30 * b),
                  static_cast<uint8_t>(17 + 50 * b), 0};
    for (int i = 0; i < kSide * kSide; ++i, p += 4) {
      p[0] = 0x77;
      p[1] = colours[b][2];
      p[2] = colours[b][1];
      p[3] = colours[b][0];
    }
    map_builder::add_block({offset, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  }
  // Block 1 + (x + 2y) % 5 in cell (x, y): every cell row differs from the
  // ones next to it.
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kCells; ++x)
      project.current_cells()[y * kCells + x] = block_cell(1 + (x + 2 * y) % kBlocks);
  use_screen(32);
  ASSERT_FALSE(render_layer_image()) << "the picture should be too big for one bitmap";

  // The expected row of cell row y, as the file stores it.
  const auto expected_row = [&](int y) {
    std::vector<uint8_t> row(size_t{kWidth} * 4);
    for (int x = 0; x < kWidth; ++x)
      std::memcpy(&row[size_t{4} * x], colours[(x / kSide + 2 * y) % kBlocks].data(), 4);
    return row;
  };
  ASSERT_EQ(mkfifo(kDumpFileName, 0600), 0);
  const int from = open(kDumpFileName, O_RDONLY | O_NONBLOCK);
  ASSERT_GE(from, 0);
  // Held open until the dump is over, so that the reader sees the end only
  // then, whether or not the dump ever opened the file.
  const int keeper = open(kDumpFileName, O_WRONLY | O_NONBLOCK);
  ASSERT_GE(keeper, 0);
  fcntl(from, F_SETFL, 0);
  fcntl(from, F_SETPIPE_SZ, 1 << 20);

  Bytes header;
  int64_t rows_read = 0, bad_rows = 0, extra_bytes = 0;
  std::thread reader([&] {
    std::vector<std::vector<uint8_t>> patterns;
    for (int y = 0; y < kBlocks; ++y) patterns.push_back(expected_row(y));
    std::vector<uint8_t> row(size_t{kWidth} * 4);
    size_t filled = 0;
    std::vector<uint8_t> chunk(1 << 20);
    ssize_t n;
    while ((n = read(from, chunk.data(), chunk.size())) > 0) {
      for (ssize_t at = 0; at < n;) {
        if (header.size() < 18) {
          header.push_back(chunk[at++]);
          continue;
        }
        if (rows_read == kHeight) {
          extra_bytes += n - at;
          break;
        }
        const size_t take = std::min(row.size() - filled, static_cast<size_t>(n - at));
        std::memcpy(row.data() + filled, chunk.data() + at, take);
        filled += take;
        at += static_cast<ssize_t>(take);
        if (filled == row.size()) {
          const int cell_row = (kHeight - 1 - static_cast<int>(rows_read)) / kSide;
          bad_rows += row != patterns[cell_row % kBlocks];
          ++rows_read;
          filled = 0;
        }
      }
    }
  });

  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
  const long before = status_kb("VmRSS");
  dump_map();
  const long peak = status_kb("VmHWM");
  close(keeper);
  reader.join();
  close(from);

  EXPECT_TRUE(harness.alerts.empty());
  const Bytes expected_header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x40, 0x80, 0x80, 32, 0};
  EXPECT_EQ(header, expected_header);
  EXPECT_EQ(rows_read, kHeight);
  EXPECT_EQ(bad_rows, 0);
  EXPECT_EQ(extra_bytes, 0);
  ASSERT_GT(before, 0);
  ASSERT_GE(peak, before);
  // A band is 16 MB (it took 20 MB in all when this was written); the
  // picture is 2,156 MB.
  EXPECT_LT(peak - before, 4 * kLayerBandBytes / 1024) << "KB more than before the dump";
}

}  // namespace
