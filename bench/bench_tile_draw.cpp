// Cost of drawing a 16 x 16 block structure (an opaque background and two
// masked foregrounds, converted from the stored pixels on every draw) at each
// depth, against the bare copies of the same pictures already converted: one
// blit and two masked_blits. Both are measured in the same run and the ratio
// is printed, since absolute times on these machines are noisy.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "bench_support.h"
#include "draw/tile_draw.h"
#include "model/project.h"
#include "platform/bitmap.h"

namespace {

constexpr int kDepths[] = {8, 15, 16, 24, 32};
constexpr int kBlock = 16;

struct Scene {
  BitmapPtr screen_bitmap;
  BlockRecord block{};
  BitmapPtr converted[3];  // background, foreground 1, foreground 2
};

// A project of 16 x 16 blocks at this depth with three random graphics, a
// quarter of the foreground pixels transparent, and a 320 x 200 screen.
Scene make_scene(int depth) {
  Scene s;
  reset_project();
  project.block_width = project.block_height = kBlock;
  project.map_depth = project.screen_depth = static_cast<int16_t>(depth);
  project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
  set_color_depth(depth);
  s.screen_bitmap.reset(create_bitmap(320, 200));
  screen = s.screen_bitmap.get();
  clear_bitmap(screen);

  const int size = graphic_size();
  const int bpp = bytes_per_pixel(depth);
  static const uint8_t pink[5][4] = {
      {0x00}, {0x7C, 0x1F}, {0xF8, 0x1F}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0x00, 0xFF}};
  const int pink_row = depth == 8 ? 0 : depth == 15 ? 1 : depth == 16 ? 2 : depth == 24 ? 3 : 4;
  std::mt19937 rng(static_cast<unsigned>(depth));
  for (int n = 1; n <= 3; ++n) {
    uint8_t* p = project.graphics.get() + n * size;
    for (int i = 0; i < size / bpp; ++i, p += bpp) {
      if (n > 1 && rng() % 4 == 0)
        std::memcpy(p, pink[pink_row], bpp);
      else
        for (int b = 0; b < bpp; ++b) p[b] = static_cast<uint8_t>(rng() | 1);
    }
  }
  s.block.bg_offset = size;
  s.block.fg1_offset = 2 * size;
  s.block.fg2_offset = 3 * size;
  for (int i = 0; i < 3; ++i) {
    s.converted[i].reset(create_bitmap(kBlock, kBlock));
    draw_graphic((i + 1) * size, s.converted[i].get(), 0, 0);
  }
  return s;
}

// Cycles the destination over the cells of the screen, as the map view does.
struct Cursor {
  int x = 0, y = 0;
  void next() {
    x += kBlock;
    if (x + kBlock > 320) {
      x = 0;
      y = y + kBlock + kBlock > 200 ? 0 : y + kBlock;
    }
  }
};

void bm_draw_block_structure(benchmark::State& state, int depth) {
  Scene s = make_scene(depth);
  Cursor c;
  for (auto _ : state) {
    draw_block_structure(s.block, screen, c.x, c.y);
    c.next();
  }
  benchmark::DoNotOptimize(getpixel(screen, 1, 1));
  screen = nullptr;
}

void bm_copy_converted(benchmark::State& state, int depth) {
  Scene s = make_scene(depth);
  Cursor c;
  for (auto _ : state) {
    blit(s.converted[0].get(), screen, 0, 0, c.x, c.y, kBlock, kBlock);
    masked_blit(s.converted[1].get(), screen, 0, 0, c.x, c.y, kBlock, kBlock);
    masked_blit(s.converted[2].get(), screen, 0, 0, c.x, c.y, kBlock, kBlock);
    c.next();
  }
  benchmark::DoNotOptimize(getpixel(screen, 1, 1));
  screen = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 2;
  for (int depth : kDepths) {
    const std::string d = std::to_string(depth);
    benchmark::RegisterBenchmark(("draw_block_structure/" + d).c_str(), bm_draw_block_structure,
                                 depth);
    benchmark::RegisterBenchmark(("blit_converted/" + d).c_str(), bm_copy_converted, depth);
  }
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf(
      "\n16 x 16 block structure (background + 2 masked foregrounds) against\n"
      "blit + 2 masked_blit of converted bitmaps, same run:\n");
  for (int depth : kDepths) {
    const std::string d = std::to_string(depth);
    const auto draw = reporter.time("draw_block_structure/" + d);
    const auto base = reporter.time("blit_converted/" + d);
    if (!draw || !base) continue;
    std::printf("  depth %2d: %7.1f ns vs %7.1f ns  ratio %.2fx (target <= 3x)\n", depth, *draw,
                *base, *draw / *base);
  }
  release_tile_draw_buffers();
  reset_project();
  return 0;
}
