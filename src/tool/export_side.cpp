/*
 * Exports the chosen side files of a map and reports the outcome. run_export opens the map, picks
 * the layer and sets the colour depth before the export, which works from that state. Names
 * written go to standard output, while files left out, failed or held back go through
 * input_problem with their reason.
 */
#include "tool/export_side.h"

#include <cstdio>

#include "export/export_files.h"
#include "model/project.h"
#include "tool/tool_map.h"

namespace {

// Nothing chosen means everything.
SideFileChoice with_default(SideFileChoice choice) {
  // Only the five file flags count: a choice that sets just layer or per_row still means all five
  // files.
  if (!choice.cma && !choice.abd && !choice.gfx && !choice.mar && !choice.tga)
    choice.cma = choice.abd = choice.gfx = choice.mar = choice.tga = true;
  return choice;
}

}  // namespace

std::vector<std::string> export_outputs(const std::string& generic, SideFileChoice choice) {
  choice = with_default(choice);
  const std::pair<bool, const char*> files[] = {
      {choice.cma, "CMA"}, {choice.abd, "ABD"}, {choice.gfx, "GFX"},
      {choice.mar, "MAR"}, {choice.tga, "TGA"},
  };
  std::vector<std::string> names;
  for (const auto& [chosen, ext] : files) {
    char name[kExportNameSize];
    // A name that export_file_name cannot build is skipped, so the list may be shorter than the
    // choice.
    if (chosen && export_file_name(generic.c_str(), ext, name)) names.push_back(name);
  }
  return names;
}

int run_export(const std::string& path, const std::string& generic, SideFileChoice choice) {
  choice = with_default(choice);
  // The layer is looked up only once the map has opened.
  if (!open_map(path) || !choose_layer(path, choice.layer)) return kExitBadInput;
  // The editor draws the sheet in its screen's depth, which is the map's.
  use_colour_depth(project.screen_depth);

  const ExportChoice chosen{choice.cma, choice.abd, choice.gfx,
                            choice.mar, choice.tga, choice.per_row};
  const ExportResult result = export_chosen_files(chosen, generic.c_str());
  for (const std::string& name : result.written) std::printf("%s\n", name.c_str());
  for (const ExportResult::Problem& p : result.left_out)
    input_problem(p.file, "not written: " + p.reason);
  if (result.failed) {
    input_problem(result.failed->file, "not written: " + result.failed->reason);
    // The files written together are kept from their names with it, so that
    // an earlier export stays a matching set.
    std::string others;
    for (const std::string& name : result.held_back) others += (others.empty() ? "" : ", ") + name;
    if (!others.empty())
      input_problem(others, "not written either, so that the side files stay one set");
  }
  return result.all_written() ? kExitOk : kExitBadInput;
}
