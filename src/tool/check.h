// zorwick-tool check: every fault the editor's reader would refuse a map
// file for, all of them, one a line.
#pragma once

#include <string>

int run_check(const std::string& path);
