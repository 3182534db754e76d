// Map resize of an 8000 x 8000 map with eight layers, measured against a
// plain copy of the same cells in the same run. Prints the ratios.
//
// Target: at most 3x a copy of every layer into new grids.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench_support.h"
#include "mapedit/resize_ops.h"
#include "model/project.h"
#include "model/records.h"

namespace {

constexpr int kSide = 8000;

void make_map() {
  reset_project();
  project.map_width = kSide;
  project.map_height = kSide;
  const size_t n = layer_cell_count();
  for (auto& layer : project.layers) {
    layer = CellBuffer(new int16_t[n]);
    for (size_t i = 0; i < n; ++i) layer[i] = static_cast<int16_t>((i % 1024) * 32);
  }
  project.current_layer = 0;
}

// Grows by 10 cells each way about the centre, then shrinks back, so that
// every iteration moves all cells of all eight layers.
void BM_resize_map(benchmark::State& state) {
  make_map();
  bool grow = true;
  for (auto _ : state) {
    const int side = grow ? kSide + 10 : kSide;
    if (resize_map_layers(side, side, kCentreAnchor) != ResizeOutcome::kResized) {
      state.SkipWithError("resize refused");
      break;
    }
    grow = !grow;
    benchmark::ClobberMemory();
  }
  reset_project();
}

// The same cells copied layer by layer into new grids, which then replace the
// old ones: what any rebuild of the layers has to do at the least.
void BM_copy_into_new_grids(benchmark::State& state) {
  make_map();
  const size_t n = layer_cell_count();
  for (auto _ : state) {
    for (auto& layer : project.layers) {
      CellBuffer fresh(new int16_t[n]);
      std::memcpy(fresh.get(), layer.get(), n * sizeof(int16_t));
      layer = std::move(fresh);
    }
    benchmark::ClobberMemory();
  }
  reset_project();
}

// The same cells copied into grids that already exist (no fresh memory).
void BM_copy_into_existing_grids(benchmark::State& state) {
  make_map();
  const size_t n = layer_cell_count();
  std::array<CellBuffer, kLayerCount> spare;
  for (auto& s : spare) {
    s = CellBuffer(new int16_t[n]);
    std::memset(s.get(), 0, n * sizeof(int16_t));
  }
  for (auto _ : state) {
    for (int i = 0; i < kLayerCount; ++i)
      std::memcpy(spare[i].get(), project.layers[i].get(), n * sizeof(int16_t));
    benchmark::ClobberMemory();
  }
  reset_project();
}

BENCHMARK(BM_copy_into_new_grids)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_copy_into_existing_grids)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_resize_map)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  bench::print_ratio(reporter, "resize 8 layers / copy into new grids", "BM_resize_map",
                     "BM_copy_into_new_grids", 3.0);
  bench::print_ratio(reporter, "resize 8 layers / copy into existing grids", "BM_resize_map",
                     "BM_copy_into_existing_grids", 0);
  benchmark::Shutdown();
  return 0;
}
