// Cost of the map dump's whole-layer picture: render_layer_image of a
// 500 x 500 map of 16 x 16 blocks at depth 32 (an 8000 x 8000 picture, every
// graphic converted from the stored pixels as it is drawn), against one blit
// of an 8000 x 8000 bitmap, the same number of pixels. Both are measured in
// the same run and the ratio printed, since absolute times on these machines
// are noisy.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bench_support.h"
#include "draw/tile_draw.h"
#include "draw/layer_image.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"

namespace {

constexpr int kMapSide = 500;
constexpr int kBlock = 16;
constexpr int kPixels = kMapSide * kBlock;

// 40 random graphics, a quarter of the pixels of graphics 20..39 transparent;
// 60 block structures, a third with one foreground and a sixth with two; 4
// anims; cells picked at random, one in ten an anim.
void make_project() {
  reset_project();
  project.block_width = project.block_height = kBlock;
  project.map_depth = project.screen_depth = 32;
  project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
  project.blocks = std::make_unique<uint8_t[]>(kBlockArraySize);
  project.anim_area = std::make_unique<uint8_t[]>(kAnimAreaSize);
  std::mt19937 rng(11);
  const int size = graphic_size();
  for (int n = 0; n < 40; ++n) {
    uint8_t* p = project.graphics.get() + n * size;
    for (int i = 0; i < kBlock * kBlock; ++i, p += 4) {
      const bool clear = n >= 20 && rng() % 4 == 0;
      p[0] = 0;
      p[1] = clear ? 255 : static_cast<uint8_t>(rng());
      p[2] = clear ? 0 : static_cast<uint8_t>(rng());
      p[3] = clear ? 255 : static_cast<uint8_t>(rng());
    }
  }
  for (int b = 0; b < 60; ++b) {
    BlockRecord r{};
    r.bg_offset = static_cast<int32_t>(rng() % 20) * size;
    if (b % 3 == 0) r.fg1_offset = static_cast<int32_t>(20 + rng() % 20) * size;
    if (b % 6 == 0) r.fg2_offset = static_cast<int32_t>(20 + rng() % 20) * size;
    store_block_record(b, r);
  }
  for (int a = 0; a < 4; ++a) {
    const int32_t first = -16 * 5 - 8 * a - 4;  // reference entry below, one frame
    store_anim_record(a, AnimRecord{kAnimLoopF, 0, 0, 0, first, first, first + 4});
    store_frame_entry(first - 4, block_cell(a * 7) * 1);
    store_frame_entry(first, block_cell(a));
  }
  project.anim_area[anim_record_offset(4)] = kAnimEndMarker;
  project.map_width = project.map_height = kMapSide;
  project.layers[0] = std::make_unique<int16_t[]>(kMapSide * kMapSide);
  for (int i = 0; i < kMapSide * kMapSide; ++i)
    project.layers[0][i] =
        rng() % 10 == 0 ? anim_cell(static_cast<int>(rng() % 4)) : block_cell(rng() % 60);
  project.current_layer = 0;
}

void bm_render_layer_image(benchmark::State& state) {
  make_project();
  for (auto _ : state) {
    BitmapPtr image = render_layer_image();
    if (!image) {
      state.SkipWithError("no picture");
      break;
    }
    benchmark::DoNotOptimize(image->line[0][0]);
  }
}

void bm_blit_same_pixels(benchmark::State& state) {
  BitmapPtr from(create_bitmap(kPixels, kPixels));
  BitmapPtr to(create_bitmap(kPixels, kPixels));
  if (!from || !to) {
    state.SkipWithError("no bitmaps");
    return;
  }
  clear_to_color(from.get(), makecol(10, 20, 30));
  for (auto _ : state) {
    blit(from.get(), to.get(), 0, 0, 0, 0, kPixels, kPixels);
    benchmark::DoNotOptimize(to->line[0][0]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 2;
  set_color_depth(32);
  benchmark::RegisterBenchmark("render_layer_image/500x500x16", bm_render_layer_image)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("blit/8000x8000", bm_blit_same_pixels)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const auto render = reporter.time("render_layer_image/500x500x16");
  const auto base = reporter.time("blit/8000x8000");
  if (render && base)
    std::printf(
        "\nrender_layer_image of 500 x 500 blocks of 16 x 16 at depth 32 against a blit of\n"
        "8000 x 8000 pixels, same run: %.1f ms vs %.1f ms  ratio %.2fx (target <= 5x)\n",
        *render, *base, *render / *base);
  release_tile_draw_buffers();
  reset_project();
  return 0;
}
