// The map dump (Shift+D, dump_map: the whole current layer to
// "scrndump.tga") of a 500 x 500 map of 16 x 16 blocks (an 8000 x 8000
// picture) at depths 8, 16 and 32, against `zorwick-tool render` of the same
// map file to TGA in the same run. The two are run in turn, round after
// round, so that both see the same load; the ratios of the fastest runs and
// of the medians are printed. The tool runs as the program it is, so its
// time also holds its start-up and the loading of the map: the start-up
// alone (`--version`) is printed beside it.
//
// Then the peak memory of a dump and of the tool's render, each in a process
// of its own, and a dump of 1,500 x 1,500 cells of 16 x 16 at 32 bits (a
// picture of 2.3 GB, over what one bitmap can hold). The files go to
// /dev/shm where there is one (else /tmp, or the folder given after the
// number of rounds), which needs about 3 GB free. Needs
// zorwick-tool beside this program. Pin it (taskset -c N) when measuring.
#include <allegro.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_render_map.h"
#include "bench_timing.h"
#include "draw/block_cache.h"
#include "draw/tile_draw.h"
#include "mapedit/map_dump.h"
#include "model/map_file.h"
#include "model/project.h"
#include "platform/bitmap.h"
#include "platform/platform.h"

namespace {

using bench::median;
using bench::seconds_of;
using bench::shell;

std::string tool;
std::string work;

// The GUI calls a dump may make: the alerts are counted (a dump that
// alerts has not written its picture), nothing else is expected.
class QuietBackend final : public platform::Backend {
 public:
  int alerts = 0;
  void poll_input() override {}
  int alert(const char*, const char*, const char*, const char*, const char*, int, int) override {
    ++alerts;
    return 1;
  }
  int do_dialog(DIALOG*, int) override { return -1; }
  int file_select_ex(const char*, char*, const char*, int, int, int) override { return 0; }
  int gfx_mode_select_ex(int*, int*, int*, int*) override { return 0; }
  void set_color_depth(int depth) override { ::set_color_depth(depth); }
  int set_gfx_mode(int, int, int, int, int) override { return -1; }
  void vsync() override {}
  void allegro_message(const char*) override {}
  void set_window_title(const char*) override {}
  int set_display_switch_callback(int, void (*)()) override { return 0; }
  void remove_display_switch_callback(void (*)()) override {}
  [[noreturn]] void fatal_exit(int status) override { std::exit(status); }
};
QuietBackend backend;


std::string map_path(int cells, int depth) {
  return work + "/m" + std::to_string(cells) + "x" + std::to_string(depth) + ".fmp";
}

// The editor with that map open, as after loading it: the screen (a memory
// bitmap standing in for it) in the map's depth and the palette of its
// colour map.
BitmapPtr editor_screen;
bool open_in_editor(const std::string& path) {
  reset_project();
  std::snprintf(project.map_file_name, sizeof project.map_file_name, "%s", path.c_str());
  if (load_map() != 0) return false;
  set_color_depth(project.screen_depth);
  editor_screen.reset(create_bitmap(640, 480));
  screen = editor_screen.get();
  colour_map_to_palette(project.colour_map.get());
  set_palette(project.palette);
  return screen != nullptr;
}

// True when the dump wrote the whole picture, as big as the layer's TGA is.
bool dumped(int depth) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(work + "/" + kDumpFileName, ec);
  const int64_t pixels =
      int64_t{project.map_width} * project.block_width * project.map_height * project.block_height;
  const int64_t expected = 18 + (depth == 8 ? 768 : 0) + pixels * ((depth + 7) / 8);
  return backend.alerts == 0 && !ec && static_cast<int64_t>(size) == expected;
}

bool any_failed(const std::vector<double>& v) {
  return std::any_of(v.begin(), v.end(), [](double t) { return t < 0; });
}

void compare(int depth, int rounds) {
  const std::string map = map_path(500, depth);
  const std::string render = tool + " render " + map + " " + work + "/render.tga";
  const std::string version = tool + " --version >/dev/null";
  if (!open_in_editor(map)) {
    std::printf("depth %2d: the map does not open\n", depth);
    return;
  }
  std::vector<double> dump, base, start;
  for (int i = 0; i < rounds; ++i) {
    dump.push_back(seconds_of([&] {
      dump_map();
      return dumped(depth);
    }));
    base.push_back(seconds_of([&] { return shell(render); }));
    start.push_back(seconds_of([&] { return shell(version); }));
  }
  if (any_failed(dump) || any_failed(base) || any_failed(start)) {
    std::printf("depth %2d: a run failed\n", depth);
    return;
  }
  const double best =
      *std::min_element(dump.begin(), dump.end()) / *std::min_element(base.begin(), base.end());
  const double mid = median(dump) / median(base);
  std::printf(
      "depth %2d  dump / render TGA  min %.2fx  median %.2fx  (target <= 1.2x) %s   "
      "[dump %.0f ms, render %.0f ms, of which start-up %.0f ms; medians]\n",
      depth, best, mid, best <= 1.2 ? "ok" : "OVER", median(dump) * 1000, median(base) * 1000,
      median(start) * 1000);
}

// Peak resident memory in MB of `child` run in a process of its own.
double peak_mb_of(const std::function<int()>& child) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) _exit(child());
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return -1;
  return usage.ru_maxrss / 1024.0;
}

void peak_memory() {
  const std::string map = map_path(500, 32);
  const double dump = peak_mb_of([&] {
    if (!open_in_editor(map)) return 1;
    dump_map();
    return dumped(32) ? 0 : 1;
  });
  const double render = peak_mb_of([&] {
    return execl(tool.c_str(), tool.c_str(), "render", map.c_str(), (work + "/render.tga").c_str(),
                 static_cast<char*>(nullptr));
  });
  std::printf(
      "peak memory, 8000 x 8000 at depth 32 (a picture of 256 MB): dump %.0f MB, "
      "render %.0f MB\n",
      dump, render);
}

void huge_dump() {
  const std::string map = map_path(1500, 32);
  if (!bench::make_render_map(map, 1500, 32)) {
    std::printf("cannot make the huge map\n");
    return;
  }
  double seconds = -1;
  const double peak = peak_mb_of([&] {
    if (!open_in_editor(map)) return 1;
    seconds = seconds_of([&] {
      dump_map();
      return dumped(32);
    });
    std::printf("1500 x 1500 cells of 16 x 16 at depth 32 (24000 x 24000, 2.3 GB): %s",
                seconds < 0 ? (backend.alerts ? "refused (an alert)" : "not written") : "dumped");
    if (seconds >= 0) std::printf(" in %.1f s", seconds);
    std::fflush(stdout);
    return 0;
  });
  std::printf(", peak memory %.0f MB\n", peak);
  std::filesystem::remove(work + "/" + kDumpFileName);
  std::filesystem::remove(map);
}

}  // namespace

int main(int argc, char** argv) {
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  platform::install_backend(&backend);
  tool = (std::filesystem::absolute(argv[0]).parent_path() / "zorwick-tool").string();
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  // In memory where there is such a folder: a disk's write-back would time
  // the disk rather than the two programs. A folder given second is used
  // instead (a disk's folder, to see the two where users' files go).
  std::string pattern = argc > 2 ? std::string(argv[2]) + "/zorwick-bench-XXXXXX"
                        : std::filesystem::is_directory("/dev/shm") ? "/dev/shm/zorwick-bench-XXXXXX"
                                                                    : "/tmp/zorwick-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  work = pattern;
  std::filesystem::current_path(work);  // where the dump goes
  for (int depth : {8, 16, 32})
    if (!bench::make_render_map(map_path(500, depth), 500, depth)) {
      std::fprintf(stderr, "cannot make the benchmark's maps\n");
      return 1;
    }
  std::printf(
      "map dump against zorwick-tool render to TGA, 500 x 500 cells of 16 x 16, %d rounds\n",
      rounds);
  peak_memory();
  for (int depth : {8, 16, 32}) compare(depth, rounds);
  huge_dump();

  screen = nullptr;
  editor_screen.reset();
  release_block_pictures();
  release_tile_draw_buffers();
  reset_project();
  std::filesystem::current_path("/");
  std::filesystem::remove_all(work);
  return 0;
}
