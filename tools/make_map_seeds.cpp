// Writes the seed files of the map reader's fuzzer: small maps made by our
// own writer that between them use every chunk, every depth, every anim type,
// layers, brushes, author text and the odd graphics size.
//
//   make_map_seeds [folder]     (default fuzz/seeds/map_file)
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "mapkit/map_builder.h"
#include "model/map_file.h"
#include "model/project.h"
#include "model/records.h"

namespace {

// A 16 x 8 map of 8 x 8 blocks: three patterned graphics, four block
// structures using them, and cells naming blocks and `anims` anims.
void small_project(int depth, int block_size = 8) {
  map_builder::start_project(16, 8, block_size, block_size, depth);
  int32_t g[3];
  for (int i = 0; i < 3; ++i) {
    uint8_t* px = map_builder::add_graphic(&g[i]);
    for (int k = 0; k < graphic_size(); ++k) px[k] = static_cast<uint8_t>(k * (i + 3) ^ 0x5A);
  }
  map_builder::add_block({g[0], 0, 0, 0, 0x01020304, 0, 0, 0, 0, 0, 0, 0x0F});
  map_builder::add_block({g[1], g[2], 0, 0, 0, 0x0A0B0C0D, 0x1234, 0, 5, 0, 0, 0x30});
  map_builder::add_block({g[2], g[0], g[1], g[2], 0, 0, 0, 0xFFFF, 0, 6, 7, 0xF0});
}

void fill_cells(int16_t* cells, int anims) {
  for (size_t i = 0; i < layer_cell_count(); ++i)
    cells[i] = (anims && i % 5 == 4) ? anim_cell(static_cast<int>(i % anims))
                                     : block_cell(static_cast<int>(i % 4));
}

bool save(const std::string& folder, const char* name) {
  const std::string path = folder + "/" + name;
  std::remove(path.c_str());
  std::strcpy(project.map_file_name, path.c_str());
  if (save_map() != SaveResult::kSaved) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error_messages[project.error_code]);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "fuzz/seeds/map_file";
  if (folder.size() > kMapFileNameLen - 32) return 2;
  if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) return 1;
  std::filesystem::create_directories(folder);
  bool ok = true;

  {  // A FORM without chunks: loads as an empty project.
    const unsigned char empty[] = {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'F', 'M', 'A', 'P'};
    FILE* f = std::fopen((folder + "/empty.fmp").c_str(), "wb");
    ok = f && std::fwrite(empty, 1, sizeof empty, f) == sizeof empty;
    if (f) std::fclose(f);
  }

  for (const int depth : {8, 15, 16, 24, 32}) {
    small_project(depth);
    map_builder::set_anims({{kAnimLoopF, 2, 1, {1, 2, 3}}, {kAnimPpFwd, 0, 2, {3, 1}}});
    fill_cells(project.layers[0].get(), 2);
    map_builder::set_brush(1, 2, 2, {32, 0, -16, 64});
    ok = save(folder, ("depth" + std::to_string(depth) + ".fmp").c_str()) && ok;
  }

  // Every anim type, one without frames, layers 0, 3 and 7, three brushes
  // and all four author lines.
  small_project(8);
  map_builder::set_anims({{kAnimNone, 3, 1, {2}},
                          {kAnimLoopF, 1, 2, {1, 2, 3}},
                          {kAnimLoopR, 2, 3, {3, 2}},
                          {kAnimOnce, 0, 0, {1, 1, 2}},
                          {kAnimOnceH, 4, 1, {3}},
                          {kAnimPpFwd, 5, 2, {1, 2, 3, 2}},
                          {kAnimPpRev, 6, 3, {2, 3}},
                          {kAnimLoopF, 3, 1, {}}});
  fill_cells(project.layers[0].get(), 8);
  fill_cells(map_builder::add_layer(3), 3);
  fill_cells(map_builder::add_layer(7), 0);
  map_builder::set_brush(2, 1, 1, {96});
  map_builder::set_brush(4, 3, 1, {-128, 0, 32});
  map_builder::set_brush(8, 1, 2, {-16, 64});
  std::strcpy(project.author_name, "Seed author");
  std::strcpy(project.project_info_1, "line one");
  std::strcpy(project.project_info_2, "");
  std::strcpy(project.project_info_3, "line three, the last");
  ok = save(folder, "everything.fmp") && ok;

  // Three graphics of 9 x 9 pixels at 24 bits: an odd number of bytes.
  map_builder::start_project(16, 8, 9, 9, 24);
  int32_t g[2];
  for (int i = 0; i < 2; ++i) std::memset(map_builder::add_graphic(&g[i]), 0x40 * (i + 1), 243);
  map_builder::add_block({g[0], g[1], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0F});
  for (size_t i = 0; i < layer_cell_count(); i += 3) project.layers[0][i] = block_cell(1);
  ok = save(folder, "odd24.fmp") && ok;

  // A 640 x 480 screen for a map smaller than it: loads as 320 x 240.
  small_project(16);
  project.screen_width = 640;
  project.screen_height = 480;
  project.panel_height = 32;
  project.current_anim = 0;
  fill_cells(project.layers[0].get(), 0);
  ok = save(folder, "screen640.fmp") && ok;

  reset_project();
  return ok ? 0 : 1;
}
