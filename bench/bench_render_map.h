// The map the picture benchmarks draw: cells x cells of 16 x 16 blocks at
// `depth`, saved to `path` by our own writer. The project is reset after.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "mapkit/map_builder.h"
#include "model/map_file.h"
#include "model/project.h"

namespace bench {

// Stored pixels of random colours, a quarter of those of the last 20
// graphics transparent; 60 blocks, a third with a foreground; 4 anims;
// random cells, one in ten an anim.
inline bool make_render_map(const std::string& path, int cells, int depth) {
  map_builder::start_project(cells, cells, 16, 16, depth);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) project.colour_map[3 * i + c] = static_cast<uint8_t>(i * (c + 3));
  std::mt19937 rng(7);
  const int bpp = bytes_per_pixel(depth);
  const std::vector<uint8_t> pink = depth == 8    ? std::vector<uint8_t>{0}
                                    : depth == 16 ? std::vector<uint8_t>{0xF8, 0x1F}
                                                  : std::vector<uint8_t>{0, 0xFF, 0, 0xFF};
  int32_t offsets[40];
  for (int n = 0; n < 40; ++n) {
    uint8_t* p = map_builder::add_graphic(&offsets[n]);
    for (int i = 0; i < 256; ++i) {
      const bool clear = n >= 20 && rng() % 4 == 0;
      for (int b = 0; b < bpp; ++b) p[bpp * i + b] = clear ? pink[b] : static_cast<uint8_t>(rng());
    }
  }
  for (int b = 0; b < 60; ++b)
    map_builder::add_block(
        {offsets[b % 20], b % 3 == 0 ? offsets[20 + b % 20] : 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  map_builder::set_anims({{kAnimLoopF, 3, 1, {1, 2, 3}},
                          {kAnimPpFwd, 2, 4, {4, 5}},
                          {kAnimLoopR, 1, 6, {6, 7, 8}},
                          {kAnimOnce, 5, 9, {9, 10}}});
  for (size_t i = 0; i < layer_cell_count(); ++i)
    project.layers[0][i] = rng() % 10 == 0 ? anim_cell(static_cast<int>(rng() % 4))
                                           : block_cell(1 + static_cast<int>(rng() % 60));
  std::snprintf(project.map_file_name, sizeof project.map_file_name, "%s", path.c_str());
  const bool saved = save_map() == SaveResult::kSaved;
  reset_project();
  return saved;
}

}  // namespace bench
