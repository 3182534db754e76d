/*
 * Draws in a fixed order: the colour map, if there is one, updates the palette before it is set,
 * then panel and map follow.
 */
#include "mapedit/editor_screen.h"

#include <allegro.h>

#include "draw/screen_hold.h"
#include "mapedit/map_view.h"
#include "mapedit/panel.h"
#include "model/project.h"

void redraw_editor_screen() {
  if (!screen) return;
  HiddenMouse hidden;
  {
    ScreenAcquire hold;
    clear_bitmap(screen);
    if (project.colour_map) colour_map_to_palette(project.colour_map.get());
  }
  set_palette(project.palette);
  draw_panel();
  draw_map_view();
}
