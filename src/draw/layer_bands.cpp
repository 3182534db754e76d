#include "draw/layer_bands.h"

#include <algorithm>
#include <utility>

#include "draw/layer_image.h"
#include "draw/tile_draw.h"
#include "model/project.h"

int layer_band_rows(int map_width, int block_width, int block_height, int map_height) {
  // Counts 4 bytes a pixel at every depth: 1000 cells of 16x16 give 1,024,000 bytes a row, so 16
  // rows fit.
  const int64_t row_bytes = int64_t{map_width} * block_width * block_height * 4;
  const int64_t rows = row_bytes > 0 ? kLayerBandBytes / row_bytes : 1;
  return static_cast<int>(std::clamp<int64_t>(rows, 1, std::max(map_height, 1)));
}

// Layers are drawn and stacked in the band's own depth, where the
// transparent colour is exact.
LayerBands::LayerBands(std::vector<const int16_t*> layers, bool block0_empty, int depth,
                       int band_rows)
    : layers_(std::move(layers)),
      block0_empty_(block0_empty),
      depth_(depth),
      bw_(project.block_width),
      bh_(project.block_height),
      width_(project.map_width * bw_),
      band_rows_(band_rows),
      band_(create_bitmap_ex(depth_, width_, band_rows * bh_)),
      layer_(layers_.size() > 1 || block0_empty ? create_bitmap_ex(depth_, width_, band_rows * bh_)
                                                : nullptr) {}

bool LayerBands::ready() const {
  // A missing layer_ is a failure only when the constructor's same condition asked for one.
  return !layers_.empty() && band_ && (layer_ || !(layers_.size() > 1 || block0_empty_));
}

bool LayerBands::paint(int first, int n) {
  if (!ready() || n > band_rows_) return false;
  const int mask = transparent_colour(depth_);
  if (block0_empty_) clear_to_color(band_.get(), mask);
  bool bottom = !block0_empty_;
  for (const int16_t* cells : layers_) {
    if (bottom) {
      if (!draw_layer_rows(cells, band_.get(), first, n)) return false;
      bottom = false;
      continue;
    }
    // Every pixel of these rows is overwritten, so layer_ needs no clearing between layers.
    if (!draw_layer_rows(cells, layer_.get(), first, n)) return false;
    if (block0_empty_) clear_block0_cells(cells, first, n, mask);
    masked_blit(layer_.get(), band_.get(), 0, 0, 0, 0, width_, n * bh_);
  }
  return true;
}

// Block 0 draws nothing, and so does graphic 0, its picture, where another
// block has it as its background: such a block shows its foregrounds alone
// (a tile with holes keeps them over the layers below).
void LayerBands::clear_block0_cells(const int16_t* cells, int first, int n, int mask) {
  const int w = project.map_width;
  for (int y = 0; y < n; ++y) {
    const int16_t* row = cells + static_cast<size_t>(first + y) * w;
    for (int x = 0; x < w; ++x) {
      if (row[x] != 0 && cell_static_block(row[x]).bg_offset != 0) continue;
      const int px = x * bw_, py = y * bh_;
      rectfill(layer_.get(), px, py, px + bw_ - 1, py + bh_ - 1, mask);
      if (row[x] == 0) continue;
      const BlockRecord r = cell_static_block(row[x]);
      for (const int32_t fg : {r.fg1_offset, r.fg2_offset, r.fg3_offset})
        if (fg != 0) draw_graphic_masked_held(fg, layer_.get(), px, py);
    }
  }
}
