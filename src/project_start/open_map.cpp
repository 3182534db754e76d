#include "project_start/open_map.h"

#include <allegro.h>

#include <string>

#include "model/history.h"
#include "model/project.h"
#include "platform/platform.h"
#include "project_start/screen_mode.h"
#include "ui/gui_colours.h"

MapChoice choose_map_file() {
  // The selector writes into a buffer far larger than the name it may keep,
  // so that a name too long comes back whole and is refused, never cut.
  std::string chosen(project.map_file_name);
  chosen.resize(kChosenNameSize);
  if (platform::file_select_ex("Load a zorwick file:", chosen.data(), "FMP", kChosenNameSize,
                               OLD_FILESEL_WIDTH, OLD_FILESEL_HEIGHT) == 0)
    return MapChoice::kCancelled;
  chosen.back() = '\0';  // whatever the selector did, the name ends inside the buffer
  if (use_map_file_name(chosen.c_str()) != 0) {
    tell_failure();
    return MapChoice::kRefused;
  }
  return MapChoice::kChosen;
}

int open_map(const std::function<int()>& load) {
  if (load() != 0) {
    // The reader may stop with some of the file read; none of it is a
    // project to edit. The failure is told in the mode in force.
    reset_project();
    set_gui_colours();
    return -1;
  }
  project.has_map_file = true;
  // The document is its file's, unchanged.
  history().mark_saved();
  set_loaded_screen_mode();
  if (project.screen_depth == 8 && project.colour_map) {
    colour_map_to_palette(project.colour_map.get());
    set_palette(project.palette);
  }
  set_gui_colours();
  return 0;
}

namespace {

void tell(const AlertLines& lines) {
  platform::alert(lines.line(0), lines.line(1), lines.line(2), "&OK", nullptr, 'o', 0);
}

}  // namespace

void tell_failure() {
  tell(error_alert(project.error_code));
  project.error_code = kErrNone;
}

void tell_save_result(SaveResult result) {
  if (result == SaveResult::kNothingToSave) tell(nothing_to_save_alert());
  if (result == SaveResult::kFailed) tell_failure();
}
