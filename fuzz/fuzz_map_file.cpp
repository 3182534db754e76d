// Fuzzes load_map with arbitrary files. Besides the sanitizers' checks, a
// file that loads must go through what the editor does with a project (every
// cell drawn, the anims reset) and through our writer: what we write we must
// read back, and writing that again must give the same bytes.
#include <allegro.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/map_file.h"
#include "model/project.h"
#include "model/records.h"

namespace {

std::string scratch;  // a folder of our own for the files of one run

void fail(const char* what) {
  std::fprintf(stderr, "fuzz_map_file: %s\n", what);
  std::abort();
}

bool write_file(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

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
  return project.colour_map && project.current_cells && project.blocks && project.graphics &&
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) fail("no Allegro");
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_map_file-XXXXXX";
  if (!mkdtemp(pattern.data())) fail("no scratch folder");
  scratch = pattern;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = scratch + "/input.fmp";
  if (!write_file(input, data, size)) fail("cannot write the input");
  use_name(input);
  if (load_map() == 0) {
    volatile uint32_t sink = touch_everything();
    (void)sink;
    reset_anims();
    if (can_save()) {
      const std::string first = scratch + "/first.fmp";
      const std::string second = scratch + "/second.fmp";
      use_name(first);
      if (save_map() != 0) fail("a loaded project does not save");
      if (load_map() != 0) fail("our own file does not load");
      use_name(second);
      if (save_map() != 0) fail("a reloaded project does not save");
      if (read_file(first) != read_file(second)) fail("a file written twice differs");
    }
  } else if (project.error_code == ERR_NONE) {
    fail("a failed load without an error code");
  }
  reset_project();
  return 0;
}
