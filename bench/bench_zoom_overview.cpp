// Cost of the overview of a whole 8000 x 8000 layer on a 1920 x 1080 screen
// (the 1048 x 1048 picture made, on as many threads as the process may use,
// up to 8, and put on the screen), of 16 x 16 blocks, 1,024 distinct, at 16
// and 32 bits, against one pass that reads every cell of the layer (their
// sum, on one thread) in the same run. The ratio is printed, since absolute
// times on these machines are noisy, and so is the memory the overview
// takes beyond the layer: its picture and the colour of each cell value.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <random>
#include <string>

#include "bench_support.h"
#include "draw/overview_picture.h"
#include "draw/tile_draw.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"
#include "platform/parallel.h"

namespace {

constexpr int kDepths[] = {16, 32};
constexpr int kScreenW = 1920, kScreenH = 1080, kPanel = 32;
constexpr int kMap = 8000;
constexpr int kBlock = 16;
constexpr int kKinds = 1024;

struct Scene {
  BitmapPtr screen_bitmap;
  OverviewFit fit;
};

Scene make_scene(int depth) {
  Scene s;
  reset_project();
  project.block_width = project.block_height = kBlock;
  project.map_depth = project.screen_depth = static_cast<int16_t>(depth);
  project.screen_width = kScreenW;
  project.screen_height = kScreenH;
  project.panel_height = kPanel;
  project.map_width = project.map_height = kMap;
  set_color_depth(depth);
  set_ui_colours();
  s.screen_bitmap.reset(create_bitmap(kScreenW, kScreenH));
  screen = s.screen_bitmap.get();
  std::mt19937 rng(static_cast<unsigned>(depth));
  project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
  const int size = graphic_size();
  for (int i = 0; i < kKinds * size; ++i) project.graphics[i] = static_cast<uint8_t>(rng());
  project.blocks = std::make_unique<uint8_t[]>(kBlockArraySize);
  for (int n = 0; n < kKinds; ++n) {
    BlockRecord r{};
    r.bg_offset = n * size;
    store_block_record(n, r);
  }
  project.block_count = static_cast<int16_t>(kKinds);
  project.graphic_count = static_cast<int16_t>(kKinds);
  project.layers[0] = std::make_unique<int16_t[]>(static_cast<size_t>(kMap) * kMap);
  project.current_layer = 0;
  int16_t* cells = project.current_cells();
  for (size_t i = 0; i < static_cast<size_t>(kMap) * kMap; ++i)
    cells[i] = block_cell(static_cast<int>(rng() % kKinds));
  s.fit = fit_overview(kMap, kMap, kScreenW, kScreenH - kPanel);
  return s;
}

// The overview as the m key shows it: the picture made, then put on the
// screen.
void bm_overview(benchmark::State& state, int depth) {
  Scene s = make_scene(depth);
  const int threads = platform::usable_processors(8);
  for (auto _ : state) {
    BitmapPtr picture(create_bitmap_ex(depth, s.fit.width, s.fit.height));
    draw_overview_picture(picture.get(), threads);
    blit(picture.get(), screen, 0, 0, s.fit.left, s.fit.top, s.fit.width, s.fit.height);
  }
  benchmark::DoNotOptimize(getpixel(screen, s.fit.left + 5, 5));
  state.counters["threads"] = threads;
  screen = nullptr;
}

void bm_read_every_cell(benchmark::State& state, int depth) {
  Scene s = make_scene(depth);
  const int16_t* cells = project.current_cells();
  for (auto _ : state) {
    int64_t sum = std::accumulate(cells, cells + static_cast<size_t>(kMap) * kMap, int64_t{0});
    benchmark::DoNotOptimize(sum);
  }
  screen = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 2;
  for (int depth : kDepths) {
    const std::string d = std::to_string(depth);
    benchmark::RegisterBenchmark(("overview/" + d).c_str(), bm_overview, depth)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("read_every_cell/" + d).c_str(), bm_read_every_cell, depth)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nOverview of an 8000 x 8000 layer on 1920 x 1080 against one pass reading every\n"
              "cell (the fastest repetition of each):\n");
  for (int depth : kDepths) {
    const std::string d = std::to_string(depth);
    const std::string label = "  depth " + d;
    bench::print_ratio(reporter, label.c_str(), "overview/" + d, "read_every_cell/" + d, 3);
  }
  const OverviewFit fit = fit_overview(kMap, kMap, kScreenW, kScreenH - kPanel);
  std::printf(
      "\nMemory beyond the layer: the %d x %d picture (%d KB at 32 bits) and the colours of\n"
      "the 65,536 cell values (256 KB, twice that with the layers below shown).\n",
      fit.width, fit.height, fit.width * fit.height * 4 / 1024);
  release_tile_draw_buffers();
  reset_project();
  return 0;
}
