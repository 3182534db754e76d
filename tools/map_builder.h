// Builds projects in the model from code, for our own programs that make map
// files (the example map, the fuzzer's seeds), the benchmark and the tests.
// It lays the buffers out exactly as the editor keeps them: zeroed buffers,
// the anim area's records on top, then the end marker, then the frame lists
// packed below it with the newest anim's list directly under the marker.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/project.h"
#include "model/records.h"

namespace map_builder {

// An open project with graphic 0 and block structure 0 (both zero), an
// empty anim list and layer 0 full of block 0. Colour 255 is white.
inline void start_project(int map_width, int map_height, int block_width, int block_height,
                          int depth) {
  reset_project();
  project.map_width = static_cast<int16_t>(map_width);
  project.map_height = static_cast<int16_t>(map_height);
  project.block_width = static_cast<int16_t>(block_width);
  project.block_height = static_cast<int16_t>(block_height);
  project.map_depth = project.screen_depth = static_cast<int16_t>(depth);
  set_ui_colours();
  project.colour_map.reset(new uint8_t[kColourMapSize]());
  std::memset(project.colour_map.get() + 3 * 255, 255, 3);
  project.graphics.reset(new uint8_t[kGraphicsStoreSize]());
  project.blocks.reset(new uint8_t[kBlockArraySize]());
  project.anim_area.reset(new uint8_t[kAnimAreaSize]());
  project.anim_area[kAnimTopSlot] = kAnimEndMarker;
  project.layers[0].reset(new int16_t[layer_cell_count()]());
  project.current_cells = project.layers[0].get();
  project.current_layer = 0;
  project.graphic_count = 1;
  project.block_count = 1;
  project.current_block = 0;
  project.current_anim = -1;
  project.anim_count = 0;
}

// Appends a graphic and returns its pixels to be drawn into; `offset` gets
// the byte offset block records use to name it.
inline uint8_t* add_graphic(int32_t* offset = nullptr) {
  const int32_t at = project.graphic_count * graphic_size();
  ++project.graphic_count;
  if (offset) *offset = at;
  return project.graphics.get() + at;
}

// Appends a block structure and returns its number.
inline int add_block(const BlockRecord& r) {
  store_block_record(project.block_count, r);
  return project.block_count++;
}

struct Anim {
  uint8_t type = ANIM_NONE;
  int8_t delay = 3;
  int reference = 0;        // block structure shown where the anim does not run
  std::vector<int> frames;  // block structure numbers
};

// Replaces the anim list.
inline void set_anims(const std::vector<Anim>& anims) {
  std::memset(project.anim_area.get(), 0, kAnimAreaSize);
  const int n = static_cast<int>(anims.size());
  project.anim_area[anim_record_offset(n)] = kAnimEndMarker;
  int32_t below = -16 * (n + 1);  // frame position of the lowest byte used so far
  for (int i = n - 1; i >= 0; --i) {
    const Anim& a = anims[i];
    const int32_t reference = below - 4 * static_cast<int32_t>(a.frames.size() + 1);
    store_frame_entry(reference, a.reference * kBlockRecordSize);
    for (size_t f = 0; f < a.frames.size(); ++f)
      store_frame_entry(reference + 4 + 4 * static_cast<int32_t>(f),
                        a.frames[f] * kBlockRecordSize);
    AnimRecord r{};
    r.type = a.type;
    r.delay = r.delay_counter = a.delay;
    r.first_frame = r.current_frame = reference + 4;
    r.end_frame = below;
    store_anim_record(i, r);
    below = reference;
  }
  reset_anims();
}

// Creates layer k (1..7), every cell block 0.
inline int16_t* add_layer(int k) {
  project.layers[k].reset(new int16_t[layer_cell_count()]());
  return project.layers[k].get();
}

// Brush `slot` (1..8) of width x height cells, row by row; missing cells are 0.
inline void set_brush(int slot, int width, int height, const std::vector<int16_t>& cells) {
  const size_t count = static_cast<size_t>(width) * height;
  BrushBuffer b(new int16_t[count + 2]());
  b[0] = static_cast<int16_t>(width);
  b[1] = static_cast<int16_t>(height);
  std::memcpy(b.get() + 2, cells.data(), 2 * std::min(count, cells.size()));
  project.brushes[slot] = std::move(b);
}

}  // namespace map_builder
