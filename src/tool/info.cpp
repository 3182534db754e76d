#include "tool/info.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "files/file_ptr.h"
#include "model/map_checks.h"
#include "model/map_chunks.h"
#include "model/project.h"
#include "model/records.h"
#include "tool/text_encoding.h"
#include "tool/tool_map.h"

namespace {

struct ChunkEntry {
  std::string id;
  uint32_t size;
};

struct BrushSize {
  int slot, width, height;
};

// What `info` prints, read from the chunks that hold it: the headers, the
// author text and the anims. The layers' cells, the graphics, the block
// structures and the colour map are passed over, so that a map of a
// gigabyte is described as fast as a small one; whether the editor accepts
// every cell is for `check` to say.
struct MapFacts {
  std::vector<ChunkEntry> chunks;
  bool layers[kLayerCount] = {};
  std::vector<BrushSize> brushes;
};

// Reads the facts of `path` into the project (header, author, anims) and
// `facts`. On a fault prints "PATH: reason" as the editor's reader would
// word it and returns false.
class FactReader {
 public:
  explicit FactReader(const std::string& path) : path_(path) {}

  bool read(MapFacts* facts) {
    reset_project();
    const files::FilePtr file = files::open_file(path_.c_str(), "rb");
    if (!file) return fail(ERR_OPEN);
    file_ = file.get();
    if (std::fseek(file_, 0, SEEK_END) != 0) return fail(ERR_BAD_MAP);
    const long length = std::ftell(file_);
    if (length < 12 || std::fseek(file_, 0, SEEK_SET) != 0) return fail(ERR_BAD_MAP);
    uint8_t form[12];
    if (std::fread(form, 1, 12, file_) != 12 || !chunk_id_is(form, kFormId) ||
        !chunk_id_is(form + 8, kFormType))
      return fail(ERR_BAD_MAP);
    uint32_t form_size;
    std::memcpy(&form_size, form + 4, 4);
    if (static_cast<long long>(swap32(form_size)) + 8 != length) return fail(ERR_BAD_MAP);

    bool have_header = false;
    for (long at = 12; at < length;) {
      uint8_t head[kChunkHeaderSize];
      if (length - at < kChunkHeaderSize || std::fread(head, 1, sizeof head, file_) != sizeof head)
        return fail(ERR_BAD_MAP);
      uint32_t size;
      std::memcpy(&size, head + 4, 4);
      size = swap32(size);
      at += kChunkHeaderSize;
      if (size > static_cast<unsigned long>(length - at)) return fail(ERR_BAD_MAP);
      facts->chunks.push_back({std::string(reinterpret_cast<char*>(head), 4), size});
      bool ok = true;
      if (chunk_id_is(head, kMapHeaderId)) {
        ok = read_map_header(size);
        have_header = ok;
      } else if (chunk_id_is(head, kEditorHeaderId)) {
        ok = read_brushes(size, facts);
      } else if (chunk_id_is(head, kAuthorId)) {
        ok = read_author(size);
      } else if (chunk_id_is(head, kAnimDataId)) {
        ok = read_anims(size);
      } else {
        for (int k = 0; k < kLayerCount; ++k)
          if (std::memcmp(head, layer_id(k).c_str(), 4) == 0) facts->layers[k] = true;
        ok = std::fseek(file_, static_cast<long>(size), SEEK_CUR) == 0;
      }
      if (!ok) return project.error_code == ERR_TOO_NEW ? fail(ERR_TOO_NEW) : fail(ERR_BAD_MAP);
      at += size;
    }
    return have_header || fail(ERR_BAD_MAP);
  }

 private:
  static std::string layer_id(int k) {
    return k == 0 ? std::string(kBodyId) : kLayerIdPrefix + std::to_string(k);
  }

  bool fail(int code) {
    std::string reason = error_message(code);
    if (code == ERR_BAD_MAP) reason += " (zorwick-tool check lists the problems)";
    input_problem(path_, reason);
    return false;
  }

  std::unique_ptr<uint8_t[]> read_data(uint32_t size) {
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
    if (!data || std::fread(data.get(), 1, size, file_) != size) return nullptr;
    return data;
  }

  bool read_map_header(uint32_t size) {
    if (size < kMapHeaderSize) return false;
    const auto h = read_data(size);
    if (!h) return false;
    if (static_cast<int8_t>(h[0]) > 0) {
      project.error_code = ERR_TOO_NEW;
      return false;
    }
    project.map_width = load_i16(&h[4]);
    project.map_height = load_i16(&h[6]);
    project.block_width = load_i16(&h[12]);
    project.block_height = load_i16(&h[14]);
    project.map_depth = project.screen_depth = load_i16(&h[16]);
    project.block_record_size = load_i16(&h[18]);
    project.block_count = load_i16(&h[20]);
    project.graphic_count = load_i16(&h[22]);
    return map_header_is_sound();
  }

  // The brushes as the reader packs them into slots 1, 2, ...
  bool read_brushes(uint32_t size, MapFacts* facts) {
    if (size < kEditorHeaderSize) return false;
    const auto e = read_data(size);
    if (!e) return false;
    facts->brushes.clear();
    const int stored = load_i16(&e[28]);
    uint32_t at = kEditorHeaderSize;
    for (int slot = 1; slot <= stored && slot <= kBrushSlots; ++slot) {
      if (size - at < 4) return false;
      const int width = load_i16(&e[at]), height = load_i16(&e[at + 2]);
      if (width <= 0 || height <= 0 || size - at < brush_bytes(width, height)) return false;
      facts->brushes.push_back({slot, width, height});
      at += brush_bytes(width, height);
    }
    return true;
  }

  bool read_author(uint32_t size) {
    const auto data = read_data(size);
    if (!data) return false;
    char* const fields[] = {project.author_name, project.project_info_1, project.project_info_2,
                            project.project_info_3};
    uint32_t at = 0;
    for (char* field : fields) {
      int length = 0;
      while (at < size && data[at] != 0) {
        if (length == kAuthorFieldLen) return false;
        field[length++] = static_cast<char>(data[at++]);
      }
      field[length] = '\0';
      if (at < size) ++at;
    }
    return true;
  }

  bool read_anims(uint32_t size) {
    if (size > kAnimAreaSize || size < kAnimRecordSize || size % 4 != 0) return false;
    project.anim_area.reset(new (std::nothrow) uint8_t[kAnimAreaSize]());
    if (!project.anim_area ||
        std::fread(project.anim_area.get() + kAnimAreaSize - size, 1, size, file_) != size)
      return false;
    if (!anim_area_is_sound(static_cast<int>(size))) {
      project.anim_area.reset();
      return false;
    }
    reset_anims();
    return true;
  }

  std::string path_;
  FILE* file_ = nullptr;
};

std::string anim_type_name(uint8_t type) {
  return type < kStoredAnimTypes ? anim_type_names[type] : "type " + std::to_string(type);
}

nlohmann::json facts_json(const std::string& path, const MapFacts& facts) {
  nlohmann::json j;
  j["file"] = path;
  j["map_width"] = project.map_width;
  j["map_height"] = project.map_height;
  j["block_width"] = project.block_width;
  j["block_height"] = project.block_height;
  j["depth"] = project.map_depth;
  j["block_count"] = project.block_count;
  j["graphic_count"] = project.graphic_count;
  j["anim_count"] = project.anim_count;
  j["layers"] = nlohmann::json::array();
  for (int k = 0; k < kLayerCount; ++k)
    if (facts.layers[k]) j["layers"].push_back(k);
  j["anims"] = nlohmann::json::array();
  for (int i = 0; i < project.anim_count; ++i) {
    const AnimRecord a = anim_record(i);
    j["anims"].push_back({{"index", i},
                          {"type", anim_type_name(a.type)},
                          {"delay", a.delay},
                          {"frames", (a.end_frame - a.first_frame) / 4},
                          {"reference_block", frame_entry(a.first_frame - 4) / kBlockRecordSize}});
  }
  j["brushes"] = nlohmann::json::array();
  for (const BrushSize& b : facts.brushes)
    j["brushes"].push_back({{"slot", b.slot}, {"width", b.width}, {"height", b.height}});
  j["author"] = {{"name", latin1_to_utf8(project.author_name)},
                 {"info1", latin1_to_utf8(project.project_info_1)},
                 {"info2", latin1_to_utf8(project.project_info_2)},
                 {"info3", latin1_to_utf8(project.project_info_3)}};
  j["chunks"] = nlohmann::json::array();
  for (const ChunkEntry& c : facts.chunks) j["chunks"].push_back({{"id", c.id}, {"size", c.size}});
  return j;
}

void print_text(const nlohmann::json& j) {
  std::printf("file: %s\n", j["file"].get<std::string>().c_str());
  std::printf("map: %d x %d cells of %d x %d pixels, depth %d\n", j["map_width"].get<int>(),
              j["map_height"].get<int>(), j["block_width"].get<int>(), j["block_height"].get<int>(),
              j["depth"].get<int>());
  std::printf("blocks: %d\ngraphics: %d\nanims: %d\n", j["block_count"].get<int>(),
              j["graphic_count"].get<int>(), j["anim_count"].get<int>());
  std::printf("layers:");
  for (const auto& k : j["layers"]) std::printf(" %d", k.get<int>());
  std::printf("\n");
  for (const auto& a : j["anims"])
    std::printf("anim %d: %s, delay %d, %d frames, reference block %d\n", a["index"].get<int>(),
                a["type"].get<std::string>().c_str(), a["delay"].get<int>(), a["frames"].get<int>(),
                a["reference_block"].get<int>());
  for (const auto& b : j["brushes"])
    std::printf("brush %d: %d x %d\n", b["slot"].get<int>(), b["width"].get<int>(),
                b["height"].get<int>());
  for (const char* field : {"name", "info1", "info2", "info3"})
    std::printf("author %s: %s\n", field, j["author"][field].get<std::string>().c_str());
  std::printf("chunks:");
  for (const auto& c : j["chunks"])
    std::printf(" %s(%u)", c["id"].get<std::string>().c_str(), c["size"].get<unsigned>());
  std::printf("\n");
}

}  // namespace

int run_info(const std::vector<std::string>& paths, bool json) {
  int status = kExitOk;
  nlohmann::json all = nlohmann::json::array();
  bool first = true;
  for (const std::string& path : paths) {
    MapFacts facts;
    if (!FactReader(path).read(&facts)) {
      status = kExitBadInput;
      continue;
    }
    nlohmann::json j = facts_json(path, facts);
    if (json) {
      all.push_back(std::move(j));
      continue;
    }
    if (!first) std::printf("\n");
    print_text(j);
    first = false;
  }
  reset_project();
  if (json && !all.empty()) std::cout << (paths.size() == 1 ? all[0] : all)
                     .dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
              << "\n";
  return status;
}
