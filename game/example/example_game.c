/* A small game on the Zorwick game library: opens a map, shows layer 0,
 * scrolls with the arrow keys and plays the map's anims at 60 ticks a
 * second. Escape or closing the window ends it.
 *
 *   zorwick_game_example MAP.FMP [--view X,Y] [--ticks N --frame OUT.PPM]
 *
 * --view starts with the view's top-left corner at that pixel of the map.
 * With --ticks it stops after N ticks and writes the frame it shows then as
 * a binary PPM (what the end-to-end test compares). */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define ZORWICK_GAME_IMPLEMENTATION
#include "zorwick_game.h"

/* Opens the map named on the command line, turns its block pictures into one atlas texture, then
   loops: events are taken, the ticks that have come due are run, the view is drawn and the frame
   is presented. The map handle passes through every stage and is closed last, while the atlas
   depends on the renderer and so is built after it and destroyed before it. A tick moves the anims
   and the scrolling together, which keeps their speed apart from the frame rate. A run given a
   tick count ends by reading its last frame back from the renderer. */
enum { kTicksPerSecond = 60, kScrollStep = 4, kMaxWindowW = 640, kMaxWindowH = 480 };

/* Every block's picture side by side in one texture, uploaded once. */
static SDL_Texture* make_atlas(SDL_Renderer* renderer, const zg_map* map) {
  const int bw = zg_block_width(map), bh = zg_block_height(map), n = zg_block_count(map);
  unsigned char* pixels = (unsigned char*)malloc((size_t)bw * bh * 4);
  SDL_Texture* atlas;
  int b;
  if (!pixels || n == 0) {
    free(pixels);
    return NULL;
  }
  atlas = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, bw * n, bh);
  if (atlas) {
    SDL_SetTextureBlendMode(atlas, SDL_BLENDMODE_BLEND);
    for (b = 0; b < n; ++b) {
      SDL_Rect place;
      place.x = b * bw, place.y = 0, place.w = bw, place.h = bh;
      if (zg_block_rgba(map, b, pixels) == 0) SDL_UpdateTexture(atlas, &place, pixels, bw * 4);
    }
  }
  free(pixels);
  return atlas;
}

static void draw(SDL_Renderer* renderer, SDL_Texture* atlas, const zg_map* map, int view_x,
                 int view_y, int w, int h) {
  const int bw = zg_block_width(map), bh = zg_block_height(map);
  int y, x;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  /* Only cells that touch the view are visited. With view_x 20, w 640 and blocks 16 wide, x runs
     from 1 to 41, and the first column lands at -4, partly cut off by the window's edge. */
  for (y = view_y / bh; y * bh < view_y + h && y < zg_height(map); ++y)
    for (x = view_x / bw; x * bw < view_x + w && x < zg_width(map); ++x) {
      const int block = zg_block_at(map, 0, x, y);
      SDL_Rect from, to;
      /* A negative number is no index into the atlas, so the cell keeps the black of the clear. */
      if (block < 0) continue;
      from.x = block * bw, from.y = 0, from.w = bw, from.h = bh;
      to.x = x * bw - view_x, to.y = y * bh - view_y, to.w = bw, to.h = bh;
      SDL_RenderCopy(renderer, atlas, &from, &to);
    }
}

static int write_frame(SDL_Renderer* renderer, int w, int h, const char* path) {
  unsigned char* rgb = (unsigned char*)malloc((size_t)w * h * 3);
  FILE* f;
  int ok = 0;
  if (!rgb) return 0;
  if (SDL_RenderReadPixels(renderer, NULL, SDL_PIXELFORMAT_RGB24, rgb, w * 3) == 0 &&
      (f = fopen(path, "wb")) != NULL) {
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    ok = fwrite(rgb, 1, (size_t)w * h * 3, f) == (size_t)w * h * 3;
    /* fclose comes first in the test so that the file is closed even after a short write; its
       result counts because buffered bytes may fail only then. */
    ok = fclose(f) == 0 && ok;
  }
  free(rgb);
  return ok;
}

static int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

/* Returns 2 for wrong usage, 1 when something fails and 0 otherwise. */
int main(int argc, char** argv) {
  char err[256];
  long stop_after = -1, ticks = 0;
  const char* frame_path = NULL;
  zg_map* map;
  SDL_Window* window;
  SDL_Renderer* renderer;
  SDL_Texture* atlas;
  int w, h, view_x = 0, view_y = 0, running = 1, status = 0, i;
  Uint64 start, per_tick;

  for (i = 2; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--ticks") == 0) stop_after = strtol(argv[i + 1], NULL, 10);
    else if (strcmp(argv[i], "--frame") == 0) frame_path = argv[i + 1];
    else if (strcmp(argv[i], "--view") == 0 && sscanf(argv[i + 1], "%d,%d", &view_x, &view_y) == 2)
      continue;
    else stop_after = -2; /* an unknown option */
  }
  /* The program, the map and whole option pairs make argc even. --ticks and --frame are accepted
     only together; -1 stands for no tick limit. */
  if (argc < 2 || (argc % 2) != 0 || stop_after < -1 || (stop_after >= 0) != (frame_path != NULL)) {
    fprintf(stderr, "usage: %s MAP.FMP [--view X,Y] [--ticks N --frame OUT.PPM]\n", argv[0]);
    return 2;
  }
  map = zg_open(argv[1], err, sizeof err);
  if (!map) {
    fprintf(stderr, "%s: %s\n", argv[1], err);
    return 1;
  }
  w = zg_width(map) * zg_block_width(map);
  h = zg_height(map) * zg_block_height(map);
  /* The window is never larger than the map, which keeps the upper bounds given to clamp() from
     going below 0. */
  w = w < kMaxWindowW ? w : kMaxWindowW;
  h = h < kMaxWindowH ? h : kMaxWindowH;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
    fprintf(stderr, "SDL: %s\n", SDL_GetError());
    zg_close(map);
    return 1;
  }
  window = SDL_CreateWindow("Zorwick game example", SDL_WINDOWPOS_CENTERED,
                            SDL_WINDOWPOS_CENTERED, w, h, 0);
  renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : NULL;
  atlas = renderer ? make_atlas(renderer, map) : NULL;
  view_x = clamp(view_x, 0, zg_width(map) * zg_block_width(map) - w);
  view_y = clamp(view_y, 0, zg_height(map) * zg_block_height(map) - h);
  if (!atlas) {
    fprintf(stderr, "SDL: %s\n", SDL_GetError());
    running = 0;
    status = 1;
  }

  start = SDL_GetPerformanceCounter();
  per_tick = SDL_GetPerformanceFrequency() / kTicksPerSecond;
  while (running) {
    SDL_Event e;
    /* SDL keeps this array up to date as events are polled, so the ticks below see the keys as
       they are after the polling. */
    const Uint8* keys = SDL_GetKeyboardState(NULL);
    /* Counted from the start and not from the last frame, so a slow frame is made up by several
       ticks in the next pass. */
    const long due = (long)((SDL_GetPerformanceCounter() - start) / per_tick);
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE))
        running = 0;
    /* The anims and the scrolling move by ticks, however often frames come. */
    while (running && ticks < due && (stop_after < 0 || ticks < stop_after)) {
      zg_tick(map);
      ++ticks;
      view_x += (keys[SDL_SCANCODE_RIGHT] - keys[SDL_SCANCODE_LEFT]) * kScrollStep;
      view_y += (keys[SDL_SCANCODE_DOWN] - keys[SDL_SCANCODE_UP]) * kScrollStep;
      view_x = clamp(view_x, 0, zg_width(map) * zg_block_width(map) - w);
      view_y = clamp(view_y, 0, zg_height(map) * zg_block_height(map) - h);
    }
    draw(renderer, atlas, map, view_x, view_y, w, h);
    if (stop_after >= 0 && ticks >= stop_after) {
      /* Read back before SDL_RenderPresent, after which the back buffer's contents can no longer
         be relied on. */
      if (!write_frame(renderer, w, h, frame_path)) {
        fprintf(stderr, "%s: the frame cannot be written\n", frame_path);
        status = 1;
      }
      running = 0;
    }
    SDL_RenderPresent(renderer);
    SDL_Delay(1);
  }
  if (atlas) SDL_DestroyTexture(atlas);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  SDL_Quit();
  zg_close(map);
  return status;
}
