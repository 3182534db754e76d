// zorwick-tool run as a program from a test: its exit status and everything
// it printed, and any other command run the same way (xmllint, say).
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace tool_test {

struct Run {
  int status;       // the exit status, -1 when it did not exit
  std::string out;  // stdout and stderr together
};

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

inline Run run_tool(const std::string& args) {
  return run_command(std::string(ZORWICK_BINARY_DIR) + "/zorwick-tool " + args);
}

// A path as one word of a shell command.
inline std::string shell_word(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace tool_test
