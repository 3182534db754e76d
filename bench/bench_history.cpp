// What the history of document changes costs on an 8000 x 8000 map, through
// the editor's own code paths (paint_at, fill_area, the history's undo and
// redo), against baselines measured in the same run:
//
//   - history bytes a stroke of 10 cells adds (target: at most 1 KB), and
//     1,000 such strokes (at most 1 MB); diagonal strokes, whose cells join
//     into no longer rows;
//   - undo and redo of a fill of the whole layer, each against a memcpy of
//     the layer's cells (target: at most 2x); the first undo, which also
//     reads what the fill left, apart; and the cost of keeping the fill;
//   - painting along a long stroke while its step records, against the same
//     stroke with no step open, as painting was before (target: 1.1x).
//
// Pin it (taskset -c) and repeat it: the machine is shared.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench_support.h"
#include "draw/tile_draw.h"
#include "mapedit/fill.h"
#include "mapedit/paint.h"
#include "mapkit/map_builder.h"
#include "model/history.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"

namespace {

constexpr int kMapSide = 8000;
constexpr int kScreenW = 1920, kScreenH = 1080, kPanel = 32, kBlock = 16;
constexpr int kColumns = kScreenW / kBlock;          // 120
constexpr int kRows = (kScreenH - kPanel) / kBlock;  // 65
constexpr size_t kLayerBytes = size_t{kMapSide} * kMapSide * sizeof(int16_t);

BitmapPtr screen_bitmap;

// The 8000 x 8000 map of four solid blocks shown on a 1920 x 1080 screen.
void make_map() {
  if (screen_bitmap) return;
  map_builder::start_project(kMapSide, kMapSide, kBlock, kBlock, 8);
  map_builder::set_sizes(kScreenW, kScreenH, kPanel, kBlock, kBlock, 8);
  map_builder::set_solid_blocks(4, 10);
  set_color_depth(8);
  screen_bitmap.reset(create_bitmap(kScreenW, kScreenH));
  screen = screen_bitmap.get();
  project.current_brush = 0;
  project.current_anim = -1;
  project.view_x = project.view_y = 100;
}

// A stroke through `cells` screen cells, a diagonal step at a time (no two
// painted cells side by side on a row), starting at `first`.
void diagonal_stroke(int first, int cells) {
  project.last_paint_cell = -1;
  for (int i = 0; i < cells; ++i) {
    const int n = first + i;
    paint_at((n % kColumns) * kBlock + 4, ((n / kColumns + n) % kRows) * kBlock + 4);
  }
  project.last_paint_cell = -1;
}

// Every screen cell of the view, row after row and back: a long stroke.
void long_stroke() {
  project.last_paint_cell = -1;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      const int column = r % 2 ? kColumns - 1 - c : c;
      paint_at(column * kBlock + 4, r * kBlock + 4);
    }
  project.last_paint_cell = -1;
}

size_t bytes_of_strokes(int strokes) {
  std::fill_n(project.layers[0].get(), layer_cell_count(), block_cell(0));
  history().clear();
  const size_t before = history().bytes();
  for (int s = 0; s < strokes; ++s) {
    project.current_block = static_cast<int16_t>(1 + s % 3);
    history().begin_step(StepScope::kCells);
    diagonal_stroke(s * 10, 10);
    history().end_step();
  }
  return history().bytes() - before;
}

void BM_memcpy_layer(benchmark::State& state) {
  std::unique_ptr<uint8_t[]> from(new uint8_t[kLayerBytes]), to(new uint8_t[kLayerBytes]);
  std::memset(from.get(), 1, kLayerBytes);
  std::memset(to.get(), 2, kLayerBytes);
  for (auto _ : state) {
    std::memcpy(to.get(), from.get(), kLayerBytes);
    benchmark::ClobberMemory();
  }
}

// One fill, kept as a step: of the whole layer, or (with a wall along the
// last row) of every row but the last, whose cells the step keeps row by row
// rather than as a whole layer.
void fill_as_step(bool whole) {
  make_map();
  history().clear();
  int16_t* cells = project.layers[0].get();
  std::fill_n(cells, layer_cell_count(), block_cell(0));
  if (!whole) std::fill_n(cells + layer_cell_count() - kMapSide, kMapSide, block_cell(3));
  project.current_block = 2;
  history().begin_step(StepScope::kCells);
  fill_area(kMapSide / 2, kMapSide / 2, false);
  history().end_step();
}

void BM_undo_fill(benchmark::State& state) {
  fill_as_step(state.range(0) == 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(history().undo());
    state.PauseTiming();
    history().redo();
    state.ResumeTiming();
  }
  history().clear();
}

// The first undo of a fill also reads what the fill left (one value for the
// whole region, or each cell's), which later undos know already.
void BM_first_undo_fill(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fill_as_step(state.range(0) == 1);
    state.ResumeTiming();
    benchmark::DoNotOptimize(history().undo());
  }
  history().clear();
}

void BM_redo_fill(benchmark::State& state) {
  fill_as_step(state.range(0) == 1);
  for (auto _ : state) {
    state.PauseTiming();
    history().undo();
    state.ResumeTiming();
    benchmark::DoNotOptimize(history().redo());
  }
  history().clear();
}

// A fill of the whole layer with its step open (state.range(0) == 1), which
// keeps the layer as it was, or with none, as filling was before.
void BM_fill_whole_layer(benchmark::State& state) {
  make_map();
  const bool recording = state.range(0) == 1;
  int block = 1;
  for (auto _ : state) {
    block = 3 - block;
    project.current_block = static_cast<int16_t>(block);
    if (recording) history().begin_step(StepScope::kCells);
    benchmark::DoNotOptimize(fill_area(0, 0, false));
    if (recording) history().end_step();
    state.PauseTiming();
    history().clear();
    state.ResumeTiming();
  }
}

// The long stroke, its step opened and ended (state.range(0) == 1) or not.
void BM_long_stroke(benchmark::State& state) {
  make_map();
  const bool recording = state.range(0) == 1;
  int block = 1;
  for (auto _ : state) {
    block = block % 3 + 1;
    project.current_block = static_cast<int16_t>(block);
    if (recording) history().begin_step(StepScope::kCells);
    long_stroke();
    if (recording) history().end_step();
    state.PauseTiming();
    history().clear();
    state.ResumeTiming();
  }
  state.counters["cells"] = kRows * kColumns;
}

BENCHMARK(BM_memcpy_layer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_undo_fill)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_first_undo_fill)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_redo_fill)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fill_whole_layer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_long_stroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void print_bytes(const char* label, size_t bytes, size_t target) {
  std::printf("%-44s %8zu bytes (target <= %zu) %s\n", label, bytes, target,
              bytes <= target ? "ok" : "OVER");
}

}  // namespace

int main(int argc, char** argv) {
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 2;
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  make_map();
  std::printf("\n");
  print_bytes("history of one 10-cell stroke", bytes_of_strokes(1), 1024);
  print_bytes("history of 1,000 10-cell strokes", bytes_of_strokes(1000), 1 << 20);
  // Fastest runs, then (with --benchmark_repetitions) the medians.
  for (const char* statistic : {"", "_median"}) {
    const std::string s = statistic;
    std::printf("%s\n", s.empty() ? "fastest runs:" : "medians:");
    bench::print_ratio(reporter, "undo of a whole-layer fill / memcpy", "BM_undo_fill/1" + s,
                       "BM_memcpy_layer" + s, 2.0);
    bench::print_ratio(reporter, "first undo of a whole-layer fill / memcpy",
                       "BM_first_undo_fill/1" + s, "BM_memcpy_layer" + s, 2.0);
    bench::print_ratio(reporter, "redo of a whole-layer fill / memcpy", "BM_redo_fill/1" + s,
                       "BM_memcpy_layer" + s, 2.0);
    bench::print_ratio(reporter, "undo of a fill of all rows but one / memcpy",
                       "BM_undo_fill/0" + s, "BM_memcpy_layer" + s);
    bench::print_ratio(reporter, "redo of a fill of all rows but one / memcpy",
                       "BM_redo_fill/0" + s, "BM_memcpy_layer" + s);
    bench::print_ratio(reporter, "whole-layer fill recorded / not recorded",
                       "BM_fill_whole_layer/1" + s, "BM_fill_whole_layer/0" + s);
    bench::print_ratio(reporter, "long stroke recorded / not recorded", "BM_long_stroke/1" + s,
                       "BM_long_stroke/0" + s, 1.1);
  }
  history().clear();
  screen = nullptr;
  screen_bitmap.reset();
  release_tile_draw_buffers();
  reset_project();
  benchmark::Shutdown();
  return 0;
}
