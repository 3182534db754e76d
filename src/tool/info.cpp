#include "tool/info.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/project.h"
#include "model/records.h"
#include "tool/text_encoding.h"
#include "tool/tool_map.h"

namespace {

struct ChunkEntry {
  std::string id;
  uint32_t size;
};

// The chunks in file order. Only called on a file the reader accepted, so
// the walk stops at the end; a short read ends it all the same.
std::vector<ChunkEntry> chunk_list(const std::string& path) {
  std::vector<ChunkEntry> chunks;
  std::ifstream in(path, std::ios::binary);
  in.seekg(12);
  unsigned char header[8];
  while (in.read(reinterpret_cast<char*>(header), 8)) {
    const uint32_t size = uint32_t{header[4]} << 24 | uint32_t{header[5]} << 16 |
                          uint32_t{header[6]} << 8 | header[7];
    chunks.push_back({std::string(reinterpret_cast<char*>(header), 4), size});
    in.seekg(size, std::ios::cur);
  }
  return chunks;
}

std::string anim_type_name(uint8_t type) {
  return type < kStoredAnimTypes ? anim_type_names[type] : "type " + std::to_string(type);
}

nlohmann::json facts(const std::string& path) {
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
    if (project.layers[k]) j["layers"].push_back(k);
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
  for (int k = 1; k <= kBrushSlots; ++k)
    if (project.brushes[k])
      j["brushes"].push_back({{"slot", k},
                              {"width", brush_width(project.brushes[k])},
                              {"height", brush_height(project.brushes[k])}});
  j["author"] = {{"name", latin1_to_utf8(project.author_name)},
                 {"info1", latin1_to_utf8(project.project_info_1)},
                 {"info2", latin1_to_utf8(project.project_info_2)},
                 {"info3", latin1_to_utf8(project.project_info_3)}};
  j["chunks"] = nlohmann::json::array();
  for (const ChunkEntry& c : chunk_list(path))
    j["chunks"].push_back({{"id", c.id}, {"size", c.size}});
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

int run_info(const std::string& path, bool json) {
  if (!open_map(path)) return kExitBadInput;
  const nlohmann::json j = facts(path);
  if (json)
    std::cout << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  else
    print_text(j);
  return kExitOk;
}
