// `zorwick-tool info` of a map of a gigabyte (eight layers of 8000 x 8000
// cells), which reads only the chunks it prints, against the same program
// doing no work on a map (`--version`: start-up and Allegro alone) in the
// same run. Prints the times (min and median) and their ratio; the target
// is 20 ms for the whole call. Needs zorwick-tool beside this program and
// about 1 GB free in the temporary folder.
#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "mapkit/map_builder.h"
#include "model/map_file.h"
#include "model/project.h"

namespace {

using bench::median;
using bench::seconds_of;

bool make_map(const std::string& path) {
  map_builder::start_project(8000, 8000, 16, 16, 16);
  for (int k = 1; k < kLayerCount; ++k) map_builder::add_layer(k);
  map_builder::set_anims({{kAnimLoopF, 3, 0, {0, 0}}});
  std::snprintf(project.map_file_name, sizeof project.map_file_name, "%s", path.c_str());
  const bool saved = save_map() == SaveResult::kSaved;
  reset_project();
  return saved;
}

}  // namespace

int main(int, char** argv) {
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  const std::string tool =
      (std::filesystem::absolute(argv[0]).parent_path() / "zorwick-tool").string();
  char pattern[] = "/tmp/zorwick-bench-XXXXXX";
  const std::string work = mkdtemp(pattern);
  const std::string map = work + "/huge.fmp";
  if (!make_map(map)) {
    std::fprintf(stderr, "cannot make the benchmark's map\n");
    std::filesystem::remove_all(work);
    return 1;
  }
  std::printf("map: %.0f MB\n", std::filesystem::file_size(map) / 1e6);
  const std::string info = tool + " info " + map + " >/dev/null";
  const std::string start_only = tool + " --version >/dev/null";
  std::vector<double> ti, ts;
  for (int i = 0; i < 11; ++i) {  // interleaved, so that both see the same load
    ti.push_back(seconds_of(info));
    ts.push_back(seconds_of(start_only));
  }
  std::filesystem::remove_all(work);
  if (*std::min_element(ti.begin(), ti.end()) < 0) {
    std::fprintf(stderr, "zorwick-tool info failed\n");
    return 1;
  }
  const double imin = *std::min_element(ti.begin(), ti.end()) * 1000, imed = median(ti) * 1000;
  const double smin = *std::min_element(ts.begin(), ts.end()) * 1000, smed = median(ts) * 1000;
  std::printf("info of the 1 GB map     min %7.2f ms  median %7.2f ms  (target <= 20 ms) %s\n",
              imin, imed, imin <= 20 ? "ok" : "OVER");
  std::printf("start-up alone (--version) min %5.2f ms  median %7.2f ms\n", smin, smed);
  std::printf("info / start-up ratio    min %7.2fx    median %7.2fx\n", imin / smin, imed / smed);
  return 0;
}
