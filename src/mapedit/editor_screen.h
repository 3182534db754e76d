// The map editor's whole screen drawn afresh: what the editor does after
// every sub-screen, dialog and change of mode or palette.
#pragma once

// Everything the map editor shows, from scratch: the screen cleared, the
// palette set from the colour map, the panel and the map view.
void redraw_editor_screen();
