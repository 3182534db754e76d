// The whole current layer as one picture, for the map dump (Shift+D).
#pragma once

#include <allegro.h>

#include "platform/bitmap.h"

// A memory bitmap of map_width x block_width by map_height x block_height
// pixels in the current colour depth, holding every cell of the current
// layer drawn as the map view draws it when nothing animates (an anim cell
// shows its reference block). Only the current layer is drawn. Empty when
// there is no current layer or the bitmap cannot be made: the map editor
// then says "Map too huge".
BitmapPtr render_layer_image();

// The same picture a band of cell rows at a time, for pictures too large to
// hold whole: each call draws `rows` cell rows of the current layer from
// `first_row` on into the top of `band` (at least map_width x block_width by
// rows x block_height pixels, of the depth given here). The composed block
// pictures are kept between calls (block_cache.h). False when there is no
// current layer or the rows are outside the map.
class LayerRows {
 public:
  explicit LayerRows(int depth);
  bool draw(BITMAP* band, int first_row, int rows);

 private:
  int depth_;
};
