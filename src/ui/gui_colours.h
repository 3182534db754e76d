// Allegro's dialog colours. makecol depends on the colour depth in force, so
// they are set again after every change of screen mode or palette, after a
// map is opened, and before the new-project question.
#pragma once

// gui_fg_color black, gui_mg_color grey 127, gui_bg_color white, as makecol
// gives them at the depth in force: every alert and dialog is black on white.
void set_gui_colours();
