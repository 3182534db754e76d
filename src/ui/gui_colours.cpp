/*
 * Sets the three globals Allegro's own dialogs take their colours from.
 */
#include "ui/gui_colours.h"

#include <allegro.h>

void set_gui_colours() {
  gui_fg_color = makecol(0, 0, 0);
  gui_mg_color = makecol(127, 127, 127);
  gui_bg_color = makecol(255, 255, 255);
}
