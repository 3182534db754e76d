// save_map: writes the open project as a map file beside the previous one,
// flushed to the disk, then keeps the previous file under its backup name and
// renames the new one into its place, so that neither a failed save nor a
// crash at any point costs the old map.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "model/history.h"
#include "model/map_chunks.h"
#include "model/map_file.h"
#include "model/project.h"
#include "model/records.h"
#include "files/replace_file.h"

std::string backup_file_name(const char* map_file_name) {
  // The last "." anywhere in the path, directories included, starts the
  // extension that "BAK" replaces; a name without one (or with it first) gets
  // ".BAK" appended. The name is built to its full length, so every name the
  // project can hold gets its own backup.
  std::string name(map_file_name, strnlen(map_file_name, kMapFileNameLen + 1));
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    name.resize(dot + 1);
    name += "BAK";
  } else {
    name += ".BAK";
  }
  return name;
}

namespace {

// Collects small chunks before writing them in one go.
class Bytes {
 public:
  void put(const void* p, size_t n) {
    if (n == 0) return;
    const size_t at = data_.size();
    data_.resize(at + n);
    std::memcpy(data_.data() + at, p, n);
  }
  void put8(uint8_t v) { data_.push_back(v); }
  void put16(int v) {
    const int16_t x = static_cast<int16_t>(v);
    put(&x, 2);
  }
  void put32(int32_t v) { put(&v, 4); }
  void pad_to(size_t n) { data_.resize(n, 0); }
  const uint8_t* data() const { return data_.data(); }
  size_t size() const { return data_.size(); }

 private:
  std::vector<uint8_t> data_;
};

class MapWriter {
 public:
  explicit MapWriter(FILE* file) : file_(file) {}

  // False when any write came up short; writing stops at the first one.
  bool write_all();

 private:
  bool put(const void* p, size_t n) {
    if (ok_ && n != 0 && std::fwrite(p, 1, n, file_) != n) ok_ = false;
    return ok_;
  }
  bool chunk(const char* id, uint32_t size) {
    const uint32_t big_endian = swap32(size);
    return put(id, 4) && put(&big_endian, 4);
  }
  bool chunk(const char* id, const Bytes& b) {
    return chunk(id, static_cast<uint32_t>(b.size())) && put(b.data(), b.size());
  }

  bool write_author();
  bool write_map_header();
  bool write_editor_header();
  bool write_anims();
  bool write_graphics();
  bool write_layers();
  bool patch_form_size();

  FILE* file_;
  bool ok_ = true;
};

bool MapWriter::write_author() {
  const char* const fields[] = {project.author_name, project.project_info_1, project.project_info_2,
                                project.project_info_3};
  size_t lengths[4];
  bool any = false;
  for (int i = 0; i < 4; ++i) {
    lengths[i] = strnlen(fields[i], kAuthorFieldLen);
    any = any || lengths[i] != 0;
  }
  if (!any) return ok_;
  Bytes b;
  for (int i = 0; i < 4; ++i) {
    b.put(fields[i], lengths[i]);
    b.put8(0);
  }
  b.pad_to(author_chunk_size(lengths));
  return chunk(kAuthorId, b);
}

bool MapWriter::write_map_header() {
  Bytes b;
  for (const uint8_t v : {kFormatMajor, kFormatMinor, uint8_t{1}, uint8_t{0}}) b.put8(v);
  for (const int v : {int{project.map_width}, int{project.map_height}, 0, 0,
                      int{project.block_width}, int{project.block_height}, int{project.map_depth},
                      kBlockRecordSize, int{project.block_count}, int{project.graphic_count}})
    b.put16(v);
  return chunk(kMapHeaderId, b);
}

bool MapWriter::write_editor_header() {
  // Empty slots leave no gap: the brushes are stored one after another.
  uint32_t size = kEditorHeaderSize;
  int count = 0;
  for (int k = 1; k <= kBrushSlots; ++k) {
    const BrushBuffer& brush = project.brushes[k];
    if (!brush) continue;
    ++count;
    size += brush_bytes(brush_width(brush), brush_height(brush));
  }
  project.brush_count = static_cast<int16_t>(count);

  Bytes b;
  b.put16(project.view_x);
  b.put16(project.view_y);
  b.put32(project.ui_paper_colour);
  b.put32(project.ui_ink_colour);
  for (const int v :
       {int{project.screen_width}, int{project.screen_height}, int{project.block_strip_first},
        int{project.graphic_strip_first}, int{project.current_block}, int{project.current_anim},
        int{project.preview_speed}, int{project.panel_height}, int{project.brush_count}, 0})
    b.put16(v);
  if (!chunk(kEditorHeaderId, size) || !put(b.data(), b.size())) return false;
  for (int k = 1; k <= kBrushSlots; ++k) {
    const BrushBuffer& brush = project.brushes[k];
    if (brush && !put(brush.get(), brush_bytes(brush_width(brush), brush_height(brush))))
      return false;
  }
  return ok_;
}

bool MapWriter::write_anims() {
  if (!project.anim_area || anim_slot_is_marker(0)) return ok_;
  // Stored anims are always in their starting state.
  reset_anims();
  int lowest = 0;
  for (int i = 0; i < project.anim_count; ++i)
    if (anim_record(i).first_frame < lowest) lowest = anim_record(i).first_frame;
  // The chunk runs from the lowest reference entry to the area's end; it
  // always takes in the records and the end marker, and never more than the
  // area, whatever the records say.
  int64_t size = 4LL - lowest;
  const int64_t records = kAnimRecordSize * (project.anim_count + 1LL);
  if (size < records) size = records;
  if (size > kAnimAreaSize) size = kAnimAreaSize;
  return chunk(kAnimDataId, static_cast<uint32_t>(size)) &&
         put(project.anim_area.get() + kAnimAreaSize - size, static_cast<size_t>(size));
}

bool MapWriter::write_graphics() {
  // An odd byte count is evened out with the store byte that follows.
  int64_t bytes = static_cast<int64_t>(project.graphic_count) * graphic_size();
  if (bytes < 0) bytes = 0;
  if (bytes % 2 != 0) ++bytes;
  if (bytes > kGraphicsStoreSize) bytes = kGraphicsStoreSize;
  return chunk(kGraphicsId, static_cast<uint32_t>(bytes)) &&
         put(project.graphics.get(), static_cast<size_t>(bytes));
}

bool MapWriter::write_layers() {
  const size_t bytes = layer_cell_count() * 2;
  for (int k = 1; k < kLayerCount; ++k) {
    if (!project.layers[k]) continue;
    const char id[5] = {kLayerIdPrefix[0], kLayerIdPrefix[1], kLayerIdPrefix[2],
                        static_cast<char>('0' + k), '\0'};
    if (!chunk(id, static_cast<uint32_t>(bytes)) || !put(project.layers[k].get(), bytes))
      return false;
  }
  return chunk(kBodyId, static_cast<uint32_t>(bytes)) && put(project.layers[0].get(), bytes);
}

bool MapWriter::patch_form_size() {
  // Every step is checked: buffered data only reaches the file here, and a
  // failure to flush it is as much a failed save as a short write.
  if (std::fseek(file_, 0, SEEK_END) != 0) return ok_ = false;
  const long end = std::ftell(file_);
  if (end < 8 || std::fseek(file_, 4, SEEK_SET) != 0) return ok_ = false;
  const uint32_t big_endian = swap32(static_cast<uint32_t>(end - 8));
  return put(&big_endian, 4) && std::fflush(file_) == 0;
}

bool MapWriter::write_all() {
  const uint32_t no_size = 0;
  put(kFormId, 4);
  put(&no_size, 4);
  put(kFormType, 4);
  write_author();
  write_map_header();
  write_editor_header();
  chunk(kColourMapId, kColourMapSize);
  put(project.colour_map.get(), kColourMapSize);
  const int blocks = project.block_count < kMaxBlocks ? project.block_count : kMaxBlocks;
  chunk(kBlockDataId, static_cast<uint32_t>(blocks * kBlockRecordSize));
  put(project.blocks.get(), static_cast<size_t>(blocks) * kBlockRecordSize);
  write_anims();
  write_graphics();
  write_layers();
  return ok_ && patch_form_size();
}

bool nothing_to_save() {
  return !project.colour_map || !project.current_cells() || !project.layers[0] || !project.blocks ||
         !project.graphics || project.block_count <= 0 || project.graphic_count <= 0;
}

bool fits_file_name(const char* name) {
  return name && strnlen(name, kMapFileNameLen + 1) <= static_cast<size_t>(kMapFileNameLen);
}

// A disk that is already full refuses even the new, empty file.
bool out_of_space(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

// A previous map to keep: a file, or a link to one. A device or a pipe at
// the name is written in place and nothing is moved.
bool holds_a_map(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int fail(int code) {
  project.error_code = static_cast<int16_t>(code);
  return -1;
}

// The backup name is fit to take the previous map (checked before the
// writing starts, so that a known refusal costs no time): no folder stands
// there, and it is not the map's own name.
bool backup_usable(const std::string& map, const std::string& backup) {
  if (!holds_a_map(map)) return true;
  if (backup == map) return false;
  struct stat st;
  return !(lstat(backup.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// The backup's own name (after its folder) is no longer than its folder
// allows, so that every save after the first can keep the previous map: a
// name of 255 characters without a "." would save once and never again.
bool backup_name_fits(const std::string& backup) {
  const size_t slash = backup.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : backup.substr(0, slash + 1);
  const size_t length = backup.size() - (slash == std::string::npos ? 0 : slash + 1);
  const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  return length <= static_cast<size_t>(longest > 0 ? longest : NAME_MAX);
}

// Why the new file could not be created beside the map. A folder the user
// may not write, with a map there the user may write, is told as such: the
// map itself could be written over, but then no backup could be kept.
int open_failure(const std::string& map, int err) {
  if (out_of_space(err)) return kErrSave;
  if ((err == EACCES || err == EPERM) && holds_a_map(map) && access(map.c_str(), W_OK) == 0)
    return kErrFolderReadOnly;
  return kErrOpen;
}

int save_map_to(const char* name) {
  if (!fits_file_name(name)) return fail(kErrOpen);
  const std::string map(name);
  const std::string backup = backup_file_name(name);
  if (!backup_name_fits(backup)) return fail(kErrBackupNameTooLong);
  if (!backup_usable(map, backup)) return fail(kErrBackup);

  files::ReplaceFile out(map, files::ReadOnlyTarget::kReplace, files::Flush::kToDisk);
  if (!out.open()) return fail(open_failure(map, out.error()));
  if (!MapWriter(out.stream()).write_all() || !out.finish()) return fail(kErrSave);
  switch (out.place_keeping(backup)) {
    case files::PlaceResult::kPlaced:
      return 0;
    case files::PlaceResult::kNoBackup:
      return fail(kErrBackup);
    case files::PlaceResult::kNotPlaced:
      break;
  }
  return fail(kErrSave);
}

// save_map_to, with memory running out on the way taken as a failed save:
// the temporary is gone and the map and its backup are as they were.
int save_map_or_fail(const char* name) {
  try {
    return save_map_to(name);
  } catch (const std::bad_alloc&) {
    return fail(kErrNoMemory);
  }
}

}  // namespace

SaveResult save_map() {
  project.error_code = kErrNone;
  if (nothing_to_save()) return SaveResult::kNothingToSave;
  if (save_map_or_fail(project.map_file_name) != 0) return SaveResult::kFailed;
  history().mark_saved();
  project.has_map_file = true;
  return SaveResult::kSaved;
}

SaveResult save_map_as(const char* chosen) {
  project.error_code = kErrNone;
  if (!fits_file_name(chosen)) {
    fail(kErrNameTooLong);
    return SaveResult::kFailed;
  }
  if (nothing_to_save()) return SaveResult::kNothingToSave;
  // Copied first: `chosen` may be map_file_name itself.
  char name[kMapFileNameLen + 1];
  std::memcpy(name, chosen, std::strlen(chosen) + 1);
  if (save_map_or_fail(name) != 0) return SaveResult::kFailed;
  std::memcpy(project.map_file_name, name, std::strlen(name) + 1);
  history().mark_saved();
  project.has_map_file = true;
  return SaveResult::kSaved;
}

AlertLines nothing_to_save_alert() {
  return {{"Not enough to save!", "Try making some blocks", ""}};
}

int use_map_file_name(const char* chosen) {
  if (!fits_file_name(chosen)) return fail(kErrNameTooLong);
  std::memmove(project.map_file_name, chosen, std::strlen(chosen) + 1);
  return 0;
}

AlertLines map_file_failure_alert() { return error_alert(project.error_code); }
