/*
 * Describes map files one after another. A map is loaded into the global project plus a small
 * record of its stored chunks, layers and brushes; both are gathered into one JSON object, and the
 * text output is printed from that same object, so the two forms cannot disagree. Since the
 * project holds a single map, the JSON must be built before the next map is read. Text appears map
 * by map, JSON only after the last one.
 */
#include "tool/info.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/map_file.h"
#include "model/project.h"
#include "model/records.h"
#include "tool/text_encoding.h"
#include "tool/tool_map.h"

namespace {

// What `info` prints beside the project's own fields: the chunks as
// stored, the layers present and the brushes as the reader packs them into
// slots 1, 2, ... Only the chunks that describe the map are read, so that a
// map of a gigabyte is described as fast as a small one; whether the editor
// accepts every cell is for `check` to say.
struct MapFacts {
  MapOutline outline;
  struct BrushSize {
    int slot, width, height;
  };
  std::vector<BrushSize> brushes;
};

// Reads the facts of `path` into the project (header, author, anims) and
// `facts`. On a fault prints "PATH: reason" as the editor's reader words it
// and returns false.
bool read_facts(const std::string& path, MapFacts* facts) {
  // Recorded before reading starts, so that an out-of-memory message from main can name this map.
  set_file_in_hand(path);
  if (!map_file_opens(path)) return false;
  if (read_map_outline(path.c_str(), &facts->outline) != 0) {
    tell_unreadable_map(path);
    return false;
  }
  // Slots count from 1 up to and including kBrushSlots; an unoccupied slot tests false and is left
  // out, so the slot number is stored with the size.
  for (int k = 1; k <= kBrushSlots; ++k)
    if (const BrushBuffer& b = project.brushes[k])
      facts->brushes.push_back({k, brush_width(b), brush_height(b)});
  return true;
}

// A type past the name table is shown by its number, which also keeps the index inside the table.
std::string anim_type_name(uint8_t type) {
  return type < kStoredAnimTypes ? anim_type_names[type] : "type " + std::to_string(type);
}

// Takes its values from the project as read_facts left it, so it describes whichever map was read
// last; `path` is only copied into the result.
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
    if (facts.outline.layers[k]) j["layers"].push_back(k);
  j["anims"] = nlohmann::json::array();
  for (int i = 0; i < project.anim_count; ++i) {
    const AnimRecord a = anim_record(i);
    // Frame entries are 4 bytes apart and the reference block's entry lies just before the first
    // frame: with first_frame 100 and end_frame 112 there are 3 frames, and the reference entry is
    // at 96. An entry is a block number times the record size, hence the division.
    j["anims"].push_back({{"index", i},
                          {"type", anim_type_name(a.type)},
                          {"delay", a.delay},
                          {"frames", (a.end_frame - a.first_frame) / 4},
                          {"reference_block", frame_entry(a.first_frame - 4) / kBlockRecordSize}});
  }
  j["brushes"] = nlohmann::json::array();
  for (const MapFacts::BrushSize& b : facts.brushes)
    j["brushes"].push_back({{"slot", b.slot}, {"width", b.width}, {"height", b.height}});
  // JSON strings must be UTF-8, so the Latin-1 author text is converted here.
  j["author"] = {{"name", latin1_to_utf8(project.author_name)},
                 {"info1", latin1_to_utf8(project.project_info_1)},
                 {"info2", latin1_to_utf8(project.project_info_2)},
                 {"info3", latin1_to_utf8(project.project_info_3)}};
  j["chunks"] = nlohmann::json::array();
  for (const MapOutline::Chunk& c : facts.outline.chunks)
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

int run_info(const std::vector<std::string>& paths, bool json) {
  int status = kExitOk;
  nlohmann::json all = nlohmann::json::array();
  bool first = true;
  for (const std::string& path : paths) {
    MapFacts facts;
    // An unreadable map sets the status but does not stop the maps after it.
    if (!read_facts(path, &facts)) {
      status = kExitBadInput;
      continue;
    }
    nlohmann::json j = facts_json(path, facts);
    if (json) {
      all.push_back(std::move(j));
      continue;
    }
    // `first` is cleared only after a map is printed, so unreadable maps at the start leave no
    // blank line on top.
    if (!first) std::printf("\n");
    print_text(j);
    first = false;
  }
  reset_project();
  // The shape follows the number of paths given, not of maps read: two paths with one unreadable
  // still give an array, of one element. When none could be read, nothing is printed. A path may
  // hold bytes that are not UTF-8, on which dump would throw by default; the replace handler
  // substitutes them.
  if (json && !all.empty())
    std::cout << (paths.size() == 1 ? all[0] : all)
                     .dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
              << "\n";
  return status;
}
