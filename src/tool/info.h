// zorwick-tool info: the facts of a map file, as text or JSON.
#pragma once

#include <string>

int run_info(const std::string& path, bool json);
