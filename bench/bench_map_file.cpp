// load_map and save_map of the largest project: 8000 x 8000 cells in all
// eight layers (1 GB of cells), a full graphics store, 1,024 block
// structures and a few anims. Each iteration times a plain read or write of
// the same bytes next to ours, so that both see the same machine, and the
// ratio is what counts (target: within 1.5 of plain I/O; a save over a
// backup of the same size within 1.2 of a plain write). A save makes its
// file reach the disk before it takes the map's name (fsync of the file,
// then of the folder after the rename); the plain writes it is measured
// against flush the same way, and what the flushes cost the save is
// measured on its own (the save with them against the save without). The
// files go to $TMPDIR (default /tmp); TMPDIR=/dev/shm leaves the disk out.
// Pin it (taskset -c 8-11); BENCH_VERBOSE=1 prints every round of the
// second save.
#include <allegro.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mapkit/map_builder.h"
#include "model/map_file.h"
#include "model/project.h"
#include "model/records.h"
#include "files/replace_file.h"

namespace {

std::string folder;
std::string map_path, plain_path, previous_plain_path, new_plain_path;
std::unique_ptr<uint8_t[]> file_bytes;  // the saved map, for the plain write
size_t map_bytes = 0;
double load_ratio = 0, save_ratio = 0, save_backup_ratio = 0;

void build_project() {
  map_builder::start_project(8000, 8000, 16, 16, 16);
  for (int k = 1; k < kLayerCount; ++k) map_builder::add_layer(k);
  while (project.graphic_count < graphics_capacity()) {
    const int n = project.graphic_count;
    uint8_t* px = map_builder::add_graphic();
    for (int i = 0; i < graphic_size(); ++i) px[i] = static_cast<uint8_t>(n * 31 + i);
  }
  for (int b = 1; b <= kMaxCellBlock; ++b)
    map_builder::add_block({(b % project.graphic_count) * graphic_size(), 0, 0, 0, uint32_t(b), 0,
                            0, 0, 0, 0, 0, uint8_t(b)});
  std::vector<map_builder::Anim> anims;
  for (int a = 0; a < 16; ++a) anims.push_back({kAnimLoopF, 3, a, {a + 1, a + 2, a + 3, a + 4}});
  map_builder::set_anims(anims);
  const size_t cells = layer_cell_count();
  for (int k = 0; k < kLayerCount; ++k) {
    int16_t* layer = project.layers[k].get();
    for (size_t i = 0; i < cells; ++i)
      layer[i] = i % 97 == 0 ? anim_cell(static_cast<int>(i % 16))
                             : block_cell(static_cast<int>((i * 2654435761u >> 7) % 1024));
  }
}

template <typename F>
double seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void plain_read(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[n]);
  if (std::fread(buffer.get(), 1, n, f) != static_cast<size_t>(n)) std::abort();
  benchmark::DoNotOptimize(buffer[n - 1]);
  std::fclose(f);
}

// The bytes of the saved map written to `path`, made to reach the disk as a
// save's are: the file flushed before it is closed, then its folder.
void plain_write(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (std::fwrite(file_bytes.get(), 1, map_bytes, f) != map_bytes) std::abort();
  if (std::fflush(f) != 0 || fsync(fileno(f)) != 0) std::abort();
  std::fclose(f);
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir < 0 || fsync(dir) != 0) std::abort();
  close(dir);
}

void use_name(const std::string& path) {
  std::snprintf(project.map_file_name, sizeof project.map_file_name, "%s", path.c_str());
}

// Saving keeps the previous file under its backup name. The writer is timed
// against a plain write (flushed as a save is), and against one that keeps a backup by
// renaming onto the one before, which on a disk can wait for the old file's
// pages to be written back (the save itself no longer does). The order
// alternates so that neither write always follows the other's burst of dirty
// pages.
void BM_SaveMap(benchmark::State& state) {
  double plain = 0, plain_with_backup = 0, ours = 0;
  const std::string backup_path = plain_path + ".BAK";
  int round = 0;
  for (auto _ : state) {
    double t = 0;
    auto run_ours = [&] {
      use_name(map_path);
      t = seconds([] {
        if (save_map() != SaveResult::kSaved) std::abort();
      });
    };
    if (round % 2) run_ours();
    plain += seconds([] { plain_write(plain_path); });
    plain_with_backup += seconds([&] {
      std::rename(plain_path.c_str(), backup_path.c_str());
      plain_write(plain_path);
    });
    if (round++ % 2 == 0) run_ours();
    ours += t;
    state.SetIterationTime(t);
  }
  save_ratio = ours / plain;
  save_backup_ratio = ours / plain_with_backup;
  state.counters["plain_ms"] = 1000 * plain / state.iterations();
  state.counters["backup_ms"] = 1000 * plain_with_backup / state.iterations();
  state.counters["ratio"] = save_ratio;
  state.counters["ratio_backup"] = save_backup_ratio;
}

double min_of(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }
double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct SecondSave {
  std::vector<double> ours, plain;
};
SecondSave second_save[2];  // back to back, settled

// A save over a map and a backup of its own size, as every save after the
// first is: the previous map becomes the backup and the backup before it is
// deleted. The baseline writes the same bytes once into a new file, flushed
// to the disk with its folder as the save's is, which is all a save has to do
// at the least; afterwards, untimed, its files go
// through the same renames and removal as the save's, so that both write
// with as much of the disk and memory taken. The order alternates.
//
// Back to back (argument 0), each write follows the other at once, with
// whatever the system still does for the one before (writing out, freeing
// removed files). Settled (argument 1), each starts from the same state: the
// removals done and everything written before out on the disk (sync), so
// that neither write pays for the other's.
void BM_SecondSave(benchmark::State& state) {
  const bool settled = state.range(0) != 0;
  SecondSave& times = second_save[settled];
  auto settle = [settled] {
    if (!settled) return;
    files::wait_for_background_removals();
    sync();
  };
  int round = 0;
  for (auto _ : state) {
    double t = 0;
    auto run_ours = [&] {
      settle();
      use_name(map_path);
      t = seconds([] {
        if (save_map() != SaveResult::kSaved) std::abort();
      });
      times.ours.push_back(t);
    };
    auto run_plain = [&] {
      settle();
      times.plain.push_back(seconds([] { plain_write(new_plain_path); }));
      // Untimed, the save's renames and removal done for the plain files.
      files::remove_file_in_background(previous_plain_path);
      std::rename(plain_path.c_str(), previous_plain_path.c_str());
      std::rename(new_plain_path.c_str(), plain_path.c_str());
    };
    if (round++ % 2) {
      run_ours();
      run_plain();
    } else {
      run_plain();
      run_ours();
    }
    state.SetIterationTime(t);
    if (std::getenv("BENCH_VERBOSE"))
      std::fprintf(stderr, "round %d (%s first): ours %.0f ms plain %.0f ms\n", round,
                   round % 2 ? "plain" : "ours", 1000 * t, 1000 * times.plain.back());
  }
  files::wait_for_background_removals();
  state.counters["ratio_min"] = min_of(times.ours) / min_of(times.plain);
  state.counters["ratio_median"] = median_of(times.ours) / median_of(times.plain);
}

// What the flushes cost a save: the second save timed with them and without
// them (files::set_disk_flushes), settled as above, the order alternating.
struct FlushCost {
  std::vector<double> with, without;
};
FlushCost flush_cost;

void BM_FlushCost(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) {
    double t = 0;
    for (const bool flushes : {round % 2 == 0, round % 2 != 0}) {
      files::wait_for_background_removals();
      sync();
      files::set_disk_flushes(flushes);
      use_name(map_path);
      const double s = seconds([] {
        if (save_map() != SaveResult::kSaved) std::abort();
      });
      (flushes ? flush_cost.with : flush_cost.without).push_back(s);
      if (flushes) t = s;
    }
    files::set_disk_flushes(true);
    ++round;
    state.SetIterationTime(t);
  }
  files::wait_for_background_removals();
  state.counters["ratio_min"] = min_of(flush_cost.with) / min_of(flush_cost.without);
  state.counters["ratio_median"] = median_of(flush_cost.with) / median_of(flush_cost.without);
}

void BM_LoadMap(benchmark::State& state) {
  double plain = 0, ours = 0;
  int round = 0;
  for (auto _ : state) {
    double t = 0;
    auto run_ours = [&] {
      use_name(map_path);
      t = seconds([] {
        if (load_map() != 0) std::abort();
      });
    };
    if (round % 2) run_ours();
    plain += seconds([] { plain_read(map_path); });
    if (round++ % 2 == 0) run_ours();
    ours += t;
    state.SetIterationTime(t);
  }
  load_ratio = ours / plain;
  state.counters["plain_ms"] = 1000 * plain / state.iterations();
  state.counters["ratio"] = load_ratio;
}

BENCHMARK(BM_SaveMap)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecondSave)
    ->ArgName("settled")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlushCost)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMap)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) return 1;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_map_file-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  folder = pattern;
  map_path = folder + "/big.fmp";
  plain_path = folder + "/plain.bin";
  previous_plain_path = folder + "/plain.previous";
  new_plain_path = folder + "/plain.new";

  build_project();
  use_name(map_path);
  if (save_map() != SaveResult::kSaved) return 1;
  map_bytes = std::filesystem::file_size(map_path);
  file_bytes.reset(new uint8_t[map_bytes]);
  FILE* f = std::fopen(map_path.c_str(), "rb");
  if (!f || std::fread(file_bytes.get(), 1, map_bytes, f) != map_bytes) return 1;
  std::fclose(f);
  std::printf("map file: %.1f MB\n", map_bytes / 1048576.0);

  benchmark::RunSpecifiedBenchmarks();
  // Only the benchmarks that ran (--benchmark_filter may leave some out).
  if (save_ratio > 0)
    std::printf(
        "save_map / plain write:                 %.2f\n"
        "save_map / plain write keeping a backup: %.2f\n",
        save_ratio, save_backup_ratio);
  if (load_ratio > 0) std::printf("load_map / plain read:                  %.2f\n", load_ratio);
  for (const bool settled : {false, true}) {
    const SecondSave& times = second_save[settled];
    if (times.ours.empty()) continue;
    const double ours_min = min_of(times.ours), ours_median = median_of(times.ours);
    const double plain_min = min_of(times.plain), plain_median = median_of(times.plain);
    // Each save against the plain write of its own round, next to it in time.
    std::vector<double> pairs;
    for (size_t i = 0; i < times.ours.size(); ++i) pairs.push_back(times.ours[i] / times.plain[i]);
    std::printf(
        "second save over a backup of the same size, both flushed, %s, %zu runs (target <= 1.2):\n"
        "  save_map    min %8.1f ms  median %8.1f ms\n"
        "  plain write min %8.1f ms  median %8.1f ms\n"
        "  ratio       min %8.2f     median %8.2f\n"
        "  per round   min %8.2f     median %8.2f\n",
        settled ? "settled" : "back to back", times.ours.size(), 1000 * ours_min,
        1000 * ours_median, 1000 * plain_min, 1000 * plain_median, ours_min / plain_min,
        ours_median / plain_median, min_of(pairs), median_of(pairs));
  }
  if (!flush_cost.with.empty()) {
    const double with_min = min_of(flush_cost.with), with_median = median_of(flush_cost.with);
    const double without_min = min_of(flush_cost.without);
    const double without_median = median_of(flush_cost.without);
    std::printf(
        "what the flushes cost the second save, settled, %zu runs:\n"
        "  with flushes    min %8.1f ms  median %8.1f ms\n"
        "  without flushes min %8.1f ms  median %8.1f ms\n"
        "  the flushes     min %8.1f ms  median %8.1f ms\n"
        "  ratio           min %8.2f     median %8.2f\n",
        flush_cost.with.size(), 1000 * with_min, 1000 * with_median, 1000 * without_min,
        1000 * without_median, 1000 * (with_min - without_min),
        1000 * (with_median - without_median), with_min / without_min,
        with_median / without_median);
  }
  benchmark::Shutdown();
  reset_project();
  std::filesystem::remove_all(folder);
  return 0;
}
