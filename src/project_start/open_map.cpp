#include "project_start/open_map.h"

#include <allegro.h>

#include "model/project.h"
#include "platform/platform.h"
#include "project_start/screen_mode.h"

bool choose_map_file() {
  return platform::file_select_ex("Load a zorwick file:", project.map_file_name, "FMP",
                                  sizeof project.map_file_name, OLD_FILESEL_WIDTH,
                                  OLD_FILESEL_HEIGHT) != 0;
}

int open_map(const std::function<int()>& load) {
  if (load() != 0) return -1;
  set_project_screen_mode();
  if (project.screen_depth == 8 && project.colour_map) {
    colour_map_to_palette(project.colour_map.get());
    set_palette(project.palette);
  }
  set_gui_colours();
  return 0;
}
