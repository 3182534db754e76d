// The map editor's wheel and middle button: the wheel scrolls the view three
// cells a notch (with Shift sideways), and holding the middle button drags
// the map with the pointer by whole cells. Both stop at the map's edges as
// the arrow keys do (view_moves.h) and redraw the view once per change.
#pragma once

// Takes the notches the wheel turned since the last pass and scrolls by
// them: up toward the map's top, down toward its bottom; with Shift up
// toward the left, down toward the right. With Ctrl the notches do nothing.
void scroll_view_with_wheel();

// While the middle button is held, the map follows the pointer; returns
// once the button is up.
void drag_view_with_middle_button();
