// Start-up, shutdown and the final error report.
#pragma once

#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

// What start-up runs once Allegro is up: the map file reader for the file
// named on the command line, and the map editor; and where it reads the
// environment. main passes the real ones; tests pass their own to watch
// start-up alone.
struct StartupSteps {
  std::function<int()> load_map;
  std::function<void()> run_map_editor;
  std::function<const char*(const char*)> environment = [](const char* name) {
    return static_cast<const char*>(std::getenv(name));
  };
};

// The whole program: argc and argv as main gets them (command_line.h).
// Returns 0 after the map editor has ended and after --help and --version,
// 2 for an unknown option or a bad scale (before anything is installed);
// ends through platform::fatal_exit(-1) on more than one map file, when the
// named file cannot be loaded and when no screen mode works. Those failures
// are told on standard error.
int run_zorwick(int argc, char** argv, const StartupSteps& steps);

// Allegro's display-switch-in callback: tells the screens to redraw.
void on_display_switch_in();

// "Zorwick returned error %d\n%s\n" on `to` (standard output for the report
// after the editor, standard error for a start-up failure) when error_code
// is set; nothing otherwise.
void print_error_report(std::FILE* to = stdout);
