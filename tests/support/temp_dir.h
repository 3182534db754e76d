// What a test's scratch folder holds: the names of its entries, sorted, so a
// test can say exactly which files a write left behind (no temporary, no
// file cut short beside the ones it expects).
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace harness {

inline std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace harness
