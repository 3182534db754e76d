/*
 * Opens a map, picks the layer for MAR, and writes the chosen side files one after another in the
 * order of a job table. Each file written has its name printed on standard output. A failed write
 * is reported and makes the final status a failure, but the remaining files are still tried; a
 * name that does not fit ends the run at once.
 */
#include "tool/export_side.h"

#include <cstdio>

#include "export/export_files.h"
#include "export/graphics_sheet.h"
#include "model/project.h"
#include "tool/tool_map.h"

int run_export(const std::string& path, const std::string& generic, SideFileChoice choice) {
  // Nothing chosen means everything.
  if (!choice.cma && !choice.abd && !choice.gfx && !choice.mar && !choice.tga)
    choice.cma = choice.abd = choice.gfx = choice.mar = choice.tga = true;
  if (!open_map(path) || !choose_layer(path, choice.layer)) return kExitBadInput;
  // The editor draws the sheet in its screen's depth, which is the map's.
  use_colour_depth(project.screen_depth);

  struct Job {
    bool chosen;
    const char* ext;
    bool (*write)(const char*, int);
  };
  // The lambdas capture nothing, which is what lets them convert to plain function pointers;
  // per_row therefore comes in as an argument, which four of them ignore.
  const Job jobs[] = {
      {choice.cma, "CMA", [](const char* n, int) { return write_cma(n); }},
      {choice.abd, "ABD", [](const char* n, int) { return write_abd(n); }},
      {choice.gfx, "GFX", [](const char* n, int) { return write_gfx(n); }},
      {choice.mar, "MAR", [](const char* n, int) { return write_mar(n); }},
      {choice.tga, "TGA",
       [](const char* n, int per_row) { return save_graphics_sheet(n, per_row); }},
  };
  int status = kExitOk;
  for (const Job& job : jobs) {
    if (!job.chosen) continue;
    char name[kExportNameSize];
    if (!export_file_name(generic.c_str(), job.ext, name))
      return input_problem(generic, "name too long for the side files");
    if (job.write(name, choice.per_row))
      std::printf("%s\n", name);
    else
      status = input_problem(name, "not written");
  }
  return status;
}
