// The history core: steps of every kind, undone and redone in random orders,
// each time compared with the document as it was; what a step keeps and
// costs; the budget; where the document stands against its file.
#include "model/history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "mapkit/map_builder.h"
#include "model/grid_placement.h"
#include "model/project.h"
#include "model/records.h"

namespace {

constexpr size_t kMegabyte = size_t{1} << 20;

// A map of 20 x 12 cells in three layers of different cells, six blocks,
// two anims, three brushes and an author text.
void make_project() {
  map_builder::start_project(20, 12, 16, 16, 8);
  map_builder::set_solid_blocks(6, 10);
  for (int k : {1, 2}) map_builder::add_layer(k);
  for (int k : {0, 1, 2})
    for (size_t i = 0; i < layer_cell_count(); ++i)
      project.layers[k][i] = block_cell(static_cast<int>((i * (k + 3) + k) % 6));
  map_builder::set_anims({{kAnimLoopF, 2, 1, {2, 3}}, {kAnimOnce, 1, 4, {5}}});
  project.layers[1][7] = anim_cell(1);
  map_builder::set_brush(1, 2, 2, "1234");
  map_builder::set_brush(3, 3, 1, "5a0");
  map_builder::set_brush(8, 1, 1, "2");
  std::strcpy(project.author_name, "someone");
  std::strcpy(project.project_info_1, "a first line");
  project.current_layer = 0;
}

int16_t* cells_of(int layer) { return project.layers[layer].get(); }
int16_t& cell(int layer, int x, int y) { return cells_of(layer)[y * project.map_width + x]; }

// Notes and writes v into the area of a layer, as far as the layer and the
// map reach, as the editing operations do.
void write_area(int layer, CellArea a, int16_t v) {
  if (!project.layers[layer]) return;
  history().note_cells(layer, a);
  for (int y = std::max(a.y, 0); y < std::min(a.y + a.height, int{project.map_height}); ++y)
    for (int x = std::max(a.x, 0); x < std::min(a.x + a.width, int{project.map_width}); ++x)
      cell(layer, x, y) = v;
}

// Rebuilds every layer at another size, as the resize does, with the old map
// placed `across` and `down` halves of the difference in from the top-left
// corner (0 left or top, 1 centred, 2 right or bottom).
void resize_to(int width, int height, int across, int down) {
  const int w = project.map_width, h = project.map_height;
  const auto in = [](int from, int to, int halves) {
    return to > from ? (to - from) * halves / 2 : 0;
  };
  const GridPlacement p{w,
                        h,
                        width,
                        height,
                        in(w, width, across),
                        in(h, height, down),
                        in(width, w, across),
                        in(height, h, down)};
  history().note_resize(p);
  for (auto& layer : project.layers) {
    if (!layer) continue;
    CellBuffer grid(new int16_t[static_cast<size_t>(width) * height]);
    place_cells(layer.get(), grid.get(), p);
    layer = std::move(grid);
  }
  project.map_width = static_cast<int16_t>(width);
  project.map_height = static_cast<int16_t>(height);
  project.view_x = project.view_y = 0;
}

// A fill of layer 0 over `area` (clipped to the map), as fill_area makes it:
// the cells that held the value of its first cell are marked, the history
// is told, and the marks get the values `value` gives.
template <class Value>
void fill_marked(CellArea area, Value value) {
  area.width = std::min(area.width, project.map_width - area.x);
  area.height = std::min(area.height, project.map_height - area.y);
  const int16_t old = cell(0, area.x, area.y);
  for (int y = area.y; y < area.y + area.height; ++y)
    for (int x = area.x; x < area.x + area.width; ++x)
      if (cell(0, x, y) == old) cell(0, x, y) = -1;
  history().note_marked_cells(0, area, -1, old);
  for (int y = area.y; y < area.y + area.height; ++y)
    for (int x = area.x; x < area.x + area.width; ++x)
      if (cell(0, x, y) == -1) cell(0, x, y) = value(x, y, old);
}

// One change of the document of each kind the editor makes, made as the
// editor's operations make it.
struct StepCase {
  const char* name;
  StepScope scope;
  std::function<void()> change;
};

const std::vector<StepCase>& step_cases();

const StepCase& case_named(const char* name) {
  const auto& cases = step_cases();
  const auto c = std::find_if(cases.begin(), cases.end(),
                              [&](const StepCase& s) { return s.name == std::string(name); });
  if (c == cases.end()) throw std::logic_error(std::string("no step case ") + name);
  return *c;
}

const std::vector<StepCase>& step_cases() {
  static const std::vector<StepCase> cases = {
      {"a rectangle of cells", StepScope::kCells,
       [] {
         write_area(0, {3, 2, 5, 4}, block_cell(5));
       }},
      {"a stroke of single cells crossing itself", StepScope::kCells,
       [] {
         for (int i = 0; i < 6; ++i) write_area(1, {2 + i, 5, 1, 1}, block_cell(4));
         for (int i = 0; i < 6; ++i) write_area(1, {4, 2 + i, 1, 1}, anim_cell(0));
         write_area(1, {4, 5, 1, 1}, block_cell(1));
         project.current_layer = 1;
       }},
      {"brush stamps overlapping and reaching off the map", StepScope::kCells,
       [] {
         project.current_layer = 2;
         for (int i = 0; i < 4; ++i) write_area(2, {16 + i, 9 + i, 3, 3}, block_cell(i % 3 + 1));
       }},
      {"a run of cells across rows", StepScope::kCells,
       [] {
         if (!project.layers[1]) return;
         history().note_cell_run(1, 35, 60);
         std::fill_n(cells_of(1) + 35, 60, block_cell(2));
       }},
      {"a fill of marked cells", StepScope::kCells,
       [] {
         fill_marked({2, 3, 7, 4}, [](int, int, int16_t old) { return int16_t(old + 32); });
       }},
      {"a pattern fill of marked cells", StepScope::kCells,
       [] {
         fill_marked({0, 0, 70, 5}, [](int x, int y, int16_t) { return block_cell((x + y) % 3); });
       }},
      {"a fill, then a stroke across it", StepScope::kCells,
       [] {
         fill_marked({1, 1, 9, 9}, [](int, int, int16_t) { return block_cell(4); });
         for (int i = 0; i < 9; ++i) write_area(0, {i, 2 + i / 3, 1, 1}, anim_cell(1));
       }},
      {"a whole layer rewritten", StepScope::kCells,
       [] {
         write_area(0, {0, 0, project.map_width, project.map_height}, block_cell(2));
       }},
      {"a layer made", StepScope::kCells,
       [] {
         int k = 1;
         while (k < kLayerCount && project.layers[k]) ++k;
         if (k == kLayerCount) return;
         project.layers[k] = std::make_unique<int16_t[]>(layer_cell_count());
         history().note_layer_made(k);
         project.current_layer = static_cast<int16_t>(k);
       }},
      {"a layer deleted", StepScope::kCells,
       [] {
         int k = kLayerCount - 1;
         while (k > 0 && !project.layers[k]) --k;
         if (k == 0) return;
         history().note_layer_deleted(k);
         project.layers[k].reset();
         project.current_layer = static_cast<int16_t>(k - 1);
       }},
      {"a resize that crops on every side", StepScope::kCells, [] { resize_to(16, 8, 1, 2); }},
      {"a resize that grows", StepScope::kCells, [] { resize_to(27, 15, 1, 2); }},
      {"a resize that grows across and crops down", StepScope::kCells,
       [] { resize_to(30, 9, 2, 1); }},
      {"block records and the block count", StepScope::kTables,
       [] {
         BlockRecord r = block_record(2);
         r.user1 = 77;
         r.flags = 0x0F;
         store_block_record(2, r);
         store_block_record(project.block_count, r);
         ++project.block_count;
         project.current_block = 6;
       }},
      {"pixels far apart in the graphics store", StepScope::kTables,
       [] {
         project.graphics[3] = 1;
         project.graphics[40] = 2;
         project.graphics[kGraphicsStoreSize - 1] = 3;
         ++project.graphic_count;
       }},
      {"anim records, frames and renumbered cells", StepScope::kTables,
       [] {
         AnimRecord a = anim_record(0);
         a.delay = 9;
         store_anim_record(0, a);
         // Cells of anim 1 renumbered, as anim removal does, told run by run.
         const auto op = [](int16_t v) { return v == anim_cell(1) ? block_cell(0) : v; };
         for (int k = 0; k < kLayerCount; ++k)
           if (project.layers[k]) {
             note_cells_changed_by(k, cells_of(k), 0, layer_cell_count(), op);
             std::transform(cells_of(k), cells_of(k) + layer_cell_count(), cells_of(k), op);
           }
       }},
      {"the anim area released or made anew", StepScope::kTables,
       [] {
         if (project.anim_area) {
           project.anim_area.reset();
           project.anim_count = 0;
         } else {
           map_builder::set_anims({{kAnimPpFwd, 3, 2, {1, 2, 1}}});
         }
       }},
      {"colours", StepScope::kTables,
       [] {
         project.colour_map[0] = 63;
         project.colour_map[kColourMapSize - 1] = 1;
       }},
      {"brushes grabbed, replaced and emptied", StepScope::kTables,
       [] {
         map_builder::set_brush(1, 3, 2, "555555");
         project.brushes[3].reset();
         map_builder::set_brush(5, 1, 2, "ab");
       }},
      {"the author text", StepScope::kCells,
       [] {
         std::strcpy(project.author_name, "someone else");
         project.project_info_3[0] = 'x';
       }},
      {"cells renumbered on every layer", StepScope::kCells,
       [] {
         const auto op = [](int16_t v) { return v >= block_cell(2) ? v + 32 : v; };
         for (int k = 0; k < kLayerCount; ++k)
           if (project.layers[k]) {
             note_cells_changed_by(k, cells_of(k), 0, layer_cell_count(), op);
             for (size_t i = 0; i < layer_cell_count(); ++i)
               cells_of(k)[i] = static_cast<int16_t>(op(cells_of(k)[i]));
           }
       }},
  };
  return cases;
}

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    make_project();
    history().set_budget(kDefaultHistoryMegabytes * kMegabyte);
    history().clear();
  }
  void TearDown() override {
    reset_project();
    history().set_budget(kDefaultHistoryMegabytes * kMegabyte);
  }

  StepEnd step(const StepCase& c) {
    history().begin_step(c.scope);
    c.change();
    return history().end_step();
  }
};

::testing::AssertionResult same_document(const Document& want) {
  if (want == project) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the document differs";
}

// Every kind of step, one after another; then undo and redo in a random walk
// (and, now and then, a new step made after some undos, which drops the
// steps that could have been redone), each position compared with the
// document that was there.
TEST_F(HistoryTest, EveryKindOfStepIsUndoneAndRedoneExactlyInRandomOrders) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    make_project();
    history().clear();
    std::mt19937 random(seed);
    std::vector<StepCase> order = step_cases();
    std::shuffle(order.begin(), order.end(), random);

    std::vector<Document> states;  // states[i]: after i done steps
    states.push_back(clone_document(project));
    size_t at = 0, next_case = 0;
    // A case may find nothing to change (no layer left to delete): then
    // there is no step.
    const auto make_step = [&](const StepCase& c) {
      const StepEnd end = step(c);
      if (end == StepEnd::kUnchanged) return true;
      if (end != StepEnd::kKept) return false;
      states.resize(++at);
      states.push_back(clone_document(project));
      return history().done_count() == at && history().step_count() == at;
    };
    for (const StepCase& c : order) ASSERT_TRUE(make_step(c)) << c.name;

    for (int move = 0; move < 120; ++move) {
      const int choice = static_cast<int>(random() % 10);
      if (choice < 5 && history().can_undo()) {
        ASSERT_EQ(history().undo().result, StepMove::Result::kMoved);
        --at;
      } else if (choice < 9 && history().can_redo()) {
        ASSERT_EQ(history().redo().result, StepMove::Result::kMoved);
        ++at;
      } else {
        const StepCase& c = step_cases()[next_case++ % step_cases().size()];
        ASSERT_TRUE(make_step(c)) << c.name;
      }
      ASSERT_TRUE(same_document(states[at])) << "after move " << move << ", at " << at;
      ASSERT_EQ(history().done_count(), at);
      ASSERT_EQ(history().can_redo(), at + 1 < states.size());
    }
    while (history().can_undo()) history().undo();
    EXPECT_TRUE(same_document(states[0]));
  }
}

// Each kind alone: undone it is the document before, redone the one after,
// and the layer the step changed becomes current either way (or, where that
// layer is gone, the one that was current on that side).
TEST_F(HistoryTest, EachStepUndoesToTheDocumentBeforeAndRedoesToTheOneAfter) {
  for (const StepCase& c : step_cases()) {
    SCOPED_TRACE(c.name);
    make_project();
    history().clear();
    project.current_layer = 1;
    const Document before = clone_document(project);
    ASSERT_EQ(step(c), StepEnd::kKept);
    const Document after = clone_document(project);
    const int16_t layer_after = project.current_layer;
    project.current_layer = 0;

    const StepMove undone = history().undo();
    ASSERT_EQ(undone.result, StepMove::Result::kMoved);
    EXPECT_TRUE(same_document(before));
    EXPECT_TRUE(project.layers[project.current_layer]);
    if (undone.layer >= 0) {
      EXPECT_EQ(project.current_layer, undone.layer);
    }
    const StepMove redone = history().redo();
    ASSERT_EQ(redone.result, StepMove::Result::kMoved);
    EXPECT_TRUE(same_document(after));
    if (redone.layer >= 0) {
      EXPECT_EQ(project.current_layer, redone.layer);
    } else if (c.name == std::string("a layer deleted")) {
      EXPECT_EQ(project.current_layer, layer_after);
    }
    EXPECT_FALSE(history().can_redo());
  }
}

// What undo reports: the one layer a step changed and the cells' bounds, so
// that the editor can bring them into view; none for a step over several
// layers; whether the block pictures are stale.
TEST_F(HistoryTest, AnUndoSaysWhichLayerAndWhichCellsChanged) {
  struct Case {
    const char* name;
    int layer;
    CellArea area;
    bool pictures;
  };
  const Case cases[] = {
      {"a rectangle of cells", 0, {3, 2, 5, 4}, false},
      {"a stroke of single cells crossing itself", 1, {2, 2, 6, 6}, false},
      {"brush stamps overlapping and reaching off the map", 2, {16, 9, 4, 3}, false},
      {"a whole layer rewritten", 0, {0, 0, 20, 12}, false},
      {"a layer deleted", 2, {0, 0, 20, 12}, false},
      {"a resize that grows", -1, {}, false},
      {"cells renumbered on every layer", -1, {}, false},
      {"block records and the block count", -1, {}, true},
      {"the author text", -1, {}, false},
  };
  for (const Case& want : cases) {
    SCOPED_TRACE(want.name);
    make_project();
    history().clear();
    ASSERT_EQ(step(case_named(want.name)), StepEnd::kKept);
    const StepMove undone = history().undo();
    EXPECT_EQ(undone.layer, want.layer);
    if (want.layer >= 0) {
      EXPECT_EQ(undone.area, want.area);
    }
    EXPECT_EQ(undone.pictures, want.pictures);
  }
}

TEST_F(HistoryTest, AStepThatChangedNothingIsNotKeptAndLeavesTheRedoSteps) {
  ASSERT_EQ(step(step_cases()[0]), StepEnd::kKept);
  history().undo();

  // Cells noted and written with what they held; a visit that only moved
  // the view and chose another block.
  history().begin_step(StepScope::kCells);
  write_area(0, {1, 1, 1, 1}, cell(0, 1, 1));
  history().note_cells(0, {5, 5, 3, 2});
  EXPECT_EQ(history().end_step(), StepEnd::kUnchanged);
  history().begin_step(StepScope::kTables);
  project.view_x = 3;
  project.current_block = 2;
  EXPECT_EQ(history().end_step(), StepEnd::kUnchanged);

  EXPECT_TRUE(history().can_redo());
  EXPECT_EQ(history().step_count(), 1u);
  EXPECT_FALSE(history().unsaved_changes());
}

TEST_F(HistoryTest, ANewStepAfterUndosDropsTheStepsThatCouldHaveBeenRedone) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(step(step_cases()[i]), StepEnd::kKept);
  history().undo();
  history().undo();
  const Document before = clone_document(project);
  ASSERT_EQ(step(step_cases()[3]), StepEnd::kKept);
  EXPECT_FALSE(history().can_redo());
  EXPECT_EQ(history().step_count(), 2u);
  history().undo();
  EXPECT_TRUE(same_document(before));
}

TEST_F(HistoryTest, StepsOpenedInsideAStepAreOneStep) {
  const Document before = clone_document(project);
  history().begin_step(StepScope::kCells);
  write_area(0, {0, 0, 2, 1}, block_cell(5));
  history().begin_step(StepScope::kTables);
  project.colour_map[5] = 9;
  EXPECT_EQ(history().end_step(), StepEnd::kNotRecorded);
  write_area(1, {0, 0, 2, 1}, block_cell(5));
  EXPECT_EQ(history().end_step(), StepEnd::kKept);
  EXPECT_EQ(history().step_count(), 1u);
  history().undo();
  EXPECT_TRUE(same_document(before));
}

// Undo and redo only move between steps; nothing happens while one is open
// or when there is nothing to move to.
TEST_F(HistoryTest, UndoAndRedoDoNothingWithoutAStepToMoveTo) {
  EXPECT_EQ(history().undo().result, StepMove::Result::kNothing);
  EXPECT_EQ(history().redo().result, StepMove::Result::kNothing);
  ASSERT_EQ(step(step_cases()[0]), StepEnd::kKept);
  history().begin_step(StepScope::kCells);
  EXPECT_EQ(history().undo().result, StepMove::Result::kNothing);
  history().end_step();
  EXPECT_EQ(history().redo().result, StepMove::Result::kNothing);
}

// --- what a step costs ----------------------------------------------------------

// A ten-cell stroke on a large map keeps its cells and little else, however
// large the layers; a whole layer rewritten keeps one layer; deleting a
// layer takes its grid without copying it.
TEST_F(HistoryTest, AStepKeepsOnlyWhatChanged) {
  map_builder::start_project(2000, 1000, 16, 16, 8);
  history().clear();
  history().begin_step(StepScope::kCells);
  for (int i = 0; i < 10; ++i) write_area(0, {100 + i, 200 + i, 1, 1}, block_cell(1));
  ASSERT_EQ(history().end_step(), StepEnd::kKept);
  EXPECT_LE(history().bytes(), 1024u);

  const size_t layer_bytes = layer_cell_count() * sizeof(int16_t);
  history().clear();
  history().begin_step(StepScope::kCells);
  write_area(0, {0, 0, 2000, 1000}, block_cell(1));
  ASSERT_EQ(history().end_step(), StepEnd::kKept);
  EXPECT_GE(history().bytes(), layer_bytes);
  EXPECT_LE(history().bytes(), layer_bytes + 1024);

  map_builder::add_layer(1);
  const int16_t* grid = project.layers[1].get();
  history().begin_step(StepScope::kCells);
  history().note_layer_deleted(1);
  EXPECT_FALSE(project.layers[1]);
  ASSERT_EQ(history().end_step(), StepEnd::kKept);
  history().undo();
  EXPECT_EQ(project.layers[1].get(), grid);
}

// A fill keeps a bit for each cell of its bounds and the one value its
// region held; what it leaves is kept only when the cells differ (a pattern).
TEST_F(HistoryTest, AFillKeepsItsRegionAsABitACell) {
  map_builder::start_project(300, 40, 16, 16, 8);                   // 24,000 bytes a layer
  for (int x = 0; x < 300; x += 7) cell(0, x, 20) = block_cell(5);  // walls on one row
  history().clear();
  struct Case {
    const char* name;
    int16_t (*value)(int x, int y, int16_t old);
    size_t most_bytes;
  };
  const Case cases[] = {
      {"one value", [](int, int, int16_t) { return block_cell(2); }, 2000},
      {"a pattern", [](int x, int y, int16_t) { return block_cell(1 + (x * y) % 3); },
       2000 + 24000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    history().clear();
    std::fill_n(cells_of(0), 300 * 20, block_cell(0));
    const Document before = clone_document(project);
    history().begin_step(StepScope::kCells);
    fill_marked({0, 0, 300, 40}, c.value);
    ASSERT_EQ(history().end_step(), StepEnd::kKept);
    const Document after = clone_document(project);
    EXPECT_LE(history().bytes(), c.most_bytes);
    for (int round = 0; round < 2; ++round) {
      history().undo();
      EXPECT_TRUE(same_document(before));
      history().redo();
      EXPECT_TRUE(same_document(after));
    }
  }
}

// A resize keeps the old cells the new size drops, and nothing when it only
// grows.
TEST_F(HistoryTest, AResizeKeepsOnlyTheCellsItDrops) {
  history().begin_step(StepScope::kCells);
  resize_to(40, 30, 1, 1);
  ASSERT_EQ(history().end_step(), StepEnd::kKept);
  const size_t grown = history().bytes();
  EXPECT_LE(grown, 1024u);
  history().begin_step(StepScope::kCells);
  resize_to(36, 30, 2, 0);  // drops 4 x 30 cells of each of the three layers
  ASSERT_EQ(history().end_step(), StepEnd::kKept);
  EXPECT_GE(history().bytes() - grown, 3 * 4 * 30 * sizeof(int16_t));
  EXPECT_LE(history().bytes() - grown, 3 * 4 * 30 * sizeof(int16_t) + 1024);
}

// A resize undone or redone needs grids of the other size: without memory
// for them nothing changes, and the step can be moved over later.
TEST_F(HistoryTest, AResizeThatFindsNoMemoryForItsGridsChangesNothing) {
  const Document before = clone_document(project);
  ASSERT_EQ(step(case_named("a resize that grows")), StepEnd::kKept);
  const Document after = clone_document(project);
  history().set_grid_allocator([](size_t) { return CellBuffer(); });
  EXPECT_EQ(history().undo().result, StepMove::Result::kNoMemory);
  EXPECT_TRUE(same_document(after));
  EXPECT_TRUE(history().can_undo());
  history().set_grid_allocator(nullptr);
  ASSERT_EQ(history().undo().result, StepMove::Result::kMoved);
  EXPECT_TRUE(same_document(before));
  history().set_grid_allocator([](size_t) { return CellBuffer(); });
  EXPECT_EQ(history().redo().result, StepMove::Result::kNoMemory);
  EXPECT_TRUE(same_document(before));
  history().set_grid_allocator(nullptr);
}

// --- the budget ------------------------------------------------------------

TEST_F(HistoryTest, TheOldestStepsGoToKeepWithinTheBudget) {
  map_builder::start_project(512, 512, 16, 16, 8);  // half a megabyte a layer
  history().clear();
  history().set_budget(2 * kMegabyte);
  std::vector<Document> states;
  states.push_back(clone_document(project));
  for (int i = 0; i < 6; ++i) {
    history().begin_step(StepScope::kCells);
    write_area(0, {0, 0, 512, 512}, block_cell(i + 1));
    ASSERT_EQ(history().end_step(), StepEnd::kKept);
    states.push_back(clone_document(project));
    EXPECT_LE(history().bytes(), 2 * kMegabyte);
  }
  EXPECT_EQ(history().step_count(), 3u);
  while (history().can_undo()) history().undo();
  EXPECT_TRUE(same_document(states[3]));

  // A smaller budget drops more at once, the steps that could be redone first.
  history().redo();
  history().set_budget(kMegabyte);
  EXPECT_EQ(history().step_count(), 1u);
  EXPECT_FALSE(history().can_redo());
  EXPECT_LE(history().bytes(), kMegabyte);
  history().undo();
  EXPECT_TRUE(same_document(states[3]));
}

// A step larger than the whole budget is not kept, and neither are the
// steps before it: they could not be applied to the document any more.
TEST_F(HistoryTest, AStepLargerThanTheBudgetIsNotKeptNorAreTheOnesBeforeIt) {
  history().set_budget(kMegabyte);
  for (const bool told_at_once : {true, false}) {
    SCOPED_TRACE(told_at_once ? "one large area" : "many small ones");
    map_builder::start_project(1024, 1024, 16, 16, 8);  // 2 MB a layer
    history().clear();
    ASSERT_EQ(step(step_cases()[0]), StepEnd::kKept);
    history().begin_step(StepScope::kCells);
    if (told_at_once)
      write_area(0, {0, 0, 1024, 1000}, block_cell(3));
    else
      for (int y = 0; y < 1024; ++y) write_area(0, {0, y, 1024, 1}, block_cell(3));
    EXPECT_EQ(history().end_step(), StepEnd::kTooLarge);
    EXPECT_EQ(history().step_count(), 0u);
    EXPECT_EQ(history().bytes(), 0u);
    EXPECT_TRUE(history().unsaved_changes());
    EXPECT_EQ(cell(0, 1023, 999), block_cell(3));
  }
}

// With a budget of 0 the history keeps nothing, and still knows that the
// document changed.
TEST_F(HistoryTest, WithTheHistoryOffNothingIsKeptButChangesCount) {
  history().set_budget(0);
  EXPECT_EQ(step(case_named("a rectangle of cells")), StepEnd::kNotRecorded);
  EXPECT_EQ(history().step_count(), 0u);
  EXPECT_TRUE(history().unsaved_changes());
  history().mark_saved();
  EXPECT_EQ(step(case_named("colours")), StepEnd::kNotRecorded);  // told by the tables alone
  EXPECT_TRUE(history().unsaved_changes());
  history().mark_saved();
  history().begin_step(StepScope::kTables);
  project.view_y = 4;
  EXPECT_EQ(history().end_step(), StepEnd::kUnchanged);
  EXPECT_FALSE(history().unsaved_changes());
}

TEST(HistoryBudget, ComesFromWholeMegabytesOrIsTheDefault) {
  struct Case {
    const char* text;
    size_t megabytes;
  };
  const Case cases[] = {
      {nullptr, 256},
      {"", 256},
      {"64", 64},
      {"0", 0},
      {"007", 7},
      {"1x", 256},
      {"-5", 256},
      {" 8", 256},
      {"2.5", 256},
      {"1048576", 1048576},
      {"99999999999999999999", 1048576},
  };
  for (const Case& c : cases)
    EXPECT_EQ(history_budget_from_text(c.text), c.megabytes * kMegabyte)
        << (c.text ? c.text : "(none)");
}

// --- the document against its file ---------------------------------------------

// The document is unchanged after a load or a save until a step is made,
// again once the steps since are undone, and changed for good when the steps
// that led back to it are dropped.
TEST_F(HistoryTest, UnsavedChangesFollowTheStepsFromTheLastSave) {
  EXPECT_FALSE(history().unsaved_changes());
  step(step_cases()[0]);
  step(step_cases()[1]);
  EXPECT_TRUE(history().unsaved_changes());
  history().mark_saved();
  EXPECT_FALSE(history().unsaved_changes());

  history().undo();
  EXPECT_TRUE(history().unsaved_changes());
  history().redo();
  EXPECT_FALSE(history().unsaved_changes());
  step(step_cases()[2]);
  EXPECT_TRUE(history().unsaved_changes());
  history().undo();
  EXPECT_FALSE(history().unsaved_changes());

  // Back past the save and on another way: the saved document is gone.
  history().undo();
  step(step_cases()[3]);
  EXPECT_TRUE(history().unsaved_changes());
  history().undo();
  EXPECT_TRUE(history().unsaved_changes());

  history().clear();
  EXPECT_FALSE(history().unsaved_changes());
}

// reset_project, which every load and every new project starts with, forgets
// the steps of the project before.
TEST_F(HistoryTest, AResetProjectForgetsEveryStep) {
  step(step_cases()[0]);
  history().mark_saved();
  project.has_map_file = true;
  step(step_cases()[1]);
  history().begin_step(StepScope::kTables);
  reset_project();
  EXPECT_EQ(history().step_count(), 0u);
  EXPECT_FALSE(history().open());
  EXPECT_FALSE(history().unsaved_changes());
  EXPECT_FALSE(project.has_map_file);
}

}  // namespace
