// The graphic editor: one graphic of the store, magnified in the top-left
// corner and at its own size near the bottom right, painted pixel by pixel
// with one current colour, with tools to revert, clear, flip, turn, shift and
// pick colours. Every change goes straight into the store. Each edit (a
// stroke, a clear, a flip, a turn, a shift, a revert) is a step of the
// visit, which Ctrl+Z undoes and Ctrl+Y or Ctrl+Shift+Z redoes.
#pragma once

// How many screen pixels a side of each graphic pixel gets: as many as let
// the graphic fill at most the left half of the screen and the rows above the
// button bar, and never less than 1.
int graphic_zoom(int screen_w, int screen_h, int block_w, int block_h);

// Runs the page for graphic n (1 .. graphic_count - 1) until Accept or ESC.
// Returns at once, showing nothing, when n names no graphic of the store or
// there is no memory for the copy Revert needs. The caller redraws.
void run_graphic_editor(int n);
