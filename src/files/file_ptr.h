// A stdio stream that closes itself. Writers that must know whether the data
// reached the file close it themselves (files::close_file) and look at the
// result; the deleter only covers the paths that give up.
#pragma once

#include <cstdio>
#include <memory>

namespace files {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

inline FilePtr open_file(const char* path, const char* mode) {
  return FilePtr(std::fopen(path, mode));
}

}  // namespace files
