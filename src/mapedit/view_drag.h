// The map editor's wheel and middle button: the wheel scrolls the view three
// cells a notch (with Shift sideways), and holding the middle button drags
// the map with the pointer by whole cells. Both stop at the map's edges as
// the arrow keys do (view_moves.h) and redraw the view once per change.
#pragma once

// Scrolls by the notches the wheel turned since the last pass (the editor
// gives them here when Ctrl is not held; with Ctrl they zoom): up toward
// the map's top, down toward its bottom; with Shift up toward the left, down
// toward the right.
void scroll_view_with_wheel(int notches);

// While the middle button is held, the map follows the pointer; returns
// once the button is up.
void drag_view_with_middle_button();
