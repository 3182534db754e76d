// The map editor's keys for seeing more of the map: zoom out (-) and back in
// (= or +, and Ctrl with the wheel), and the layers below the current one
// shown under it (l). The zoom level and the layers-below setting live in the
// editor state (project.zoom_level, project.show_layers_below), never in the
// map file.
#pragma once

// One zoom level out or in, keeping the map cell under the pointer under it
// (the cell at the middle of the view when the pointer is not over a map
// cell the view shows), then the map area drawn afresh. Nothing happens at
// the deepest level (zoom_out) or at block size (zoom_in).
void zoom_out();
void zoom_in();

// Ctrl with the wheel: one level in for each notch up (positive), one out
// for each notch down. The editor's loop takes the wheel's notches once a
// pass and gives them here while Ctrl is held, else to the scrolling.
void zoom_with_wheel(int notches);

// Shows or hides the layers below in the map view and the mark beside the
// layer digit in the panel.
void toggle_layers_below();
