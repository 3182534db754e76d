// Pictures made smaller by averaging (a box filter), pictures dimmed halfway
// to a colour, and a picture's average colour, in every colour depth.
//
// The channels of a pixel are Allegro's getr/getg/getb of the bitmap's depth
// (at 8 bits those of the palette entry), and a colour becomes a pixel again
// through makecol of the depth; at 8 bits it becomes the palette entry
// nearest to it (PaletteMatch). Averages are rounded to the nearest value.
//
// Nothing here draws on the screen or reads input.
#pragma once

#include <allegro.h>

#include <array>
#include <cstdint>
#include <memory>

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  constexpr bool operator==(const Rgb&) const = default;
};

// A colour packed as 0xRRGGBB, and back.
constexpr uint32_t pack_rgb(Rgb c) {
  return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 |
         static_cast<uint32_t>(c.b);
}
constexpr Rgb unpack_rgb(uint32_t c) {
  return {static_cast<int>(c >> 16 & 255), static_cast<int>(c >> 8 & 255),
          static_cast<int>(c & 255)};
}

// Halfway from c to `to`, rounded up.
constexpr Rgb halfway(Rgb c, Rgb to) {
  return {(c.r + to.r + 1) / 2, (c.g + to.g + 1) / 2, (c.b + to.b + 1) / 2};
}

// The palette entry nearest to a colour: the least sum of squared channel
// differences, the channels of an entry as getr8 and its kin give them, the
// lowest index of those as near. Every entry counts, index 0 too (it is a
// colour like any other in an opaque picture). Answers are kept, so that a
// colour met again costs one look.
class PaletteMatch {
 public:
  explicit PaletteMatch(const RGB* palette);
  int index(Rgb c);

 private:
  static constexpr int kSlots = 1 << 14;
  std::array<Rgb, 256> entries_;
  std::unique_ptr<uint32_t[]> keys_;  // colour | kKnown, by slot
  std::unique_ptr<uint8_t[]> answers_;
};

// The colour of a pixel value of a bitmap of `depth` (8 through the current
// palette), and a colour's pixel value in that depth (8 through `match`).
Rgb pixel_rgb(int depth, int pixel);
int rgb_pixel(int depth, Rgb c, PaletteMatch* match);

// The source pixels that output pixel i of a side reduced from `from`
// pixels to `to` pixels stands for: [box_start(i), box_start(i + 1)). The
// boxes cover the side without a gap or an overlap, each at least one pixel
// while `to` is at most `from`.
constexpr int box_start(int i, int from, int to) { return to > 0 ? i * from / to : 0; }

// Writes into every pixel of `to` the average of its box of `from` (both
// memory bitmaps of one depth, `to` no larger than `from` either way).
void reduce_picture(const BITMAP* from, BITMAP* to, PaletteMatch* match);

// Writes into `to` (the size and depth of `from`) each pixel of `from` dimmed
// halfway to `towards`.
void dim_picture(const BITMAP* from, BITMAP* to, Rgb towards, PaletteMatch* match);

// The average colour of every pixel of a memory bitmap; black when it has
// none.
Rgb average_colour(const BITMAP* picture);
