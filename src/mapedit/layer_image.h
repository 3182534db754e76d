// The whole current layer as one picture, for the map dump (Shift+D).
#pragma once

#include "platform/bitmap.h"

// A memory bitmap of map_width x block_width by map_height x block_height
// pixels in the current colour depth, holding every cell of the current
// layer drawn as the map view draws it when nothing animates (an anim cell
// shows its reference block). Only the current layer is drawn. Empty when
// there is no current layer or the bitmap cannot be made: the map editor
// then says "Map too huge".
BitmapPtr render_layer_image();
