// Flood fill on big layers, measured against std::fill over the same cells in
// the same run, against the plain fill of the same region, and against itself
// on half the cells. Prints the ratios.
//
// Targets: a whole 8000 x 8000 layer at most 5x std::fill; a maze region that
// keeps more than a million spans waiting at most 20x; a fill with a 4 x 4
// brush pattern, and the scattered fill, at most 1.5x the plain fill of the
// same region; twice the cells at most 2.4x the time.
//
// The scattered fill gives each cell rand()'s next two numbers, as it always
// has, so that a seed gives the same picture as before; it draws them from
// rand()'s state taken over, on as many processors as it may use (up to 16),
// so pin it to the cores to be measured (taskset -c). What the same numbers
// cost through rand() itself is timed too (BM_rand_pairs), to show what the
// takeover saves.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "mapedit/fill.h"
#include "model/project.h"
#include "model/records.h"

namespace {

constexpr int kWidth = 8000;
constexpr int16_t kWall = 9 * 32;

void make_layer(int width, int height) {
  reset_project();
  project.map_width = static_cast<int16_t>(width);
  project.map_height = static_cast<int16_t>(height);
  project.layers[0] = CellBuffer(new int16_t[layer_cell_count()]());
  project.current_layer = 0;
}

// A serpentine corridor of full rows, joined alternately at the right and the
// left edge, with one-column pockets hanging below each row: the fill keeps
// the pockets of every corridor waiting while it follows the corridor on.
void make_maze(int width, int height) {
  make_layer(width, height);
  constexpr int kBand = 8;  // corridor, 6 pocket rows, wall
  int16_t* cells = project.current_cells();
  for (int y = 0; y < height; ++y) {
    int16_t* row = cells + static_cast<size_t>(y) * width;
    const int band = y / kBand;
    const int in_band = y % kBand;
    const int link = band % 2 == 0 ? width - 1 : 0;
    if (in_band == 0 || y == height - 1) continue;  // open corridor
    for (int x = 0; x < width; ++x) row[x] = kWall;
    if (in_band < kBand - 1)
      for (int x = 0; x < width; x += 2) row[x] = 0;
    row[link] = 0;
  }
}

// std::fill over the cells, compiled to write eight cells per store. At -O2
// g++ writes one cell per store for a count known only at run time, and that
// loop runs at half or full speed depending on where it lands in the binary,
// which moved every ratio by 2x from one build to the next; the wide loop
// runs at the speed of the memory. (clang makes the wide loop at -O2.)
#if defined(__clang__)
#define WIDE_LOOPS
#else
#define WIDE_LOOPS __attribute__((optimize("tree-loop-vectorize")))
#endif
[[gnu::noinline]] WIDE_LOOPS void fill_cells(int16_t* first, size_t count, int16_t value) {
  std::fill(first, first + count, value);
}

void BM_std_fill(benchmark::State& state) {
  make_layer(kWidth, static_cast<int>(state.range(0)));
  int16_t value = 0;
  for (auto _ : state) {
    value = static_cast<int16_t>(32 - value);
    fill_cells(project.current_cells(), layer_cell_count(), value);
    benchmark::ClobberMemory();
  }
}

void BM_fill_whole_layer(benchmark::State& state) {
  make_layer(kWidth, static_cast<int>(state.range(0)));
  int block = 0;
  for (auto _ : state) {
    block = 1 - block;
    project.current_block = static_cast<int16_t>(block);
    benchmark::DoNotOptimize(fill_area(kWidth / 2, 0, false));
    benchmark::ClobberMemory();
  }
}

void BM_fill_maze(benchmark::State& state) {
  make_maze(kWidth, static_cast<int>(state.range(0)));
  int block = 0;
  size_t peak = 0;
  for (auto _ : state) {
    block = 1 - block;
    project.current_block = static_cast<int16_t>(block);
    peak = fill_area(0, 0, false).peak_pending_spans;
    benchmark::ClobberMemory();
  }
  state.counters["peak_spans"] = static_cast<double>(peak);
}

// The brushes the pattern and scattered fills use: in slot 1, 4 x 4
// different blocks; in slot 2, 3 x 5 (sides that are not powers of two,
// which the scattered fill reduces its numbers by another way).
void set_brush(int slot, int w, int h) {
  project.brushes[slot] = BrushBuffer(new int16_t[2 + w * h]);
  project.brushes[slot][0] = static_cast<int16_t>(w);
  project.brushes[slot][1] = static_cast<int16_t>(h);
  for (int i = 0; i < w * h; ++i) project.brushes[slot][2 + i] = block_cell(1 + i);
}
void set_pattern_brush() {
  set_brush(1, 4, 4);
  set_brush(2, 3, 5);
}

// What a whole-layer fill writes, selected by the argument.
enum FillKind { kPlain = 0, kPattern = 1, kScatter = 2, kScatterOddBrush = 3 };

// A fill of the whole 8000 x 8000 layer from its middle, on a layer that is
// all block 0 again before every fill (a pattern leaves no region as large
// behind). The plain fill is timed the same way, so that the three compare
// the same work on the same region.
void BM_fill_selection(benchmark::State& state) {
  make_layer(kWidth, kWidth);
  set_pattern_brush();
  const auto kind = static_cast<FillKind>(state.range(0));
  project.current_block = 1;
  project.current_anim = -1;
  project.current_brush = kind == kPlain ? 0 : kind == kScatterOddBrush ? 2 : 1;
  std::srand(1);
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(project.current_cells(), project.current_cells() + layer_cell_count(), int16_t{0});
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        fill_area(kWidth / 2, kWidth / 2, kind == kScatter || kind == kScatterOddBrush));
    benchmark::ClobberMemory();
  }
}

// The two rand() calls per cell that a scattered fill of the whole layer
// makes, and nothing else.
void BM_rand_pairs(benchmark::State& state) {
  const size_t cells = static_cast<size_t>(kWidth) * kWidth;
  std::srand(1);
  for (auto _ : state) {
    int sum = 0;
    for (size_t i = 0; i < cells; ++i) sum += std::rand() % 4 + std::rand() % 4;
    benchmark::DoNotOptimize(sum);
  }
}

BENCHMARK(BM_std_fill)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_fill_whole_layer)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_fill_maze)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_fill_selection)
    ->Arg(kPlain)
    ->Arg(kPattern)
    ->Arg(kScatter)
    ->Arg(kScatterOddBrush)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK(BM_rand_pairs)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  bench::print_ratio(reporter, "whole layer 8000x8000 / std::fill", "BM_fill_whole_layer/8000",
                     "BM_std_fill/8000", 5.0);
  bench::print_ratio(reporter, "maze 8000x8000 / std::fill", "BM_fill_maze/8000",
                     "BM_std_fill/8000", 20.0);
  bench::print_ratio(reporter, "4x4 pattern / plain fill, same region", "BM_fill_selection/1",
                     "BM_fill_selection/0", 1.5);
  bench::print_ratio(reporter, "scattered / plain fill, same region", "BM_fill_selection/2",
                     "BM_fill_selection/0", 1.5);
  bench::print_ratio(reporter, "scattered, 3x5 brush / plain fill", "BM_fill_selection/3",
                     "BM_fill_selection/0", 1.5);
  const auto plain = reporter.time("BM_fill_selection/0");
  const auto scatter = reporter.time("BM_fill_selection/2");
  const auto rand_pairs = reporter.time("BM_rand_pairs");
  if (plain && scatter && rand_pairs && *plain + *rand_pairs > 0)
    std::printf("%-44s %6.2fx\n", "scattered / (plain fill + its rand() calls)",
                *scatter / (*plain + *rand_pairs));
  bench::print_ratio(reporter, "whole layer: 8000x8000 / 8000x4000", "BM_fill_whole_layer/8000",
                     "BM_fill_whole_layer/4000", 2.4);
  bench::print_ratio(reporter, "maze: 8000x8000 / 8000x4000", "BM_fill_maze/8000",
                     "BM_fill_maze/4000", 2.4);
  reset_project();
  benchmark::Shutdown();
  return 0;
}
