#include "mapedit/map_editor.h"

#include <allegro.h>

#include "model/project.h"
#include "platform/platform.h"

namespace {

void clear_screen() {
  acquire_screen();
  clear_bitmap(screen);
  release_screen();
}

// ESC: the first button quits.
bool confirm_quit() {
  return platform::alert("Sure you want to quit?", "Unsaved data will be lost!", nullptr, "&OK",
                         "&Cancel", 'o', 'c') == 1;
}

}  // namespace

// For now the editor only opens on an existing project, redraws after a
// display switch and quits on a confirmed ESC; the map view, the panel and
// the tools come with their own screens.
void run_map_editor() {
  clear_screen();
  if (!project.current_cells) return;
  show_mouse(screen);
  project.cursor_cell_x = project.cursor_cell_y = -1;
  bool quit = false;

  while (!quit) {
    platform::poll_input();
    if (project.display_switched) {
      project.display_switched = 0;
      show_mouse(nullptr);
      clear_screen();
      show_mouse(screen);
    }
    if (key[KEY_ESC] && confirm_quit()) quit = true;
  }
}
