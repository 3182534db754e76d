// Colour in the graphic editor: the colour panel in the top-right half of
// its screen (the 16 x 16 palette grid at depth 8, red, green and blue
// sliders at the other depths), the swatch of the current colour, the two
// ways a press there picks a colour, and the dialogue that changes one entry
// of the colour map.
//
// Colour values are in the project's depth: a palette index at depth 8,
// otherwise a value as makecol makes it for that depth.
#pragma once

#include <cstdint>
#include <optional>

// --- geometry (pure) ---------------------------------------------------------

// The palette grid: 16 x 16 cells of `cell` pixels, the first column at
// `left`; each entry fills cell - 1 pixels of its cell.
struct PaletteGrid {
  int cell;
  int left;
};
PaletteGrid palette_grid(int screen_w, int screen_h, int block_h);

// The entry a press at (x, y) picks, or -1 when it is not on the grid.
int palette_entry_at(const PaletteGrid& grid, int x, int y);

// The three sliders: `step` colour values to a pixel row (1 or 2), 256 / step
// rows from y = 4; red, green and blue span [left(k), left(k) + width].
struct ColourSliders {
  int half;   // half the screen width, where the panel starts
  int width;  // a tenth of the screen width
  int step;
  int rows() const { return 256 / step; }
  int left(int k) const;  // k = 0 red, 1 green, 2 blue
};
ColourSliders colour_sliders(int screen_w, int screen_h, int block_h);

// The colour a press at (x, y) makes from `current` at this depth: one
// component replaced by the slider's value there. Nothing when the press is
// on no slider.
std::optional<int32_t> slider_colour_at(const ColourSliders& sliders, int x, int y, int32_t current,
                                        int depth);

// The swatch of the current colour, inclusive corners.
struct SwatchBox {
  int left, top, right, bottom;
};
SwatchBox swatch_box(int screen_w, int screen_h, int block_w, int block_h);

// A colour value of the project's depth as `screen` shows it (they differ only
// when the mode fell back to another depth).
int screen_colour(int32_t colour);

// --- drawing and picking -----------------------------------------------------

// The panel for the current colour `col` (its entry framed on the palette
// grid, or its components marked on the sliders) and the swatch in `col`.
void draw_colour_panel(int32_t col);

// One press of the left button at (x, y) on the palette grid (depth 8): the
// entry there, redrawing the panel when it differs from `current`.
int32_t palette_pick(int x, int y, int32_t current);

// The sliders under the held left button at (x, y) (other depths): the new
// colour, redrawing the panel when it differs from `current`.
int32_t slider_pick(int x, int y, int32_t current);

// The dialogue that changes colour map entry i with three sliders, the whole
// screen showing the new colour while they are dragged. OK keeps the new
// components, Cancel puts the old ones back exactly; the colour map and the
// screen palette agree afterwards either way. The caller redraws its screen.
void edit_palette_entry(int i);
