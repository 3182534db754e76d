// Pictures for the Tiled conversions: tileset images read as red, green,
// blue and alpha (PNG through libpng, BMP and PCX through Allegro, JPEG
// through libjpeg), tiles cut out of them as Tiled draws them (flipped and
// rotated by a cell's flags), and the paletted PNG of depth-8 graphics.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbaPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row
  // A paletted PNG also keeps its pixels' indices and its palette (red,
  // green, blue each), so that depth-8 graphics come back exactly.
  std::vector<uint8_t> indices;
  std::vector<uint8_t> palette;
};

// Pictures larger than this many pixels, or than 16384 pixels a side, are
// refused.
inline constexpr int64_t kMaxPicturePixels = int64_t{1} << 26;

// Reads a PNG, BMP, PCX or JPEG file, told apart by their first bytes.
// False with `problem` saying why (not a regular file, not such a picture,
// damaged, too large). Only a regular file is read, and its header is
// checked (files/picture_check.h) before a decoder sees it.
bool read_picture(const std::string& path, RgbaPicture& picture, std::string& problem);

// The width and height of such a file, from its header alone, with
// the same refusals as read_picture for what the header shows.
bool read_picture_size(const std::string& path, int& width, int& height, std::string& problem);

// Makes every pixel of colour 0xRRGGBB fully transparent (Tiled's
// transparent colour of an image).
void make_colour_transparent(RgbaPicture& picture, uint32_t rgb);

// Cell flags of a GID, as Tiled stores them in its top bits.
inline constexpr uint32_t kFlipHorizontal = 0x80000000;
inline constexpr uint32_t kFlipVertical = 0x40000000;
inline constexpr uint32_t kFlipDiagonal = 0x20000000;
inline constexpr uint32_t kRotatedHex = 0x10000000;  // hexagonal maps only
inline constexpr uint32_t kFlipFlags = kFlipHorizontal | kFlipVertical | kFlipDiagonal;
inline constexpr uint32_t kGidFlags = kFlipFlags | kRotatedHex;

// The w x h pixels at (x, y) of the picture, transformed by `flips` in
// Tiled's order: the diagonal flip (x and y swapped) first, then the
// horizontal, then the vertical one. A diagonal flip needs w == h.
std::vector<uint32_t> cut_tile(const RgbaPicture& picture, int x, int y, int w, int h,
                               uint32_t flips);

// Writes `indices` (width x height) as a paletted PNG with the 256 colours
// of `colour_map`. False when the file could not be written.
bool write_indexed_png(const std::string& path, int width, int height, const uint8_t* indices,
                       const uint8_t* colour_map);
