/*
 * Fills the global `project` with known content and reads it back in a form that is easy to
 * compare. Most functions write straight into that shared state, so sizes come first: the graphic
 * size and the layer cell count must be settled before the buffers that depend on them are made or
 * indexed. Anims and cells each have a writer and a matching reader, which turn plain block
 * numbers or characters into stored values and back. Where a capacity is checked, the check comes
 * before the stores are touched, and exceeding it throws std::length_error.
 */
#include "mapkit/map_builder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <ostream>
#include <stdexcept>

#include "model/empty_project.h"

namespace map_builder {

void set_sizes(int screen_width, int screen_height, int panel_height, int block_width,
               int block_height, int depth) {
  project.screen_width = static_cast<int16_t>(screen_width);
  project.screen_height = static_cast<int16_t>(screen_height);
  project.panel_height = static_cast<int16_t>(panel_height);
  project.block_width = static_cast<int16_t>(block_width);
  project.block_height = static_cast<int16_t>(block_height);
  project.map_depth = project.screen_depth = static_cast<int16_t>(depth);
  set_ui_colours();
}

// create_empty_project runs last, when the block size, depth and map size are all in place. Its
// non-zero result is turned into std::bad_alloc.
void start_project(int map_width, int map_height, int block_width, int block_height, int depth) {
  reset_project();  // which leaves the screen sizes as they were
  set_sizes(project.screen_width, project.screen_height, project.panel_height, block_width,
            block_height, depth);
  project.map_width = static_cast<int16_t>(map_width);
  project.map_height = static_cast<int16_t>(map_height);
  if (create_empty_project() != 0) throw std::bad_alloc();
}

// The offset is the count before the increment times the graphic size: with two graphics of 256
// bytes, the new one starts at 512. The pointer is into the project's own store, so it dangles
// once set_solid_blocks replaces that store.
uint8_t* add_graphic(int32_t* offset) {
  if (project.graphic_count >= graphics_capacity())
    throw std::length_error("map_builder: the graphics store is full");
  const int32_t at = project.graphic_count * graphic_size();
  ++project.graphic_count;
  if (offset) *offset = at;
  return project.graphics.get() + at;
}

int add_block(const BlockRecord& r) {
  if (project.block_count >= kMaxBlocks)
    throw std::length_error("map_builder: the block array is full");
  store_block_record(project.block_count, r);
  return project.block_count++;
}

void set_solid_blocks(int count, int first_colour) {
  const int size = graphic_size();
  // The max keeps a graphic size of zero from dividing by zero.
  if (count > kMaxBlocks || count > kGraphicsStoreSize / std::max(size, 1))
    throw std::length_error("map_builder: too many solid blocks");
  project.graphics.reset(new uint8_t[kGraphicsStoreSize]());
  project.blocks.reset(new uint8_t[kBlockArraySize]());
  for (int n = 0; n < count; ++n) {
    // Colours wrap at a byte: with first_colour 250, graphic 10 gets 260 & 0xFF, which is 4.
    std::memset(project.graphics.get() + n * size, (first_colour + n) & 0xFF, size);
    BlockRecord r{};
    r.bg_offset = n * size;
    store_block_record(n, r);
  }
  project.graphic_count = project.block_count = static_cast<int16_t>(count);
}

int16_t* add_layer(int k) {
  project.layers[k].reset(new int16_t[layer_cell_count()]());
  return project.layers[k].get();
}

std::ostream& operator<<(std::ostream& os, const Anim& a) {
  // The casts make the byte-sized fields print as numbers; a stream would write them as
  // characters.
  os << "{type " << int(a.type) << ", delay " << int(a.delay) << ", user " << int(a.user_byte)
     << ", ref " << a.reference << ", frames";
  for (int f : a.frames) os << ' ' << f;
  return os << '}';
}

void set_anims(const std::vector<Anim>& anims) {
  const int n = static_cast<int>(anims.size());
  // Counts what the loop below will use: one record for each anim and one for the marker, then
  // four bytes for each frame and for the reference entry of each list.
  size_t bytes = kAnimRecordSize * (anims.size() + 1);
  for (const Anim& a : anims) bytes += 4 * (a.frames.size() + 1);
  if (bytes > kAnimAreaSize) throw std::length_error("map_builder: the anims overflow the area");

  if (!project.anim_area) project.anim_area.reset(new uint8_t[kAnimAreaSize]);
  std::memset(project.anim_area.get(), 0, kAnimAreaSize);
  project.anim_area[anim_record_offset(n)] = kAnimEndMarker;
  // From the last anim down to anim 0, each list directly under the one
  // before, the way new_anim stacks them.
  int32_t below = -kAnimRecordSize * (n + 1);  // frame position of the lowest byte used so far
  for (int i = n - 1; i >= 0; --i) {
    const Anim& a = anims[i];
    // The list has one entry more than the frames. With three frames and `below` at -100, the
    // reference goes to -116, the frames to -112, -108 and -104, and end_frame is -100, just past
    // the last.
    const int32_t reference = below - 4 * static_cast<int32_t>(a.frames.size() + 1);
    // Entries hold byte offsets into the block array, hence the factor; anim_content divides it
    // out again.
    store_frame_entry(reference, a.reference * kBlockRecordSize);
    for (size_t f = 0; f < a.frames.size(); ++f)
      store_frame_entry(reference + 4 + 4 * static_cast<int32_t>(f),
                        a.frames[f] * kBlockRecordSize);
    AnimRecord r{};
    r.type = a.type;
    r.delay = r.delay_counter = a.delay;
    r.user_byte = a.user_byte;
    r.first_frame = r.current_frame = reference + 4;
    r.end_frame = below;
    store_anim_record(i, r);
    below = reference;
  }
  reset_anims();
}

Anim anim_content(int i) {
  const AnimRecord r = anim_record(i);
  Anim a;
  a.type = r.type;
  a.delay = r.delay;
  a.user_byte = r.user_byte;
  // The reference entry sits right before the first frame, outside the playing range. An anim
  // without frames has first_frame equal to end_frame, so the loop adds nothing.
  a.reference = frame_entry(r.first_frame - 4) / kBlockRecordSize;
  for (int32_t p = r.first_frame; p < r.end_frame; p += 4)
    a.frames.push_back(frame_entry(p) / kBlockRecordSize);
  return a;
}

std::vector<Anim> anim_contents() {
  std::vector<Anim> all;
  // The marker alone ends the walk, not anim_count, so the list must have one.
  for (int i = 0; !anim_slot_is_marker(i); ++i) all.push_back(anim_content(i));
  return all;
}

int16_t cell_from_char(char c) {
  if (c == '!') return -1;
  if (c >= 'a' && c <= 'z') return anim_cell(c - 'a');
  return block_cell(c - '0');
}

// Block cells are multiples of 32 and anim cells negative multiples of 16, so 64 reads '2', while
// 320 (block 10) and 40 read '?'. The -1 test has to come first, or the mark would read '?' as
// well.
char char_from_cell(int16_t v) {
  if (v == -1) return '!';
  if (v < 0) return v % 16 == 0 ? static_cast<char>('a' + cell_anim_number(v)) : '?';
  return v % 32 == 0 && v / 32 <= 9 ? static_cast<char>('0' + v / 32) : '?';
}

// The first row sets the width: longer rows are cut to it and shorter ones leave block 0 in the
// rest. The map size must be set before add_layer, which allocates by it.
void set_layer(const Rows& rows) {
  project.map_width = static_cast<int16_t>(rows.empty() ? 0 : rows[0].size());
  project.map_height = static_cast<int16_t>(rows.size());
  project.current_layer = 0;
  add_layer(0);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size() && x < static_cast<size_t>(project.map_width); ++x)
      project.current_cells()[y * project.map_width + x] = cell_from_char(rows[y][x]);
}

Rows layer_rows() {
  Rows rows(project.map_height, std::string(project.map_width, ' '));
  for (int y = 0; y < project.map_height; ++y)
    for (int x = 0; x < project.map_width; ++x)
      rows[y][x] = char_from_cell(project.current_cells()[y * project.map_width + x]);
  return rows;
}

// The buffer starts with width and height, then the cells, so a 2 x 2 brush takes six values.
// Surplus cells are dropped.
void set_brush(int slot, int width, int height, const std::vector<int16_t>& cells) {
  const size_t count = static_cast<size_t>(width) * height;
  BrushBuffer b(new int16_t[count + 2]());
  b[0] = static_cast<int16_t>(width);
  b[1] = static_cast<int16_t>(height);
  std::copy_n(cells.begin(), std::min(count, cells.size()), b.get() + 2);
  project.brushes[slot] = std::move(b);
}

// Every character becomes a cell, so rows follow each other without a separator: "012345" fills a
// 3 x 2 brush.
void set_brush(int slot, int width, int height, std::string_view text) {
  std::vector<int16_t> cells;
  for (char c : text) cells.push_back(cell_from_char(c));
  set_brush(slot, width, height, cells);
}

// The 15 and 16-bit pixels are stored high byte first: 0x7C1F is five bits each of red, green and
// blue with green zero, and 0xF81F is the same pink with six green bits. Any depth not listed gets
// the four-byte form.
std::vector<uint8_t> stored_transparent_pixel(int depth, uint8_t spare) {
  switch (depth) {
    case 8:
      return {0x00};
    case 15:
      return {0x7C, 0x1F};
    case 16:
      return {0xF8, 0x1F};
    case 24:
      return {0xFF, 0x00, 0xFF};
    default:
      return {spare, 0xFF, 0x00, 0xFF};
  }
}

}  // namespace map_builder
