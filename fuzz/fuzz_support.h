// What both fuzz targets need around the code they exercise: a scratch
// folder for the files of one run, a stop with a reason, writing the input
// to a file, and a project that starts every input from the same settings.
#pragma once

#include <allegro.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/project.h"

namespace fuzz_support {

inline const char* target_name = "fuzz";

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "%s: %s\n", target_name, what);
  std::abort();
}

// Installs a driverless Allegro and makes a folder of this run's own under
// $TMPDIR (or /tmp), named after the target; stops the run when either fails.
inline std::string start_run(const char* name) {
  target_name = name;
  if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) fail("no Allegro");
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "-XXXXXX";
  if (!mkdtemp(pattern.data())) fail("no scratch folder");
  return pattern;
}

inline bool write_file(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// The settings a load keeps when the file lacks their chunk start from the
// same values for every read, so that each read's outcome is the file's own.
inline void start_afresh() {
  static_cast<EditorState&>(project) = EditorState{};
  project.screen_depth = 8;
  project.block_count = project.graphic_count = 0;
  project.error_code = kErrNone;
}

}  // namespace fuzz_support
