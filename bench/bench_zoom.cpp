// Cost of one full map view redraw on a 1920 x 1080 screen of 16 x 16 blocks
// at every zoom level (cells of 16, 8, 4, 2 and 1 pixels: 120 x 65 up to
// 1920 x 1048 cells), from a map of 1,024 different block structures (a
// third of them with a masked foreground, and a few anim cells), at 16 and
// 32 bits, against one full-screen blit of a picture of the same size in the
// same run. A scroll by one cell (what the arrows do) at 1/16 is given
// against the same scroll at block size. Ratios are
// printed, since absolute times on these machines are noisy.
//
// A redraw finds the averaged pictures the previous one left, as a scroll
// does.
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
#include "draw/view_geometry.h"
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
constexpr int kMapW = 2400, kMapH = 1400;  // more than 1/16 shows
constexpr int kKinds = 1024;               // every block a cell can name

Scene make_scene(int depth) {
  return bench_view::make_scene(depth, {kMapW, kMapH, 100, 80, kKinds});
}

void bm_redraw(benchmark::State& state, int depth, int level) {
  Scene s = make_scene(depth);
  project.zoom_level = static_cast<int16_t>(level);
  draw_map_view();  // the pictures of this level made once, as before a scroll
  for (auto _ : state) draw_map_view();
  benchmark::DoNotOptimize(getpixel(screen, 1, 1));
  screen = nullptr;
}

// Scrolling as the arrows scroll: each time to a view one cell further on,
// back and forth.
void bm_scroll(benchmark::State& state, int depth, int level) {
  Scene s = make_scene(depth);
  project.zoom_level = static_cast<int16_t>(level);
  draw_map_view();
  int step = 1;
  for (auto _ : state) {
    if (project.view_x >= 200 || project.view_x <= 1) step = -step;
    scroll_map_view({project.view_x + step, project.view_y});
  }
  benchmark::DoNotOptimize(getpixel(screen, 1, 1));
  screen = nullptr;
}

void bm_full_screen_blit(benchmark::State& state, int depth) {
  Scene s = make_scene(depth);
  for (auto _ : state) blit(s.picture.get(), screen, 0, 0, 0, 0, kScreenW, kScreenH);
  benchmark::DoNotOptimize(getpixel(screen, 1, 1));
  screen = nullptr;
}

const char* const kLevelNames[] = {"1/1", "1/2", "1/4", "1/8", "1/16"};

}  // namespace

int main(int argc, char** argv) {
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 2;
  for (int depth : kDepths) {
    const std::string d = std::to_string(depth);
    for (int level = 0; level < kZoomLevels; ++level)
      benchmark::RegisterBenchmark(("redraw/" + d + "/" + std::to_string(level)).c_str(),
                                   bm_redraw, depth, level)
          ->Unit(benchmark::kMicrosecond);
    for (int level : {0, kZoomLevels - 1})
      benchmark::RegisterBenchmark(("scroll/" + d + "/" + std::to_string(level)).c_str(),
                                   bm_scroll, depth, level)
          ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("full_screen_blit/" + d).c_str(), bm_full_screen_blit, depth)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nFull redraw of a 1920 x 1080 view of 16 x 16 blocks, 1,024 distinct,\n"
              "against one full-screen blit (the fastest repetition of each):\n");
  for (int depth : kDepths) {
    const std::string d = std::to_string(depth);
    for (int level = 0; level < kZoomLevels; ++level) {
      const std::string label = "  depth " + d + ", cells at " + kLevelNames[level];
      bench::print_ratio(reporter, label.c_str(), "redraw/" + d + "/" + std::to_string(level),
                         "full_screen_blit/" + d, 3);
    }
  }
  std::printf("\nA scroll by one cell at 1/16 against the same scroll at block size:\n");
  for (int depth : kDepths) {
    const std::string d = std::to_string(depth);
    const std::string label = "  depth " + d;
    bench::print_ratio(reporter, label.c_str(), "scroll/" + d + "/4", "scroll/" + d + "/0", 1.2);
    bench::print_ratio(reporter, (label + ", scroll at 1/16 vs blit").c_str(), "scroll/" + d + "/4",
                       "full_screen_blit/" + d, 3);
  }
  release_tile_draw_buffers();
  reset_project();
  return 0;
}
