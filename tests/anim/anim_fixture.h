// A small project for the anim tests: a 4 x 3 map with layers 0 and 2, brush
// 3 (4 x 2), a block array whose block n carries n in user1 (so the block an
// anim shows can be read back through cell_animated_block), and an anim area
// built by the map builder, laid out as the editor lays it out.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "mapkit/map_builder.h"
#include "model/project.h"
#include "model/records.h"

// An anim by block numbers, as built and as read back.
using AnimDef = map_builder::Anim;
using map_builder::anim_content;

class AnimAreaTest : public ::testing::Test {
 protected:
  static constexpr int kMapWidth = 4;
  static constexpr int kMapHeight = 3;
  static constexpr int kCells = kMapWidth * kMapHeight;
  static constexpr int kBrush = 3;
  static constexpr int kBrushWidth = 4;
  static constexpr int kBrushHeight = 2;
  static constexpr int kBrushCells = kBrushWidth * kBrushHeight;

  void SetUp() override {
    reset_project();
    project.map_width = kMapWidth;
    project.map_height = kMapHeight;
    project.block_width = project.block_height = 16;
    project.map_depth = project.screen_depth = 8;
    project.screen_width = 320;
    project.screen_height = 200;
    project.blocks.reset(new uint8_t[kBlockArraySize]());
    for (int n = 0; n < kMaxBlocks; ++n) {
      BlockRecord r{};
      r.user1 = static_cast<uint32_t>(n);
      store_block_record(n, r);
    }
    project.block_count = kMaxBlocks;
    for (int layer : {0, 2}) map_builder::add_layer(layer);
    project.current_layer = 0;
    map_builder::set_brush(kBrush, kBrushWidth, kBrushHeight, std::vector<int16_t>{});
    map_builder::set_anims({});
    project.frame_insert_pos = 0;  // working state the reset leaves alone
  }
  void TearDown() override { reset_project(); }

  static void build_anims(const std::vector<AnimDef>& defs) { map_builder::set_anims(defs); }

  // n anims with no frames, reference block i + 1 for anim i.
  static void build_plain_anims(int n) {
    std::vector<AnimDef> defs(n);
    for (int i = 0; i < n; ++i) defs[i].reference = i + 1;
    build_anims(defs);
  }

  static AnimDef content(int i) { return map_builder::anim_content(i); }
  static std::vector<AnimDef> all_content() { return map_builder::anim_contents(); }

  // The block anim i shows now, by the rule the map view uses while anims run.
  static int shown_block(int i) {
    return static_cast<int>(cell_animated_block(anim_cell(i)).user1);
  }

  // Every cell of layer 0, layer 2 and the brush, in that order.
  static std::vector<int16_t> all_cells() {
    std::vector<int16_t> v;
    for (int layer : {0, 2})
      v.insert(v.end(), project.layers[layer].get(), project.layers[layer].get() + kCells);
    const int16_t* brush = brush_cells(project.brushes[kBrush]);
    v.insert(v.end(), brush, brush + kBrushCells);
    return v;
  }
  // `values` as put_cells lays them out: layer 0, layer 2 reversed, the
  // brush, each padded with block cells 32; all_cells reads them back so.
  static std::vector<int16_t> placed_cells(const std::vector<int16_t>& values) {
    std::vector<int16_t> layer(kCells, 32);
    std::copy_n(values.begin(), std::min<size_t>(values.size(), kCells), layer.begin());
    std::vector<int16_t> v = layer;
    v.insert(v.end(), layer.rbegin(), layer.rend());
    v.insert(v.end(), layer.begin(), layer.begin() + kBrushCells);
    return v;
  }
  static void put_cells(const std::vector<int16_t>& values) {
    const std::vector<int16_t> v = placed_cells(values);
    std::copy_n(v.begin(), kCells, project.layers[0].get());
    std::copy_n(v.begin() + kCells, kCells, project.layers[2].get());
    std::copy_n(v.begin() + 2 * kCells, kBrushCells, brush_cells(project.brushes[kBrush]));
  }

  static std::vector<uint8_t> area_bytes() {
    return {project.anim_area.get(), project.anim_area.get() + kAnimAreaSize};
  }
};
