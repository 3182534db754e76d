// Inserting and cutting a block structure on the largest map: eight layers of
// 8000 x 8000 cells, eight brushes and an anim area full of frame entries,
// against one plain read-modify-write pass over the same cells, measured in
// the same run. Prints each operation's time as a ratio of the baseline.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench_support.h"
#include "blocks/block_table.h"
#include "model/project.h"
#include "model/records.h"

namespace {

constexpr int kMapSide = 8000;
constexpr int kBrushSide = 100;

void make_big_project() {
  if (project.blocks) return;
  project.map_width = project.map_height = kMapSide;
  const size_t cells = layer_cell_count();
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  auto cell = [&] {
    const uint32_t r = next() >> 8;
    return r % 16 == 0 ? anim_cell(static_cast<int>(r % 100))
                       : block_cell(static_cast<int>(r % 900));
  };
  for (auto& layer : project.layers) {
    layer = std::make_unique<int16_t[]>(cells);
    for (size_t i = 0; i < cells; ++i) layer[i] = cell();
  }
  project.current_layer = 0;
  for (int b = 1; b <= kBrushSlots; ++b) {
    project.brushes[b] = std::make_unique<int16_t[]>(2 + kBrushSide * kBrushSide);
    project.brushes[b][0] = project.brushes[b][1] = kBrushSide;
    for (int i = 0; i < kBrushSide * kBrushSide; ++i) project.brushes[b][2 + i] = cell();
  }
  // The end marker in the top slot: every word below it is walked.
  project.anim_area = std::make_unique<uint8_t[]>(kAnimAreaSize);
  for (int off = 0; off < kAnimTopSlot; off += 4)
    store_i32(project.anim_area.get() + off, block_cell(static_cast<int>(next() % 900)));
  project.anim_area[kAnimTopSlot] = kAnimEndMarker;
  project.blocks = std::make_unique<uint8_t[]>(kBlockArraySize);
  project.block_count = 1000;
}

void BM_BaselineReadModifyWrite(benchmark::State& state) {
  make_big_project();
  const size_t cells = layer_cell_count();
  int16_t delta = 32;
  for (auto _ : state) {
    for (auto& layer : project.layers) {
      int16_t* c = layer.get();
      for (size_t i = 0; i < cells; ++i) c[i] = static_cast<int16_t>(c[i] + delta);
    }
    for (int b = 1; b <= kBrushSlots; ++b) {
      int16_t* c = brush_cells(project.brushes[b]);
      for (int i = 0; i < kBrushSide * kBrushSide; ++i) c[i] = static_cast<int16_t>(c[i] + delta);
    }
    uint8_t* area = project.anim_area.get();
    for (int off = 0; off < kAnimTopSlot; off += 4)
      store_i32(area + off, load_i32(area + off) + delta);
    benchmark::ClobberMemory();
    delta = static_cast<int16_t>(-delta);  // back and forth, so the values stay in range
  }
}

void BM_InsertBlock(benchmark::State& state) {
  make_big_project();
  for (auto _ : state) {
    project.current_block = 0;
    if (insert_new_block() != BlockEditResult::kDone) state.SkipWithError("insert refused");
    benchmark::ClobberMemory();
    state.PauseTiming();
    cut_block();  // the inserted block 1: everything moves back
    state.ResumeTiming();
  }
}

void BM_CutBlock(benchmark::State& state) {
  make_big_project();
  for (auto _ : state) {
    project.current_block = 1;
    if (cut_block() != BlockEditResult::kDone) state.SkipWithError("cut refused");
    benchmark::ClobberMemory();
    state.PauseTiming();
    project.current_block = 0;
    insert_new_block();  // keeps the table's size
    state.ResumeTiming();
  }
}

BENCHMARK(BM_BaselineReadModifyWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutBlock)->Unit(benchmark::kMillisecond);

void print_ratios(const bench::RatioReporter& reporter) {
  for (const char* name : {"BM_InsertBlock", "BM_CutBlock"})
    if (const auto ratio = reporter.ratio(name, "BM_BaselineReadModifyWrite"))
      std::printf("%s / baseline: %.2fx (target at most 3x)\n", name, *ratio);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratios(reporter);
  reset_project();
  return 0;
}
