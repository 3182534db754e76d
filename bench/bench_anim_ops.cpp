// Cost of the anim engine's tick and of an anim insertion's cell renumbering,
// each printed as a ratio to a baseline measured in the same run: one tick
// against a plain load and store of every record, one new + cut pair against
// std::fill over the same cells.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "anim/anim_engine.h"
#include "anim/anim_list.h"
#include "bench_support.h"
#include "model/project.h"
#include "model/records.h"

namespace {

constexpr int kAnims = 1500;  // records and 3-frame lists fill 48 KB of the area
constexpr int kMapSide = 1000;

// LOOPF anims of three frames each, delay 0, so every tick steps all.
void make_anims() {
  reset_project();
  project.anim_area.reset(new uint8_t[kAnimAreaSize]());
  project.anim_area[anim_record_offset(kAnims)] = kAnimEndMarker;
  int32_t below = -kAnimRecordSize * (kAnims + 1);
  for (int i = 0; i < kAnims; ++i) {
    AnimRecord r{};
    r.type = kAnimLoopF;
    r.end_frame = below;
    r.first_frame = below - 12;
    r.current_frame = r.first_frame;
    for (int32_t p = r.first_frame - 4; p < r.end_frame; p += 4) store_frame_entry(p, 32);
    store_anim_record(i, r);
    below = r.first_frame - 4;
  }
  reset_anims();
}

// Eight layers of 1000 x 1000 cells naming the first 100 anims and some blocks.
void make_map() {
  make_anims();
  project.map_width = project.map_height = kMapSide;
  for (auto& layer : project.layers) {
    layer.reset(new int16_t[kMapSide * kMapSide]);
    for (int k = 0; k < kMapSide * kMapSide; ++k)
      layer[k] = k % 3 == 0 ? block_cell(k % 50) : anim_cell(k % 100);
  }
  project.current_layer = 0;
  project.current_anim = 50;
}

void BM_RecordLoadStoreBaseline(benchmark::State& state) {
  make_anims();
  for (auto _ : state) {
    // Each record's 16 bytes read and written back with its counter changed.
    uint8_t* area = project.anim_area.get();
    for (int i = 0; i < kAnims; ++i) {
      uint8_t rec[kAnimRecordSize];
      std::memcpy(rec, area + anim_record_offset(i), sizeof rec);
      --rec[2];
      std::memcpy(area + anim_record_offset(i), rec, sizeof rec);
    }
    benchmark::ClobberMemory();
  }
  reset_project();
}
BENCHMARK(BM_RecordLoadStoreBaseline);

void BM_StepAnims(benchmark::State& state) {
  make_anims();
  for (auto _ : state) {
    step_anims();
    benchmark::ClobberMemory();
  }
  reset_project();
}
BENCHMARK(BM_StepAnims);

void BM_FillCellsBaseline(benchmark::State& state) {
  make_map();
  int16_t v = 0;
  for (auto _ : state) {
    for (auto& layer : project.layers) std::fill(layer.get(), layer.get() + kMapSide * kMapSide, v);
    ++v;
    benchmark::ClobberMemory();
  }
  reset_project();
}
BENCHMARK(BM_FillCellsBaseline)->Unit(benchmark::kMillisecond);

// new_anim checks and renumbers every cell, cut_anim renumbers them back.
void BM_NewThenCut(benchmark::State& state) {
  make_map();
  for (auto _ : state) {
    if (new_anim() != AnimEditResult::kDone || cut_anim() != AnimEditResult::kDone)
      state.SkipWithError("operation refused");
    project.current_anim = 50;
    benchmark::ClobberMemory();
  }
  reset_project();
}
BENCHMARK(BM_NewThenCut)->Unit(benchmark::kMillisecond);

void print_over_baseline(const bench::RatioReporter& rep, const char* what, const char* base) {
  if (const auto ratio = rep.ratio(what, base)) std::printf("%s / %s = %.2f\n", what, base, *ratio);
}

}  // namespace

int main(int argc, char** argv) {
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 2;
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_over_baseline(reporter, "BM_StepAnims", "BM_RecordLoadStoreBaseline");
  print_over_baseline(reporter, "BM_NewThenCut", "BM_FillCellsBaseline");
  benchmark::Shutdown();
  return 0;
}
