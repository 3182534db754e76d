// The flood fill of the layer being edited with the current selection.
// Nothing here draws; the map editor redraws its whole screen afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

// What a fill did.
struct FillResult {
  bool filled = false;            // the region was found and every cell of it rewritten
  size_t peak_pending_spans = 0;  // most spans waiting at one time during the fill
};

// No limit on the spans a fill may keep waiting (the list grows as needed).
inline constexpr size_t kNoSpanLimit = SIZE_MAX;

// Flood-fills the 4-connected region of equal cells around map cell (x, y) of
// current_cells with the selection: the brush current_brush (1..8) as a
// pattern tiled from (x, y), or with scatter set a brush cell picked by two
// rand() calls per cell; else the anim current_anim (when the anim area
// exists); else the block current_block. Does nothing outside the map or
// without a current layer. When more than `span_limit` spans would be
// waiting, or memory for them runs out, the fill is abandoned and the layer
// left exactly as it was. Draws nothing.
FillResult fill_area(int x, int y, bool scatter, size_t span_limit = kNoSpanLimit);
