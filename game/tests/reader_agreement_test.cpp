// zg_open_memory takes exactly the files the editor's reader takes, and
// refuses the others with a message: damaged files of every kind, and many
// random changes to a sound one; zg_open reads regular files only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "mapkit/map_builder.h"

namespace {

using game_test::GameTest;
using game_test::MapPtr;

// A small map with everything a file holds: anims, two layers, a brush, the
// author text.
std::vector<uint8_t> sound_map(GameTest& t, const std::function<std::vector<uint8_t>()>& save) {
  static_cast<void>(t);
  map_builder::start_project(9, 7, 8, 8, 8);
  map_builder::set_solid_blocks(6, 3);
  map_builder::set_anims({{kAnimLoopF, 2, 1, {2, 3, 4}}, {kAnimPpRev, 0, 5, {1, 2}},
                          {kAnimOnce, -1, 0, {}}});
  map_builder::set_layer({"012345abc", "c01234ab5", "bc01234a5", "abc012345", "5abc01234",
                          "45abc0123", "345abc012"});
  int16_t* layer5 = map_builder::add_layer(5);
  layer5[3] = anim_cell(2);
  map_builder::set_brush(1, 2, 2, "1a2b");
  std::strcpy(project.author_name, "Somebody");
  std::strcpy(project.project_info_2, "second line");
  return save();
}

// The data of the first chunk named `id`, as an offset into the file.
size_t chunk(const std::vector<uint8_t>& f, const char* id) {
  for (size_t at = 12; at + 8 <= f.size();) {
    const size_t size = size_t{f[at + 4]} << 24 | size_t{f[at + 5]} << 16 | size_t{f[at + 6]} << 8 | f[at + 7];
    if (std::memcmp(&f[at], id, 4) == 0) return at + 8;
    at += 8 + size;
  }
  ADD_FAILURE() << "no chunk " << id;
  return 0;
}

void put16(std::vector<uint8_t>& f, size_t at, int v) {
  f[at] = static_cast<uint8_t>(v & 0xFF);
  f[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& f, size_t at, int32_t v) {
  for (int k = 0; k < 4; ++k) f[at + k] = static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF);
}
void put_be32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) f[at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
}

class ReaderAgreement : public GameTest {
 protected:
  std::vector<uint8_t> base() {
    return sound_map(*this, [this] { return save_and_reload(); });
  }
  // Whether the editor's reader loads the bytes.
  bool editor_loads(const std::vector<uint8_t>& bytes) {
    const std::string file = path("probe.fmp");
    game_test::write_bytes(file, bytes);
    use_map_file_name(file.c_str());
    return load_map() == 0;
  }
};

struct Damage {
  const char* what;
  const char* message;  // part of the library's message
  std::function<void(std::vector<uint8_t>&)> apply;
};

TEST_F(ReaderAgreement, DamagedFilesAreRefusedByBothWithAMessage) {
  const std::vector<uint8_t> sound = base();
  const Damage cases[] = {
      {"empty", "no FORM", [](auto& f) { f.clear(); }},
      {"not FORM", "no FORM", [](auto& f) { f[0] = 'X'; }},
      {"FORM size", "FORM size", [](auto& f) { f.push_back(0); }},
      {"not FMAP", "FMAP", [](auto& f) { f[8] = 'X'; }},
      {"chunk past the end", "runs past the end",
       [](auto& f) { put_be32(f, chunk(f, "MPHD") - 4, 0x7FFFFFF0u); }},
      {"newer version", "newer", [](auto& f) { f[chunk(f, "MPHD")] = 1; }},
      {"block size", "block size", [](auto& f) { put16(f, chunk(f, "MPHD") + 12, 4); }},
      {"depth", "depth", [](auto& f) { put16(f, chunk(f, "MPHD") + 16, 12); }},
      {"record size", "record size", [](auto& f) { put16(f, chunk(f, "MPHD") + 18, 16); }},
      {"block count past BKDT", "BKDT", [](auto& f) { put16(f, chunk(f, "MPHD") + 20, 2048); }},
      {"graphic count past BGFX", "BGFX", [](auto& f) { put16(f, chunk(f, "MPHD") + 22, 100); }},
      {"map size", "map size", [](auto& f) { put16(f, chunk(f, "MPHD") + 4, 0); }},
      {"layer size", "cells", [](auto& f) { put16(f, chunk(f, "MPHD") + 4, 8); }},
      {"cell past the blocks", "layer 0", [](auto& f) { put16(f, chunk(f, "BODY") + 4, 6 * 32); }},
      {"cell not a multiple of 32", "layer 0", [](auto& f) { put16(f, chunk(f, "BODY") + 4, 33); }},
      {"cell past the anims", "layer 5", [](auto& f) { put16(f, chunk(f, "LYR5") + 6, -16 * 4); }},
      {"block graphic offset", "BKDT", [](auto& f) { put32(f, chunk(f, "BKDT") + 32 + 4, 3); }},
      {"frame entry", "ANDT", [](auto& f) { put32(f, chunk(f, "ANDT"), 7 * 32); }},
      {"frame list outside", "ANDT",
       [](auto& f) {
         // Anim 0's record is the chunk's last 16 bytes; its first frame goes above its end.
         const size_t a = chunk(f, "ANDT");
         put32(f, a + (size_t{f[a - 2]} << 8 | f[a - 1]) - 16 + 8, 64);
       }},
      {"no end marker", "end marker",
       [](auto& f) {
         const size_t a = chunk(f, "ANDT");
         const size_t size = size_t{f[a - 2]} << 8 | f[a - 1];
         for (size_t at = a; at < a + size; at += 16) f[at] = 1;
       }},
      {"brush cell", "brush", [](auto& f) { put16(f, chunk(f, "EDHD") + 32 + 4, 7 * 32); }},
      {"brush size", "brush", [](auto& f) { put16(f, chunk(f, "EDHD") + 32, 0); }},
      {"author text too long", "64",
       [](auto& f) {
         const size_t a = chunk(f, "ATHR");
         std::vector<uint8_t> text(80, 'x');
         text.resize(84, 0);
         f.erase(f.begin() + a, f.begin() + a + (size_t{f[a - 2]} << 8 | f[a - 1]));
         f.insert(f.begin() + a, text.begin(), text.end());
         put_be32(f, a - 4, 84);
         put_be32(f, 4, static_cast<uint32_t>(f.size() - 8));
       }},
  };
  for (const Damage& d : cases) {
    std::vector<uint8_t> bytes = sound;
    d.apply(bytes);
    EXPECT_FALSE(editor_loads(bytes)) << d.what;
    char err[200] = "untouched";
    MapPtr map(zg_open_memory(bytes.data(), bytes.size(), err, sizeof err));
    EXPECT_FALSE(map) << d.what;
    EXPECT_NE(std::strstr(err, d.message), nullptr) << d.what << ": " << err;
  }
}

// Random changes to the bytes of a sound map, biased to the values that
// matter (zero, -1, limits, multiples of 16 and 32): the library takes a
// changed file exactly when the editor's reader does, and what it then holds
// is what the editor loaded.
TEST_F(ReaderAgreement, TakesExactlyWhatTheEditorTakes) {
  const std::vector<uint8_t> sound = base();
  std::mt19937 rng(26);
  constexpr int kValues[] = {0, -1, 1, 16, -16, 32, -32, 0x7FFF, -0x8000, 8, 128, 2048, 24};
  int taken = 0, refused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes = sound;
    for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) {
      const size_t at = 12 + rng() % (bytes.size() - 13);
      if (rng() % 2)
        bytes[at] = static_cast<uint8_t>(rng());
      else
        put16(bytes, at, kValues[rng() % std::size(kValues)]);
    }
    if (rng() % 10 == 0) bytes.resize(rng() % bytes.size());
    char err[200];
    MapPtr map(zg_open_memory(bytes.data(), bytes.size(), err, sizeof err));
    const bool editor = editor_loads(bytes);
    // A file that holds nothing needing a map header loads in the editor
    // without one; a game has no map there and the library refuses it.
    const bool editor_has_map = editor && project.map_width > 0;
    ASSERT_EQ(map != nullptr, editor_has_map) << "round " << round << ": " << err;
    if (!map) {
      ++refused;
      EXPECT_NE(err[0], '\0');
      continue;
    }
    ++taken;
    ASSERT_EQ(zg_width(map.get()), project.map_width);
    ASSERT_EQ(zg_height(map.get()), project.map_height);
    ASSERT_EQ(zg_block_count(map.get()), project.block_count);
    ASSERT_EQ(zg_anim_count(map.get()), project.anim_count);
    EXPECT_STREQ(zg_author(map.get(), 0), project.author_name);
    EXPECT_STREQ(zg_author(map.get(), 2), project.project_info_2);
    for (int k = 0; k < ZG_LAYERS; ++k) {
      ASSERT_EQ(zg_has_layer(map.get(), k), project.layers[k] != nullptr) << k;
      if (!project.layers[k]) continue;
      for (int y = 0; y < project.map_height; ++y)
        for (int x = 0; x < project.map_width; ++x)
          ASSERT_EQ(zg_cell(map.get(), k, x, y), project.layers[k][y * project.map_width + x]);
    }
  }
  EXPECT_GT(taken, 100);
  EXPECT_GT(refused, 100);
}

TEST_F(ReaderAgreement, AskingOutsideTheMap) {
  const auto map = open(base());
  ASSERT_TRUE(map);
  EXPECT_EQ(zg_cell(map.get(), 0, 2, 0), block_cell(2));
  EXPECT_EQ(zg_cell(map.get(), 0, 6, 0), anim_cell(0));
  EXPECT_EQ(zg_block_at(map.get(), 0, 6, 0), 2);  // anim 0's first frame
  for (const auto& [layer, x, y] : {std::tuple{0, -1, 0}, {0, 9, 0}, {0, 0, 7}, {0, 0, -1},
                                    {1, 0, 0}, {8, 0, 0}, {-1, 0, 0}}) {
    EXPECT_EQ(zg_cell(map.get(), layer, x, y), 0);
    EXPECT_EQ(zg_block_at(map.get(), layer, x, y), -1);
  }
  EXPECT_STREQ(zg_author(map.get(), 0), "Somebody");
  EXPECT_STREQ(zg_author(map.get(), 1), "");
  EXPECT_STREQ(zg_author(map.get(), 4), "");
  EXPECT_EQ(zg_width(nullptr), 0);
  zg_tick(nullptr);
  zg_close(nullptr);
}

TEST_F(ReaderAgreement, MessagesFitTheirBuffer) {
  const std::vector<uint8_t> junk = {'F', 'O', 'R', 'X'};
  char err[8];
  std::memset(err, 'z', sizeof err);
  EXPECT_EQ(zg_open_memory(junk.data(), junk.size(), err, 5), nullptr);
  EXPECT_STREQ(err, "not ");
  EXPECT_EQ(err[5], 'z');
  EXPECT_EQ(zg_open_memory(junk.data(), junk.size(), nullptr, 0), nullptr);
  EXPECT_EQ(zg_open_memory(nullptr, 0, err, sizeof err), nullptr);
}

TEST_F(ReaderAgreement, OpensFilesAndRefusesWhatIsNoMapFile) {
  const std::vector<uint8_t> sound = base();
  char err[256];
  MapPtr map(zg_open(path("map.fmp").c_str(), err, sizeof err));
  ASSERT_TRUE(map) << err;
  EXPECT_EQ(zg_width(map.get()), 9);
  for (const std::string& bad : {path("missing.fmp"), dir_}) {
    EXPECT_EQ(zg_open(bad.c_str(), err, sizeof err), nullptr) << bad;
    EXPECT_NE(std::strstr(err, bad.c_str()), nullptr) << err;
  }
}

// Only a regular file is read, and what is none is refused at once: a FIFO
// nobody writes to (which keeps a plain reader waiting), a folder, a device
// (which can give bytes for ever). A link is what it leads to.
TEST_F(ReaderAgreement, OpensRegularFilesOnlyAndNeverWaits) {
  base();  // map.fmp
  const std::string fifo = path("pipe.fmp");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(path("folder.fmp"));
  std::filesystem::create_symlink(path("map.fmp"), path("link.fmp"));
  std::filesystem::create_symlink(fifo, path("pipe-link.fmp"));
  struct Case {
    std::string path;
    const char* message;  // part of the refusal; nullptr where the map opens
  };
  const Case cases[] = {
      {fifo, "a pipe, not a regular file"},
      {path("pipe-link.fmp"), "a pipe, not a regular file"},
      {path("folder.fmp"), "a folder, not a regular file"},
      {"/dev/null", "a device, not a regular file"},
      {"/dev/zero", "a device, not a regular file"},
      {path("map.fmp"), nullptr},
      {path("link.fmp"), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    char err[256] = "";
    MapPtr map;
    EXPECT_FALSE(game_test::had_to_free_a_reader(
        fifo, [&] { map.reset(zg_open(c.path.c_str(), err, sizeof err)); }))
        << "the open waited on the FIFO";
    if (!c.message) {
      ASSERT_TRUE(map) << err;
      EXPECT_EQ(zg_width(map.get()), 9);
      continue;
    }
    EXPECT_FALSE(map);
    EXPECT_NE(std::strstr(err, c.path.c_str()), nullptr) << err;
    EXPECT_NE(std::strstr(err, c.message), nullptr) << err;
  }
}

}  // namespace
