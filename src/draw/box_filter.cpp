/*
 * Averages, dims and measures pictures by reading and writing the lines of memory bitmaps
 * directly. The public functions check their bitmaps, then at_depth turns the depth found at run
 * time into a template argument, so the pixel loops run with the depth fixed. Inside a loop each
 * pixel goes through read and channels to 0..255 channels, is worked on there, and returns through
 * make and write. At 8 bits the way in depends on Allegro's current palette and the way out on the
 * palette copied into the PaletteMatch, so both must be the same palette for the colours to agree.
 */
#include "draw/box_filter.h"

#include <cstring>

namespace {

// A palette entry's channels on the 0..255 scale, as getr8 gives them; a
// component above 63 (possible only in a palette set by hand) is kept
// inside the scale table, as the tile drawing keeps it.
Rgb palette_rgb(const RGB* palette, int i) {
  // The index wraps to 0..255, so a value with higher bits set still reads inside the palette.
  const RGB& e = palette[i & 255];
  return {_rgb_scale_6[e.r & 63], _rgb_scale_6[e.g & 63], _rgb_scale_6[e.b & 63]};
}

// Pixel values in the lines of memory bitmaps, as getpixel and putpixel
// read and write them at each depth.
template <int Depth>
int read(const uint8_t* line, int x);
template <>
int read<8>(const uint8_t* line, int x) {
  return line[x];
}
template <>
int read<15>(const uint8_t* line, int x) {
  // Copied bytewise because a uint16_t pointer into a byte line would break the aliasing rules;
  // compilers turn this into one load.
  uint16_t v;
  std::memcpy(&v, line + 2 * x, 2);
  return v;
}
template <>
int read<16>(const uint8_t* line, int x) {
  return read<15>(line, x);
}
template <>
int read<24>(const uint8_t* line, int x) {
  const uint8_t* p = line + 3 * x;
  return p[0] | p[1] << 8 | p[2] << 16;
}
template <>
int read<32>(const uint8_t* line, int x) {
  uint32_t v;
  std::memcpy(&v, line + 4 * x, 4);
  // The top byte comes along and can make the value negative; getr32 and its kin mask each
  // channel, so it does not affect the colour.
  return static_cast<int>(v);
}

template <int Depth>
void write(uint8_t* line, int x, int c);
template <>
void write<8>(uint8_t* line, int x, int c) {
  line[x] = static_cast<uint8_t>(c);
}
template <>
void write<15>(uint8_t* line, int x, int c) {
  const uint16_t v = static_cast<uint16_t>(c);
  std::memcpy(line + 2 * x, &v, 2);
}
template <>
void write<16>(uint8_t* line, int x, int c) {
  write<15>(line, x, c);
}
template <>
void write<24>(uint8_t* line, int x, int c) {
  uint8_t* p = line + 3 * x;
  p[0] = static_cast<uint8_t>(c);
  p[1] = static_cast<uint8_t>(c >> 8);
  p[2] = static_cast<uint8_t>(c >> 16);
}
template <>
void write<32>(uint8_t* line, int x, int c) {
  const uint32_t v = static_cast<uint32_t>(c);
  std::memcpy(line + 4 * x, &v, 4);
}

template <int Depth>
Rgb channels(int c) {
  switch (Depth) {
    case 8:
      return palette_rgb(_current_palette, c);
    case 15:
      return {getr15(c), getg15(c), getb15(c)};
    case 16:
      return {getr16(c), getg16(c), getb16(c)};
    case 24:
      return {getr24(c), getg24(c), getb24(c)};
    default:
      return {getr32(c), getg32(c), getb32(c)};
  }
}

// Only 8 bits uses `match`, and without one every colour becomes index 0.
template <int Depth>
int make(Rgb c, PaletteMatch* match) {
  switch (Depth) {
    case 8:
      return match ? match->index(c) : 0;
    case 15:
      return makecol15(c.r, c.g, c.b);
    case 16:
      return makecol16(c.r, c.g, c.b);
    case 24:
      return makecol24(c.r, c.g, c.b);
    default:
      return makecol32(c.r, c.g, c.b);
  }
}

const uint8_t* line_of(const BITMAP* b, int y) { return b->line[y]; }

template <int Depth>
void reduce(const BITMAP* from, BITMAP* to, PaletteMatch* match) {
  for (int j = 0; j < to->h; ++j) {
    // Uneven sizes give boxes that differ by a pixel: 5 lines reduced to 2 start at 0, 2 and 5, so
    // the boxes hold 2 and 3 lines.
    const int y0 = box_start(j, from->h, to->h), y1 = box_start(j + 1, from->h, to->h);
    uint8_t* out = to->line[j];
    for (int i = 0; i < to->w; ++i) {
      const int x0 = box_start(i, from->w, to->w), x1 = box_start(i + 1, from->w, to->w);
      // An int holds the sum of a box of up to about 8.4 million pixels at 255 each.
      int r = 0, g = 0, b = 0;
      for (int y = y0; y < y1; ++y) {
        const uint8_t* in = line_of(from, y);
        for (int x = x0; x < x1; ++x) {
          const Rgb c = channels<Depth>(read<Depth>(in, x));
          r += c.r;
          g += c.g;
          b += c.b;
        }
      }
      // Adding half of n before dividing rounds to nearest: a sum of 10 over 4 pixels gives (10 +
      // 2) / 4 = 3.
      const int n = (x1 - x0) * (y1 - y0);
      const Rgb average =
          n > 0 ? Rgb{(r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n} : Rgb{};
      write<Depth>(out, i, make<Depth>(average, match));
    }
  }
}

// Loops over the size of `from` alone, so dim_picture must have found both sizes equal.
template <int Depth>
void dim(const BITMAP* from, BITMAP* to, Rgb towards, PaletteMatch* match) {
  for (int y = 0; y < from->h; ++y) {
    const uint8_t* in = line_of(from, y);
    uint8_t* out = to->line[y];
    for (int x = 0; x < from->w; ++x)
      write<Depth>(out, x, make<Depth>(halfway(channels<Depth>(read<Depth>(in, x)), towards), match));
  }
}

template <int Depth>
Rgb average(const BITMAP* picture) {
  // Sums are 64-bit since they run over the whole picture, not one box.
  int64_t r = 0, g = 0, b = 0;
  for (int y = 0; y < picture->h; ++y) {
    const uint8_t* in = line_of(picture, y);
    for (int x = 0; x < picture->w; ++x) {
      const Rgb c = channels<Depth>(read<Depth>(in, x));
      r += c.r;
      g += c.g;
      b += c.b;
    }
  }
  const int64_t n = int64_t{picture->w} * picture->h;
  if (n <= 0) return {};
  return {static_cast<int>((r + n / 2) / n), static_cast<int>((g + n / 2) / n),
          static_cast<int>((b + n / 2) / n)};
}

// Calls f.template operator()<Depth>() for a bitmap depth; false for a
// depth Allegro does not have.
template <typename F>
bool at_depth(int depth, F&& f) {
  switch (depth) {
    case 8:
      f.template operator()<8>();
      return true;
    case 15:
      f.template operator()<15>();
      return true;
    case 16:
      f.template operator()<16>();
      return true;
    case 24:
      f.template operator()<24>();
      return true;
    case 32:
      f.template operator()<32>();
      return true;
    default:
      return false;
  }
}

// A bit above the 24 colour bits, set in every stored key. Without it black would have key 0 and
// match a slot never filled.
constexpr uint32_t kKnown = 1u << 24;

}  // namespace

// The entries are copied here, so a later palette change needs a new object. The zeroed keys mark
// every slot empty.
PaletteMatch::PaletteMatch(const RGB* palette)
    : keys_(new uint32_t[kSlots]()), answers_(new uint8_t[kSlots]()) {
  for (int i = 0; i < 256; ++i) entries_[i] = palette_rgb(palette, i);
}

// Expects channels of 0..255, since larger ones would run into each other in the key. It writes
// both tables without a lock, so threads must not share one object.
int PaletteMatch::index(Rgb c) {
  const uint32_t key = pack_rgb(c) | kKnown;
  // The product wraps at 32 bits and its top 14 bits pick the slot, so 14 must agree with kSlots.
  // Colour 0x000001 lands in slot 10125. Colours that share a slot replace each other, which costs
  // a new search but no wrong answer, because the whole key is compared.
  const uint32_t slot = (pack_rgb(c) * 2654435761u) >> (32 - 14);
  if (keys_[slot] == key) return answers_[slot];
  int best = 0, best_distance = INT32_MAX;
  // Stops early at an exact match, as nothing can be nearer.
  for (int i = 0; i < 256 && best_distance > 0; ++i) {
    const Rgb& e = entries_[i];
    const int dr = e.r - c.r, dg = e.g - c.g, db = e.b - c.b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  keys_[slot] = key;
  answers_[slot] = static_cast<uint8_t>(best);
  return best;
}

// A depth at_depth does not know leaves the colour black.
Rgb pixel_rgb(int depth, int pixel) {
  Rgb c;
  at_depth(depth, [&]<int D>() { c = channels<D>(pixel); });
  return c;
}

int rgb_pixel(int depth, Rgb c, PaletteMatch* match) {
  int p = 0;
  at_depth(depth, [&]<int D>() { p = make<D>(c, match); });
  return p;
}

void reduce_picture(const BITMAP* from, BITMAP* to, PaletteMatch* match) {
  // A larger `to` would give some pixels empty boxes. Rejected bitmaps leave `to` untouched, with
  // no sign to the caller.
  if (!from || !to || to->w > from->w || to->h > from->h) return;
  if (bitmap_color_depth(const_cast<BITMAP*>(from)) != bitmap_color_depth(to)) return;
  at_depth(bitmap_color_depth(to), [&]<int D>() { reduce<D>(from, to, match); });
}

void dim_picture(const BITMAP* from, BITMAP* to, Rgb towards, PaletteMatch* match) {
  if (!from || !to || to->w != from->w || to->h != from->h) return;
  if (bitmap_color_depth(const_cast<BITMAP*>(from)) != bitmap_color_depth(to)) return;
  at_depth(bitmap_color_depth(to), [&]<int D>() { dim<D>(from, to, towards, match); });
}

Rgb average_colour(const BITMAP* picture) {
  Rgb c;
  if (picture)
    at_depth(bitmap_color_depth(const_cast<BITMAP*>(picture)),
             [&]<int D>() { c = average<D>(picture); });
  return c;
}
