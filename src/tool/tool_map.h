// What every subcommand of zorwick-tool shares: Allegro without a window, the
// map file opened into the project, the layer chosen, and the exit statuses.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1;  // a file that cannot be read, refused or written
inline constexpr int kExitUsage = 2;     // arguments the tool cannot act on

// Installs Allegro without any driver, in one-byte text, so that memory
// bitmaps, makecol and picture files work with no display.
bool start_headless_allegro();

// Loads `path` with the editor's reader. On failure prints "PATH: reason" on
// stderr and returns false.
bool open_map(const std::string& path);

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

// Closes a named output; standard output stays open.
struct OutputCloser {
  bool standard = false;
  void operator()(FILE* f) const {
    if (!standard) std::fclose(f);
  }
};

// A file to write to: opened by name, or standard output (left open). Null
// when the file cannot be created.
class OutputFile {
 public:
  static OutputFile open(const std::string& path);
  FILE* get() const { return file_.get(); }
  explicit operator bool() const { return file_ != nullptr; }
  bool is_standard_output() const { return file_ && file_.get_deleter().standard; }
  // Flushes, and closes a named file; false when something was not written.
  bool close();

 private:
  std::unique_ptr<FILE, OutputCloser> file_;
};

// Removes a named output that was not wholly written (a picture cut short is
// worse than none); standard output is left alone.
void discard_output(const std::string& path);
