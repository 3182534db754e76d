// A stdio stream that closes itself. Writers that must know whether the data
// reached the file close it themselves with close_file and look at the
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

// Flushes and closes the stream; false when something did not reach the
// file (a full disk often shows only at the flush), or there was no stream.
inline bool close_file(FilePtr file) {
  std::FILE* f = file.release();
  if (!f) return false;
  const bool flushed = std::fflush(f) == 0 && !std::ferror(f);
  return std::fclose(f) == 0 && flushed;
}

}  // namespace files
