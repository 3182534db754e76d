// A game that ships the side files EXPORT writes gets the same answers from
// them as from the map file: sizes, blocks, pictures, cells and anims.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "export/export_files.h"
#include "game_fixture.h"
#include "mapkit/map_builder.h"

namespace {

using game_test::GameTest;
using game_test::MapPtr;

// Checks that a map opened from its exported side files answers like the same map opened from its
// map file. save_and_export builds a project, saves it, reads it back, exports it and returns the
// library's view of the map file; open_exported gives the second view, and expect_same_answers
// walks both in step. The side files are opened with sizes the caller supplies, and sizes() takes
// them from the open project, so it has to follow save_and_export. The refusal tests start from a
// sound export, then change a size or spoil one file.
class ExportedAgreement : public GameTest {
 protected:
  // The open project saved and exported beside it as level.*.
  MapPtr save_and_export(bool with_anims, int depth) {
    map_builder::start_project(12, 9, 16, 8, depth);
    for (int g = 0; g < 5; ++g) {
      uint8_t* p = map_builder::add_graphic();
      // The product is cut to eight bits, so with g = 0 the bytes run 0, 3, 6 up to 255 and go on
      // at 2; another g gives another pattern.
      for (int i = 0; i < graphic_size(); ++i) p[i] = static_cast<uint8_t>(i * (g + 3));
    }
    const int s = graphic_size();
    // Backgrounds run over graphics 1 to 5 and wrap, so b = 5 uses graphic 1 again; an odd b lays
    // graphic 2 over it. The number b also goes into user1 and the flags, so a record out of place
    // shows up in the comparison.
    for (int b = 0; b < 6; ++b)
      map_builder::add_block({s * (b % 5 + 1), b % 2 ? s * 2 : 0, 0, 0, static_cast<uint32_t>(b), 0,
                              0, 0, 0, 0, 0, static_cast<uint8_t>(b)});
    if (with_anims)
      map_builder::set_anims({{kAnimLoopR, 1, 1, {2, 3, 4, 5}}, {kAnimPpFwd, 0, 6, {1, 6}},
                              {kAnimOnceH, 3, 2, {6, 5}}});
    // With anims, cells 0, 3 and 6 name anims 0, 1 and 2, cell 9 names anim 0 again, and the cells
    // between hold still blocks.
    for (size_t i = 0; i < layer_cell_count(); ++i)
      project.layers[0][i] =
          with_anims && i % 3 == 0 ? anim_cell(static_cast<int>(i / 3 % 3)) : block_cell(i % 7);
    MapPtr file = open(save_and_reload());
    ExportChoice all;
    all.cma = all.abd = all.gfx = all.mar = true;
    // EXPECT, because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns a MapPtr.
    EXPECT_TRUE(export_side_files(all, path("level.fmp").c_str()));
    return file;
  }
  zg_exported_sizes sizes() const {
    return {project.map_width, project.map_height, project.block_width, project.block_height,
            project.map_depth};
  }
  // Taking err as a reference to the array keeps sizeof err at 256; a plain pointer parameter
  // would give the size of a pointer.
  MapPtr open_exported(const zg_exported_sizes& s, char (&err)[256]) {
    return MapPtr(zg_open_exported(path("level").c_str(), &s, err, sizeof err));
  }
};

// A failed ASSERT leaves this function only: the calling test goes on with its next line.
void expect_same_answers(zg_map* file, zg_map* side) {
  ASSERT_EQ(zg_width(side), zg_width(file));
  ASSERT_EQ(zg_height(side), zg_height(file));
  ASSERT_EQ(zg_depth(side), zg_depth(file));
  ASSERT_EQ(zg_block_count(side), zg_block_count(file));
  ASSERT_EQ(zg_graphic_count(side), zg_graphic_count(file));
  ASSERT_EQ(zg_anim_count(side), zg_anim_count(file));
  const size_t bytes = static_cast<size_t>(zg_block_width(file)) * zg_block_height(file) * 4;
  for (int b = 0; b < zg_block_count(file); ++b) {
    zg_block x, y;
    ASSERT_EQ(zg_block_info(file, b, &x), 0);
    ASSERT_EQ(zg_block_info(side, b, &y), 0);
    // Compares member by member, as padding bytes in the struct could differ. A foreground of -1
    // becomes the same large unsigned number on both sides.
    const auto fields = [](const zg_block& k) {
      return std::vector<unsigned long>{static_cast<unsigned long>(k.background),
                                        static_cast<unsigned long>(k.foreground[0]),
                                        static_cast<unsigned long>(k.foreground[1]),
                                        static_cast<unsigned long>(k.foreground[2]),
                                        k.user1, k.user2, k.user3, k.user4, k.user5, k.user6,
                                        k.user7, k.flags};
    };
    EXPECT_EQ(fields(x), fields(y)) << "block " << b;
    std::vector<unsigned char> px(bytes), py(bytes);
    ASSERT_EQ(zg_block_rgba(file, b, px.data()), 0);
    ASSERT_EQ(zg_block_rgba(side, b, py.data()), 0);
    EXPECT_EQ(px, py) << "block " << b;
  }
  // Compares before ticking, so t = 0 covers the starting state. Both maps get one tick per round,
  // which keeps their anims in step.
  for (int t = 0; t < 300; ++t) {
    for (int y = 0; y < zg_height(file); ++y)
      for (int x = 0; x < zg_width(file); ++x) {
        ASSERT_EQ(zg_cell(side, 0, x, y), zg_cell(file, 0, x, y));
        ASSERT_EQ(zg_block_at(side, 0, x, y), zg_block_at(file, 0, x, y)) << "tick " << t;
      }
    zg_tick(file);
    zg_tick(side);
  }
}

TEST_F(ExportedAgreement, SameAnswersAsTheMapFile) {
  struct Case {
    bool anims;
    int depth;
  };
  for (const Case c : {Case{true, 8}, Case{false, 8}, Case{true, 16}, Case{false, 32}}) {
    SCOPED_TRACE(testing::Message() << "anims " << c.anims << " depth " << c.depth);
    const MapPtr file = save_and_export(c.anims, c.depth);
    ASSERT_TRUE(file);
    char err[256];
    const MapPtr side = open_exported(sizes(), err);
    ASSERT_TRUE(side) << err;
    expect_same_answers(file.get(), side.get());
    EXPECT_EQ(zg_has_layer(side.get(), 1), 0);
  }
}

TEST_F(ExportedAgreement, TheColourMapIsNeededAtDepth8Only) {
  ASSERT_TRUE(save_and_export(true, 16));
  std::filesystem::remove(path("level.CMA"));
  char err[256];
  EXPECT_TRUE(open_exported(sizes(), err)) << err;

  // Exports again, so that the colour map removed above is the only file absent in this half too.
  ASSERT_TRUE(save_and_export(true, 8));
  std::filesystem::remove(path("level.CMA"));
  EXPECT_FALSE(open_exported(sizes(), err));
  EXPECT_NE(std::strstr(err, "level.CMA"), nullptr) << err;
}

TEST_F(ExportedAgreement, FilesThatDoNotFitTheSizesAreRefused) {
  ASSERT_TRUE(save_and_export(true, 8));
  char err[256];
  struct Case {
    const char* what;
    zg_exported_sizes sizes;
    const char* message;
  };
  const zg_exported_sizes s = sizes();
  // The export is 12 by 9 blocks of 16 by 8 at depth 8. One column more asks for 117 cells where
  // the MAR has 108. Blocks 24 high make a graphic 384 bytes, and the first added block's offset
  // of 128 is no multiple of that. The empty message matches any text, so that case checks the
  // refusal alone.
  const Case cases[] = {
      {"wider map", {s.map_width + 1, s.map_height, s.block_width, s.block_height, 8}, "cells"},
      {"other blocks", {s.map_width, s.map_height, s.block_width, 24, 8}, "offset"},
      {"other depth", {s.map_width, s.map_height, s.block_width, s.block_height, 16}, ""},
      {"no depth", {s.map_width, s.map_height, s.block_width, s.block_height, 12}, "depth"},
      {"tiny blocks", {s.map_width, s.map_height, 4, 4, 8}, "block size"},
      {"no map", {0, s.map_height, s.block_width, s.block_height, 8}, "map size"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(open_exported(c.sizes, err)) << c.what;
    EXPECT_NE(std::strstr(err, c.message), nullptr) << c.what << ": " << err;
  }
  // A MAR cut short, and a cell naming an anim the ABD does not hold.
  std::vector<uint8_t> mar = game_test::read_bytes(path("level.MAR"));
  // Two bytes are one cell, which leaves 107 of 108.
  game_test::write_bytes(path("level.MAR"), std::vector<uint8_t>(mar.begin(), mar.end() - 2));
  EXPECT_FALSE(open_exported(s, err));
  // Low byte first this is 0xFFB0, or -80; anim cells go down in steps of 16 from -16 for anim 0,
  // and the export holds anims 0 to 2. Writing the full vector back also undoes the cut, leaving
  // this cell as the one fault.
  mar[0] = 0xB0, mar[1] = 0xFF;  // anim 4
  game_test::write_bytes(path("level.MAR"), mar);
  EXPECT_FALSE(open_exported(s, err));
  EXPECT_NE(std::strstr(err, "layer 0"), nullptr) << err;
  std::filesystem::remove(path("level.MAR"));
  EXPECT_FALSE(open_exported(s, err));
  EXPECT_NE(std::strstr(err, "level.MAR"), nullptr) << err;
  EXPECT_EQ(zg_open_exported(path("level").c_str(), nullptr, err, sizeof err), nullptr);
}

// Each side file has to be a regular file, and what is none is refused at
// once: a colour map too, where a missing one would do.
TEST_F(ExportedAgreement, SideFilesAreRegularFilesOnly) {
  const auto fifo = [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); };
  const auto folder = [](const std::string& p) { std::filesystem::create_directory(p); };
  const auto device = [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); };
  struct Case {
    const char* file;
    std::function<void(const std::string&)> make;
    const char* message;
  };
  const Case cases[] = {
      {"level.CMA", folder, "level.CMA: a folder, not a regular file"},
      {"level.ABD", fifo, "level.ABD: a pipe, not a regular file"},
      {"level.GFX", device, "level.GFX: a device, not a regular file"},
      {"level.MAR", fifo, "level.MAR: a pipe, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A fresh export each round puts back the file the round before replaced.
    ASSERT_TRUE(save_and_export(true, 16));
    std::filesystem::remove(path(c.file));
    c.make(path(c.file));
    char err[256] = "";
    MapPtr map;
    // The open runs on this thread while a watchdog waits beside it, so map and err are settled
    // once the call returns.
    EXPECT_FALSE(game_test::had_to_free_a_reader(path(c.file),
                                                 [&] { map = open_exported(sizes(), err); }))
        << "the open waited on the FIFO";
    EXPECT_FALSE(map);
    EXPECT_NE(std::strstr(err, c.message), nullptr) << err;
    std::filesystem::remove(path(c.file));  // so that the next export can write it
  }
}

}  // namespace
