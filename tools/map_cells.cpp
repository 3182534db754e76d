// Map files for the map editor's end-to-end test, made and read back with our
// own writer and reader.
//
//   map_cells make OUT.fmp    a 40 x 30 map of 16 x 16 blocks at 16 bits for a
//                             640 x 480 screen: every cell block 1 but a
//                             rectangle of block 2 over columns 10..14 and
//                             rows 8..11; block 3 is the current block
//   map_cells dump FILE.fmp   the map's width and height, then layer 0's cell
//                             values row by row, one row a line
#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mapkit/map_builder.h"
#include "model/map_file.h"
#include "model/project.h"
#include "model/records.h"

namespace {

constexpr int kMapWidth = 40;
constexpr int kMapHeight = 30;

// Four blocks of solid colours, stored at 16 bits, high byte first.
void build() {
  map_builder::start_project(kMapWidth, kMapHeight, 16, 16, 16);
  project.screen_width = 640;
  project.screen_height = 480;
  project.panel_height = 32;
  project.view_x = project.view_y = 0;
  const uint16_t colours[] = {0x0000, 0x2589, 0xC3E0, 0x801F};  // black, green, ochre, purple
  for (int n = 1; n < 4; ++n) {
    int32_t offset = 0;
    uint8_t* px = map_builder::add_graphic(&offset);
    for (int i = 0; i < 16 * 16; ++i) {
      px[2 * i] = static_cast<uint8_t>(colours[n] >> 8);
      px[2 * i + 1] = static_cast<uint8_t>(colours[n]);
    }
    BlockRecord r{};
    r.bg_offset = offset;
    map_builder::add_block(r);
  }
  for (int y = 0; y < kMapHeight; ++y)
    for (int x = 0; x < kMapWidth; ++x) {
      const bool rectangle = x >= 10 && x <= 14 && y >= 8 && y <= 11;
      project.current_cells()[y * kMapWidth + x] = block_cell(rectangle ? 2 : 1);
    }
  project.current_block = 3;
  project.current_anim = -1;
}

bool set_name(const char* name) {
  if (std::strlen(name) > kMapFileNameLen) {
    std::fprintf(stderr, "%s: name too long\n", name);
    return false;
  }
  std::strcpy(project.map_file_name, name);
  return true;
}

int make(const char* name) {
  build();
  std::remove(name);  // no backup of an older file is wanted
  if (!set_name(name) || save_map() != SaveResult::kSaved) {
    std::fprintf(stderr, "%s: %s\n", name, error_messages[project.error_code]);
    return 1;
  }
  return 0;
}

int dump(const char* name) {
  if (!set_name(name)) return 1;
  if (load_map() != 0) {
    std::fprintf(stderr, "%s: %s\n", name, error_messages[project.error_code]);
    return 1;
  }
  std::printf("%d %d\n", project.map_width, project.map_height);
  const int16_t* cells = project.layers[0].get();
  for (int y = 0; y < project.map_height; ++y) {
    for (int x = 0; x < project.map_width; ++x)
      std::printf(x ? " %d" : "%d", cells[y * project.map_width + x]);
    std::printf("\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "make") != 0 && std::strcmp(argv[1], "dump") != 0)) {
    std::fprintf(stderr, "usage: %s make|dump FILE.fmp\n", argv[0]);
    return 2;
  }
  if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) return 1;
  const int status = std::strcmp(argv[1], "make") == 0 ? make(argv[2]) : dump(argv[2]);
  reset_project();
  return status;
}
