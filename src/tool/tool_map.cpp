/*
 * Takes a map path through checks into the global project, and carries results out through
 * OutputFile. open_map records the path, tests it and runs load_map on the name held in the
 * project; choose_layer and use_colour_depth then work on that loaded project. An OutputFile holds
 * one target at a time: standard output, a ReplaceFile of its own, or a member of a set, and
 * close() lets go of whichever it holds.
 */
#include "tool/tool_map.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/input_file.h"
#include "model/map_file.h"
#include "model/project.h"

bool start_headless_allegro() {
  set_uformat(U_ASCII);
  return install_allegro(SYSTEM_NONE, &errno, atexit) == 0;
}

int input_problem(const std::string& path, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", path.c_str(), what.c_str());
  return kExitBadInput;
}

namespace {
std::string in_hand;
}  // namespace

void set_file_in_hand(const std::string& path) { in_hand = path; }
const std::string& file_in_hand() { return in_hand; }

bool map_file_opens(const std::string& path) {
  std::string why;
  if (files::open_regular_file(path, &why)) return true;
  input_problem(path, "Can't open file: " + why);
  return false;
}

bool open_map(const std::string& path) {
  set_file_in_hand(path);
  // A name as long as the whole array is refused too, because strcpy below also writes the
  // terminating null.
  if (path.size() >= sizeof project.map_file_name) {
    input_problem(path, "file name too long");
    return false;
  }
  if (!map_file_opens(path)) return false;
  std::strcpy(project.map_file_name, path.c_str());
  if (load_map() == 0) return true;
  tell_unreadable_map(path);
  return false;
}

void tell_unreadable_map(const std::string& path) {
  const int code = project.error_code;
  std::string reason = error_message(code);
  if (code == kErrBadMap) reason += " (zorwick-tool check lists the problems)";
  input_problem(path, reason);
}

bool choose_layer(const std::string& path, int layer) {
  // The range test comes first, so the layer array is never indexed outside 0 to kLayerCount - 1.
  if (layer < 0 || layer >= kLayerCount || !project.layers[layer]) {
    input_problem(path, "layer " + std::to_string(layer) + " does not exist");
    return false;
  }
  project.current_layer = static_cast<int16_t>(layer);
  return true;
}

void use_colour_depth(int depth) {
  set_color_depth(depth);
  colour_map_to_palette(project.colour_map.get());
  set_palette(project.palette);
}

OutputFile OutputFile::open(const std::string& path) {
  OutputFile out;
  if (names_standard_output(path)) {
    out.standard_ = true;
  } else {
    auto file = std::make_unique<files::ReplaceFile>(path);
    // Kept only once open() succeeds; otherwise owned_ stays null and the returned object tests
    // false.
    if (file->open()) out.owned_ = std::move(file);
  }
  return out;
}

OutputFile OutputFile::open_in(files::FileSet& set, const std::string& path) {
  OutputFile out;
  if (names_standard_output(path))
    out.standard_ = true;
  else
    out.member_ = set.open(path);
  return out;
}

bool OutputFile::write(const void* data, size_t n) {
  if (standard_) return n == 0 || std::fwrite(data, 1, n, stdout) == n;
  return file() && file()->write(data, n);
}

bool OutputFile::close() {
  if (standard_) {
    standard_ = false;
    // The stream's error flag stays set after a failed write, so an earlier short write is caught
    // here even if this flush succeeds.
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
  }
  if (member_) {
    files::ReplaceFile* member = member_;
    // Cleared before finishing, so the object tests false afterwards and a second close() returns
    // false.
    member_ = nullptr;
    return member->finish();
  }
  if (!owned_) return false;
  const bool ok = owned_->commit();
  owned_.reset();
  return ok;
}
