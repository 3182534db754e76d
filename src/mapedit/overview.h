// The overview (m in the map editor): the whole current layer fitted to the
// map area, each pixel the average colour of the cells it covers (the
// layers below counted while they are shown), with the map view's place as
// a rectangle in ink edged with paper. A left click or drag moves the
// rectangle there (centred on the pointer, kept within the map); releasing
// the button leaves with the view at that place. ESC or m leave with the
// view unchanged; F1 shows the keys while held. The panel is left as it
// was; the map editor draws its screen again afterwards.
#pragma once

void run_overview();

// The help page shown while F1 is held.
void show_overview_help();
