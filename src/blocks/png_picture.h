// PNG pictures for the graphics import, read from bytes in memory by the
// PNG reader (files/png_reader.h) and handed back the way Allegro's own
// loaders hand back a BMP or a TGA, so that the cut that follows treats
// every format alike:
//
// - In the current colour depth (get_color_depth). At depth 8 a paletted PNG
//   keeps its indices and `palette` gets its PLTE entries (the others are
//   left as they are); any other PNG at depth 8 is reduced exactly as
//   Allegro reduces a true-colour file: an optimised palette whose entry 0 is
//   the transparent pink, which no other colour maps to.
// - At 15, 16, 24 and 32 bits every PNG becomes true colour; `palette` gets
//   a paletted PNG's PLTE entries, or Allegro's 3-3-2 palette for any other.
// - Fully transparent pixels (alpha 0, from an alpha channel or a tRNS
//   chunk) become the transparent pink (makecol 255, 0, 255), which at depth
//   8 lands on index 0: the depth's transparent colour either way. Partly
//   transparent pixels are opaque and keep their colour. At depth 8 a
//   paletted PNG's tRNS is not looked at: its indices are taken over as they
//   stand, and index 0 is the transparent one there.
// - Grey pictures become grey colours, 16-bit channels are rounded to the
//   nearest 8-bit value, interlaced pictures are read whole; gamma and colour
//   profiles are not applied (the stored values are the colours, as in the
//   other formats).
//
// A file that is not a PNG, is damaged (a bad checksum, bad compressed data)
// or ends anywhere before its IEND chunk, or a picture of more than
// kMaxPngPixels pixels, gives nullptr; nothing is read outside `bytes`.
#pragma once

#include <allegro.h>

#include <cstddef>
#include <cstdint>

#include "platform/bitmap.h"

// 32 M pixels: a 128 MB bitmap at 32 bits. A PNG of a few kilobytes can say
// it holds far more; such a picture is refused before anything is made.
inline constexpr long kMaxPngPixels = 1L << 25;

BitmapPtr load_png_picture(const uint8_t* bytes, size_t size, RGB* palette);
