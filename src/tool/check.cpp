#include "tool/check.h"

#include <cstdio>

#include "model/map_checks.h"
#include "tool/tool_map.h"

int run_check(const std::string& path) {
  MapNotes changes;
  const MapProblems problems = list_map_problems(path.c_str(), &changes);
  for (const std::string& p : problems) std::fprintf(stderr, "%s: %s\n", path.c_str(), p.c_str());
  if (!problems.empty()) return kExitBadInput;
  // What the editor will show differently from what the file stores.
  for (const std::string& c : changes) std::printf("%s: %s\n", path.c_str(), c.c_str());
  std::printf("%s: sound\n", path.c_str());
  return kExitOk;
}
