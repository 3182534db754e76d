// The model side of the map resize: reading and checking the typed size, the
// nine anchors and the offsets they give, and rebuilding every layer at the
// new size. The dialog that collects the size and anchor is screen code;
// nothing here shows a dialog or draws.
#pragma once

#include "mapedit/layer_ops.h"

// Sizes a resize accepts. The fields hold four digits, so 9999 is the largest
// size that can be typed, and it fits the 16-bit size fields of the map.
inline constexpr int kMinResizeWidth = 16;
inline constexpr int kMinResizeHeight = 8;
inline constexpr int kMaxResizeSide = 9999;
inline constexpr int kCentreAnchor = 5;

enum class ResizeOutcome {
  kResized,
  kWidthNotNumber,
  kHeightNotNumber,
  kWidthTooSmall,
  kHeightTooSmall,
  kWidthTooLarge,
  kHeightTooLarge,
  kNoMemory,
  kNoMap,  // no project open
};

// The alert text for a refused resize; nullptr for `resized` and `no_map`.
const char* resize_outcome_message(ResizeOutcome outcome);

// Writes a map size as the dialog's field shows it: exactly four digits with
// leading zeros ("0100"). Sizes above 9999 show as "9999", below 0 as "0000".
void write_size_text(int size, char (&text)[5]);

// The size a field's text stands for: its decimal value, 0 for an empty text,
// -1 when the text holds anything but the digits 0..9.
int read_size_text(const char* text);

// Reads both fields and checks them (the width first); on `resized` the sizes
// are stored in width and height.
ResizeOutcome read_resize_request(const char* width_text, const char* height_text, int& width,
                                  int& height);

// The anchor after the anchor button `chosen` (1..9) was pressed while
// `anchor` was selected: pressing the selected button again returns to the
// centre.
int toggle_anchor(int anchor, int chosen);

// Where the old map lands in the new one: old cell (sx + k, sy + j) goes to
// new cell (dx + k, dy + j) for k < min(old, new) width, j < min(old, new)
// height. Anchors are 1..9 in reading order of a 3 x 3 grid; any other
// number is taken as the centre.
struct ResizeOffsets {
  int dx = 0;
  int dy = 0;
  int sx = 0;
  int sy = 0;
};
ResizeOffsets resize_offsets(int anchor, int old_width, int old_height, int new_width,
                             int new_height);

// Rebuilds every existing layer at width x height with the old cells placed
// by the anchor and new cells 0, then sets the map size, moves the view to
// the top-left corner, points current_cells at the new grid of the current
// layer and discards the undo copy. Sizes outside 16..9999 x 8..9999 are
// refused. Every new grid is allocated before any old one is replaced: when
// memory runs out the map stays exactly as it was.
ResizeOutcome resize_map_layers(int width, int height, int anchor,
                                GridAllocator alloc = allocate_grid);
