// zorwick-tool export: the editor's side files (CMA, ABD, GFX, MAR and the
// TGA graphics sheet) from a map file, byte for byte as EXPORT writes them,
// and as one set: a file that cannot be written writes none of them.
#pragma once

#include <string>
#include <vector>

struct SideFileChoice {
  bool cma = false, abd = false, gfx = false, mar = false, tga = false;
  int per_row = 20;  // graphics to a row of the TGA sheet
  int layer = 0;     // the layer MAR holds
};

// The names of the files an export under `generic` writes (all five when
// none is chosen).
std::vector<std::string> export_outputs(const std::string& generic, SideFileChoice choice);

int run_export(const std::string& path, const std::string& generic, SideFileChoice choice);
