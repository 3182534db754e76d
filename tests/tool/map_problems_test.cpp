// list_map_problems: the reader's rules, listed one line per fault, and
// always in agreement with what load_map accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "model/map_checks.h"
#include "model/map_file.h"
#include "model/map_file_fixture.h"
#include "model/project.h"

namespace {

using map_test::Bytes;
using map_test::Chunk;
using map_test::MapFile;
using map_test::put16;
using map_test::put32;

class MapProblemsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    reset_project();
    project.error_code = 0;
  }
  MapFile sample() {
    map_test::make_sample_project();
    MapFile m = MapFile::parse(map_test::save_to(path("sample.fmp")));
    reset_project();
    return m;
  }
  std::string path(const char* name) { return dir_ / name; }
  // Writes the file and returns its problem list, after checking that the
  // reader refuses it exactly when the list is not empty.
  MapProblems problems_of(const Bytes& file) {
    const std::string p = path("checked.fmp");
    map_test::write_file(p, file);
    map_test::set_map_file_name(p);
    const int loaded = load_map();
    MapProblems listed = list_map_problems(p.c_str());
    EXPECT_EQ(loaded == 0, listed.empty());
    return listed;
  }
  static std::string joined(const MapProblems& list) {
    std::string all;
    for (const std::string& line : list) all += line + "\n";
    return all;
  }
  map_test::ScratchDir dir_;
};

TEST_F(MapProblemsTest, ASoundFileHasNoProblems) {
  EXPECT_TRUE(problems_of(sample().pack()).empty());
}

TEST_F(MapProblemsTest, EachFaultIsNamed) {
  struct Case {
    const char* expected;
    std::function<void(MapFile&)> change;
  };
  const Case cases[] = {
      {"not a map file: no FORM header", [](MapFile&) {}},  // replaced below
      {"MPHD: block size 7 x 8 outside 8..128", [](MapFile& m) { put16(m.data("MPHD"), 12, 7); }},
      {"MPHD: depth 12 is not", [](MapFile& m) { put16(m.data("MPHD"), 16, 12); }},
      {"MPHD: format version is newer", [](MapFile& m) { m.data("MPHD")[0] = 1; }},
      {"no sound MPHD chunk", [](MapFile& m) { m.remove("MPHD"); }},
      {"BKDT: 160 bytes cannot hold 6 blocks", [](MapFile& m) { put16(m.data("MPHD"), 20, 6); }},
      {"BKDT: block 1: background offset 512 is not one of 4 graphics",
       [](MapFile& m) { put32(m.data("BKDT"), 32, 4 * 128); }},
      {"CMAP: size is not 768 bytes", [](MapFile& m) { m.data("CMAP").resize(767); }},
      {"ANDT: anim 0: reference entry 160 does not name one of 5 blocks",
       [](MapFile& m) { put32(m.data("ANDT"), 0, 160); }},
      {"ATHR: a text longer than 64", [](MapFile& m) { m.data("ATHR").assign(70, 'x'); }},
      {"LYR2: 199 cells, the map has 200", [](MapFile& m) { m.data("LYR2").resize(398); }},
      {"BODY: 1 bad cell, the first at (3, 2): block 9, but there are 5 blocks",
       [](MapFile& m) { put16(m.data("BODY"), 2 * 43, 9 * 32); }},
      {"LYR2: 1 bad cell, the first at (5, 0): anim 5, but there are 3 anims",
       [](MapFile& m) { put16(m.data("LYR2"), 10, -96); }},
      {"EDHD: brush 1: 1 bad cell, the first at (0, 0): 33 is not a multiple of 32",
       [](MapFile& m) { put16(m.data("EDHD"), 32 + 4, 33); }},
  };
  for (const Case& c : cases) {
    MapFile m = sample();
    c.change(m);
    Bytes file = m.pack();
    if (&c == &cases[0]) file[0] = 'X';
    const MapProblems listed = problems_of(file);
    EXPECT_NE(joined(listed).find(c.expected), std::string::npos)
        << "expected \"" << c.expected << "\" in:\n"
        << joined(listed);
  }
}

// Faults in different chunks are all reported, not only the first.
TEST_F(MapProblemsTest, ListsEveryFaultPastTheFirst) {
  MapFile m = sample();
  m.data("CMAP").resize(767);        // a chunk refused on its own
  put32(m.data("BKDT"), 64 + 4, 3);  // block 2's first foreground
  put16(m.data("BODY"), 0, 31);      // two bad cells in layer 0
  put16(m.data("BODY"), 2 * 199, 5 * 32);
  put16(m.data("LYR2"), 2 * 20, -64);  // anim 3 of 3
  const MapProblems listed = problems_of(m.pack());
  const std::string all = joined(listed);
  ASSERT_EQ(listed.size(), 4u) << all;
  EXPECT_NE(all.find("CMAP"), std::string::npos) << all;
  EXPECT_NE(all.find("block 2: foreground 1 offset 3"), std::string::npos) << all;
  EXPECT_NE(all.find("BODY: 2 bad cells, the first at (0, 0)"), std::string::npos) << all;
  EXPECT_NE(all.find("LYR2: 1 bad cell, the first at (0, 1): anim 3"), std::string::npos) << all;
}

// The rules that relate chunks see the project the whole file makes,
// whatever order its chunks come in and whichever copy of a chunk comes last:
// the reader and the checker give the same verdict.
TEST_F(MapProblemsTest, TheVerdictComesFromTheWholeFileInAnyChunkOrder) {
  // ANDT of a project with a single anim.
  map_test::make_sample_project();
  map_builder::set_anims({{kAnimLoopF, 1, 1, {2}}});
  const Bytes one_anim = MapFile::parse(map_test::save_to(path("one.fmp"))).data("ANDT");
  reset_project();

  const auto move_last = [](MapFile& m, const char* id) {
    Chunk chunk = *m.find(id);
    m.remove(id);
    m.chunks.push_back(chunk);
  };
  const auto copy_before = [](MapFile& m, const char* id, std::function<void(Bytes&)> change) {
    const auto at =
        std::find_if(m.chunks.begin(), m.chunks.end(), [&](const Chunk& c) { return c.id == id; });
    Chunk copy = *at;
    change(copy.data);
    m.chunks.insert(at, copy);
  };
  struct Case {
    const char* name;
    std::function<void(MapFile&)> change;
    const char* problem;  // nullptr: sound
  };
  const Case cases[] = {
      {"ANDT after the layers that name its anims", [&](MapFile& m) { move_last(m, "ANDT"); },
       nullptr},
      {"MPHD after everything", [&](MapFile& m) { move_last(m, "MPHD"); }, nullptr},
      {"BKDT, then MPHD, after the layers",
       [&](MapFile& m) {
         move_last(m, "BKDT");
         move_last(m, "MPHD");
       },
       nullptr},
      {"BODY twice, the first copy naming block 9",
       [&](MapFile& m) { copy_before(m, "BODY", [](Bytes& b) { put16(b, 0, 9 * 32); }); }, nullptr},
      {"LYR2 twice, the first copy naming anim 7",
       [&](MapFile& m) { copy_before(m, "LYR2", [](Bytes& b) { put16(b, 0, -128); }); }, nullptr},
      {"LYR2 twice, the first copy a cell short",
       [&](MapFile& m) { copy_before(m, "LYR2", [](Bytes& b) { b.resize(398); }); }, nullptr},
      {"BODY twice, the second copy naming block 9",
       [&](MapFile& m) {
         copy_before(m, "BODY", [](Bytes&) {});
         put16(m.chunks.back().data, 0, 9 * 32);
       },
       "BODY: 1 bad cell, the first at (0, 0): block 9, but there are 5 blocks"},
      {"a second ANDT with one anim after the layers",
       [&](MapFile& m) {
         m.chunks.push_back({"ANDT", one_anim});
       },
       "BODY: 37 bad cells, the first at (5, 0): anim 2, but there are 1 anims"},
      {"a first ANDT with one anim before the layers",
       [&](MapFile& m) { copy_before(m, "ANDT", [&](Bytes& b) { b = one_anim; }); }, nullptr},
  };
  for (const Case& c : cases) {
    MapFile m = sample();
    c.change(m);
    const MapProblems listed = problems_of(m.pack());
    if (!c.problem) {
      EXPECT_TRUE(listed.empty()) << c.name << ":\n" << joined(listed);
      continue;
    }
    EXPECT_NE(joined(listed).find(c.problem), std::string::npos)
        << c.name << ": expected \"" << c.problem << "\" in:\n"
        << joined(listed);
  }

  // The later copy is the one loaded.
  MapFile m = sample();
  copy_before(m, "BODY", [](Bytes& b) { put16(b, 0, 9 * 32); });
  map_test::set_map_file_name(path("twice.fmp"));
  map_test::write_file(path("twice.fmp"), m.pack());
  ASSERT_EQ(load_map(), 0);
  ASSERT_EQ(m.chunks.back().id, "BODY");
  EXPECT_EQ(project.layers[0][0], map_test::get16(m.chunks.back().data, 0));
}

// A stored screen the editor cannot open is no fault: the reader replaces
// it, and says so in its list of changes, as it does when the 640 x 480
// screen is larger than the map.
TEST_F(MapProblemsTest, ReplacedScreensAreListedAsChangesNotFaults) {
  struct Case {
    int screen_w, screen_h, panel;
    const char* change;  // nullptr: none
  };
  const Case cases[] = {
      {0, 480, 32,
       "EDHD: screen 0 x 480 with a panel of 32 cannot be laid out (sizes of at least "
       "320 x 200, panels of 16 or 32); the editor opens it on 320 x 200"},
      {4000, 3000, 32,
       "EDHD: screen 4000 x 3000 is larger than 3840 x 2160; the editor opens it as stored only "
       "on a desktop that holds it, elsewhere on the desktop's own size"},
      {3840, 2160, 32, nullptr},
      {1920, 1080, 32, nullptr},
      {640, 480, 32,
       "EDHD: screen 640 x 480 is larger than the map's 160 x 80 pixels; the editor opens it on "
       "320 x 240"},
      {320, 240, 16, nullptr},
  };
  for (const Case& c : cases) {
    MapFile m = sample();
    m.data("EDHD") = map_test::editor_header(c.screen_w, c.screen_h, c.panel);
    const std::string p = path("screen.fmp");
    map_test::write_file(p, m.pack());
    MapNotes changes = {"left from before"};
    const MapProblems listed = list_map_problems(p.c_str(), &changes);
    EXPECT_TRUE(listed.empty()) << joined(listed);
    if (c.change) {
      ASSERT_EQ(changes.size(), 1u) << joined(changes);
      EXPECT_EQ(changes[0], c.change);
    } else {
      EXPECT_TRUE(changes.empty()) << joined(changes);
    }
  }
}

// The seeds of the checker's fuzzer get the verdict they were made for, the
// same from both (problems_of checks that).
TEST_F(MapProblemsTest, TheCheckerFuzzSeedsGetTheirVerdicts) {
  const std::filesystem::path seeds =
      std::filesystem::path(ZORWICK_SOURCE_DIR) / "fuzz/seeds/map_checks";
  const std::set<std::string> refused = {"body_bad_last_copy.fmp", "faults_in_three_chunks.fmp"};
  int count = 0;
  for (const auto& seed : std::filesystem::directory_iterator(seeds)) {
    const MapProblems listed = problems_of(map_test::read_file(seed.path().string()));
    const std::string name = seed.path().filename().string();
    EXPECT_EQ(listed.empty(), refused.count(name) == 0) << name << ":\n" << joined(listed);
    ++count;
  }
  EXPECT_GE(count, 15);
}

// A chunk whose size runs past the file leaves nothing to walk on: listing
// stops there, with the chunk named.
TEST_F(MapProblemsTest, AChunkPastTheEndStopsTheList) {
  MapFile m = sample();
  m.find("BGFX")->declared_size = 1 << 30;
  const MapProblems listed = problems_of(m.pack());
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.back(), "BGFX: chunk runs past the end of the file");
}

}  // namespace
