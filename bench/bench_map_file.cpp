// load_map and save_map of the largest project: 8000 x 8000 cells in all
// eight layers (1 GB of cells), a full graphics store, 1,024 block
// structures and a few anims. Each iteration times a plain read or write of
// the same bytes next to ours, so that both see the same machine, and the
// ratio is what counts (target: within 1.5 of plain I/O). The files go to
// $TMPDIR (default /tmp); TMPDIR=/dev/shm leaves the disk out.
#include <allegro.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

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

namespace {

std::string folder;
std::string map_path, plain_path;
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
  for (int a = 0; a < 16; ++a) anims.push_back({ANIM_LOOPF, 3, a, {a + 1, a + 2, a + 3, a + 4}});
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

void plain_write(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (std::fwrite(file_bytes.get(), 1, map_bytes, f) != map_bytes) std::abort();
  std::fclose(f);
}

void use_name(const std::string& path) {
  std::snprintf(project.map_file_name, sizeof project.map_file_name, "%s", path.c_str());
}

// Saving keeps the previous file under its backup name, which replaces the
// backup before it. On a disk that replacement can wait for the old file's
// pages to be written back, so the writer is also timed against a plain
// write that keeps a backup the same way. The order alternates so that
// neither write always follows the other's burst of dirty pages.
void BM_SaveMap(benchmark::State& state) {
  double plain = 0, plain_with_backup = 0, ours = 0;
  const std::string backup_path = plain_path + ".BAK";
  int round = 0;
  for (auto _ : state) {
    double t = 0;
    auto run_ours = [&] {
      use_name(map_path);
      t = seconds([] {
        if (save_map() != 0) std::abort();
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

  build_project();
  use_name(map_path);
  if (save_map() != 0) return 1;
  map_bytes = std::filesystem::file_size(map_path);
  file_bytes.reset(new uint8_t[map_bytes]);
  FILE* f = std::fopen(map_path.c_str(), "rb");
  if (!f || std::fread(file_bytes.get(), 1, map_bytes, f) != map_bytes) return 1;
  std::fclose(f);
  std::printf("map file: %.1f MB\n", map_bytes / 1048576.0);

  benchmark::RunSpecifiedBenchmarks();
  std::printf(
      "save_map / plain write:                 %.2f\n"
      "save_map / plain write keeping a backup: %.2f\n"
      "load_map / plain read:                  %.2f\n",
      save_ratio, save_backup_ratio, load_ratio);
  benchmark::Shutdown();
  reset_project();
  std::filesystem::remove_all(folder);
  return 0;
}
