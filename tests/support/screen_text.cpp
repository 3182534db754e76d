/*
 * Draws the text into a bitmap of its own, at the screen's depth, and compares the two pixel by
 * pixel, so the background has to match too.
 */
#include "support/screen_text.h"

#include <allegro.h>

#include "platform/bitmap.h"

namespace harness {

bool text_at(int x, int y, const char* text, int fg, int bg) {
  if (!screen) return false;
  BitmapPtr want(
      create_bitmap_ex(bitmap_color_depth(screen), text_length(font, text), text_height(font)));
  if (!want) return false;
  textout_ex(want.get(), font, text, 0, 0, fg, bg);
  for (int j = 0; j < want->h; ++j)
    for (int i = 0; i < want->w; ++i)
      if (getpixel(screen, x + i, y + j) != getpixel(want.get(), i, j)) return false;
  return true;
}

}  // namespace harness
