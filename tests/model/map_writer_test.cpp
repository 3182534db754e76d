// save_map: the backup, the refusal, failures, the layout of every chunk, and
// the round trip through load_map.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "map_file_fixture.h"
#include "model/map_file.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/platform.h"
#include "support/harness.h"

namespace {

using map_test::Bytes;
using map_test::MapFile;

class MapWriter : public ::testing::Test {
 protected:
  void SetUp() override { backend_.install(); }
  void TearDown() override {
    backend_.uninstall();
    reset_project();
    project.error_code = 0;
  }

  harness::ScriptedBackend backend_;
  map_test::ScratchDir dir_;
};

TEST(BackupFileName, ReplacesTheLastExtensionAnywhereInThePath) {
  const std::string long_path = "/" + std::string(120, 'd') + "/" + std::string(100, 'f');
  struct Case {
    std::string name, backup;
  };
  const Case cases[] = {
      {"map.fmp", "map.BAK"},
      {"map.f", "map.BAK"},
      {"map.", "map.BAK"},
      {"maps/level.one.fmp", "maps/level.one.BAK"},
      {"level", "level.BAK"},
      {"my.maps/level", "my.BAK"},
      {".fmp", ".fmp.BAK"},  // a "." at the very start is not an extension
      {"", ".BAK"},
      {long_path + ".fmp", long_path + ".BAK"},
      {long_path + "gg", long_path + "gg.BAK"},
  };
  for (const Case& c : cases) EXPECT_EQ(backup_file_name(c.name.c_str()), c.backup) << c.name;
}

TEST_F(MapWriter, KeepsThePreviousFileUnderItsBackupName) {
  const std::string path = dir_ / "level.one.fmp";
  map_test::write_file(path, {'o', 'l', 'd'});
  map_test::make_sample_project();
  const Bytes first = map_test::save_to(path);
  EXPECT_EQ(map_test::read_file(dir_ / "level.one.BAK"), Bytes({'o', 'l', 'd'}));

  project.view_x = 7;
  const Bytes second = map_test::save_to(path);
  EXPECT_NE(first, second);
  EXPECT_EQ(map_test::read_file(dir_ / "level.one.BAK"), first);
}

// Names far past 123 characters get their backup like short ones.
TEST_F(MapWriter, LongNamesGetTheirBackupToo) {
  const std::string folder = dir_ / std::string(100, 'd');
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/" + std::string(240 - folder.size(), 'f') + ".fmp";
  ASSERT_GT(path.size(), 200u);
  map_test::write_file(path, {1, 2, 3});
  map_test::make_sample_project();
  map_test::save_to(path);
  EXPECT_EQ(map_test::read_file(path.substr(0, path.size() - 3) + "BAK"), Bytes({1, 2, 3}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
}

TEST_F(MapWriter, RefusesAProjectWithoutBlocksGraphicsColoursOrCells) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"no colour map", [] { project.colour_map.reset(); }},
      {"no current cells", [] { project.current_cells = nullptr; }},
      {"no block array", [] { project.blocks.reset(); }},
      {"no graphics store", [] { project.graphics.reset(); }},
      {"no block structures", [] { project.block_count = 0; }},
      {"no graphics", [] { project.graphic_count = 0; }},
  };
  const std::string path = dir_ / "keep.fmp";
  for (const Case& c : cases) {
    map_test::write_file(path, {'o', 'l', 'd'});
    map_test::make_sample_project();
    c.change();
    backend_.alerts.clear();
    backend_.answer_alert(1);
    project.error_code = 3;
    map_test::set_map_file_name(path);
    EXPECT_EQ(save_map(), 0) << c.name;
    EXPECT_EQ(project.error_code, 0) << c.name;
    ASSERT_EQ(backend_.alerts.size(), 1u) << c.name;
    EXPECT_EQ(backend_.alerts[0], harness::alert_call("Not enough to save!", "Try making some blocks",
                                                      nullptr, "&OK", nullptr, 'o', 0))
        << c.name;
    EXPECT_EQ(map_test::read_file(path), Bytes({'o', 'l', 'd'})) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "keep.BAK")) << c.name;
  }
}

TEST_F(MapWriter, AFileThatCannotBeCreatedIsError5) {
  map_test::make_sample_project();
  map_test::set_map_file_name(dir_ / "no/such/folder/map.fmp");
  EXPECT_EQ(save_map(), -1);
  EXPECT_EQ(project.error_code, ERR_OPEN);
}

// The save runs in a child process whose files may not grow past `limit`
// bytes; SIGXFSZ is ignored so that the write itself reports the failure.
TEST_F(MapWriter, AShortWriteIsError6AndTheBackupHoldsThePreviousMap) {
  const std::string path = dir_ / "big.fmp";
  map_test::make_sample_project();
  const Bytes previous = map_test::save_to(path);

  // A file of some 90 KB, so that writes go past stdio's buffer.
  map_builder::start_project(200, 100, 16, 16, 16);
  map_builder::add_layer(1);
  for (int i = 0; i < 20000; i += 7) project.layers[1][i] = 32 * (i % 5 == 0);
  map_builder::add_block({});
  map_test::set_map_file_name(dir_ / "size.fmp");
  ASSERT_EQ(save_map(), 0);
  const long full = static_cast<long>(map_test::read_file(dir_ / "size.fmp").size());
  ASSERT_GT(full, 80000);

  for (const long limit : {0L, 100L, 3000L, 5000L, 50000L, full - 4, full - 1, full}) {
    SCOPED_TRACE(limit);
    map_test::write_file(path, previous);
    map_test::set_map_file_name(path);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit r{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      setrlimit(RLIMIT_FSIZE, &r);
      const int rc = save_map();
      _exit(rc == 0 ? 0 : 10 + project.error_code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), limit == full ? 0 : 10 + ERR_SAVE);
    EXPECT_EQ(map_test::read_file(dir_ / "big.BAK"), previous);
    EXPECT_LE(static_cast<long>(map_test::read_file(path).size()), limit);
  }
}

TEST_F(MapWriter, WritesTheChunksInOrderAndPatchesTheFormSize) {
  map_test::make_sample_project();
  const Bytes file = map_test::save_to(dir_ / "m.fmp");
  EXPECT_EQ(map_test::get_be32(file, 4), file.size() - 8);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "FORM");
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "FMAP");
  EXPECT_EQ(MapFile::parse(file).ids(),
            (std::vector<std::string>{"ATHR", "MPHD", "EDHD", "CMAP", "BKDT", "ANDT", "BGFX",
                                      "LYR2", "BODY"}));
}

TEST_F(MapWriter, LayerChunksPrecedeBodyInRisingOrder) {
  map_test::make_sample_project();
  project.layers[2].reset();
  map_builder::add_layer(7);
  map_builder::add_layer(4);
  MapFile m = MapFile::parse(map_test::save_to(dir_ / "m.fmp"));
  const std::vector<std::string> ids = m.ids();
  EXPECT_EQ(std::vector<std::string>(ids.end() - 3, ids.end()),
            (std::vector<std::string>{"LYR4", "LYR7", "BODY"}));
  EXPECT_EQ(m.data("LYR4").size(), 400u);
  EXPECT_EQ(m.find("LYR2"), nullptr);
}

TEST_F(MapWriter, MapHeaderLayout) {
  map_test::make_sample_project();
  MapFile m = MapFile::parse(map_test::save_to(dir_ / "m.fmp"));
  EXPECT_EQ(m.data("MPHD"), map_test::map_header(20, 10, 8, 8, 16, 5, 4));
}

TEST_F(MapWriter, EditorHeaderPacksTheBrushes) {
  map_test::make_sample_project();
  project.current_anim = 2;
  project.ui_paper_colour = 0x123456;
  project.ui_ink_colour = 0x0A0B0C;
  project.brush_count = 7;
  MapFile m = MapFile::parse(map_test::save_to(dir_ / "m.fmp"));
  const Bytes& e = m.data("EDHD");
  ASSERT_EQ(e.size(), 32u + 8 + 10);
  EXPECT_EQ(project.brush_count, 2);
  using map_test::get16;
  const int want[] = {3, 1, 320, 240, 1, 2, 2, 2, 4, 16, 2, 0};
  const int at[] = {0, 2, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(get16(e, at[i]), want[i]) << "offset " << at[i];
  EXPECT_EQ(map_test::get32(e, 4), 0x123456);
  EXPECT_EQ(map_test::get32(e, 8), 0x0A0B0C);
  // Slot 2 (2 x 1), then slot 5 (1 x 3).
  const int brushes[] = {2, 1, 32, -16, 1, 3, 0, 64, 128};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(get16(e, 32 + 2 * i), brushes[i]) << i;
}

TEST_F(MapWriter, AuthorChunkIsPaddedToAMultipleOf4) {
  struct Case {
    std::vector<const char*> fields;
    size_t size;  // 0 = no ATHR chunk
  };
  const std::string longest(64, 'z');
  const Case cases[] = {
      {{"", "", "", ""}, 0},
      {{"ab", "", "", ""}, 8},     // S = 6
      {{"abc", "d", "", ""}, 12},  // S = 8: four padding zeros
      {{"", "", "", "q"}, 8},
      {{"abcd", "efg", "hi", "j"}, 16},                                             // S = 14
      {{longest.c_str(), longest.c_str(), longest.c_str(), longest.c_str()}, 264},  // S = 260
  };
  for (const Case& c : cases) {
    map_test::make_sample_project();
    char* const fields[] = {project.author_name, project.project_info_1, project.project_info_2,
                            project.project_info_3};
    std::string want;
    for (int i = 0; i < 4; ++i) {
      std::strcpy(fields[i], c.fields[i]);
      want += std::string(c.fields[i]) + '\0';
    }
    want.resize(c.size, '\0');
    MapFile m = MapFile::parse(map_test::save_to(dir_ / "m.fmp"));
    if (c.size == 0) {
      EXPECT_EQ(m.find("ATHR"), nullptr);
      continue;
    }
    EXPECT_EQ(m.ids()[0], "ATHR");
    EXPECT_EQ(m.data("ATHR"), Bytes(want.begin(), want.end())) << c.fields[0];
  }
}

TEST_F(MapWriter, AnimDataIsWrittenOnlyWithAnims) {
  for (const bool with_area : {false, true}) {
    map_test::make_sample_project();
    map_builder::set_anims({});
    if (!with_area) project.anim_area.reset();
    MapFile m = MapFile::parse(map_test::save_to(dir_ / "m.fmp"));
    EXPECT_EQ(m.find("ANDT"), nullptr) << with_area;
  }
}

// The chunk spans the lowest list up to the area's end, with every anim in
// its starting state; the model's anims are reset too.
TEST_F(MapWriter, AnimDataSpansTheLowestListInItsStartingState) {
  map_test::make_sample_project();
  AnimRecord running = anim_record(1);  // PPREV, 2 frames
  running.type = ANIM_PPREV_FORWARD_LEG;
  running.current_frame = running.first_frame;
  running.delay_counter = -3;
  store_anim_record(1, running);
  project.anim_count = 0;
  MapFile m = MapFile::parse(map_test::save_to(dir_ / "m.fmp"));

  int lowest = 0;
  for (int i = 0; i < 3; ++i) lowest = std::min(lowest, anim_record(i).first_frame);
  const Bytes& a = m.data("ANDT");
  ASSERT_EQ(a.size(), static_cast<size_t>(4 - lowest));
  EXPECT_EQ(a.size(), 48u + 16 + 4 * 4 + 3 * 4 + 4);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), project.anim_area.get() + kAnimAreaSize - a.size()));
  EXPECT_EQ(project.anim_count, 3);
  const AnimRecord stored = anim_record(1);
  EXPECT_EQ(stored.type, ANIM_PPREV);
  EXPECT_EQ(stored.current_frame, stored.end_frame - 4);
  EXPECT_EQ(stored.delay_counter, stored.delay);
}

TEST_F(MapWriter, OddGraphicsAreEvenedOutWithTheNextStoreByte) {
  struct Case {
    int block, depth, graphics;
    size_t size;
  };
  for (const Case c : {Case{9, 24, 1, 244}, {9, 8, 3, 244}, {8, 8, 1, 64}, {9, 16, 1, 162}}) {
    map_builder::start_project(16, 8, c.block, c.block, c.depth);
    for (int i = 1; i < c.graphics; ++i) map_builder::add_graphic();
    const size_t bytes = static_cast<size_t>(c.graphics * graphic_size());
    std::memset(project.graphics.get(), 0x11, bytes);
    project.graphics[bytes] = 0x77;
    MapFile m = MapFile::parse(map_test::save_to(dir_ / "m.fmp"));
    const Bytes& g = m.data("BGFX");
    ASSERT_EQ(g.size(), c.size) << c.block << " at " << c.depth;
    EXPECT_EQ(g.back(), c.size % 2 == bytes % 2 ? 0x11 : 0x77);
  }
}

// What a load brings back, with brushes listed in slot order.
struct Snapshot {
  MapHeader header;
  EditorState editor;
  std::string author[4];
  Bytes colour_map, blocks, graphics, anim_area;
  std::vector<Bytes> layers;
  std::vector<std::vector<int16_t>> brushes;

  static Bytes bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return p ? Bytes(b, b + n) : Bytes();
  }
  static Snapshot take() {
    Snapshot s;
    s.header = project;
    s.editor = project;
    s.author[0] = project.author_name;
    s.author[1] = project.project_info_1;
    s.author[2] = project.project_info_2;
    s.author[3] = project.project_info_3;
    s.colour_map = bytes(project.colour_map.get(), kColourMapSize);
    s.blocks = bytes(project.blocks.get(), project.block_count * kBlockRecordSize);
    s.graphics = bytes(project.graphics.get(), project.graphic_count * graphic_size());
    s.anim_area = bytes(project.anim_area.get(), kAnimAreaSize);
    for (const auto& layer : project.layers)
      s.layers.push_back(bytes(layer.get(), layer_cell_count() * 2));
    for (int k = 1; k <= kBrushSlots; ++k)
      if (const BrushBuffer& b = project.brushes[k])
        s.brushes.emplace_back(b.get(), b.get() + 2 + brush_width(b) * brush_height(b));
    return s;
  }
};

void expect_same(const Snapshot& a, const Snapshot& b) {
  EXPECT_EQ(std::memcmp(&a.header, &b.header, sizeof a.header), 0);
  EXPECT_EQ(std::memcmp(&a.editor, &b.editor, sizeof a.editor), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.author[i], b.author[i]);
  EXPECT_EQ(a.colour_map, b.colour_map);
  EXPECT_EQ(a.blocks, b.blocks);
  EXPECT_EQ(a.graphics, b.graphics);
  EXPECT_EQ(a.anim_area, b.anim_area);
  EXPECT_EQ(a.layers, b.layers);
  EXPECT_EQ(a.brushes, b.brushes);
}

TEST_F(MapWriter, ASavedProjectLoadsBackTheSame) {
  map_test::make_sample_project();
  const std::string path = dir_ / "m.fmp";
  map_test::save_to(path);
  const Snapshot saved = Snapshot::take();
  ASSERT_EQ(load_map(), 0);
  expect_same(saved, Snapshot::take());
  EXPECT_EQ(project.current_cells, project.layers[0].get());
  EXPECT_EQ(project.anim_count, 3);
  EXPECT_EQ(project.brush_count, 2);
  EXPECT_TRUE(project.brushes[1] && project.brushes[2] && !project.brushes[5]);
}

// Written, loaded and written again, a file comes out byte for byte the same,
// apart from the EDHD fields the reader changes: the current anim, and the
// screen size of a map smaller than 640 x 480.
TEST_F(MapWriter, RewritesItsOwnFileByteForByte) {
  map_test::make_sample_project();
  project.current_anim = 1;
  project.screen_width = 640;
  project.screen_height = 480;
  project.panel_height = 32;
  const Bytes first = map_test::save_to(dir_ / "a.fmp");
  ASSERT_EQ(load_map(), 0);
  const Bytes second = map_test::save_to(dir_ / "b.fmp");
  ASSERT_EQ(first.size(), second.size());

  size_t edhd = 0;
  for (size_t at = 12; at < first.size(); at += 8 + map_test::get_be32(first, at + 4))
    if (std::memcmp(&first[at], "EDHD", 4) == 0) edhd = at + 8;
  const std::vector<size_t> changed = {edhd + 12, edhd + 13, edhd + 14, edhd + 15,
                                       edhd + 22, edhd + 23, edhd + 26};
  std::vector<size_t> differ;
  for (size_t i = 0; i < first.size(); ++i)
    if (first[i] != second[i]) differ.push_back(i);
  EXPECT_EQ(differ, changed);

  ASSERT_EQ(load_map(), 0);
  EXPECT_EQ(map_test::save_to(dir_ / "c.fmp"), second);
}

}  // namespace
