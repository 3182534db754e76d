// A small project for the anim tests: a 4 x 3 map with layers 0 and 2, brush
// 3 (4 x 2), a block array whose block n carries n in user1 (so the block an
// anim shows can be read back through cell_animated_block), and an anim area
// laid out the way a loaded file lays it out.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/project.h"
#include "model/records.h"

struct AnimDef {
  uint8_t type = ANIM_NONE;
  int8_t delay = 0;
  int reference = 0;
  std::vector<int> frames;  // block numbers
  uint8_t user_byte = 0;
};

// What an anim shows and holds, by block numbers.
struct AnimContent {
  uint8_t type;
  int8_t delay;
  uint8_t user_byte;
  int reference;
  std::vector<int> frames;
  bool operator==(const AnimContent&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const AnimContent& a) {
  os << "{type " << int(a.type) << ", delay " << int(a.delay) << ", user " << int(a.user_byte)
     << ", ref " << a.reference << ", frames";
  for (int f : a.frames) os << ' ' << f;
  return os << '}';
}

// Lays out an existing anim area as a loaded file has it: the records from
// the top, the end marker, then the frame lists packed below it in anim
// order; then puts every anim into its starting state (reset_anims).
inline void build_anim_area(const std::vector<AnimDef>& defs) {
  uint8_t* area = project.anim_area.get();
  std::memset(area, 0, kAnimAreaSize);
  const int n = static_cast<int>(defs.size());
  area[anim_record_offset(n)] = kAnimEndMarker;
  int32_t below = -kAnimRecordSize * (n + 1);  // frame position of the marker
  for (int i = 0; i < n; ++i) {
    const AnimDef& s = defs[i];
    const int32_t length = 4 * static_cast<int32_t>(s.frames.size() + 1);
    const int32_t reference = below - length;
    store_frame_entry(reference, s.reference * kBlockRecordSize);
    for (size_t k = 0; k < s.frames.size(); ++k)
      store_frame_entry(reference + 4 + 4 * static_cast<int32_t>(k),
                        s.frames[k] * kBlockRecordSize);
    AnimRecord r{};
    r.type = s.type;
    r.delay = s.delay;
    r.user_byte = s.user_byte;
    r.first_frame = reference + 4;
    r.end_frame = below;
    store_anim_record(i, r);
    below = reference;
  }
  reset_anims();
}

// What anim i holds, by block numbers.
inline AnimContent anim_content(int i) {
  const AnimRecord a = anim_record(i);
  AnimContent c{
      a.type, a.delay, a.user_byte, frame_entry(a.first_frame - 4) / kBlockRecordSize, {}};
  for (int32_t p = a.first_frame; p < a.end_frame; p += 4)
    c.frames.push_back(frame_entry(p) / kBlockRecordSize);
  return c;
}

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
    for (int layer : {0, 2}) project.layers[layer].reset(new int16_t[kCells]());
    project.current_cells = project.layers[0].get();
    project.brushes[kBrush].reset(new int16_t[2 + kBrushCells]());
    project.brushes[kBrush][0] = kBrushWidth;
    project.brushes[kBrush][1] = kBrushHeight;
    project.anim_area.reset(new uint8_t[kAnimAreaSize]());
    project.anim_area[kAnimTopSlot] = kAnimEndMarker;
    project.anim_count = 0;
    project.frame_insert_pos = 0;  // working state the reset leaves alone
  }
  void TearDown() override { reset_project(); }

  void build_anims(const std::vector<AnimDef>& defs) { build_anim_area(defs); }

  // n anims with no frames, reference block i + 1 for anim i.
  void build_plain_anims(int n) {
    std::vector<AnimDef> defs(n);
    for (int i = 0; i < n; ++i) defs[i].reference = i + 1;
    build_anims(defs);
  }

  static AnimContent content(int i) { return anim_content(i); }
  static std::vector<AnimContent> all_content() {
    std::vector<AnimContent> all;
    for (int i = 0; !anim_slot_is_marker(i); ++i) all.push_back(content(i));
    return all;
  }
  static AnimContent def_content(const AnimDef& s) {
    return {s.type, s.delay, s.user_byte, s.reference, s.frames};
  }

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
