// Start-up, shutdown and the final error report.
#pragma once

#include <allegro.h>

#include <functional>

// What start-up runs once Allegro is up: the map file reader for the file
// named on the command line, and the map editor. main passes the real ones;
// tests pass their own to watch start-up alone.
struct StartupSteps {
  std::function<int()> load_map;
  std::function<void()> run_map_editor;
};

// The whole program: argc and argv as main gets them. Returns 0 after the
// map editor has ended; ends through platform::fatal_exit(-1) on a usage
// error, when the named file cannot be loaded and when no screen mode works.
int run_zorwick(int argc, char** argv, const StartupSteps& steps);

// Allegro's display-switch-in callback: tells the screens to redraw.
void on_display_switch_in();

// "Zorwick returned error %d\n%s\n" on standard output when error_code is
// set; nothing otherwise.
void print_error_report();
