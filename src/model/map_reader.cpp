// load_map: replaces the open project by a map file; read_map_outline: the
// same reader over the chunks that describe the map only; list_map_problems:
// the same reader noting every fault.
//
// Every size in the file is checked before it is used: a chunk must lie
// inside the file, fit the buffer it fills and agree with the map header, so
// that nothing a file holds can make the editor read or write outside a
// buffer later. Chunks may come in any order, so the rules that relate two
// chunks run once the whole file has been read.
#include <cstdio>
#include <cstring>
#include <memory>
#include <iterator>
#include <new>
#include <string>

#include "files/file_ptr.h"
#include "files/input_file.h"
#include "model/map_checks.h"
#include "model/map_chunks.h"
#include "model/map_file.h"
#include "model/project.h"
#include "model/records.h"
#include "model/screen_size.h"
#include "model/selections.h"

namespace {

// "BODY" for layer 0, "LYRn" for the others: the chunk that holds it.
std::string layer_name(int layer) {
  return layer == 0 ? std::string(kBodyId) : kLayerIdPrefix + std::to_string(layer);
}

// A chunk identifier for a message, with anything unprintable shown as '?'.
std::string chunk_name(const uint8_t* id) {
  std::string name(4, '?');
  for (int i = 0; i < 4; ++i)
    if (id[i] >= 0x20 && id[i] < 0x7f) name[i] = static_cast<char>(id[i]);
  return name;
}

template <typename T>
std::unique_ptr<T[]> allocate(size_t count, bool zeroed) {
  return std::unique_ptr<T[]>(zeroed ? new (std::nothrow) T[count]() : new (std::nothrow) T[count]);
}

// Layers are read in pieces small enough to stay in cache while their cells
// are checked, so that checking costs next to nothing beside the read.
constexpr size_t kCellPiece = 64 * 1024;

class MapReader {
 public:
  // With a problem list the reader notes every fault and goes on past a
  // chunk that breaks a rule; without one it stops at the first fault. With
  // a list of changes it says where the project it loads differs from what
  // the file stores.
  explicit MapReader(FILE* file, MapProblems* problems = nullptr, MapNotes* changes = nullptr)
      : file_(file), problems_(problems), changes_(changes) {}
  // Outlining: the chunks are listed and only those that describe the map
  // are read.
  MapReader(FILE* file, MapOutline* outline) : file_(file), outline_(outline) {}

  int read_file();

 private:
  void bring_stored_selections_into_range();
  using ChunkRead = int (MapReader::*)(uint32_t size, int layer);
  struct ChunkKind {
    const char* id;
    ChunkRead read;     // loading
    ChunkRead outline;  // outlining
    int layer;
  };
  static const ChunkKind kChunkKinds[];

  int outline_map_header(uint32_t size, int);
  int note_layer(uint32_t size, int layer);
  int read_map_header(uint32_t size, int);
  int read_editor_header(uint32_t size, int);
  int read_author(uint32_t size, int);
  int read_colour_map(uint32_t size, int);
  int read_blocks(uint32_t size, int);
  int read_anims(uint32_t size, int);
  int read_graphics(uint32_t size, int);
  int read_layer(uint32_t size, int layer);
  int skip_chunk(uint32_t size, int);

  int read_header();
  int read_chunk();
  void settle_screen();
  bool project_is_sound() const;
  bool layers_are_sound() const;

  bool read_exact(void* dst, size_t n);
  bool skip(size_t n);
  int fail(int code, const char* what) {
    project.error_code = static_cast<int16_t>(code);
    if (problems_) problems_->emplace_back(what);
    return -1;
  }
  int fail(int code, const std::string& what) { return fail(code, what.c_str()); }

  FILE* file_;
  MapProblems* problems_ = nullptr;
  MapNotes* changes_ = nullptr;
  MapOutline* outline_ = nullptr;
  long length_ = 0;
  long position_ = 0;

  // What the checks after the last chunk need to know.
  bool have_header_ = false;
  bool needs_header_ = false;  // a chunk was read that only makes sense with MPHD
  uint32_t block_bytes_ = 0;
  uint32_t graphic_bytes_ = 0;
  // A layer found sound while read against the counts known then stays
  // sound when the last chunk leaves counts at least as large; any other
  // layer is checked after the last chunk.
  struct LayerCheck {
    size_t cells = 0;
    bool checked = false;  // found sound while read, against these counts:
    int block_count = 0;
    int anim_count = 0;
  };
  LayerCheck layers_[kLayerCount];
};

const MapReader::ChunkKind MapReader::kChunkKinds[] = {
    {kMapHeaderId, &MapReader::read_map_header, &MapReader::outline_map_header, 0},
    {kEditorHeaderId, &MapReader::read_editor_header, &MapReader::read_editor_header, 0},
    {kAuthorId, &MapReader::read_author, &MapReader::read_author, 0},
    {kColourMapId, &MapReader::read_colour_map, &MapReader::skip_chunk, 0},
    {kBlockDataId, &MapReader::read_blocks, &MapReader::skip_chunk, 0},
    {kAnimDataId, &MapReader::read_anims, &MapReader::read_anims, 0},
    {kGraphicsId, &MapReader::read_graphics, &MapReader::skip_chunk, 0},
    {kBodyId, &MapReader::read_layer, &MapReader::note_layer, 0},
    {"LYR1", &MapReader::read_layer, &MapReader::note_layer, 1},
    {"LYR2", &MapReader::read_layer, &MapReader::note_layer, 2},
    {"LYR3", &MapReader::read_layer, &MapReader::note_layer, 3},
    {"LYR4", &MapReader::read_layer, &MapReader::note_layer, 4},
    {"LYR5", &MapReader::read_layer, &MapReader::note_layer, 5},
    {"LYR6", &MapReader::read_layer, &MapReader::note_layer, 6},
    {"LYR7", &MapReader::read_layer, &MapReader::note_layer, 7},
};

bool MapReader::read_exact(void* dst, size_t n) {
  if (n == 0) return true;
  if (std::fread(dst, 1, n, file_) != n) return false;
  position_ += static_cast<long>(n);
  return true;
}

bool MapReader::skip(size_t n) {
  if (n == 0) return true;
  if (std::fseek(file_, static_cast<long>(n), SEEK_CUR) != 0) return false;
  position_ += static_cast<long>(n);
  return true;
}

int MapReader::read_header() {
  if (std::fseek(file_, 0, SEEK_END) != 0) return fail(kErrBadMap, "cannot find the file's length");
  length_ = std::ftell(file_);
  if (length_ < 0 || std::fseek(file_, 0, SEEK_SET) != 0)
    return fail(kErrBadMap, "cannot find the file's length");

  uint8_t form[8];
  if (!read_exact(form, sizeof form) || !chunk_id_is(form, kFormId))
    return fail(kErrBadMap, "not a map file: no FORM header");
  uint32_t form_size;
  std::memcpy(&form_size, form + 4, 4);
  if (static_cast<long long>(swap32(form_size)) + 8 != length_)
    return fail(kErrBadMap, "FORM size does not match the file length");

  uint8_t type[4];
  if (!read_exact(type, sizeof type) || !chunk_id_is(type, kFormType))
    return fail(kErrBadMap, "not a map file: FORM type is not FMAP");
  return 0;
}

int MapReader::read_chunk() {
  uint8_t header[kChunkHeaderSize];
  if (!read_exact(header, sizeof header)) return fail(kErrBadMap, "a chunk header is cut short");
  uint32_t size;
  std::memcpy(&size, header + 4, 4);
  size = swap32(size);
  // A chunk cut short by the end of the file has lost data: refuse it rather
  // than load a project with a hole in it (and before allocating for it).
  if (size > static_cast<unsigned long>(length_ - position_))
    return fail(kErrBadMap, chunk_name(header) + ": chunk runs past the end of the file");

  if (outline_) outline_->chunks.push_back({std::string(reinterpret_cast<char*>(header), 4), size});

  const long end = position_ + static_cast<long>(size);
  for (const ChunkKind& kind : kChunkKinds)
    if (std::memcmp(header, kind.id, 4) == 0) {
      if ((this->*(outline_ ? kind.outline : kind.read))(size, kind.layer) == 0) return 0;
      // Listing problems: the chunk's size was sound, so the next one starts
      // after it whatever its reader found.
      if (!problems_ || std::fseek(file_, end, SEEK_SET) != 0) return -1;
      position_ = end;
      return 0;
    }
  return skip_chunk(size, 0);
}

int MapReader::read_file() {
  if (read_header() != 0) return -1;
  while (position_ != length_)
    if (read_chunk() != 0) return -1;
  if (outline_) return have_header_ ? 0 : fail(kErrBadMap, "no MPHD chunk");
  if (!project_is_sound()) {
    project.error_code = kErrBadMap;
    return -1;
  }
  if (problems_ && !problems_->empty()) return -1;
  bring_stored_selections_into_range();
  return 0;
}

// A file may store a selection the project it holds cannot have (block 50
// of 6); painting with it would write cells no map file may hold. What the
// editor header stored and the project does not keep is noted.
void MapReader::bring_stored_selections_into_range() {
  struct Stored {
    const char* name;
    int16_t Project::*field;
  };
  static constexpr Stored kStored[] = {
      {"current block", &Project::current_block},
      {"first block of the strip", &Project::block_strip_first},
      {"first graphic of the strip", &Project::graphic_strip_first},
  };
  int16_t before[std::size(kStored)];
  for (size_t i = 0; i < std::size(kStored); ++i) before[i] = project.*kStored[i].field;
  bring_selections_into_range();
  if (!changes_) return;
  for (size_t i = 0; i < std::size(kStored); ++i)
    if (project.*kStored[i].field != before[i])
      changes_->push_back("EDHD: " + std::string(kStored[i].name) + " " +
                          std::to_string(before[i]) + " is out of range, " +
                          std::to_string(project.*kStored[i].field) + " used");
}

int MapReader::skip_chunk(uint32_t size, int) {
  return skip(size) ? 0 : fail(kErrBadMap, "a chunk cannot be skipped");
}

// An outline is made of the sizes: a header too short to hold them is
// damaged, whatever version it claims.
int MapReader::outline_map_header(uint32_t size, int) {
  if (size < kMapHeaderSize) return fail(kErrBadMap, "MPHD: shorter than 24 bytes");
  return read_map_header(size, 0);
}

int MapReader::note_layer(uint32_t size, int layer) {
  outline_->layers[layer] = true;
  return skip_chunk(size, layer);
}

int MapReader::read_map_header(uint32_t size, int) {
  uint8_t h[kMapHeaderSize] = {};
  const uint32_t kept = size < sizeof h ? size : sizeof h;
  if (!read_exact(h, kept) || !skip(size - kept)) return fail(kErrBadMap, "MPHD: cut short");
  if (kept >= 1 && static_cast<int8_t>(h[0]) > 0)
    return fail(kErrTooNew, "MPHD: format version is newer than this reader");
  if (kept < sizeof h) return fail(kErrBadMap, "MPHD: shorter than 24 bytes");

  project.map_width = load_i16(h + 4);
  project.map_height = load_i16(h + 6);
  project.block_width = load_i16(h + 12);
  project.block_height = load_i16(h + 14);
  project.map_depth = load_i16(h + 16);
  project.screen_depth = project.map_depth;
  project.block_record_size = load_i16(h + 18);
  project.block_count = load_i16(h + 20);
  project.graphic_count = load_i16(h + 22);
  if (!map_header_is_sound(problems_)) {
    project.error_code = kErrBadMap;
    return -1;
  }
  have_header_ = true;
  return 0;
}

int MapReader::read_editor_header(uint32_t size, int) {
  if (size < kEditorHeaderSize) return fail(kErrBadMap, "EDHD: shorter than 32 bytes");
  auto data = allocate<uint8_t>(size, false);
  if (!data) return fail(kErrNoMemory, "EDHD: out of memory");
  if (!read_exact(data.get(), size)) return fail(kErrBadMap, "EDHD: cut short");
  const uint8_t* e = data.get();

  project.view_x = load_i16(e + 0);
  project.view_y = load_i16(e + 2);
  project.ui_paper_colour = load_i32(e + 4);
  project.ui_ink_colour = load_i32(e + 8);
  project.screen_width = load_i16(e + 12);
  project.screen_height = load_i16(e + 14);
  project.block_strip_first = load_i16(e + 16);
  project.graphic_strip_first = load_i16(e + 18);
  project.current_block = load_i16(e + 20);
  project.current_anim = -1;  // a still block is selected after loading
  project.preview_speed = load_i16(e + 24);
  project.panel_height = load_i16(e + 26);
  settle_screen();

  // The brushes are packed into the lowest slots, in the order stored.
  for (auto& brush : project.brushes) brush.reset();
  const int stored = load_i16(e + 28);
  uint32_t at = kEditorHeaderSize;
  int slot = 1;
  for (; slot <= stored && slot <= kBrushSlots; ++slot) {
    if (size - at < 4)
      return fail(kErrBadMap, "EDHD: brush " + std::to_string(slot) + " cut short");
    const int width = load_i16(e + at);
    const int height = load_i16(e + at + 2);
    if (width <= 0 || height <= 0)
      return fail(kErrBadMap, "EDHD: brush " + std::to_string(slot) + " has no size");
    const uint32_t bytes = brush_bytes(width, height);
    if (size - at < bytes)
      return fail(kErrBadMap, "EDHD: brush " + std::to_string(slot) + " cut short");
    BrushBuffer brush = allocate<int16_t>(bytes / 2, false);
    if (!brush) return fail(kErrNoMemory, "EDHD: out of memory");
    std::memcpy(brush.get(), e + at, bytes);
    project.brushes[slot] = std::move(brush);
    at += bytes;
    needs_header_ = true;
  }
  project.brush_count = static_cast<int16_t>(slot - 1);
  project.current_brush = 0;
  return 0;
}

// The stored screen becomes the one the editor opens. A size or panel it
// cannot lay out gives the selector's starting screen instead; a size it can
// lay out is kept, however large, and fitted to the desktop where the mode
// is set, so only a size beyond the common desktops is noted. Then a map
// smaller than a 640 x 480 screen is edited on 320 x 240; that rule looks at
// the map header read so far.
void MapReader::settle_screen() {
  const auto size_text = [](int w, int h) { return std::to_string(w) + " x " + std::to_string(h); };
  const auto change = [&](const std::string& what) {
    if (changes_)
      changes_->push_back("EDHD: " + what + "; the editor opens it on " +
                          size_text(project.screen_width, project.screen_height));
  };
  if (!screen_size_is_usable(project.screen_width, project.screen_height) ||
      !panel_height_is_usable(project.panel_height)) {
    const std::string what =
        "screen " + size_text(project.screen_width, project.screen_height) + " with a panel of " +
        std::to_string(project.panel_height) + " cannot be laid out (sizes of at least " +
        size_text(kMinScreenWidth, kMinScreenHeight) + ", panels of " +
        std::to_string(kPanelHeights[0]) + " or " + std::to_string(kPanelHeights[1]) + ")";
    project.screen_width = kDefaultScreenWidth;
    project.screen_height = kDefaultScreenHeight;
    project.panel_height = kPanelHeights[0];
    change(what);
  } else if (changes_ && larger_than_common_desktops(project.screen_width, project.screen_height)) {
    changes_->push_back(
        "EDHD: screen " + size_text(project.screen_width, project.screen_height) +
        " is larger than " + size_text(kLargestCommonDesktopWidth, kLargestCommonDesktopHeight) +
        "; the editor opens it as stored only on a desktop that holds it, elsewhere on the "
        "desktop's own size");
  }
  const int map_pixels_w = project.map_width * project.block_width;
  const int map_pixels_h = project.map_height * project.block_height;
  if ((project.screen_width == 640 && map_pixels_w < 640) ||
      (project.screen_height == 480 && map_pixels_h < 480)) {
    const std::string what = "screen " + size_text(project.screen_width, project.screen_height) +
                             " is larger than the map's " + size_text(map_pixels_w, map_pixels_h) +
                             " pixels";
    project.screen_width = 320;
    project.screen_height = 240;
    project.panel_height = kPanelHeights[0];
    change(what);
  }
}

int MapReader::read_author(uint32_t size, int) {
  auto data = allocate<uint8_t>(size, false);
  if (!data) return fail(kErrNoMemory, "ATHR: out of memory");
  if (!read_exact(data.get(), size)) return fail(kErrBadMap, "ATHR: cut short");

  // Each string runs up to its zero or to the chunk's end.
  char* const fields[] = {project.author_name, project.project_info_1, project.project_info_2,
                          project.project_info_3};
  uint32_t at = 0;
  for (char* field : fields) {
    int length = 0;
    while (at < size && data[at] != 0) {
      if (length == kAuthorFieldLen)
        return fail(kErrBadMap, "ATHR: a text longer than 64 characters");
      field[length++] = static_cast<char>(data[at++]);
    }
    field[length] = '\0';
    if (at < size) ++at;
  }
  return 0;
}

int MapReader::read_colour_map(uint32_t size, int) {
  if (size != kColourMapSize) return fail(kErrBadMap, "CMAP: size is not 768 bytes");
  project.colour_map = allocate<uint8_t>(kColourMapSize, false);
  if (!project.colour_map) return fail(kErrNoMemory, "CMAP: out of memory");
  return read_exact(project.colour_map.get(), size) ? 0 : fail(kErrBadMap, "CMAP: cut short");
}

int MapReader::read_blocks(uint32_t size, int) {
  if (size > kBlockArraySize) return fail(kErrBadMap, "BKDT: larger than 65536 bytes");
  project.blocks = allocate<uint8_t>(kBlockArraySize, true);
  if (!project.blocks) return fail(kErrNoMemory, "BKDT: out of memory");
  if (!read_exact(project.blocks.get(), size)) return fail(kErrBadMap, "BKDT: cut short");
  block_bytes_ = size;
  needs_header_ = true;
  return 0;
}

int MapReader::read_anims(uint32_t size, int) {
  // The chunk holds at least the end marker, in whole 4-byte entries.
  if (size > kAnimAreaSize || size < kAnimRecordSize || size % 4 != 0)
    return fail(kErrBadMap, "ANDT: size not a multiple of 4 between 16 and 65536");
  project.anim_area = allocate<uint8_t>(kAnimAreaSize, true);
  if (!project.anim_area) return fail(kErrNoMemory, "ANDT: out of memory");
  if (!read_exact(project.anim_area.get() + kAnimAreaSize - size, size))
    return fail(kErrBadMap, "ANDT: cut short");
  if (!anim_area_is_sound(static_cast<int>(size), problems_)) {
    // Nothing later may walk an area whose records are unsound.
    project.anim_area.reset();
    project.error_code = kErrBadMap;
    return -1;
  }
  reset_anims();
  needs_header_ = true;
  return 0;
}

int MapReader::read_graphics(uint32_t size, int) {
  if (size > kGraphicsStoreSize) return fail(kErrBadMap, "BGFX: larger than 4194304 bytes");
  project.graphics = allocate<uint8_t>(kGraphicsStoreSize, true);
  if (!project.graphics) return fail(kErrNoMemory, "BGFX: out of memory");
  if (!read_exact(project.graphics.get(), size)) return fail(kErrBadMap, "BGFX: cut short");
  graphic_bytes_ = size;
  needs_header_ = true;
  return 0;
}

int MapReader::read_layer(uint32_t size, int layer) {
  if (size % 2 != 0) return fail(kErrBadMap, layer_name(layer) + ": odd size");
  const size_t cells = size / 2;
  CellBuffer grid = allocate<int16_t>(cells, false);
  if (!grid) return fail(kErrNoMemory, layer_name(layer) + ": out of memory");

  // Straight into the layer's own buffer, checked piece by piece against the
  // counts known so far. A cell that fails is no fault yet: a chunk still to
  // come may hold the blocks or anims it names, or another copy of the layer
  // may replace this one, so such a layer waits for the check after the last
  // chunk. A problem list wants every bad cell counted, which that check does.
  LayerCheck check{cells, have_header_ && !problems_, project.block_count, project.anim_count};
  for (size_t done = 0; done < cells;) {
    const size_t n = cells - done < kCellPiece ? cells - done : kCellPiece;
    if (!read_exact(grid.get() + done, n * 2))
      return fail(kErrBadMap, layer_name(layer) + ": cut short");
    if (check.checked &&
        !cells_are_valid(grid.get() + done, n, check.block_count, check.anim_count))
      check.checked = false;
    done += n;
  }
  layers_[layer] = check;
  project.layers[layer] = std::move(grid);
  if (layer == 0) {
    project.current_layer = 0;
  }
  needs_header_ = true;
  return 0;
}

bool MapReader::project_is_sound() const {
  if (!have_header_) {
    if (!needs_header_) return true;
    if (problems_) problems_->emplace_back("no sound MPHD chunk for the data that needs it");
    return false;
  }
  bool sound = true;
  const auto note = [&](const std::string& what) {
    sound = false;
    if (problems_) problems_->push_back(what);
  };
  if (static_cast<uint32_t>(project.block_count) * kBlockRecordSize > block_bytes_)
    note("BKDT: " + std::to_string(block_bytes_) + " bytes cannot hold " +
         std::to_string(project.block_count) + " blocks");
  if (static_cast<uint32_t>(project.graphic_count) * static_cast<uint32_t>(graphic_size()) >
      graphic_bytes_)
    note("BGFX: " + std::to_string(graphic_bytes_) + " bytes cannot hold " +
         std::to_string(project.graphic_count) + " graphics");
  if (!sound && !problems_) return false;
  // Records are read only where BKDT and BGFX hold them.
  if (sound && !block_records_are_valid(problems_)) sound = false;
  if (!sound && !problems_) return false;
  if (!frame_entries_are_valid(project.block_count, problems_)) sound = false;
  if (!sound && !problems_) return false;
  if (!layers_are_sound()) sound = false;
  if (!sound && !problems_) return false;
  return brushes_are_valid(problems_) && sound;
}

bool MapReader::layers_are_sound() const {
  bool sound = true;
  for (int k = 0; k < kLayerCount; ++k) {
    if (!project.layers[k]) continue;
    const std::string name = layer_name(k);
    const LayerCheck& check = layers_[k];
    if (check.cells != layer_cell_count()) {
      sound = false;
      if (!problems_) return false;
      problems_->push_back(name + ": " + std::to_string(check.cells) + " cells, the map has " +
                           std::to_string(layer_cell_count()));
      continue;
    }
    // A cell valid against fewer blocks and anims is valid against more.
    const bool still_checked = check.checked && project.block_count >= check.block_count &&
                               project.anim_count >= check.anim_count;
    if (!still_checked &&
        !grid_is_valid(name.c_str(), project.layers[k].get(), check.cells, project.map_width,
                       project.block_count, project.anim_count, problems_)) {
      sound = false;
      if (!problems_) return false;
    }
  }
  return sound;
}

// Map files are opened only when they are regular files: a folder, a pipe
// or a device is refused at once (a pipe would otherwise wait for a writer
// for ever, a device give bytes without end). `why` gets the reason.
files::FilePtr open_map_file(const char* path, std::string* why) {
  return files::open_regular_file(path, why);
}

}  // namespace

int load_map() {
  project.error_code = kErrNone;
  reset_project();
  // A name that fills the whole buffer without its terminator cannot be opened.
  const char* name = project.map_file_name;
  if (std::memchr(name, '\0', sizeof project.map_file_name) == nullptr) {
    project.error_code = kErrOpen;
    return -1;
  }
  std::string why;
  const files::FilePtr file = open_map_file(name, &why);
  if (!file) {
    project.error_code = kErrOpen;
    return -1;
  }
  // Memory running out anywhere on the way is a load that failed for want
  // of memory, as when a chunk's buffer cannot be had.
  try {
    return MapReader(file.get()).read_file();
  } catch (const std::bad_alloc&) {
    project.error_code = kErrNoMemory;
    return -1;
  }
}

int read_map_outline(const char* path, MapOutline* outline) {
  project.error_code = kErrNone;
  reset_project();
  *outline = MapOutline{};
  std::string why;
  const files::FilePtr file = open_map_file(path, &why);
  if (!file) {
    project.error_code = kErrOpen;
    return -1;
  }
  return MapReader(file.get(), outline).read_file();
}

MapProblems list_map_problems(const char* path, MapNotes* changes) {
  MapProblems problems;
  if (changes) changes->clear();
  project.error_code = kErrNone;
  reset_project();
  std::string why;
  const files::FilePtr file = open_map_file(path, &why);
  if (!file) {
    problems.push_back("cannot be opened: " + why);
    return problems;
  }
  MapReader(file.get(), &problems, changes).read_file();
  return problems;
}
