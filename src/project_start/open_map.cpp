#include "project_start/open_map.h"

#include <allegro.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/project.h"
#include "platform/platform.h"
#include "project_start/screen_mode.h"

namespace {

// An alert is centred on the screen and cut off where it is wider: lines of
// 34 characters of the 8-pixel font keep it inside 320 pixels.
constexpr size_t kAlertLineChars = 34;
constexpr size_t kAlertLines = 3;

// Greedy breaking at spaces; whatever does not fit in three lines goes on
// the third, and a word longer than a line stands alone on one.
std::vector<std::string> alert_lines(const char* text) {
  std::vector<std::string> lines(1);
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    std::string& line = lines.back();
    if (line.empty())
      line = word;
    else if (line.size() + 1 + word.size() <= kAlertLineChars || lines.size() == kAlertLines)
      line += " " + word;
    else
      lines.push_back(word);
  }
  return lines;
}

}  // namespace

bool choose_map_file() {
  return platform::file_select_ex("Load a zorwick file:", project.map_file_name, "FMP",
                                  sizeof project.map_file_name, OLD_FILESEL_WIDTH,
                                  OLD_FILESEL_HEIGHT) != 0;
}

int open_map(const std::function<int()>& load) {
  if (load() != 0) {
    // The reader may stop with some of the file read; none of it is a
    // project to edit.
    reset_project();
    return -1;
  }
  set_project_screen_mode();
  if (project.screen_depth == 8 && project.colour_map) {
    colour_map_to_palette(project.colour_map.get());
    set_palette(project.palette);
  }
  set_gui_colours();
  return 0;
}

const char* error_code_message(int code) {
  return code > 0 && code < kErrorCodes ? error_messages[code] : "Unknown error";
}

void tell_failure() {
  const std::vector<std::string> lines = alert_lines(error_code_message(project.error_code));
  const auto line = [&](size_t i) { return i < lines.size() ? lines[i].c_str() : nullptr; };
  platform::alert(line(0), line(1), line(2), "&OK", nullptr, 'o', 0);
  project.error_code = ERR_NONE;
}
