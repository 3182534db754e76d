// Block pictures: the only code that turns stored pixels into screen pixels.
//
// A graphic is named by its byte offset in the graphics store and is
// block_width x block_height pixels in the project's depth (`screen_depth`).
// It is converted into the pixel format of the destination bitmap and copied
// there with its top-left corner at (x, y), clipped by the destination's
// clipping rectangle: opaque, or masked (transparent pixels left out).
//
// An 8-bit project shown on a true-colour screen (the mode fell back to 16
// or 15 bits) shows each index in its colour of the current palette, and
// masked drawing leaves out index 0.
//
// A graphic that would not lie wholly inside the store (a bad offset out of a
// file), a project depth other than 8, 15, 16, 24 or 32, or a missing store
// draws nothing: the destination keeps what it had.
#pragma once

#include <allegro.h>

#include <cstdint>

#include "model/project.h"

// Opaque, acquiring `screen` around the conversion and the copy.
void draw_graphic(int32_t offset, BITMAP* dest, int x, int y);
// Masked, acquiring `screen` around the copy.
void draw_graphic_masked(int32_t offset, BITMAP* dest, int x, int y);
// The same two for callers that already hold `screen` acquired.
void draw_graphic_held(int32_t offset, BITMAP* dest, int x, int y);
void draw_graphic_masked_held(int32_t offset, BITMAP* dest, int x, int y);

// The background opaque, then each foreground whose offset is not 0 masked.
void draw_block_structure(const BlockRecord& block, BITMAP* dest, int x, int y);
// The same with the held variants, for callers that hold `screen`. True when
// the background was drawn, so that every pixel of the block's place (as far
// as the destination's clipping goes) was written; false when it drew
// nothing, so that whatever the place held shows under the foregrounds.
bool draw_block_structure_held(const BlockRecord& block, BITMAP* dest, int x, int y);

// The colour masked drawing leaves out in a bitmap of this colour depth:
// index 0 at depth 8, bright pink (makecol 255, 0, 255) at the others.
int transparent_colour(int bitmap_depth);

// Frees the conversion bitmap kept between draws. Call it before Allegro is
// shut down; it is made again by the next draw.
void release_tile_draw_buffers();
