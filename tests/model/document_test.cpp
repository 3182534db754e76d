// The document as a value: a copy shares nothing with the project, equality
// sees every byte a map file stores, and a held copy puts the project back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "map_file_fixture.h"
#include "model/map_file.h"
#include "model/project.h"
#include "model/records.h"

namespace {

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override { map_test::make_sample_project(); }
  void TearDown() override { reset_project(); }
};

const Document& open_document() { return project; }

TEST_F(DocumentTest, ACloneEqualsTheProjectAndSharesNoBuffer) {
  const Document copy = clone_document(project);
  EXPECT_TRUE(copy == open_document());

  const auto separate = [](const auto& a, const auto& b) { return !a || a.get() != b.get(); };
  EXPECT_TRUE(copy.graphics && separate(copy.graphics, project.graphics));
  EXPECT_TRUE(copy.blocks && separate(copy.blocks, project.blocks));
  EXPECT_TRUE(copy.anim_area && separate(copy.anim_area, project.anim_area));
  EXPECT_TRUE(copy.colour_map && separate(copy.colour_map, project.colour_map));
  for (int k = 0; k < kLayerCount; ++k) {
    EXPECT_EQ(copy.layers[k] != nullptr, project.layers[k] != nullptr) << "layer " << k;
    EXPECT_TRUE(separate(copy.layers[k], project.layers[k])) << "layer " << k;
  }
  for (int k = 0; k <= kBrushSlots; ++k) {
    EXPECT_EQ(copy.brushes[k] != nullptr, project.brushes[k] != nullptr) << "brush " << k;
    EXPECT_TRUE(separate(copy.brushes[k], project.brushes[k])) << "brush " << k;
  }
  EXPECT_STREQ(copy.project_info_3, "third line");
}

// Each change, made to a copy, tells it from the project: every field, the
// last byte of every buffer (not only the bytes the counts use), a buffer
// present or absent, and every brush's size and cells.
TEST_F(DocumentTest, AnyDifferenceAFileWouldStoreMakesThemUnequal) {
  struct Case {
    const char* name;
    std::function<void(Document&)> change;
  };
  const Case cases[] = {
      {"map height", [](Document& d) { d.map_height = 9; }},
      {"graphic count", [](Document& d) { d.graphic_count = 3; }},
      {"view", [](Document& d) { d.view_y = 2; }},
      {"current anim", [](Document& d) { d.current_anim = 0; }},
      {"stored brush count", [](Document& d) { d.brush_count = 5; }},
      {"panel height", [](Document& d) { d.panel_height = 32; }},
      {"author text", [](Document& d) { d.project_info_2[0] = 'x'; }},
      {"last byte of the graphics store",
       [](Document& d) { d.graphics[kGraphicsStoreSize - 1] = 1; }},
      {"last byte of the block array", [](Document& d) { d.blocks[kBlockArraySize - 1] = 1; }},
      {"first byte of the anim area", [](Document& d) { d.anim_area[0] = 1; }},
      {"last colour", [](Document& d) { d.colour_map[kColourMapSize - 1] = 0; }},
      {"no colour map", [](Document& d) { d.colour_map.reset(); }},
      {"last cell of layer 2", [](Document& d) { d.layers[2][199] = 0; }},
      {"layer 2 absent", [](Document& d) { d.layers[2].reset(); }},
      {"layer 5 present, all block 0",
       [](Document& d) { d.layers[5] = std::make_unique<int16_t[]>(200); }},
      {"a brush's last cell", [](Document& d) { d.brushes[5][4] = 32; }},
      {"a brush's shape", [](Document& d) { std::swap(d.brushes[5][0], d.brushes[5][1]); }},
      {"a brush slot emptied", [](Document& d) { d.brushes[2].reset(); }},
  };
  for (const Case& c : cases) {
    Document copy = clone_document(project);
    c.change(copy);
    EXPECT_FALSE(copy == open_document()) << c.name;
    EXPECT_FALSE(open_document() == copy) << c.name;
  }
}

// What no file stores does not count: the bytes after an author text's end,
// and all of the working state beside the document.
TEST_F(DocumentTest, WhatNoFileStoresDoesNotCount) {
  const Document copy = clone_document(project);
  std::memset(project.author_name + 4, 'z', kAuthorFieldLen - 4);
  project.current_layer = 2;
  project.current_brush = 5;
  project.screen_depth = 8;
  project.undo_cells = std::make_unique<int16_t[]>(200);
  std::strcpy(project.map_file_name, "elsewhere.fmp");
  EXPECT_TRUE(copy == open_document());
}

TEST_F(DocumentTest, BuffersAbsentFromBothAreEqual) {
  reset_project();
  const Document empty = clone_document(project);
  EXPECT_FALSE(empty.graphics || empty.colour_map || empty.layers[0] || empty.brushes[1]);
  EXPECT_TRUE(empty == open_document());
}

// A held copy brings the project back whole after edits that replace and
// drop buffers: the current layer's cells are the restored grid, and the
// project saves to the bytes it saved to before the edits.
TEST_F(DocumentTest, AHeldCopyRestoresTheProject) {
  const map_test::ScratchDir dir;
  const map_test::Bytes before = map_test::save_to(dir / "before.fmp");
  const Document held = clone_document(project);
  project.current_layer = 2;
  project.current_cells()[7] = block_cell(3);
  project.layers[2].reset();
  project.layers[4] = std::make_unique<int16_t[]>(200);
  project.brushes[5].reset();
  project.graphics[100] ^= 0xFF;
  std::strcpy(project.author_name, "Bob");
  ASSERT_FALSE(held == open_document());

  static_cast<Document&>(project) = clone_document(held);
  blocks_or_graphics_changed();
  EXPECT_TRUE(held == open_document());
  ASSERT_NE(project.current_cells(), nullptr);
  EXPECT_EQ(project.current_cells(), project.layers[2].get());
  EXPECT_EQ(project.current_cells()[7], 0);
  EXPECT_EQ(project.current_cells()[5], 4 * 32);
  EXPECT_EQ(map_test::save_to(dir / "after.fmp"), before);
}

}  // namespace
