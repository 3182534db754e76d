// Cost of one full map view redraw on a 1920 x 1080 screen of 16 x 16 blocks
// (120 x 65 cells from a map of 64, or of 1,024, different block structures,
// a third of them with masked foregrounds, and a few anim cells) at 16 and 32
// bits, against one full-screen blit of a picture of the same size in the same
// run. The ratio is printed, since absolute times on these machines are noisy.
//
// A redraw finds the composed block pictures the previous one left; the
// first redraw after blocks or graphics changed makes every one of them
// again, and is measured too ("after a change").
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "bench_support.h"
#include "bench_view_scene.h"
#include "draw/tile_draw.h"
#include "mapedit/map_view.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"

namespace {

constexpr int kDepths[] = {16, 32};
using bench_view::kBlock;
using bench_view::kScreenH;
using bench_view::kScreenW;
using bench_view::Scene;
constexpr int kMapW = 300, kMapH = 200;
constexpr int kBlockKinds[] = {64, 1024};  // 1,024: every block a cell can name

Scene make_scene(int depth, int kinds) {
  return bench_view::make_scene(depth, {kMapW, kMapH, 40, 30, kinds});
}

void bm_draw_map_view(benchmark::State& state, int depth, int kinds) {
  Scene s = make_scene(depth, kinds);
  for (auto _ : state) draw_map_view();
  benchmark::DoNotOptimize(getpixel(screen, 1, 1));
  screen = nullptr;
}

void bm_draw_map_view_after_change(benchmark::State& state, int depth, int kinds) {
  Scene s = make_scene(depth, kinds);
  for (auto _ : state) {
    // Timed together with the redraw, so each iteration pays for making the block pictures again.
    blocks_or_graphics_changed();
    draw_map_view();
  }
  benchmark::DoNotOptimize(getpixel(screen, 1, 1));
  screen = nullptr;
}

void bm_full_screen_blit(benchmark::State& state, int depth) {
  // A blit costs the same whatever the blocks are, so one baseline per depth serves both block
  // counts.
  Scene s = make_scene(depth, kBlockKinds[0]);
  for (auto _ : state) blit(s.picture.get(), screen, 0, 0, 0, 0, kScreenW, kScreenH);
  benchmark::DoNotOptimize(getpixel(screen, 1, 1));
  screen = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // SYSTEM_NONE needs no display; the benchmarks draw into memory bitmaps.
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 2;
  for (int depth : kDepths) {
    const std::string d = std::to_string(depth);
    for (int kinds : kBlockKinds) {
      const std::string k = std::to_string(kinds);
      benchmark::RegisterBenchmark(("draw_map_view/" + d + "/" + k).c_str(), bm_draw_map_view,
                                   depth, kinds)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("draw_map_view_after_change/" + d + "/" + k).c_str(),
                                   bm_draw_map_view_after_change, depth, kinds)
          ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark(("full_screen_blit/" + d).c_str(), bm_full_screen_blit, depth)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nMap view of 1920 x 1080 with 16 x 16 blocks against one full-screen blit:\n");
  for (int depth : kDepths) {
    const std::string d = std::to_string(depth);
    for (int kinds : kBlockKinds) {
      const auto draw = reporter.time("draw_map_view/" + d + "/" + std::to_string(kinds));
      const auto base = reporter.time("full_screen_blit/" + d);
      // A benchmark left out by a command line filter has no time, and its line is skipped.
      if (!draw || !base) continue;
      // A ratio of 4 is ok with 64 blocks and OVER with 1,024. The verdict is only printed; the
      // exit status stays 0.
      const double target = kinds > 64 ? 3 : 5;
      const double ratio = *draw / *base;
      std::printf(
          "  depth %2d, %4d blocks: %8.1f us vs %8.1f us  ratio %.2fx (target <= %.0fx) %s\n",
          depth, kinds, *draw, *base, ratio, target, ratio <= target ? "ok" : "OVER");
    }
  }
  std::printf("\nThe first redraw after a change of blocks or graphics, same baseline:\n");
  for (int depth : kDepths) {
    const std::string d = std::to_string(depth);
    for (int kinds : kBlockKinds) {
      const auto draw =
          reporter.time("draw_map_view_after_change/" + d + "/" + std::to_string(kinds));
      const auto base = reporter.time("full_screen_blit/" + d);
      if (!draw || !base) continue;
      std::printf("  depth %2d, %4d blocks: %8.1f us vs %8.1f us  ratio %.2fx\n", depth, kinds,
                  *draw, *base, *draw / *base);
    }
  }
  // Done before main returns, while Allegro is still installed: its own cleanup is registered
  // through atexit and runs later.
  release_tile_draw_buffers();
  reset_project();
  return 0;
}
