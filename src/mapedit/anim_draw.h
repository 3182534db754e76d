// Drawing of running anims over the map view.
#pragma once

// Draws every whole, visible cell of the current layer that names an anim
// with the block structure the anim shows now, straight onto `screen`.
// Still blocks, the grid and the panel are left as they are, so the map view
// must have been drawn once before. Does nothing without a current layer or
// without an anim area.
void draw_anims();

// Frees the bitmap draw_anims keeps between calls (so that a tick allocates
// nothing); the next call makes it again. The preview calls it when it ends.
void release_anim_draw_cache();
