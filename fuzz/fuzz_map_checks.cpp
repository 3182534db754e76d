// Fuzzes the checker against the reader. For any file, list_map_problems
// finds no problem exactly when load_map accepts it; when both accept it they
// leave the same project, whose screen is one the editor can open; when they
// refuse it, load_map says why in error_code.
#include <allegro.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include "model/map_checks.h"
#include "model/map_chunks.h"
#include "fuzz_support.h"
#include "model/map_file.h"
#include "model/project.h"
#include "model/records.h"
#include "model/screen_size.h"

namespace {

using fuzz_support::fail;
using fuzz_support::start_afresh;
using fuzz_support::start_run;
using fuzz_support::write_file;

std::string scratch;  // a folder of our own for the files of one run

uint64_t hash_bytes(uint64_t h, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
  return h;
}

// What a read leaves that the editor goes on with: the headers' fields,
// the counts, and the cells of every layer and brush.
struct Loaded {
  MapHeader header;
  EditorState editor;
  int anim_count, brush_count;
  uint64_t cells;

  static Loaded take() {
    Loaded l{project, project, project.anim_count, project.brush_count, 0xcbf29ce484222325ULL};
    for (const auto& layer : project.layers)
      l.cells = layer ? hash_bytes(l.cells, layer.get(), layer_cell_count() * 2)
                      : hash_bytes(l.cells, "-", 1);
    for (int k = 1; k <= kBrushSlots; ++k)
      if (const BrushBuffer& b = project.brushes[k])
        l.cells = hash_bytes(l.cells, b.get(), brush_bytes(brush_width(b), brush_height(b)));
    return l;
  }
  auto fields() const {
    const MapHeader& m = header;
    const EditorState& e = editor;
    return std::tuple(m.map_width, m.map_height, m.block_width, m.block_height, m.map_depth,
                      m.block_record_size, m.block_count, m.graphic_count, e.view_x, e.view_y,
                      e.ui_paper_colour, e.ui_ink_colour, e.screen_width, e.screen_height,
                      e.block_strip_first, e.graphic_strip_first, e.current_block, e.current_anim,
                      e.preview_speed, e.panel_height, anim_count, brush_count, cells);
  }
  bool operator==(const Loaded& o) const { return fields() == o.fields(); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scratch = start_run("fuzz_map_checks");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = scratch + "/input.fmp";
  if (!write_file(input, data, size)) fail("cannot write the input");

  start_afresh();
  std::snprintf(project.map_file_name, sizeof project.map_file_name, "%s", input.c_str());
  const int loaded = load_map();
  const int error = project.error_code;
  // Only a project that loaded has layers of the map's size to walk.
  const Loaded by_reader = loaded == 0 ? Loaded::take() : Loaded{};

  start_afresh();
  MapNotes changes;
  const MapProblems problems = list_map_problems(input.c_str(), &changes);
  const Loaded by_checker = problems.empty() ? Loaded::take() : Loaded{};

  if ((loaded == 0) != problems.empty()) {
    for (const std::string& p : problems) std::fprintf(stderr, "  problem: %s\n", p.c_str());
    fail(loaded == 0 ? "the checker finds problems in a file the reader accepts"
                     : "the checker finds no problem in a file the reader refuses");
  }
  for (const std::string& p : problems)
    if (p.empty()) fail("an empty problem line");
  for (const std::string& c : changes)
    if (c.compare(0, 6, "EDHD: ") != 0) fail("a change that does not name its chunk");
  if (loaded != 0 && error == kErrNone) fail("a failed load without an error code");
  if (loaded == 0) {
    if (!(by_reader == by_checker)) fail("the checker leaves another project than the reader");
    if (!screen_size_is_usable(project.screen_width, project.screen_height) ||
        !panel_height_is_usable(project.panel_height))
      fail("a loaded project asks for a screen the editor cannot open");
  }
  reset_project();
  return 0;
}
