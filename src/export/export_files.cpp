#include "export/export_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "export/graphics_sheet.h"
#include "files/file_set.h"
#include "files/replace_file.h"
#include "model/project.h"
#include "model/records.h"

namespace {

struct Bytes {
  const void* data;
  size_t size;
};

// What a side file holds: pieces written one after the other, pointing into
// the project, and ABD's length word.
struct Contents {
  std::vector<Bytes> pieces;
  uint8_t length_word[4] = {};
};

// Each fills `c` from the project and returns null, or returns why the
// project cannot make the file.
using ContentsOf = const char* (*)(Contents* c);

bool write_pieces(files::ReplaceFile& out, const Contents& c) {
  for (const Bytes& piece : c.pieces)
    if (!out.write(piece.data, piece.size)) return false;
  return true;
}

// Writes the pieces one after the other into a new file that takes the name
// only once it is whole. A short write or a failing close (a full disk shows
// only there, when the buffer is flushed) counts as a failure like a file
// that cannot be created, and leaves whatever had the name before.
bool write_file(const char* path, ContentsOf contents_of) {
  Contents c;
  if (contents_of(&c)) return false;
  files::ReplaceFile out(path);
  return out.open() && write_pieces(out, c) && out.commit();
}

int anims_counted_afresh() {
  int count = 0;
  while (!anim_slot_is_marker(count)) ++count;
  return count;
}

const char* cma_contents(Contents* c) {
  if (!project.colour_map) return "the map has no colour map";
  c->pieces = {{project.colour_map.get(), kColourMapSize}};
  return nullptr;
}

const char* abd_contents(Contents* c) {
  if (!project.blocks) return "the map has no block structures";
  const Bytes blocks{
      project.blocks.get(),
      static_cast<size_t>(std::clamp<int>(project.block_count, 0, kMaxBlocks)) * kBlockRecordSize};
  c->pieces = {blocks};
  if (!project.anim_area) return nullptr;

  project.anim_count = static_cast<int16_t>(anims_counted_afresh());
  if (project.anim_count == 0) return nullptr;

  int32_t lowest = 0;
  for (int i = 0; i < project.anim_count; ++i)
    lowest = std::min(lowest, anim_record(i).first_frame);
  // From the lowest reference entry up; never less than the records and the
  // marker, never more than the area, whatever a damaged first_frame says.
  const int64_t records = int64_t{kAnimRecordSize} * (project.anim_count + 1);
  const uint32_t length =
      static_cast<uint32_t>(std::clamp<int64_t>(4 - int64_t{lowest}, records, kAnimAreaSize));
  store_i32(c->length_word, static_cast<int32_t>(length));
  c->pieces = {
      {c->length_word, 4}, {project.anim_area.get() + kAnimAreaSize - length, length}, blocks};
  return nullptr;
}

const char* gfx_contents(Contents* c) {
  const int size = graphic_size();
  if (!project.graphics || size <= 0) return "the map has no graphics";
  const int64_t bytes =
      std::clamp<int64_t>(int64_t{project.graphic_count} * size, 0, kGraphicsStoreSize);
  c->pieces = {{project.graphics.get(), static_cast<size_t>(bytes)}};
  return nullptr;
}

const char* mar_contents(Contents* c) {
  if (!project.current_cells()) return "the layer does not exist";
  c->pieces = {{project.current_cells(), layer_cell_count() * sizeof(int16_t)}};
  return nullptr;
}

struct SideFile {
  bool ExportChoice::*chosen;
  const char* ext;
  ContentsOf contents_of;
};

constexpr SideFile kSideFiles[] = {
    {&ExportChoice::cma, "CMA", cma_contents},
    {&ExportChoice::abd, "ABD", abd_contents},
    {&ExportChoice::gfx, "GFX", gfx_contents},
    {&ExportChoice::mar, "MAR", mar_contents},
};

// The sheet into the set, written by name at its member's temporary.
void add_sheet(files::FileSet& set, const std::string& name, int per_row, ExportResult* result) {
  if (const std::string why = sheet_problem(per_row); !why.empty()) {
    result->left_out.push_back({name, why});
    return;
  }
  files::ReplaceFile* member = set.reserve(name);
  if (!member) return;
  errno = 0;
  if (!save_graphics_sheet(member->temp_path().c_str(), per_row)) set.fail(member, errno);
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

bool write_cma(const char* path) { return write_file(path, cma_contents); }
bool write_abd(const char* path) { return write_file(path, abd_contents); }
bool write_gfx(const char* path) { return write_file(path, gfx_contents); }
bool write_mar(const char* path) { return write_file(path, mar_contents); }

ExportResult export_chosen_files(const ExportChoice& choice, const char* chosen) {
  ExportResult result;
  char name[kExportNameSize];
  if (!export_file_name(chosen, "CMA", name)) {
    result.failed = ExportResult::Problem{chosen ? chosen : "", "name too long for the side files"};
    return result;
  }
  files::FileSet set;
  std::vector<std::string> in_set;
  for (const SideFile& f : kSideFiles) {
    if (!(choice.*f.chosen) || set.failed()) continue;
    export_file_name(chosen, f.ext, name);
    Contents c;
    if (const char* why = f.contents_of(&c)) {
      result.left_out.push_back({name, why});
      continue;
    }
    files::ReplaceFile* member = set.open(name);
    if (member) write_pieces(*member, c);
    in_set.push_back(name);
  }
  if (choice.tga && !set.failed()) {
    export_file_name(chosen, "TGA", name);
    const size_t left_out = result.left_out.size();
    add_sheet(set, name, choice.per_row, &result);
    if (result.left_out.size() == left_out) in_set.push_back(name);
  }
  if (set.commit()) {
    result.written = std::move(in_set);
  } else {
    result.failed = ExportResult::Problem{set.failed_target(), files::output_reason(set.error())};
    for (const std::string& n : in_set)
      if (n != set.failed_target()) result.held_back.push_back(n);
  }
  return result;
}

bool export_side_files(const ExportChoice& choice, const char* chosen) {
  return export_chosen_files(choice, chosen).all_written();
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
