/* The frame the example game shows after N ticks, drawn from the library's
 * answers alone (no SDL): layer 0 from the map's top-left corner, cut to at
 * most 640 x 480, over black, each block's picture where its alpha is not 0.
 *
 *   zorwick_game_reference MAP.FMP N OUT.PPM */
#include <stdio.h>
#include <stdlib.h>

#define ZORWICK_GAME_IMPLEMENTATION
#include "zorwick_game.h"

int main(int argc, char** argv) {
  char err[256];
  zg_map* map;
  unsigned char *frame, *pictures;
  long ticks, t;
  int w, h, bw, bh, n, b, x, y, vx, vy;
  FILE* f;
  if (argc != 6) {
    fprintf(stderr, "usage: %s MAP.FMP TICKS OUT.PPM X Y\n", argv[0]);
    return 2;
  }
  map = zg_open(argv[1], err, sizeof err);
  if (!map) {
    fprintf(stderr, "%s: %s\n", argv[1], err);
    return 1;
  }
  ticks = strtol(argv[2], NULL, 10);
  for (t = 0; t < ticks; ++t) zg_tick(map);
  bw = zg_block_width(map), bh = zg_block_height(map), n = zg_block_count(map);
  w = zg_width(map) * bw, h = zg_height(map) * bh;
  w = w < 640 ? w : 640, h = h < 480 ? h : 480;
  vx = atoi(argv[4]), vy = atoi(argv[5]);
  frame = (unsigned char*)calloc((size_t)w * h, 3);
  pictures = (unsigned char*)malloc((size_t)bw * bh * 4 * (n > 0 ? n : 1));
  if (!frame || !pictures) return 1;
  for (b = 0; b < n; ++b) zg_block_rgba(map, b, pictures + (size_t)b * bw * bh * 4);
  for (y = 0; y < h; ++y)
    for (x = 0; x < w; ++x) {
      const int block = zg_block_at(map, 0, (x + vx) / bw, (y + vy) / bh);
      const unsigned char* p;
      if (block < 0) continue;
      p = pictures + (((size_t)block * bh + (y + vy) % bh) * bw + (x + vx) % bw) * 4;
      if (p[3] != 0)
        frame[((size_t)y * w + x) * 3] = p[0], frame[((size_t)y * w + x) * 3 + 1] = p[1],
                                   frame[((size_t)y * w + x) * 3 + 2] = p[2];
    }
  f = fopen(argv[3], "wb");
  if (!f) return 1;
  fprintf(f, "P6\n%d %d\n255\n", w, h);
  fwrite(frame, 1, (size_t)w * h * 3, f);
  fclose(f);
  free(frame);
  free(pictures);
  zg_close(map);
  return 0;
}
