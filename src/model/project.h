// The one open project: the document its map file holds, and the working
// state the screens share beside it. Nothing here polls input, shows a
// dialog or draws.
//
// References stay byte offsets, exactly as the map file stores them:
//   - a cell holds block number x 32, or -16 x (anim number + 1);
//   - a block record holds byte offsets of graphics in the graphics store;
//   - an anim record holds frame positions counted from the end of the anim area;
//   - a frame entry holds block number x 32.
// Read and write records through the helpers in model/records.h, never by
// casting buffer pointers, so that no offset out of a file can reach outside a
// buffer.
#pragma once

// Allegro's palette type only, for the palette made from the colour map.
#include <allegro/base.h>
#include <allegro/color.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Capacities of the data model.
inline constexpr int kGraphicsStoreSize = 0x400000;  // 4 MB of pixels
inline constexpr int kBlockRecordSize = 32;
inline constexpr int kBlockArraySize = 65536;  // room for 2,048 records
inline constexpr int kMaxBlocks = kBlockArraySize / kBlockRecordSize;
inline constexpr int kMaxCellBlock = 1023;  // highest block a 16-bit cell can name
inline constexpr int kAnimAreaSize = 65536;
inline constexpr int kAnimRecordSize = 16;
inline constexpr int kAnimTopSlot = kAnimAreaSize - kAnimRecordSize;  // anim 0 / empty marker
inline constexpr int kMaxAnims = 2048;  // -16 x 2048 = -32,768 is the lowest cell
inline constexpr int kColourMapSize = 768;
inline constexpr int kLayerCount = 8;
inline constexpr int kBrushSlots = 8;  // brushes 1..8
inline constexpr int kAuthorFieldLen = 64;
inline constexpr int kAnimClipboardSize = 2048;
inline constexpr int kAnimClipboardFrames = kAnimClipboardSize - 8;  // 2,040 bytes of frame list
inline constexpr int kMapFileNameLen = 255;
inline constexpr uint8_t kAnimEndMarker = 0xFF;

// Stored animation types, and the three run-time states that exist only while
// anims are stepped (reset_anims turns them back into stored types).
enum AnimType : uint8_t {
  kAnimNone = 0,
  kAnimLoopF = 1,
  kAnimLoopR = 2,
  kAnimOnce = 3,
  kAnimOnceH = 4,
  kAnimPpFwd = 5,
  kAnimPpRev = 6,
  kAnimPpRevForwardLeg = 7,
  kAnimPpFwdBackwardLeg = 8,
  kAnimOnceFinished = 9,
};
inline constexpr int kStoredAnimTypes = 7;
extern const char* const anim_type_names[kStoredAnimTypes];

// One block structure, 32 bytes, the layout of BKDT.
struct BlockRecord {
  int32_t bg_offset;
  int32_t fg1_offset;
  int32_t fg2_offset;
  int32_t fg3_offset;
  uint32_t user1;
  uint32_t user2;
  uint16_t user3;
  uint16_t user4;
  uint8_t user5;
  uint8_t user6;
  uint8_t user7;
  uint8_t flags;  // bits 0..3 collision TL, TR, BL, BR; bits 4..7 other flags
};
static_assert(sizeof(BlockRecord) == kBlockRecordSize);
static_assert(offsetof(BlockRecord, fg1_offset) == 4);
static_assert(offsetof(BlockRecord, fg2_offset) == 8);
static_assert(offsetof(BlockRecord, fg3_offset) == 12);
static_assert(offsetof(BlockRecord, user1) == 16);
static_assert(offsetof(BlockRecord, user2) == 20);
static_assert(offsetof(BlockRecord, user3) == 24);
static_assert(offsetof(BlockRecord, user4) == 26);
static_assert(offsetof(BlockRecord, user5) == 28);
static_assert(offsetof(BlockRecord, user6) == 29);
static_assert(offsetof(BlockRecord, user7) == 30);
static_assert(offsetof(BlockRecord, flags) == 31);

// One anim record, 16 bytes, stored downward from the end of the anim area.
struct AnimRecord {
  uint8_t type;
  int8_t delay;
  int8_t delay_counter;
  uint8_t user_byte;
  int32_t current_frame;  // frame positions: negative offsets from the area's end
  int32_t first_frame;    // the reference entry is at first_frame - 4
  int32_t end_frame;      // one past the last frame; == first_frame without frames
};
static_assert(sizeof(AnimRecord) == kAnimRecordSize);
static_assert(offsetof(AnimRecord, delay) == 1);
static_assert(offsetof(AnimRecord, delay_counter) == 2);
static_assert(offsetof(AnimRecord, user_byte) == 3);
static_assert(offsetof(AnimRecord, current_frame) == 4);
static_assert(offsetof(AnimRecord, first_frame) == 8);
static_assert(offsetof(AnimRecord, end_frame) == 12);

// MPHD.
struct MapHeader {
  int16_t map_width = 0;
  int16_t map_height = 0;
  int16_t block_width = 0;
  int16_t block_height = 0;
  int16_t map_depth = 0;
  int16_t block_record_size = kBlockRecordSize;
  int16_t block_count = 0;
  int16_t graphic_count = 0;

  bool operator==(const MapHeader&) const = default;
};

// EDHD's 32 bytes (the brushes that follow it are Document::brushes).
struct EditorState {
  int16_t view_x = 0;
  int16_t view_y = 0;
  int32_t ui_paper_colour = 255;
  int32_t ui_ink_colour = 0;
  int16_t screen_width = 320;
  int16_t screen_height = 200;
  int16_t block_strip_first = 0;
  int16_t graphic_strip_first = 0;
  int16_t current_block = 0;
  int16_t current_anim = -1;
  int16_t preview_speed = 0;
  int16_t panel_height = 16;
  int16_t brush_count = 0;  // the brushes stored after the 32 bytes

  bool operator==(const EditorState&) const = default;
};

// ATHR: four strings of at most 64 characters.
struct AuthorInfo {
  char author_name[kAuthorFieldLen + 1] = {};
  char project_info_1[kAuthorFieldLen + 1] = {};
  char project_info_2[kAuthorFieldLen + 1] = {};
  char project_info_3[kAuthorFieldLen + 1] = {};
};

// A brush buffer: int16 width, int16 height, then width x height cells.
using BrushBuffer = std::unique_ptr<int16_t[]>;
using CellBuffer = std::unique_ptr<int16_t[]>;
using ByteBuffer = std::unique_ptr<uint8_t[]>;

// Everything a map file holds, and nothing else: MPHD, EDHD with its
// brushes, ATHR, CMAP, BKDT, ANDT, BGFX, BODY and LYR1..LYR7. A document can
// be held apart from the project, compared and put back: assigning one to
// the project's Document part restores it (after which the caller says
// blocks_or_graphics_changed, as for any new block table or graphics store).
struct Document : MapHeader, EditorState, AuthorInfo {
  ByteBuffer graphics;    // kGraphicsStoreSize bytes, or absent
  ByteBuffer blocks;      // kBlockArraySize bytes, or absent
  ByteBuffer anim_area;   // kAnimAreaSize bytes, or absent
  ByteBuffer colour_map;  // kColourMapSize bytes, or absent
  // Each layer map_width x map_height cells, or absent.
  std::array<CellBuffer, kLayerCount> layers;
  // Indexed by brush number, 1..8; [0] is unused.
  std::array<BrushBuffer, kBrushSlots + 1> brushes;

  // Same fields, the same buffers present, and the same contents in each:
  // the whole of each fixed-size buffer, map_width x map_height cells of
  // each layer, each brush's size and cells, and the author texts up to
  // their ends.
  bool operator==(const Document& other) const;
};

// A copy of every field and buffer of `document`, sharing nothing with it;
// an absent buffer stays absent. Throws std::bad_alloc when memory runs out.
Document clone_document(const Document& document);
// The same author text (each field up to its terminator), the same brush
// (both absent, or the same size and cells): the comparisons of a
// document's equality that the history also asks about.
bool same_author(const AuthorInfo& a, const AuthorInfo& b);
bool same_brush(const BrushBuffer& a, const BrushBuffer& b);

// What the screens share beside the document, never stored in the map file.
struct WorkingState {
  int16_t screen_depth = 8;   // depth the stored pixels are in; set with map_depth
  int16_t current_layer = 0;  // the layer painted, filled, picked and undone
  int16_t current_brush = 0;  // 0 = single blocks, 1..8 = that brush
  int16_t anim_count = 0;
  int16_t anim_strip_first = 0;
  int16_t grid_on = 0;  // 0 off, -1 on
  int16_t reveal_anims = 0;
  // The map view's zoom: cells at block size (0), or at 1/2, 1/4, 1/8 or
  // 1/16 of it (1..4). A project opens at block size.
  int16_t zoom_level = 0;
  // Cells of block 0 in the current layer show the layers below them,
  // dimmed; kept until the editor ends.
  bool show_layers_below = false;
  int32_t last_paint_cell = -1;
  int16_t cursor_cell_x = -1;
  int16_t cursor_cell_y = -1;
  int16_t shown_map_x = -1;
  int16_t shown_map_y = -1;
  int32_t frame_insert_pos = 0;
  int16_t error_code = 0;
  volatile int display_switched = 0;
  BlockRecord block_clipboard{};
  char map_file_name[kMapFileNameLen + 1] = {};
  // map_file_name names the file this project was loaded from or last saved
  // to. A new project has none yet, though map_file_name may still hold the
  // previous project's name for the SAVE selector to start from.
  bool has_map_file = false;
  char import_file_name[kMapFileNameLen + 1] = {};
  char edit_map_width[5] = {};
  char edit_map_height[5] = {};
  PALETTE palette = {};  // made from the colour map
  CellBuffer undo_cells;
  ByteBuffer anim_clipboard;  // kAnimClipboardSize bytes, or absent
};

// The open project: its document and the editor's working state.
struct Project : Document, WorkingState {
  // The cells of the current layer: layers[current_layer], null when that
  // layer does not exist. Choosing a layer is setting current_layer; there
  // is nothing else to keep in step with it.
  int16_t* current_cells() const {
    return current_layer >= 0 && current_layer < kLayerCount ? layers[current_layer].get()
                                                             : nullptr;
  }
};

// The process-wide project.
extern Project project;

// Error codes and their messages, indexed by code.
enum ErrorCode : int16_t {
  kErrNone = 0,
  kErrBadMap = 1,
  kErrUsage = 2,
  kErrTooNew = 3,
  kErrNoMemory = 4,
  kErrOpen = 5,
  kErrSave = 6,
  kErrNameTooLong = 7,
  kErrBackup = 8,
  kErrFolderReadOnly = 9,
  kErrBackupNameTooLong = 10,
};
inline constexpr int kErrorCodes = 11;
extern const char* const error_messages[kErrorCodes];
// The message of `code` (of error_code); "Unknown error" for a code without
// one, so that any number can be looked up.
const char* error_message(int code);

// An error message laid out for an alert box: up to three lines, split at
// spaces, each short enough for the narrowest screen (320 pixels of 8-pixel
// characters, less the box's frame). A word longer than a line is cut.
inline constexpr int kAlertLineChars = 36;
struct AlertLines {
  std::array<std::string, 3> text;
  // The line for alert(): null for an empty line, as alert() takes it.
  const char* line(int i) const { return text[i].empty() ? nullptr : text[i].c_str(); }
};
AlertLines alert_lines(const char* message);
// The message of `code` (of error_code), laid out; "Unknown error" for a
// code without one.
AlertLines error_alert(int code);

// Shared operations.
// Releases every buffer and empties the project; safe to call twice. The
// screen size and panel, the view, the current block, the block and graphic
// counts and strip positions, the grid, the map file name and error_code are
// kept, so that a file without MPHD or EDHD keeps them; has_map_file is
// cleared, since the name no longer names this project's file. Allegro's
// dialog colours are the caller's to set again.
void reset_project();
void reset_anims();
// The editor's paper colour for screen_depth (white in every depth) and ink 0.
void set_ui_colours();
// Fills project.palette from a colour map; the caller puts it in force.
void colour_map_to_palette(const uint8_t* colour_map);
uint32_t swap32(uint32_t value);
int parse_decimal(const char* text);
// Byte-range moves inside one buffer; [start, end) with count bytes moved.
void open_gap_cleared(uint8_t* start, uint8_t* end, size_t count);
void open_gap(uint8_t* start, uint8_t* end, size_t count);
void close_gap(uint8_t* start, uint8_t* end, size_t count);
void close_gap_cleared(uint8_t* start, uint8_t* end, size_t count);
// The one way to say that the block table or the graphics store changed:
// whatever changes either calls blocks_or_graphics_changed (reset_project
// does, for a project that is replaced whole), and whatever is made from them
// and kept, such as the composed block pictures, is made again once the
// revision differs from the one it was made at.
void blocks_or_graphics_changed();
uint32_t blocks_and_graphics_revision();
// The block record drawn for a cell when nothing animates / while anims run.
BlockRecord cell_static_block(int16_t cell);
BlockRecord cell_animated_block(int16_t cell);

// Derived sizes.
int bytes_per_pixel(int depth);
int graphic_size();  // block_width x block_height x bytes per pixel of screen_depth
