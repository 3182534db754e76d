// Fuzzes the game library's reader with arbitrary bytes. A map it takes must
// then answer every question inside its buffers: every cell's block, every
// block's fields and picture, every anim, while the anims play.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#define ZORWICK_GAME_IMPLEMENTATION
#include "../game/zorwick_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char err[128];
  zg_map* map = zg_open_memory(data, size, err, sizeof err);
  if (!map) {
    if (err[0] == '\0') std::abort();  // a refusal always says why
    return 0;
  }
  std::vector<unsigned char> picture(static_cast<size_t>(zg_block_width(map)) *
                                     zg_block_height(map) * 4);
  for (int b = 0; b < zg_block_count(map); ++b) {
    zg_block info;
    if (zg_block_info(map, b, &info) != 0) std::abort();
    zg_block_rgba(map, b, picture.data());
  }
  // A large map is asked in part, so that one input stays quick.
  const int w = zg_width(map) < 64 ? zg_width(map) : 64;
  const int h = zg_height(map) < 64 ? zg_height(map) : 64;
  for (int tick = 0; tick < 64; ++tick) {
    for (int layer = 0; layer < ZG_LAYERS; ++layer)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int block = zg_block_at(map, layer, x, y);
          if (zg_has_layer(map, layer) && (block < 0 || block >= zg_block_count(map))) std::abort();
        }
    for (int a = 0; a < zg_anim_count(map); ++a) {
      zg_anim anim;
      if (zg_anim_info(map, a, &anim) != 0) std::abort();
      if (anim.block < 0 || anim.block >= zg_block_count(map)) std::abort();
    }
    zg_tick(map);
  }
  zg_reset_anims(map);
  zg_close(map);
  return 0;
}
