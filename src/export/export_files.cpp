#include "export/export_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "model/project.h"
#include "model/records.h"
#include "files/replace_file.h"

namespace {

struct Bytes {
  const void* data;
  size_t size;
};

// Writes the pieces one after the other into a new file that takes the name
// only once it is whole. A short write or a failing close (a full disk shows
// only there, when the buffer is flushed) counts as a failure like a file
// that cannot be created, and leaves whatever had the name before.
bool write_file(const char* path, std::initializer_list<Bytes> pieces) {
  files::ReplaceFile out(path);
  if (!out.open()) return false;
  for (const Bytes& piece : pieces)
    if (!out.write(piece.data, piece.size)) return false;
  return out.commit();
}

int anims_counted_afresh() {
  int count = 0;
  while (!anim_slot_is_marker(count)) ++count;
  return count;
}

}  // namespace

bool export_file_name(const char* chosen, const char* ext, char (&out)[kExportNameSize]) {
  out[0] = '\0';
  if (!chosen || !chosen[0] || !ext) return false;
  // The folders stay as given; the file name is cut at its first "." after
  // its first character.
  const char* slash = std::strrchr(chosen, '/');
  const char* file = slash ? slash + 1 : chosen;
  const char* dot = file[0] ? std::strchr(file + 1, '.') : nullptr;
  const size_t generic = dot ? static_cast<size_t>(dot - chosen) : std::strlen(chosen);
  const size_t ext_len = std::strlen(ext);
  if (generic + 1 + ext_len + 1 > kExportNameSize) return false;
  std::memcpy(out, chosen, generic);
  out[generic] = '.';
  std::memcpy(out + generic + 1, ext, ext_len + 1);
  return true;
}

bool write_cma(const char* path) {
  if (!project.colour_map) return false;
  return write_file(path, {{project.colour_map.get(), kColourMapSize}});
}

bool write_abd(const char* path) {
  if (!project.blocks) return false;
  const Bytes blocks{
      project.blocks.get(),
      static_cast<size_t>(std::clamp<int>(project.block_count, 0, kMaxBlocks)) * kBlockRecordSize};
  if (!project.anim_area) return write_file(path, {blocks});

  project.anim_count = static_cast<int16_t>(anims_counted_afresh());
  if (project.anim_count == 0) return write_file(path, {blocks});

  int32_t lowest = 0;
  for (int i = 0; i < project.anim_count; ++i)
    lowest = std::min(lowest, anim_record(i).first_frame);
  // From the lowest reference entry up; never less than the records and the
  // marker, never more than the area, whatever a damaged first_frame says.
  const int64_t records = int64_t{kAnimRecordSize} * (project.anim_count + 1);
  const uint32_t length =
      static_cast<uint32_t>(std::clamp<int64_t>(4 - int64_t{lowest}, records, kAnimAreaSize));
  uint8_t length_word[4];
  store_i32(length_word, static_cast<int32_t>(length));
  return write_file(
      path, {{length_word, 4}, {project.anim_area.get() + kAnimAreaSize - length, length}, blocks});
}

bool write_gfx(const char* path) {
  const int size = graphic_size();
  if (!project.graphics || size <= 0) return false;
  const int64_t bytes =
      std::clamp<int64_t>(int64_t{project.graphic_count} * size, 0, kGraphicsStoreSize);
  return write_file(path, {{project.graphics.get(), static_cast<size_t>(bytes)}});
}

bool write_mar(const char* path) {
  if (!project.current_cells()) return false;
  return write_file(path, {{project.current_cells(), layer_cell_count() * sizeof(int16_t)}});
}

bool export_side_files(const ExportChoice& choice, const char* chosen) {
  struct File {
    bool wanted;
    const char* ext;
    bool (*write)(const char*);
  };
  const File files[] = {
      {choice.cma, "CMA", write_cma},
      {choice.abd, "ABD", write_abd},
      {choice.gfx, "GFX", write_gfx},
      {choice.mar, "MAR", write_mar},
  };
  char name[kExportNameSize];
  if (!export_file_name(chosen, "CMA", name)) return false;
  bool all_written = true;
  for (const File& f : files) {
    if (!f.wanted) continue;
    export_file_name(chosen, f.ext, name);
    if (!f.write(name)) all_written = false;
  }
  return all_written;
}

int parse_blocks_per_row(const char* text) {
  const size_t len = text ? std::strlen(text) : 0;
  if (len < 1 || len > 4) return 0;
  for (size_t i = 0; i < len; ++i)
    if (text[i] < '0' || text[i] > '9') return 0;
  return std::max(0, parse_decimal(text));
}

SheetSize graphics_sheet_size(int per_row) {
  if (per_row < 1 || project.block_width <= 0 || project.block_height <= 0) return {};
  const int rows = std::max<int>(project.graphic_count, 0) / per_row + 1;
  return {project.block_width * per_row, project.block_height * rows};
}
