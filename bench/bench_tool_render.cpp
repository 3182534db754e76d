// `zorwick-tool render` of a 500 x 500 map of 16 x 16 blocks at depth 16
// against Tiled's tmxrasterizer drawing our TMX of the same map, both run as
// programs in the same run: to PNG on both sides, and uncompressed (our TGA,
// its BMP). The ratios are printed, since absolute times on these machines
// are noisy. Needs zorwick-tool beside this program and tmxrasterizer on the
// path. The PNG is compressed on as many threads as the process may use, so
// the processors it is pinned to (taskset -c) decide what that can gain.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_render_map.h"
#include "bench_timing.h"
#include "model/map_file.h"
#include "model/project.h"

namespace {

using bench::median;
using bench::seconds_of;

std::string tool;
std::string work;


void run(benchmark::State& state, const std::string& command) {
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError(command.c_str());
}

std::string ours(const char* ext) {
  return tool + " render " + work + "/big.fmp " + work + "/ours." + ext;
}
std::string theirs(const char* ext) {
  return "tmxrasterizer --show-layer 'layer 0' " + work + "/big.tmx " + work + "/tiled." + ext +
         " 2>/dev/null";
}

void BM_ZorwickToolRenderPng(benchmark::State& state) { run(state, ours("png")); }
void BM_TmxrasterizerPng(benchmark::State& state) { run(state, theirs("png")); }
void BM_ZorwickToolRenderTga(benchmark::State& state) { run(state, ours("tga")); }
void BM_TmxrasterizerBmp(benchmark::State& state) { run(state, theirs("bmp")); }
BENCHMARK(BM_ZorwickToolRenderPng)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TmxrasterizerPng)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZorwickToolRenderTga)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TmxrasterizerBmp)->Unit(benchmark::kMillisecond)->Iterations(3);

// Ratios from interleaved runs of the two, so that both see the same load:
// of the fastest run of each, and of the medians.
void print_ratio(const char* label, const std::string& a, const std::string& b, double target) {
  constexpr int kRounds = 5;
  std::vector<double> ta, tb;
  for (int i = 0; i < kRounds; ++i) {
    ta.push_back(seconds_of(a));
    tb.push_back(seconds_of(b));
  }
  const double best =
      *std::min_element(ta.begin(), ta.end()) / *std::min_element(tb.begin(), tb.end());
  const double mid = median(ta) / median(tb);
  std::printf("%-34s min %.3f  median %.3f  (target <= %.1f) %s   [%.0f / %.0f ms median]\n", label,
              best, mid, target, best <= target ? "ok" : "OVER", median(ta) * 1000,
              median(tb) * 1000);
}

}  // namespace

int main(int argc, char** argv) {
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  tool = (std::filesystem::absolute(argv[0]).parent_path() / "zorwick-tool").string();
  char pattern[] = "/tmp/zorwick-bench-XXXXXX";
  work = mkdtemp(pattern);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!bench::make_render_map(work + "/big.fmp", 500, 16) ||
      std::system((tool + " to-tmx " + work + "/big.fmp " + work + "/big.tmx").c_str()) != 0) {
    std::fprintf(stderr, "cannot make the benchmark's map\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  print_ratio("render PNG / tmxrasterizer PNG", ours("png"), theirs("png"), 0.1);
  print_ratio("render TGA / tmxrasterizer BMP", ours("tga"), theirs("bmp"), 0.3);
  std::filesystem::remove_all(work);
  return 0;
}
