// bring_selections_into_range: every stored selection of a loaded map names
// something the project has, so that painting with it writes valid cells.
#include "model/map_checks.h"
#include "model/selections.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "mapedit/fill.h"
#include "mapedit/selection.h"
#include "model/map_file.h"
#include "model/map_file_fixture.h"
#include "model/project.h"
#include "model/records.h"
#include "support/harness.h"

namespace {

// Checks how stored selections are fitted to the contents of the global project. A table of cases
// sets the counts and selections directly, runs bring_selections_into_range and compares six
// fields as one value. The later tests take the whole path instead: save a sample map, patch its
// EDHD data, load it, then paint and save again or run the checker on it. Fixtures put a fresh
// project back after each test, since they all share it.
struct Selections {
  int block, anim, brush, block_strip, graphic_strip, anim_strip;
  bool operator==(const Selections&) const = default;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay beside the
// struct. Without it a failed comparison would not show the fields by name.
void PrintTo(const Selections& s, std::ostream* os) {
  *os << "{block " << s.block << ", anim " << s.anim << ", brush " << s.brush << ", strips "
      << s.block_strip << "/" << s.graphic_strip << "/" << s.anim_strip << "}";
}

// The order must match the members of Selections. They are all int, so the compiler would accept
// two swapped fields.
Selections current() {
  return {project.current_block,     project.current_anim,        project.current_brush,
          project.block_strip_first, project.graphic_strip_first, project.anim_strip_first};
}

// brush_slots lists the slots that get a brush; the others stay empty.
struct Case {
  const char* name;
  int blocks, graphics, anims;  // anims -1: no anim area
  std::vector<int> brush_slots;
  Selections stored, expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Blocks are clamped to 0..count - 1, so 50 of 6 becomes 5. Anims and brushes are not clamped but
// dropped: anim 2 of 2 becomes -1, and a brush whose slot is empty or does not exist becomes 0.
// Strips may equal their count, so 40 with 6 blocks becomes 6.
const Case kCases[] = {
    {"in range stays", 6, 4, 3, {2}, {5, 2, 2, 6, 4, 3}, {5, 2, 2, 6, 4, 3}},
    {"first items stay", 6, 4, 3, {}, {0, -1, 0, 0, 0, 0}, {0, -1, 0, 0, 0, 0}},
    {"block past the last", 6, 4, 0, {}, {50, -1, 0, 0, 0, 0}, {5, -1, 0, 0, 0, 0}},
    {"negative block", 6, 4, 0, {}, {-3, -1, 0, 0, 0, 0}, {0, -1, 0, 0, 0, 0}},
    {"block past 2047", 2048, 4, 0, {}, {32767, -1, 0, 0, 0, 0}, {2047, -1, 0, 0, 0, 0}},
    {"anim past the last", 6, 4, 2, {}, {1, 2, 0, 0, 0, 0}, {1, -1, 0, 0, 0, 0}},
    {"anim below -1", 6, 4, 2, {}, {1, -7, 0, 0, 0, 0}, {1, -1, 0, 0, 0, 0}},
    {"anim without an anim area", 6, 4, -1, {}, {1, 0, 0, 0, 0, 0}, {1, -1, 0, 0, 0, 0}},
    {"brush in an empty slot", 6, 4, 0, {2}, {1, -1, 5, 0, 0, 0}, {1, -1, 0, 0, 0, 0}},
    {"brush number past 8", 6, 4, 0, {2}, {1, -1, 9, 0, 0, 0}, {1, -1, 0, 0, 0, 0}},
    {"negative brush", 6, 4, 0, {2}, {1, -1, -2, 0, 0, 0}, {1, -1, 0, 0, 0, 0}},
    {"strips past their counts", 6, 4, 3, {}, {0, -1, 0, 40, 9, 7}, {0, -1, 0, 6, 4, 3}},
    {"negative strips", 6, 4, 3, {}, {0, -1, 0, -1, -20, -5}, {0, -1, 0, 0, 0, 0}},
    {"anim strip without anims", 6, 4, 0, {}, {0, -1, 0, 0, 0, 3}, {0, -1, 0, 0, 0, 0}},
};

class BringSelections : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override { harness::fresh_project(); }
};

TEST_P(BringSelections, IntoRangeOfWhatTheProjectHas) {
  const Case& c = GetParam();
  harness::fresh_project();
  project.block_count = static_cast<int16_t>(c.blocks);
  project.graphic_count = static_cast<int16_t>(c.graphics);
  if (c.anims >= 0) project.anim_area = std::make_unique<uint8_t[]>(kAnimAreaSize);
  // The -1 that stands for no anim area must not become the count, so it is raised to 0.
  project.anim_count = static_cast<int16_t>(std::max(c.anims, 0));
  for (const int k : c.brush_slots) {
    // Brush numbers index this array directly; a case selecting brush 2 needs slot 2 filled.
    project.brushes[k] = BrushBuffer(new int16_t[3]{1, 1, 0});
  }
  const Selections& s = c.stored;
  project.current_block = static_cast<int16_t>(s.block);
  project.current_anim = static_cast<int16_t>(s.anim);
  project.current_brush = static_cast<int16_t>(s.brush);
  project.block_strip_first = static_cast<int16_t>(s.block_strip);
  project.graphic_strip_first = static_cast<int16_t>(s.graphic_strip);
  project.anim_strip_first = static_cast<int16_t>(s.anim_strip);
  bring_selections_into_range();
  // Comparing all six fields also shows that correcting one selection leaves the valid ones alone.
  EXPECT_EQ(current(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Stored, BringSelections, ::testing::ValuesIn(kCases), harness::case_name);

// The map of the report: its editor header selects block 50 of 6. Painted
// with the selection as loaded, it saves into a file that loads again.
class StoredSelection : public ::testing::Test {
 protected:
  void SetUp() override { backend_.install(); }
  // The backend is a member, so it still exists here and is uninstalled before the fixture is
  // destroyed.
  void TearDown() override {
    backend_.uninstall();
    harness::fresh_project();
  }
  harness::ScriptedBackend backend_;
  map_test::ScratchDir dir_;
};

TEST_F(StoredSelection, PaintedAndSavedTheMapLoadsAgain) {
  map_test::make_sample_project();
  // This value goes through the normal save, while the block number is patched into the file
  // afterwards.
  project.block_strip_first = 30;
  map_test::MapFile file = map_test::MapFile::parse(map_test::save_to(dir_ / "m.fmp"));
  map_test::put16(file.data("EDHD"), 20, 50);  // current_block
  // The load itself brings the stored selection into range.
  ASSERT_EQ(map_test::load_bytes(dir_ / "fifty.fmp", file.pack()), 0);
  // The two limits differ: the selected block must exist, whereas the strip may start just past
  // the last block.
  EXPECT_EQ(project.current_block, project.block_count - 1);
  EXPECT_EQ(project.block_strip_first, project.block_count);
  // Stops here if the selection cannot be stored in a cell, since the painting below relies on it.
  ASSERT_TRUE(selection_fits_a_cell());
  project.current_cells()[7] = paint_cell_value();
  const std::string saved = dir_ / "painted.fmp";
  // save_map and load_map take no path, so the name has to be set before either is called.
  map_test::set_map_file_name(saved);
  ASSERT_EQ(save_map(), SaveResult::kSaved);
  EXPECT_EQ(load_map(), 0);
  // The clamped block must survive the round trip; with 6 blocks the cell holds 5 * 32 = 160.
  EXPECT_EQ(project.current_cells()[7], block_cell(project.block_count - 1));
}

// The checker leaves the project the reader leaves, and says what of the
// stored selection it did not keep.
TEST_F(StoredSelection, TheCheckerBringsItIntoRangeAndSaysSo) {
  map_test::make_sample_project();
  map_test::MapFile file = map_test::MapFile::parse(map_test::save_to(dir_ / "m.fmp"));
  map_test::put16(file.data("EDHD"), 20, 50);  // current_block
  const std::string fifty = dir_ / "fifty.fmp";
  ASSERT_EQ(map_test::load_bytes(fifty, file.pack()), 0);
  // Taken before the checker runs, because the checker replaces the contents of the same global
  // project.
  const int16_t by_reader = project.current_block;
  MapNotes notes;
  // An out-of-range selection is reported as a note and not as a problem, so the problem list
  // stays empty.
  EXPECT_TRUE(list_map_problems(fifty.c_str(), &notes).empty());
  EXPECT_EQ(project.current_block, by_reader);
  // The whole list is compared, so any additional note would fail the test too.
  EXPECT_EQ(notes, MapNotes{"EDHD: current block 50 is out of range, " +
                            std::to_string(by_reader) + " used"});
}

}  // namespace
