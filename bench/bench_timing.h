// Timing whole runs (a call, or a program through the shell) for the
// benchmarks that compare programs round by round rather than through the
// benchmark library.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Seconds `run` took, or -1 when it reported a failure.
inline double seconds_of(const std::function<bool()>& run) {
  const auto start = std::chrono::steady_clock::now();
  if (!run()) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `command` through the shell; true when it exited with status 0.
inline bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Seconds `command` took through the shell, or -1 when it failed.
inline double seconds_of(const std::string& command) {
  return seconds_of([&] { return shell(command); });
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace bench
