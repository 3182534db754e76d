#include "draw/tile_draw.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "draw/screen_hold.h"
#include "model/records.h"
#include "platform/bitmap.h"

// Each graphic is converted row by row straight into the lines of one memory
// bitmap of the destination's format, which is kept from one draw to the next,
// and then copied with Allegro's blit or masked_blit. Every stored pixel is
// converted afresh on every draw; only the bitmap is reused. The colour of a
// true-colour pixel is Allegro's makecol for the bitmap's depth, so the result
// is the same whatever depth the screen was opened in.

namespace {

struct Rgb {
  int r;
  int g;
  int b;
};

// Stored layouts, first byte first.
template <int Depth>
Rgb decode(const uint8_t* p);

template <>
Rgb decode<15>(const uint8_t* p) {
  const int hi = p[0], lo = p[1];
  return {(hi & 0xFC) * 2, (((hi & 0x03) << 3) | (lo >> 5)) << 3, (lo & 0x1F) << 3};
}
template <>
Rgb decode<16>(const uint8_t* p) {
  const int hi = p[0], lo = p[1];
  return {hi & 0xF8, (((hi & 0x07) << 3) | (lo >> 5)) << 2, (lo & 0x1F) << 3};
}
template <>
Rgb decode<24>(const uint8_t* p) {
  return {p[0], p[1], p[2]};
}
template <>
Rgb decode<32>(const uint8_t* p) {
  return {p[1], p[2], p[3]};  // the first byte carries no colour
}

template <int Depth>
constexpr int stored_bytes() {
  return Depth == 8 ? 1 : Depth == 15 || Depth == 16 ? 2 : Depth / 8;
}

// makecol for a bitmap depth. The true-colour ones are Allegro's inline
// makecolN, exactly what makecol calls at that depth.
template <int Depth>
int make_colour(Rgb c);
template <>
int make_colour<8>(Rgb c) {
  // A 15-bit pixel with its unused top bit set yields red up to 504. The
  // palette search copes with that, but an rgb_map lookup table must not be
  // indexed past its 32 entries per channel.
  if (rgb_map) return makecol8(std::min(c.r, 255), std::min(c.g, 255), std::min(c.b, 255));
  return makecol8(c.r, c.g, c.b);
}
template <>
int make_colour<15>(Rgb c) {
  return makecol15(c.r, c.g, c.b);
}
template <>
int make_colour<16>(Rgb c) {
  return makecol16(c.r, c.g, c.b);
}
template <>
int make_colour<24>(Rgb c) {
  return makecol24(c.r, c.g, c.b);
}
template <>
int make_colour<32>(Rgb c) {
  return makecol32(c.r, c.g, c.b);
}

// Writes pixel x of a memory bitmap line as putpixel does at that depth.
template <int Depth>
void put(uint8_t* line, int x, int colour);
template <>
void put<8>(uint8_t* line, int x, int colour) {
  line[x] = static_cast<uint8_t>(colour);
}
template <>
void put<15>(uint8_t* line, int x, int colour) {
  const uint16_t v = static_cast<uint16_t>(colour);
  std::memcpy(line + 2 * x, &v, 2);
}
template <>
void put<16>(uint8_t* line, int x, int colour) {
  put<15>(line, x, colour);
}
template <>
void put<24>(uint8_t* line, int x, int colour) {
  uint8_t* p = line + 3 * x;
  p[0] = static_cast<uint8_t>(colour);
  p[1] = static_cast<uint8_t>(colour >> 8);
  p[2] = static_cast<uint8_t>(colour >> 16);
}
template <>
void put<32>(uint8_t* line, int x, int colour) {
  const uint32_t v = static_cast<uint32_t>(colour);
  std::memcpy(line + 4 * x, &v, 4);
}

// Palette entry i's colour at a true-colour depth; components above 63 (not
// made by colour_map_to_palette, but possible in a palette set by hand) are
// kept inside Allegro's scale table.
template <int Depth>
int palette_colour(int i) {
  const RGB& e = _current_palette[i];
  return make_colour<Depth>(
      {_rgb_scale_6[e.r & 63], _rgb_scale_6[e.g & 63], _rgb_scale_6[e.b & 63]});
}

using ConvertFn = void (*)(const uint8_t* src, BITMAP* tmp, int w, int h, bool masked);

// Onto an 8-bit bitmap every pixel goes through makecol8's palette search.
template <int Src, int Dst>
void convert_true_colour(const uint8_t* src, BITMAP* tmp, int w, int h, bool) {
  constexpr int step = stored_bytes<Src>();
  for (int y = 0; y < h; ++y) {
    uint8_t* line = tmp->line[y];
    for (int x = 0; x < w; ++x, src += step) put<Dst>(line, x, make_colour<Dst>(decode<Src>(src)));
  }
}

void convert_indexed_to_indexed(const uint8_t* src, BITMAP* tmp, int w, int h, bool) {
  for (int y = 0; y < h; ++y, src += w) std::memcpy(tmp->line[y], src, static_cast<size_t>(w));
}

// An 8-bit project on a true-colour screen: each index shows its palette
// colour, and masked drawing leaves out index 0 as it does at depth 8.
template <int Dst>
void convert_indexed_to_true_colour(const uint8_t* src, BITMAP* tmp, int w, int h, bool masked) {
  int table[256];
  for (int i = 0; i < 256; ++i) table[i] = palette_colour<Dst>(i);
  if (masked) table[0] = transparent_colour(Dst);
  for (int y = 0; y < h; ++y) {
    uint8_t* line = tmp->line[y];
    for (int x = 0; x < w; ++x) put<Dst>(line, x, table[*src++]);
  }
}

// Every true-colour makecolN is an OR of one shifted field per channel, and
// every stored channel is an OR of bits taken from single stored bytes. So the
// colour of a stored pixel is the OR of one table entry per stored byte, each
// entry being makecol of that byte's share of the channels. The tables depend
// only on the two pixel formats and are rebuilt when the screen's channel
// order changes (a new graphics mode may bring another).
template <int Depth>
std::array<int, 3> channel_shifts();
template <>
std::array<int, 3> channel_shifts<15>() {
  return {_rgb_r_shift_15, _rgb_g_shift_15, _rgb_b_shift_15};
}
template <>
std::array<int, 3> channel_shifts<16>() {
  return {_rgb_r_shift_16, _rgb_g_shift_16, _rgb_b_shift_16};
}
template <>
std::array<int, 3> channel_shifts<24>() {
  return {_rgb_r_shift_24, _rgb_g_shift_24, _rgb_b_shift_24};
}
template <>
std::array<int, 3> channel_shifts<32>() {
  return {_rgb_r_shift_32, _rgb_g_shift_32, _rgb_b_shift_32};
}

struct ByteTables {
  std::array<int, 3> shifts{-1, -1, -1};
  int byte[3][256];
};

template <int Src, int Dst>
const ByteTables& byte_tables() {
  static ByteTables tables;  // one per pair of formats
  const std::array<int, 3> shifts = channel_shifts<Dst>();
  if (tables.shifts == shifts) return tables;
  for (int v = 0; v < 256; ++v) {
    const uint8_t b = static_cast<uint8_t>(v);
    if constexpr (Src == 15 || Src == 16) {
      const uint8_t hi_only[2] = {b, 0}, lo_only[2] = {0, b};
      tables.byte[0][v] = make_colour<Dst>(decode<Src>(hi_only));
      tables.byte[1][v] = make_colour<Dst>(decode<Src>(lo_only));
    } else {
      tables.byte[0][v] = make_colour<Dst>({v, 0, 0});
      tables.byte[1][v] = make_colour<Dst>({0, v, 0});
      tables.byte[2][v] = make_colour<Dst>({0, 0, v});
    }
  }
  tables.shifts = shifts;
  return tables;
}

// The stored transparent pixel of a 2-byte depth, first byte high: the one
// stored value whose makecol at that depth is the mask colour.
template <int Depth>
constexpr int stored_transparent() {
  return Depth == 15 ? 0x7C1F : 0xF81F;
}

template <int Src, int Dst>
void convert_by_tables(const uint8_t* src, BITMAP* tmp, int w, int h, bool masked) {
  const ByteTables& t = byte_tables<Src, Dst>();
  // At 15 and 16 bits pink is stored with 5-bit channels, (248, 0, 248), which
  // a 24- or 32-bit makecol keeps apart from that depth's pink (255, 0, 255):
  // a masked graphic must map its transparent pixels onto the mask colour.
  constexpr bool widened_pink = (Src == 15 || Src == 16) && (Dst == 24 || Dst == 32);
  const bool keep_transparent = widened_pink && masked;
  for (int y = 0; y < h; ++y) {
    uint8_t* line = tmp->line[y];
    for (int x = 0; x < w; ++x) {
      int colour;
      if constexpr (Src == 15 || Src == 16) {
        colour = t.byte[0][src[0]] | t.byte[1][src[1]];
        if (keep_transparent && (src[0] << 8 | src[1]) == stored_transparent<Src>())
          colour = transparent_colour(Dst);
        src += 2;
      } else if constexpr (Src == 24) {
        colour = t.byte[0][src[0]] | t.byte[1][src[1]] | t.byte[2][src[2]];
        src += 3;
      } else {
        colour = t.byte[0][src[1]] | t.byte[1][src[2]] | t.byte[2][src[3]];
        src += 4;
      }
      put<Dst>(line, x, colour);
    }
  }
}

template <int Src>
ConvertFn true_colour_converter(int dst) {
  switch (dst) {
    case 8:
      return convert_true_colour<Src, 8>;
    case 15:
      return convert_by_tables<Src, 15>;
    case 16:
      return convert_by_tables<Src, 16>;
    case 24:
      return convert_by_tables<Src, 24>;
    case 32:
      return convert_by_tables<Src, 32>;
    default:
      return nullptr;
  }
}

ConvertFn converter(int src, int dst) {
  switch (src) {
    case 8:
      switch (dst) {
        case 8:
          return convert_indexed_to_indexed;
        case 15:
          return convert_indexed_to_true_colour<15>;
        case 16:
          return convert_indexed_to_true_colour<16>;
        case 24:
          return convert_indexed_to_true_colour<24>;
        case 32:
          return convert_indexed_to_true_colour<32>;
        default:
          return nullptr;
      }
    case 15:
      return true_colour_converter<15>(dst);
    case 16:
      return true_colour_converter<16>(dst);
    case 24:
      return true_colour_converter<24>(dst);
    case 32:
      return true_colour_converter<32>(dst);
    default:
      return nullptr;
  }
}

// The conversion bitmap kept between draws. Allegro cannot destroy a bitmap
// once it has been shut down, so a bitmap still held at that point is left
// to the end of the process.
struct ConversionBitmap {
  BitmapPtr bitmap;
  ~ConversionBitmap() {
    if (!system_driver) static_cast<void>(bitmap.release());
  }
};

ConversionBitmap& conversion_bitmap() {
  static ConversionBitmap held;
  return held;
}

BITMAP* conversion_bitmap(int w, int h, int depth) {
  BitmapPtr& b = conversion_bitmap().bitmap;
  if (b && b->w == w && b->h == h && bitmap_color_depth(b.get()) == depth) return b.get();
  b.reset(create_bitmap_ex(depth, w, h));
  if (b) set_clip_state(b.get(), FALSE);
  return b.get();
}

enum class Acquire { kWhole, kCopyOnly, kNone };

// True when the graphic was converted and copied.
bool draw(int32_t offset, BITMAP* dest, int x, int y, bool masked, Acquire acquire) {
  if (!dest) return false;
  const int depth = project.screen_depth;
  // The store is laid out in map_depth; both depths are set together, but a
  // mismatch must not make the bounds check below use the wrong size.
  if (bytes_per_pixel(depth) == 0 || bytes_per_pixel(depth) != bytes_per_pixel(project.map_depth))
    return false;
  const uint8_t* src = graphic_pixels(offset);
  if (!src) return false;
  const int dest_depth = bitmap_color_depth(dest);
  const ConvertFn convert = converter(depth, dest_depth);
  if (!convert) return false;
  const int w = project.block_width, h = project.block_height;
  BITMAP* tmp = conversion_bitmap(w, h, dest_depth);
  if (!tmp) return false;

  std::optional<ScreenAcquire> whole;
  if (acquire == Acquire::kWhole) whole.emplace();
  convert(src, tmp, w, h, masked);
  if (masked) {
    std::optional<ScreenAcquire> copy;
    if (acquire == Acquire::kCopyOnly) copy.emplace();
    masked_blit(tmp, dest, 0, 0, x, y, w, h);
  } else {
    blit(tmp, dest, 0, 0, x, y, w, h);
  }
  return true;
}

}  // namespace

void draw_graphic(int32_t offset, BITMAP* dest, int x, int y) {
  draw(offset, dest, x, y, false, Acquire::kWhole);
}

void draw_graphic_masked(int32_t offset, BITMAP* dest, int x, int y) {
  draw(offset, dest, x, y, true, Acquire::kCopyOnly);
}

void draw_graphic_held(int32_t offset, BITMAP* dest, int x, int y) {
  draw(offset, dest, x, y, false, Acquire::kNone);
}

void draw_graphic_masked_held(int32_t offset, BITMAP* dest, int x, int y) {
  draw(offset, dest, x, y, true, Acquire::kNone);
}

void draw_block_structure(const BlockRecord& block, BITMAP* dest, int x, int y) {
  draw_graphic(block.bg_offset, dest, x, y);
  for (int32_t fg : {block.fg1_offset, block.fg2_offset, block.fg3_offset})
    if (fg != 0) draw_graphic_masked(fg, dest, x, y);
}

bool draw_block_structure_held(const BlockRecord& block, BITMAP* dest, int x, int y) {
  const bool background = draw(block.bg_offset, dest, x, y, false, Acquire::kNone);
  for (int32_t fg : {block.fg1_offset, block.fg2_offset, block.fg3_offset})
    if (fg != 0) draw_graphic_masked_held(fg, dest, x, y);
  return background;
}

int transparent_colour(int bitmap_depth) {
  switch (bitmap_depth) {
    case 8:
      return MASK_COLOR_8;
    case 15:
      return MASK_COLOR_15;
    case 16:
      return MASK_COLOR_16;
    case 24:
      return MASK_COLOR_24;
    case 32:
      return MASK_COLOR_32;
    default:
      return -1;
  }
}

void release_tile_draw_buffers() { conversion_bitmap().bitmap.reset(); }
