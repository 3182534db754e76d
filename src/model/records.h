// Typed, bounds-checked access to the records inside the project's byte
// buffers. Every load and store goes through memcpy, so alignment and aliasing
// never matter, and every index is checked against the buffer it names: a bad
// index reads as zeros and writes nothing, instead of touching foreign memory.
#pragma once

#include <cstdint>
#include <cstring>

#include "model/project.h"

// Little-endian loads and stores (the host is little-endian, as the file is).
inline int32_t load_i32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline int16_t load_i16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void store_i32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

// --- block records -------------------------------------------------------

inline bool block_index_valid(int n) { return n >= 0 && n < kMaxBlocks; }

// Record n of the block array (0..2047); zeros when absent or out of range.
inline BlockRecord block_record(int n) {
  BlockRecord r{};
  if (project.blocks && block_index_valid(n))
    std::memcpy(&r, project.blocks.get() + n * kBlockRecordSize, sizeof r);
  return r;
}
inline void store_block_record(int n, const BlockRecord& r) {
  if (project.blocks && block_index_valid(n))
    std::memcpy(project.blocks.get() + n * kBlockRecordSize, &r, sizeof r);
}
// The record a byte offset (block number x 32) names.
inline BlockRecord block_at_offset(int32_t offset) {
  if (offset < 0 || offset % kBlockRecordSize != 0) return BlockRecord{};
  return block_record(offset / kBlockRecordSize);
}

// --- anim area -----------------------------------------------------------

// Area offset of anim i's record: anim 0 is the last 16 bytes.
inline int anim_record_offset(int i) { return kAnimTopSlot - kAnimRecordSize * i; }
inline bool anim_index_valid(int i) { return i >= 0 && i < kAnimAreaSize / kAnimRecordSize; }

inline AnimRecord anim_record(int i) {
  AnimRecord r{};
  if (project.anim_area && anim_index_valid(i))
    std::memcpy(&r, project.anim_area.get() + anim_record_offset(i), sizeof r);
  return r;
}
inline void store_anim_record(int i, const AnimRecord& r) {
  if (project.anim_area && anim_index_valid(i))
    std::memcpy(project.anim_area.get() + anim_record_offset(i), &r, sizeof r);
}
// True when slot i holds the end marker (or lies outside the area).
inline bool anim_slot_is_marker(int i) {
  if (!project.anim_area || !anim_index_valid(i)) return true;
  return project.anim_area[anim_record_offset(i)] == kAnimEndMarker;
}

// A frame position names the 4-byte entry at area start + 65,536 + position.
inline bool frame_position_valid(int32_t pos) {
  return pos <= -4 && pos >= -kAnimAreaSize && pos % 4 == 0;
}
inline int32_t frame_entry(int32_t pos) {
  if (!project.anim_area || !frame_position_valid(pos)) return 0;
  return load_i32(project.anim_area.get() + kAnimAreaSize + pos);
}
inline void store_frame_entry(int32_t pos, int32_t value) {
  if (project.anim_area && frame_position_valid(pos))
    store_i32(project.anim_area.get() + kAnimAreaSize + pos, value);
}

// --- cells ---------------------------------------------------------------

inline bool cell_is_anim(int16_t cell) { return cell < 0; }
inline int cell_anim_number(int16_t cell) { return (-cell / 16) - 1; }
inline int cell_block_number(int16_t cell) { return cell / kBlockRecordSize; }
inline int16_t block_cell(int block) { return static_cast<int16_t>(block * kBlockRecordSize); }
inline int16_t anim_cell(int anim) { return static_cast<int16_t>(-16 * (anim + 1)); }

// Cells of one layer of a document, the open project's by default.
inline size_t layer_cell_count(const Document& d = project) {
  return static_cast<size_t>(d.map_width > 0 ? d.map_width : 0) *
         static_cast<size_t>(d.map_height > 0 ? d.map_height : 0);
}

// Brush buffers: [0] width, [1] height, then the cells.
inline int brush_width(const BrushBuffer& b) { return b ? b[0] : 0; }
inline int brush_height(const BrushBuffer& b) { return b ? b[1] : 0; }
// The int16 values of a brush buffer, its width and height included.
inline size_t brush_values(const BrushBuffer& b) {
  const int w = brush_width(b), h = brush_height(b);
  return b ? 2 + (w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0) : 0;
}
inline int16_t* brush_cells(const BrushBuffer& b) { return b ? b.get() + 2 : nullptr; }

// --- graphics ------------------------------------------------------------

// Pixels of the graphic at a byte offset, or nullptr when the graphic would
// not lie wholly inside the store.
inline const uint8_t* graphic_pixels(int32_t offset) {
  const int size = graphic_size();
  if (!project.graphics || offset < 0 || size <= 0 || offset > kGraphicsStoreSize - size)
    return nullptr;
  return project.graphics.get() + offset;
}
inline uint8_t* graphic_pixels_mut(int32_t offset) {
  return const_cast<uint8_t*>(graphic_pixels(offset));
}
// How many graphics fit in the store at the current graphic size.
inline int graphics_capacity() {
  const int size = graphic_size();
  return size > 0 ? kGraphicsStoreSize / size : 0;
}
