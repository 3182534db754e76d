// Whole layers drawn a band of cell rows at a time, for pictures too large
// to hold at once: zorwick-tool render and the map dump both draw through
// LayerBands, so that memory stays one band whatever the map's size.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

// Pixel bytes a band may take; a band is never less than one cell row.
inline constexpr int64_t kLayerBandBytes = 16 << 20;

// Cell rows per band for a picture map_width x block_width pixels wide, at
// most map_height (and at least 1).
int layer_band_rows(int map_width, int block_width, int block_height, int map_height);

// The bands of a stack of layers of the open project (map_width x
// map_height cells each), drawn in one colour depth.
class LayerBands {
 public:
  // `layers` bottom to top. The first is drawn as the map dump draws a
  // layer (draw_layer_rows); each one after it is drawn over the ones
  // before, its transparent pixels (those masked drawing leaves out)
  // showing them. With `block0_empty`, cells of block 0 draw nothing, nor
  // does the background of a block that is graphic 0 (block 0's), in
  // every layer, and every layer, the first too, lets its transparent
  // pixels through: where no layer shows anything the band keeps the
  // depth's transparent colour. Bands are `band_rows` cell rows high.
  LayerBands(std::vector<const int16_t*> layers, bool block0_empty, int depth, int band_rows);

  // False when there is no layer or a band could not be made (no memory).
  bool ready() const;
  // The band last painted: its top n x block_height pixel rows.
  BITMAP* band() const { return band_.get(); }

  // Cell rows first..first + n - 1 (n at most band_rows) of every layer,
  // stacked into band(). False when they are outside the map.
  bool paint(int first, int n);

 private:
  void clear_block0_cells(const int16_t* cells, int first, int n, int mask);

  std::vector<const int16_t*> layers_;
  bool block0_empty_;
  int depth_, bw_, bh_, width_, band_rows_;
  BitmapPtr band_;
  BitmapPtr layer_;  // an upper layer's rows before they go onto the band
};
