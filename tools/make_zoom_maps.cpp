// Map files for the end-to-end tests of the zoom, the overview and the
// layers below, made with our own builder and writer. Every map is 32-bit
// for a 640 x 480 screen with the 32-pixel panel (and at least that many
// pixels, or the editor would open it smaller), and its blocks are solid
// colours (block 0 black), so that a test can tell each cell by its colour.
//
//   make_zoom_maps zoom OUT.fmp      1000 x 700 cells of 16 x 16: block 1
//                                    everywhere but a rectangle of block 2
//                                    over columns 330..339, rows 250..255 and
//                                    a marker, block 4, at (400, 300), under
//                                    screen cell (20, 15) of the saved view
//                                    (380, 285); block 3 is current
//   make_zoom_maps overview OUT.fmp  1280 x 896 cells of 8 x 8, each one of
//                                    blocks 1..4 at random (the same every
//                                    time); view (200, 100)
//   make_zoom_maps layers OUT.fmp    40 x 30 cells of 16 x 16: layer 0 cell
//                                    (x, y) block 1 + (x + y) % 3; layer 1
//                                    block 4 in columns 0..19, block 0 in
//                                    20..39
#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "mapkit/map_builder.h"
#include "model/map_file.h"
#include "model/project.h"
#include "model/records.h"

namespace {

// The colours of blocks 1..4 (block 0 is graphic 0, black).
constexpr uint32_t kColours[] = {0x000000, 0x3C8C28, 0xC88C28, 0x8020C0, 0xF0E010};

void start(int width, int height, int block) {
  map_builder::start_project(width, height, block, block, 32);
  project.screen_width = 640;
  project.screen_height = 480;
  project.panel_height = 32;
  for (int n = 1; n <= 4; ++n) {
    int32_t offset = 0;
    uint8_t* px = map_builder::add_graphic(&offset);
    for (int i = 0; i < block * block; ++i) {
      px[4 * i] = 0;
      px[4 * i + 1] = static_cast<uint8_t>(kColours[n] >> 16);
      px[4 * i + 2] = static_cast<uint8_t>(kColours[n] >> 8);
      px[4 * i + 3] = static_cast<uint8_t>(kColours[n]);
    }
    BlockRecord r{};
    r.bg_offset = offset;
    map_builder::add_block(r);
  }
  project.current_block = 3;
  project.current_anim = -1;
}

void set(int16_t* cells, int x, int y, int block) {
  cells[static_cast<size_t>(y) * project.map_width + x] = block_cell(block);
}

void build_zoom() {
  start(1000, 700, 16);
  int16_t* cells = project.current_cells();
  for (int y = 0; y < 700; ++y)
    for (int x = 0; x < 1000; ++x)
      set(cells, x, y, x >= 330 && x <= 339 && y >= 250 && y <= 255 ? 2 : 1);
  set(cells, 400, 300, 4);
  project.view_x = 380;
  project.view_y = 285;
}

void build_overview() {
  start(1280, 896, 8);
  std::mt19937 rng(2027);
  int16_t* cells = project.current_cells();
  for (int y = 0; y < 896; ++y)
    for (int x = 0; x < 1280; ++x) set(cells, x, y, 1 + static_cast<int>(rng() % 4));
  project.view_x = 200;
  project.view_y = 100;
}

void build_layers() {
  start(40, 30, 16);
  int16_t* lower = project.layers[0].get();
  int16_t* upper = map_builder::add_layer(1);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      set(lower, x, y, 1 + (x + y) % 3);
      set(upper, x, y, x < 20 ? 4 : 0);
    }
}

int make(const std::string& kind, const char* name) {
  if (kind == "zoom")
    build_zoom();
  else if (kind == "overview")
    build_overview();
  else if (kind == "layers")
    build_layers();
  else
    return 2;
  if (std::strlen(name) > kMapFileNameLen) {
    std::fprintf(stderr, "%s: name too long\n", name);
    return 1;
  }
  std::strcpy(project.map_file_name, name);
  std::remove(name);  // no backup of an older file is wanted
  if (save_map() != SaveResult::kSaved) {
    std::fprintf(stderr, "%s: %s\n", name, error_message(project.error_code));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s zoom|overview|layers FILE.fmp\n", argv[0]);
    return 2;
  }
  if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) return 1;
  const int status = make(argv[1], argv[2]);
  if (status == 2) std::fprintf(stderr, "usage: %s zoom|overview|layers FILE.fmp\n", argv[0]);
  reset_project();
  return status;
}
