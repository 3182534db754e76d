// What every subcommand of zorwick-tool shares: Allegro without a window, the
// map file opened into the project, the layer chosen, and the exit statuses.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "files/file_set.h"
#include "files/replace_file.h"

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1;  // a file that cannot be read, refused or written
inline constexpr int kExitUsage = 2;     // arguments the tool cannot act on

// Installs Allegro without any driver, in one-byte text, so that memory
// bitmaps, makecol and picture files work with no display.
bool start_headless_allegro();

// Whether the map file at `path` can be read: a regular file that opens.
// Otherwise prints "PATH: Can't open file: reason" on stderr (the system's
// reason, or "is a folder", "is a pipe", "is a device").
bool map_file_opens(const std::string& path);

// Loads `path` with the editor's reader. On failure prints "PATH: reason" on
// stderr and returns false.
bool open_map(const std::string& path);

// "PATH: reason" on stderr for a map the reader refused, the reason being
// error_code's message; a damaged file points to `check`.
void tell_unreadable_map(const std::string& path);

// The input file the tool is working on, named by the one message that has
// no other way to know it ("out of memory"); open_map sets it.
void set_file_in_hand(const std::string& path);
const std::string& file_in_hand();

// Makes layer `layer` the current one (the layer the side files and pictures
// are made of). Prints "PATH: layer N does not exist" and returns false when
// the map has no such layer.
bool choose_layer(const std::string& path, int layer);

// Sets the colour depth pictures are drawn in, and at every depth the
// palette from the colour map, so that 8-bit graphics show their colours.
void use_colour_depth(int depth);

// Prints "PATH: what" on stderr and returns kExitBadInput.
int input_problem(const std::string& path, const std::string& what);

// An output named "-" is standard output, for pipelines.
inline bool names_standard_output(const std::string& path) { return path == "-"; }

// A file to write to: standard output (written directly, left open), or a
// named file written under a temporary name beside it that takes the name
// only when close() finds every byte written. An output dropped or failed
// before that leaves whatever had the name untouched and no temporary; a
// device or pipe at the name is written directly and never removed. Null
// when the file cannot be created. A file opened in a set (open_in) is only
// made complete by close(): it takes its name with the rest of the set, at
// the set's commit().
class OutputFile {
 public:
  static OutputFile open(const std::string& path);
  static OutputFile open_in(files::FileSet& set, const std::string& path);
  FILE* get() const { return standard_ ? stdout : file() ? file()->stream() : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  bool is_standard_output() const { return standard_; }
  // Writes all n bytes; false on a short write (which also fails close()).
  bool write(const void* data, size_t n);
  // Flushes, and puts a named file at its name (or leaves it to its set);
  // false when something was not written (the name then keeps what it held).
  bool close();

 private:
  files::ReplaceFile* file() const { return owned_ ? owned_.get() : member_; }

  bool standard_ = false;
  std::unique_ptr<files::ReplaceFile> owned_;
  files::ReplaceFile* member_ = nullptr;  // the set's
};
