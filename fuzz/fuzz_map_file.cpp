// Fuzzes load_map with arbitrary files. Besides the sanitizers' checks, a
// file that loads must go through what the editor does with a project (every
// cell drawn, the anims reset, cells painted and filled with the selection the
// file stored) and through our writer: what we write we must read back, and
// writing it again must give the same bytes.
#include <allegro.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mapedit/fill.h"
#include "mapedit/selection.h"
#include "fuzz_support.h"
#include "model/map_file.h"
#include "model/project.h"
#include "model/records.h"

namespace {

using fuzz_support::fail;
using fuzz_support::start_afresh;
using fuzz_support::start_run;
using fuzz_support::write_file;

std::string scratch;  // a folder of our own for the files of one run

std::vector<uint8_t> read_file(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
      bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return bytes;
}

void use_name(const std::string& path) {
  std::snprintf(project.map_file_name, sizeof project.map_file_name, "%s", path.c_str());
}

// What the writer needs to save rather than refuse (and show an alert).
bool can_save() {
  return project.colour_map && project.current_cells() && project.blocks && project.graphics &&
         project.block_count > 0 && project.graphic_count > 0;
}

// Reads every cell of every layer and brush the way the map view and the
// animation preview do, and the pixels each names.
uint32_t touch_everything() {
  uint32_t sum = 0;
  auto touch = [&](int16_t cell) {
    for (const BlockRecord& r : {cell_static_block(cell), cell_animated_block(cell)})
      for (const int32_t offset : {r.bg_offset, r.fg1_offset, r.fg2_offset, r.fg3_offset}) {
        const uint8_t* px = graphic_pixels(offset);
        if (!px) fail("a block names a graphic outside the store");
        sum += px[0] + px[graphic_size() - 1];
      }
  };
  for (const auto& layer : project.layers)
    if (layer)
      for (size_t i = 0; i < layer_cell_count(); ++i) touch(layer[i]);
  for (int k = 1; k <= kBrushSlots; ++k)
    if (const BrushBuffer& b = project.brushes[k])
      for (int i = 0; i < brush_width(b) * brush_height(b); ++i) touch(brush_cells(b)[i]);
  return sum;
}

// The screen-size rule may change the EDHD screen fields once, on the first
// load of a file we wrote: the input may have held EDHD before MPHD, or
// another MPHD after it. Everything else must come back byte for byte.
bool same_but_screen_size(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return false;
  size_t edhd = 0;
  for (size_t at = 12; at + 8 <= a.size();) {
    const uint32_t size = uint32_t{a[at + 4]} << 24 | uint32_t{a[at + 5]} << 16 |
                          uint32_t{a[at + 6]} << 8 | a[at + 7];
    if (std::memcmp(&a[at], "EDHD", 4) == 0) edhd = at + 8;
    at += 8 + size;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    const bool screen_field =
        edhd && ((i >= edhd + 12 && i < edhd + 16) || i == edhd + 26 || i == edhd + 27);
    if (a[i] != b[i] && !screen_field) return false;
  }
  return true;
}

// What a user does first with a map just opened: one click of the selected
// block or anim in two corners, a stamp of the selected brush, and a fill in
// the middle, all with the selection the file stored.
void paint_with_the_stored_selection() {
  if (!project.current_cells()) return;
  const size_t cells = layer_cell_count();
  if (cells == 0) return;
  if (selection_fits_a_cell()) {
    project.current_cells()[0] = paint_cell_value();
    project.current_cells()[cells - 1] = paint_cell_value();
  }
  if (project.current_brush >= 1 && project.current_brush <= kBrushSlots)
    stamp_brush_cells(project.current_brush, project.map_width / 3, project.map_height / 3);
  fill_area(project.map_width / 2, project.map_height / 2, false);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scratch = start_run("fuzz_map_file");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = scratch + "/input.fmp";
  if (!write_file(input, data, size)) fail("cannot write the input");
  start_afresh();
  use_name(input);
  if (load_map() == 0) {
    volatile uint32_t sink = touch_everything();
    (void)sink;
    reset_anims();
    paint_with_the_stored_selection();
    if (can_save()) {
      std::vector<uint8_t> written[3];
      for (int round = 0; round < 3; ++round) {
        const std::string path = scratch + "/round" + std::to_string(round) + ".fmp";
        use_name(path);
        if (save_map() != SaveResult::kSaved) fail("a loaded project does not save");
        if (load_map() != 0) fail("our own file, painted with its own selection, does not load");
        written[round] = read_file(path);
      }
      if (!same_but_screen_size(written[0], written[1])) fail("a rewritten file differs");
      if (written[1] != written[2]) fail("a file written a third time differs");
    }
  } else if (project.error_code == kErrNone) {
    fail("a failed load without an error code");
  }
  reset_project();
  return 0;
}
