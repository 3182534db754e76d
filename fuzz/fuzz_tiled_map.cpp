// Fuzzes from-tmx's conversion with Tiled maps and the files they name. An
// input is a bundle: the map (TMX or JSON, told apart by its first
// character), then any number of other files, each after a line
//     @@@ NAME
// (NAME of letters, digits, '.', '-' and '_'), written beside the map so
// that the map can name them as tilesets (.tsx, JSON) or tileset pictures.
// Besides the sanitizers' checks: a conversion either refuses with a reason
// or builds a project that our writer saves and our reader loads again.
#include <allegro.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "model/map_file.h"
#include "model/project.h"
#include "tool/from_tmx.h"

namespace {

using fuzz_support::fail;
using fuzz_support::start_afresh;
using fuzz_support::start_run;
using fuzz_support::write_file;

std::string scratch;                  // a folder of our own for the files of one run
std::vector<std::string> last_files;  // what the previous input wrote there

constexpr std::string_view kSeparator = "\n@@@ ";

bool good_name(std::string_view name) {
  if (name.empty() || name.size() > 32 || name == "." || name == "..") return false;
  for (const char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'))
      return false;
  return true;
}

// Splits the bundle into the map and its named files, and writes them.
void write_bundle(const uint8_t* data, size_t size) {
  for (const std::string& f : last_files) unlink(f.c_str());
  last_files.clear();
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::string name = "map.tmx";
  size_t at = 0;
  for (;;) {
    const size_t next = all.find(kSeparator, at);
    const std::string_view body =
        all.substr(at, next == std::string_view::npos ? all.size() - at : next - at);
    const std::string path = scratch + "/" + name;
    if (!write_file(path, reinterpret_cast<const uint8_t*>(body.data()), body.size()))
      fail("cannot write a file of the bundle");
    last_files.push_back(path);
    if (next == std::string_view::npos) return;
    const size_t name_start = next + kSeparator.size();
    const size_t line_end = all.find('\n', name_start);
    if (line_end == std::string_view::npos) return;
    const std::string_view next_name = all.substr(name_start, line_end - name_start);
    // A part under a name we do not write is skipped, up to the next one.
    name = good_name(next_name) && next_name != "out.fmp" ? std::string(next_name) : "skipped";
    at = line_end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  set_uformat(U_ASCII);
  scratch = start_run("fuzz_tiled_map");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_bundle(data, size);
  start_afresh();
  // The depth asked for: the default, or each depth a map file has.
  static constexpr int kDepths[] = {0, 8, 15, 16, 24, 32};
  const int depth = kDepths[size % 6];
  std::vector<std::string> notes;
  std::string problem;
  if (convert_tiled_map(scratch + "/map.tmx", depth, notes, problem)) {
    const std::string out = scratch + "/out.fmp";
    std::snprintf(project.map_file_name, sizeof project.map_file_name, "%s", out.c_str());
    if (save_map() != SaveResult::kSaved) fail("a converted map does not save");
    start_afresh();
    std::snprintf(project.map_file_name, sizeof project.map_file_name, "%s", out.c_str());
    if (load_map() != 0) fail("a converted map, as saved, does not load");
    unlink(out.c_str());
    const std::string backup = scratch + "/out.BAK";
    unlink(backup.c_str());
  } else if (problem.empty()) {
    fail("a refused conversion without a reason");
  }
  reset_project();
  return 0;
}
