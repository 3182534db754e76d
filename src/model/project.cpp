/*
 * Holds the single global project and the operations that empty it, rewind its animations, turn
 * map cells into block records, lay out error texts and shift bytes inside buffers. Nearly all of
 * them work directly on that shared project, reaching block, anim and frame data through the
 * bounds-checked record helpers. A cell resolves either straight to a block or through an anim
 * record and one of its frame entries. A separate revision counter lets pictures built from blocks
 * and graphics be recognised as stale.
 */
#include "model/project.h"

#include <cstring>
#include <string_view>

#include "model/history.h"
#include "model/records.h"

Project project;

// Indexed by the stored type, 0 to 6. The run-time types 7 to 9 lie past the end, so they must be
// turned back by reset_anims before a lookup here.
const char* const anim_type_names[kStoredAnimTypes] = {"NONE",  "LOOPF", "LOOPR", "ONCE",
                                                       "ONCEH", "PPFWD", "PPREV"};

// The order must follow ErrorCode, since the code is the index.
const char* const error_messages[kErrorCodes] = {
    "No error",
    "Couldn't load map file (missing, corrupt or not a map file?)",
    "Usage: Zorwick or Zorwick [mapfile]",
    "Map file too new, get a newer version of this editor",
    "Out of memory!",
    "Can't open file, invalid filename?",
    "Couldn't save map file (out of disk space, or empty map?)",
    "File name too long (255 characters at most)",
    "Can't make the backup (.BAK) of the old map, nothing saved",
    "Can't write in the map's folder, so no backup (.BAK) can be made: nothing saved",
    "File name too long for its backup (.BAK) name: use a shorter one",
};

AlertLines alert_lines(const char* message) {
  AlertLines out;
  std::string_view rest = message ? message : "";
  for (std::string& line : out.text) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.empty()) break;
    size_t take = rest.size();
    // The search covers 37 characters, so a space just after a full 36-character line still
    // counts. "File name too long (255 characters at most)" has its last such space at index 34,
    // giving "File name too long (255 characters" and then "at most)". Text left after the third
    // line is dropped.
    if (take > kAlertLineChars) {
      // The last space that leaves the line short enough; none: cut the word.
      const size_t space = rest.substr(0, kAlertLineChars + 1).rfind(' ');
      take = space == std::string_view::npos || space == 0 ? kAlertLineChars : space;
    }
    line.assign(rest.substr(0, take));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    rest.remove_prefix(take);
  }
  return out;
}

const char* error_message(int code) {
  return code > 0 && code < kErrorCodes ? error_messages[code] : "Unknown error";
}

AlertLines error_alert(int code) { return alert_lines(error_message(code)); }

int bytes_per_pixel(int depth) {
  switch (depth) {
    case 8:
      return 1;
    case 15:
    case 16:
      return 2;
    case 24:
      return 3;
    case 32:
      return 4;
    default:
      return 0;
  }
}

// For 16 x 16 blocks at depth 16 this is 16 x 16 x 2 = 512 bytes. An unset block size or an
// unknown depth gives 0, which graphic_pixels and graphics_capacity treat as no graphics.
int graphic_size() {
  if (project.block_width <= 0 || project.block_height <= 0) return 0;
  return project.block_width * project.block_height * bytes_per_pixel(project.map_depth);
}

namespace {
uint32_t blocks_and_graphics_revision_now = 0;
}

void blocks_or_graphics_changed() { ++blocks_and_graphics_revision_now; }

uint32_t blocks_and_graphics_revision() { return blocks_and_graphics_revision_now; }

void reset_project() {
  blocks_or_graphics_changed();
  // The steps were made on the project that goes now.
  history().clear();
  project.graphics.reset();
  project.blocks.reset();
  project.anim_area.reset();
  project.colour_map.reset();
  for (auto& layer : project.layers) layer.reset();
  project.anim_clipboard.reset();
  for (auto& brush : project.brushes) brush.reset();
  project.undo_cells.reset();

  project.current_brush = 0;
  project.brush_count = 0;
  project.map_width = project.map_height = 0;
  project.anim_strip_first = 0;
  project.block_width = project.block_height = 0;
  project.map_depth = 0;
  project.block_record_size = kBlockRecordSize;

  // Depends on screen_depth, which the reset leaves alone.
  set_ui_colours();
  project.current_anim = -1;
  project.preview_speed = 0;
  project.anim_count = 0;

  project.current_layer = 0;
  project.has_map_file = false;
  project.zoom_level = 0;
  // The cast limits the assignment to the author texts; the rest of the project is untouched.
  static_cast<AuthorInfo&>(project) = AuthorInfo{};
}

// Recounts the anims up to the end marker and rewinds each one. The loop also ends without a
// marker, because a slot outside the area counts as one.
void reset_anims() {
  if (!project.anim_area) return;
  project.anim_count = 0;
  for (int i = 0; !anim_slot_is_marker(i); ++i) {
    ++project.anim_count;
    AnimRecord a = anim_record(i);
    switch (a.type) {
      case kAnimPpFwdBackwardLeg:
        a.type = kAnimPpFwd;
        break;
      case kAnimPpRevForwardLeg:
        a.type = kAnimPpRev;
        break;
      case kAnimOnceFinished:
        a.type = kAnimOnce;
        break;
      default:
        break;
    }
    // Reverse types start on their last frame, 4 bytes before end_frame: with frames from -40 up
    // to -28, that is -32. Without frames the position stays at first_frame.
    a.current_frame = a.first_frame;
    if ((a.type == kAnimLoopR || a.type == kAnimPpRev) && a.first_frame != a.end_frame)
      a.current_frame = a.end_frame - 4;
    a.delay_counter = a.delay;
    store_anim_record(i, a);
  }
}

void set_ui_colours() {
  switch (project.screen_depth) {
    case 8:
      project.ui_paper_colour = 255;
      break;
    case 15:
      project.ui_paper_colour = 0x7FFF;
      break;
    case 16:
      project.ui_paper_colour = 0xFFFF;
      break;
    default:
      project.ui_paper_colour = 0xFFFFFF;
      break;
  }
  project.ui_ink_colour = 0;
}

// Allegro palette entries run from 0 to 63, so each 8-bit value loses its two low bits: 255
// becomes 63. The map must hold 768 bytes.
void colour_map_to_palette(const uint8_t* colour_map) {
  if (!colour_map) return;
  for (int i = 0; i < 256; ++i) {
    project.palette[i].r = colour_map[3 * i] >> 2;
    project.palette[i].g = colour_map[3 * i + 1] >> 2;
    project.palette[i].b = colour_map[3 * i + 2] >> 2;
  }
}

uint32_t swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

int parse_decimal(const char* text) {
  // Each character adds (code - 48) x 10^k, k its distance from the last
  // character; nothing is checked, so the caller's range checks decide.
  // The sum is clamped so that a long text cannot overflow.
  long long value = 0;
  for (const char* p = text; *p; ++p) {
    // "12" goes 1, then 1 x 10 + 2 = 12. A minus sign is just another character, worth 45 - 48 =
    // -3, so "-5" gives -25. Empty text gives 0.
    value = value * 10 + (static_cast<unsigned char>(*p) - 48);
    if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
    if (value < -0x7FFFFFFF) return -0x7FFFFFFF;
  }
  return static_cast<int>(value);
}

namespace {

// Bytes in [start, end); an empty or reversed range is 0, so no move can run
// outside it.
size_t range_size(const uint8_t* start, const uint8_t* end) {
  return start && end > start ? static_cast<size_t>(end - start) : 0;
}

}  // namespace

// Moves the range up by count and drops what passes the end: with 10 bytes and a count of 4, bytes
// 0..5 land on 4..9. The gap keeps its old bytes.
void open_gap(uint8_t* start, uint8_t* end, size_t count) {
  const size_t span = range_size(start, end);
  if (count >= span) return;
  std::memmove(start + count, start, span - count);
}

void open_gap_cleared(uint8_t* start, uint8_t* end, size_t count) {
  const size_t span = range_size(start, end);
  // With count cut to the whole range, open_gap moves nothing and the memset below clears it all.
  if (count > span) count = span;
  open_gap(start, end, count);
  if (count) std::memset(start, 0, count);
}

void close_gap(uint8_t* start, uint8_t* end, size_t count) {
  const size_t span = range_size(start, end);
  if (count >= span) return;
  // The last count bytes keep their old values; close_gap_cleared zeroes them.
  std::memmove(start, start + count, span - count);
}

void close_gap_cleared(uint8_t* start, uint8_t* end, size_t count) {
  const size_t span = range_size(start, end);
  if (count > span) count = span;
  close_gap(start, end, count);
  if (count) std::memset(end - count, 0, count);
}

BlockRecord cell_static_block(int16_t cell) {
  if (cell >= 0) return block_at_offset(cell);
  // Cell -32 names anim 32 / 16 - 1 = 1. Its reference entry, just below the first frame, holds a
  // block offset, so the result does not depend on the stepping.
  const AnimRecord a = anim_record(cell_anim_number(cell));
  return block_at_offset(frame_entry(a.first_frame - 4));
}

BlockRecord cell_animated_block(int16_t cell) {
  if (cell >= 0) return block_at_offset(cell);
  const AnimRecord a = anim_record(cell_anim_number(cell));
  // An anim that is off, finished or without frames shows its reference block, as in
  // cell_static_block; otherwise current_frame picks the entry.
  if (a.type == kAnimNone || a.type == kAnimOnceFinished || a.first_frame == a.end_frame)
    return block_at_offset(frame_entry(a.first_frame - 4));
  return block_at_offset(frame_entry(a.current_frame));
}
