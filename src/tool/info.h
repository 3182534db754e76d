// zorwick-tool info: the facts of a map file, as text or JSON.
#pragma once

#include <string>
#include <vector>

// Facts of each map in turn (as one JSON array when several and --json);
// a map that cannot be read is named on stderr and makes the status 1.
int run_info(const std::vector<std::string>& paths, bool json);
