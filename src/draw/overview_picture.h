// The overview: the whole current layer fitted into an area of the screen,
// each pixel the average colour of the cells it covers (each cell the
// average colour of its block picture, block_cache.h), the map's proportions
// kept; and the rules between overview pixels and map cells.
//
// A side of n cells shown on p pixels: pixel i covers cells
// [first_cell(i), first_cell(i + 1)) when there are more cells than pixels,
// and the one cell first_cell(i) when there are fewer (a cell then spans
// several pixels).
#pragma once

#include <allegro.h>

#include <cstdint>

// Where the overview stands in an area of area_width x area_height pixels:
// as large as fits with the map's proportions (every side at least a
// pixel), in the middle of the area.
struct OverviewFit {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  constexpr bool operator==(const OverviewFit&) const = default;
};
OverviewFit fit_overview(int map_width, int map_height, int area_width, int area_height);

// The first cell pixel i of a side of `pixels` pixels covers, of `cells`.
constexpr int64_t overview_first_cell(int64_t i, int cells, int pixels) {
  return pixels > 0 ? i * cells / pixels : 0;
}
// The cell under the middle of pixel i.
constexpr int overview_cell_at(int i, int cells, int pixels) {
  return pixels > 0 ? static_cast<int>((int64_t{2} * i + 1) * cells / (int64_t{2} * pixels)) : 0;
}
// The rectangle of pixels (both corners included) showing the cells from
// (x, y) to (x + w - 1, y + h - 1), within the overview.
struct OverviewBox {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  constexpr bool operator==(const OverviewBox&) const = default;
};
OverviewBox overview_box(int x, int y, int w, int h, int map_width, int map_height,
                         const OverviewFit& fit);

// Draws the overview of the current layer (with the layers below while
// they are shown, layers_below.h) into every pixel of `picture`, a memory
// bitmap of the fit's size, in its depth (at 8 bits each pixel the palette
// entry nearest its average). The work is shared among up to `threads`
// threads. False without a current layer or a usable picture.
bool draw_overview_picture(BITMAP* picture, int threads);
