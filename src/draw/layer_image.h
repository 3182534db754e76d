// The whole current layer as one picture, for the map dump (Shift+D): made
// whole in one bitmap (render_layer_image), or written to a TGA file a band
// of cell rows at a time (save_layer_tga), which is what the dump does, so
// that a picture larger than any bitmap can still be dumped.
#pragma once

#include <allegro.h>

#include <cstdint>

#include "platform/bitmap.h"

// A memory bitmap of map_width x block_width by map_height x block_height
// pixels in the current colour depth, holding every cell of the current
// layer drawn as the map view draws it when nothing animates (an anim cell
// shows its reference block). Only the current layer is drawn. Empty when
// there is no current layer or the bitmap cannot be made (Allegro sizes a
// bitmap's pixels in an int, so no picture of 2 GB or more).
BitmapPtr render_layer_image();

// The same picture a band of cell rows at a time: cell rows
// first_row..first_row + rows - 1 of the grid `cells` (map_width x
// map_height, a layer of the open project) drawn into the top of `band`
// (at least map_width x block_width by rows x block_height pixels), in the
// band's depth. Every pixel of those rows is written. The composed block
// pictures are kept between calls (block_cache.h). False when there is no
// grid or the rows are outside the map.
bool draw_layer_rows(const int16_t* cells, BITMAP* band, int first_row, int rows);

enum class LayerSave {
  kWritten,
  kTooHuge,     // nothing was written: an earlier file of that name is untouched
  kNotWritten,  // the file could not be made or wholly written; none is left
};

// render_layer_image's picture in `depth` (8, 15, 16, 24 or 32), written to
// `path` byte for byte as Allegro's save_tga writes that bitmap with
// `palette` (the current palette when null), a band of cell rows at a
// time (layer_bands.h). kTooHuge when there is no current layer, when a
// side of the picture is over the 65,535 pixels a TGA can describe, or when
// there is no memory for a band. A file cut short by a failed write is
// removed.
LayerSave save_layer_tga(const char* path, int depth, const RGB* palette);
