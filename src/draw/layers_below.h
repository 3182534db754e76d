// The layers below the current one, as the map view and the overview show
// them while show_layers_below is set: where a cell of the current layer
// holds block 0 (the value 0, the empty block), the cell of the highest lower
// layer that is not block 0 shows instead, dimmed; where every layer holds
// block 0 the cell shows block 0 as it is. Painting and picking never look
// here: they act on the current layer alone.
//
// Nothing here draws or reads input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "model/project.h"

// What one cell shows: a cell value, and whether it comes from a layer
// below (then it is shown dimmed).
struct ShownCell {
  int16_t value = 0;
  bool dimmed = false;
  constexpr bool operator==(const ShownCell&) const = default;
};

class LayersBelow {
 public:
  // The layers below the current one that exist, the highest first; none
  // while show_layers_below is off.
  LayersBelow();

  // True when some layer shows through.
  bool any() const { return count_ > 0; }

  // What the cell at `index` of the layers (row x map_width + column)
  // shows, its current layer's value being `current`.
  ShownCell at(size_t index, int16_t current) const {
    if (current != 0) return {current, false};
    for (int k = 0; k < count_; ++k)
      if (const int16_t v = layers_[k][index]; v != 0) return {v, true};
    return {0, false};
  }

 private:
  std::array<const int16_t*, kLayerCount> layers_{};
  int count_ = 0;
};
