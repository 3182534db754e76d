#include "program/startup.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "draw/block_cache.h"
#include "draw/tile_draw.h"
#include "model/history.h"
#include "model/project.h"
#include "platform/platform.h"
#include "platform/text_mode.h"
#include "program/command_line.h"
#include "project_start/open_map.h"
#include "project_start/screen_mode.h"
#include "project_start/window_title.h"
#include "ui/gui_colours.h"

namespace {

constexpr int kExitFailure = -1;
constexpr int kExitBadOption = 2;

// The mode opened when the editor starts without a file: the new-project
// dialog's screen-mode selector then offers 320 x 200 at 8 bits.
constexpr int kFirstScreenWidth = 640;
constexpr int kFirstScreenHeight = 480;
constexpr int kFirstScreenDepth = 8;
constexpr int kOfferedScreenWidth = 320;
constexpr int kOfferedScreenHeight = 200;

// Program start leaves every buffer absent and no file named; repeated here
// so that start-up does not depend on what ran before it in the same process.
void start_without_a_project() {
  reset_project();
  project.map_file_name[0] = '\0';
  project.import_file_name[0] = '\0';
  project.reveal_anims = 0;
}

[[noreturn]] void map_file_failure(const char* name) {
  reset_project();
  std::fprintf(stderr, "Can't open mapfile %s\n", name);
  print_error_report(stderr);
  platform::fatal_exit(kExitFailure);
}

// No file: an empty editor in the first screen mode, with a colour map whose
// last entry is white so that the 8-bit paper colour 255 shows as white.
void start_empty() {
  project.screen_depth = kFirstScreenDepth;
  project.screen_width = kOfferedScreenWidth;
  project.screen_height = kOfferedScreenHeight;
  // Without a screen nothing can be drawn, so the first mode goes through the
  // same fallback as any other instead of being assumed to work.
  if (set_mode_with_fallback(kFirstScreenDepth, kFirstScreenWidth, kFirstScreenHeight) != 0)
    no_screen_exit();
  forget_window_title();
  show_window_title();
  platform::set_display_switch_callback(SWITCH_IN, on_display_switch_in);
  if (!project.colour_map) project.colour_map = std::make_unique<uint8_t[]>(kColourMapSize);
  std::memset(project.colour_map.get(), 0, kColourMapSize);
  std::memset(project.colour_map.get() + 3 * 255, 255, 3);
  colour_map_to_palette(project.colour_map.get());
  set_palette(project.palette);
  set_gui_colours();
}

void start_with_file(const char* name, const StartupSteps& steps) {
  // A name the project cannot hold whole would open some other file.
  if (std::strlen(name) > static_cast<size_t>(kMapFileNameLen)) {
    project.error_code = kErrOpen;
    map_file_failure(name);
  }
  std::strcpy(project.map_file_name, name);
  if (open_map(steps.load_map) != 0) map_file_failure(name);
  forget_window_title();
  show_window_title();
  platform::set_display_switch_callback(SWITCH_IN, on_display_switch_in);
  set_text_mode(project.ui_paper_colour);
}

}  // namespace

void on_display_switch_in() { project.display_switched = 1; }

void print_error_report(std::FILE* to) {
  const int code = project.error_code;
  if (code == kErrNone) return;
  std::fprintf(to, "Zorwick returned error %d\n%s\n", code, error_message(code));
}

int run_zorwick(int argc, char** argv, const StartupSteps& steps) {
  const CommandLine line = parse_command_line(
      argc, argv, steps.environment ? steps.environment("ZORWICK_SCALE") : nullptr);
  switch (line.action) {
    case CommandAction::kHelp:
      std::fputs(usage_text(), stdout);
      return 0;
    case CommandAction::kVersion:
      std::printf("%s\n", version_text().c_str());
      return 0;
    case CommandAction::kBadOption:
      std::fprintf(stderr, "zorwick: %s\n%s", line.problem.c_str(), usage_text());
      return kExitBadOption;
    case CommandAction::kRun:
    case CommandAction::kTooManyMaps:
      break;
  }


  history().set_budget(history_budget_from_text(std::getenv("ZORWICK_HISTORY_MB")));
  start_without_a_project();
  // One byte a character: every dialog edit buffer is sized for as many
  // bytes as its field accepts characters.
  set_uformat(U_ASCII);
  if (platform::install_system() != 0) no_screen_exit();
  project.current_brush = 0;
  project.panel_height = 16;

  if (line.action == CommandAction::kTooManyMaps) {
    project.error_code = kErrUsage;
    print_error_report(stderr);
    platform::fatal_exit(kExitFailure);
  }
  // Without a scale asked for, the largest whose window fits the desktop.
  platform::set_window_scale(line.scale ? line.scale : platform::kMaxWindowScale);
  if (line.has_map_file)
    start_with_file(line.map_file.c_str(), steps);
  else
    start_empty();

  steps.run_map_editor();

  platform::remove_display_switch_callback(on_display_switch_in);
  release_tile_draw_buffers();  // bitmaps must go before Allegro does
  release_block_pictures();
  platform::shutdown_system();
  reset_project();
  print_error_report();
  return 0;
}
