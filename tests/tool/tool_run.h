// Running zorwick-tool (or any other command, xmllint say) as a program from
// the tests, and reading back the pictures it writes, with readers of our
// own (TGA) and libpng (PNG).
#pragma once

#include <allegro.h>
#include <png.h>
#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tool_test {

struct ToolRun {
  int status;       // the exit status, -1 when it did not exit
  std::string out;  // stdout and stderr together, unless the command redirects one
};
using Run = ToolRun;

// Runs a shell command with stderr joined to stdout.
inline Run run_command(const std::string& command) {
  Run r{-1, {}};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// Runs `zorwick-tool ARGS` through the shell, with stderr joined to stdout.
inline Run run_tool(const std::string& args) {
  return run_command(std::string(ZORWICK_BINARY_DIR) + "/zorwick-tool " + args);
}

// Runs `zorwick-tool ARGS` as run_tool does, in a child shell that may write
// at most 64 blocks (64 KB at most) into any file: every write past that fails
// as on a full disk, and SIGXFSZ is ignored so the tool sees the failed write
// instead of being killed by it.
inline Run run_tool_size_limited(const std::string& args) {
  return run_command(std::string("trap '' XFSZ; ulimit -f 64; exec ") + ZORWICK_BINARY_DIR +
                     "/zorwick-tool " + args);
}

// A path as one word of a shell command.
inline std::string shell_word(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// `zorwick-tool COMMAND MAP OUT`, in a child shell that may write at most
// 64 blocks into any file (a full disk for every write past it), or with no
// limit.
inline Run run_on_map(const std::string& command, const std::string& map, const std::string& out,
                      bool limited) {
  const std::string args = command + " " + shell_word(map) + " " + shell_word(out);
  return limited ? run_tool_size_limited(args) : run_tool(args);
}

// A picture as pixels in the format of 32-bit bitmaps, whatever their
// channel order; empty when the file could not be read.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// TGA as the tool writes it (blue, green, red bytes): 18-byte header, 24-bit, top row first.
inline Picture read_tga(const std::vector<uint8_t>& b) {
  Picture p;
  if (b.size() < 18 || b[2] != 2 || b[16] != 24 || b[17] != 0x20) return p;
  const int w = b[12] | b[13] << 8, h = b[14] | b[15] << 8;
  if (b.size() != 18 + size_t(3) * w * h) return p;
  p.w = w;
  p.h = h;
  for (size_t i = 18; i < b.size(); i += 3) p.px.push_back(makecol32(b[i + 2], b[i + 1], b[i]));
  return p;
}

// Any PNG libpng reads, as RGB; with `alpha`, each pixel's alpha goes into
// the top byte (an opaque file reads as 255 there).
inline Picture read_png(const std::vector<uint8_t>& b, bool alpha = false) {
  Picture p;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, b.data(), b.size())) return p;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return p;
  }
  p.w = static_cast<int>(image.width);
  p.h = static_cast<int>(image.height);
  for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    p.px.push_back(static_cast<uint32_t>(makecol32(rgba[i], rgba[i + 1], rgba[i + 2])) |
                   (alpha ? uint32_t{rgba[i + 3]} << 24 : 0));
  return p;
}

// Runs `zorwick-tool ARGS` and returns what it wrote to standard output
// (stderr goes to the test's own).
inline std::vector<uint8_t> tool_stdout(const std::string& args, int* status) {
  const std::string command = std::string(ZORWICK_BINARY_DIR) + "/zorwick-tool " + args;
  std::vector<uint8_t> out;
  *status = -1;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<uint8_t, 65536> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0)
    out.insert(out.end(), buf.begin(), buf.begin() + n);
  const int raw = pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

}  // namespace tool_test
