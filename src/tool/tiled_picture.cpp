#include "tool/tiled_picture.h"

#include <allegro.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <utility>

#include "files/file_ptr.h"
#include "files/input_file.h"
#include "files/picture_check.h"
#include "files/png_reader.h"
#include "tool/jpeg_picture.h"
#include "platform/bitmap.h"
#include "platform/picture_load.h"

namespace {

using files::FilePtr;

// Each byte is widened to 32 bits before its shift, since 0xFF << 24 would not fit a signed int.
// For example, red 0x12, green 0x34, blue 0x56 and alpha 0xFF give 0xFF123456.
uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return uint32_t{a} << 24 | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
}

constexpr files::PictureLimits kLimits{kMaxPicturePixels};

// The most a tileset picture's file may hold: 8 bytes a pixel of the largest
// picture (16-bit RGBA stored uncompressed), and room for its chunks.
constexpr size_t kMaxPictureFileBytes = 8 * static_cast<size_t>(kMaxPicturePixels) + (1 << 20);

constexpr const char* kNotAPicture = "not a PNG, BMP, PCX or JPEG picture";

// The type a file's first bytes show: PNG, BMP or PCX (a JPEG is told by
// jpeg_picture.h).
bool type_of(const uint8_t* bytes, size_t n, files::PictureType& type) {
  if (files::is_png_signature(bytes, n)) return type = files::PictureType::kPng, true;
  if (n >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return type = files::PictureType::kBmp, true;
  if (n >= 4 && bytes[0] == 0x0A && bytes[2] == 1) return type = files::PictureType::kPcx, true;
  return false;
}

bool read_png_picture(const std::vector<uint8_t>& bytes, RgbaPicture& pic, std::string& problem) {
  files::PngPicture png;
  switch (files::read_png(bytes.data(), bytes.size(), kMaxPicturePixels, png)) {
    case files::PngProblem::kNone:
      break;
    case files::PngProblem::kSize: {
      int w, h;
      files::check_picture_size(files::PictureType::kPng, bytes.data(), bytes.size(), kLimits, &w,
                                &h, &problem);
      return false;
    }
    case files::PngProblem::kLayout:
      return problem = "unexpected PNG layout", false;
    case files::PngProblem::kOutOfMemory:
      return problem = "out of memory", false;
    case files::PngProblem::kNotPng:
    case files::PngProblem::kDamaged:
      return problem = "damaged PNG picture", false;
  }
  pic.width = png.width;
  pic.height = png.height;
  const size_t count = size_t(png.width) * png.height;
  pic.pixels.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const files::PngColour c = png.colour_at(i);
    pic.pixels[i] = rgba(c.r, c.g, c.b, c.a);
  }
  if (png.paletted) {
    pic.indices = std::move(png.pixels);
    pic.palette.assign(768, 0);
    for (size_t i = 0; i < png.palette.size(); ++i) {
      pic.palette[3 * i] = png.palette[i].r;
      pic.palette[3 * i + 1] = png.palette[i].g;
      pic.palette[3 * i + 2] = png.palette[i].b;
    }
  }
  return true;
}

uint32_t le(const std::vector<uint8_t>& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | (at + i < b.size() ? b[at + i] : 0);
  return v;
}

// The colours of a paletted picture as its file holds them, 8 bits a
// channel (Allegro's loaders keep only 6): red, green, blue per entry, or
// empty for a picture of true colours. A BMP's palette follows its info
// header (4 bytes an entry, 3 in the old OS/2 header); an 8-bit PCX's is
// the 768 bytes after the 12 that end the file.
std::vector<uint8_t> file_palette(files::PictureType type, const std::vector<uint8_t>& b) {
  std::vector<uint8_t> rgb;
  if (type == files::PictureType::kBmp) {
    const uint32_t header = le(b, 14, 4);
    const bool core = header == 12;
    const uint32_t bits = le(b, core ? 24 : 28, 2);
    if (bits > 8 || bits == 0) return rgb;
    uint32_t used = core ? 0 : le(b, 46, 4);
    if (used == 0 || used > (1u << bits)) used = 1u << bits;
    const size_t entry = core ? 3 : 4, at = 14 + size_t{header};
    rgb.assign(768, 0);
    for (uint32_t i = 0; i < used && at + entry * (i + 1) <= b.size(); ++i)
      for (int k = 0; k < 3; ++k) rgb[3 * i + k] = b[at + entry * i + 2 - k];
    return rgb;
  }
  if (type == files::PictureType::kPcx && b.size() > 128 + 769 && b[3] == 8 && b[65] == 1 &&
      b[b.size() - 769] == 12)
    rgb.assign(b.end() - 768, b.end());
  return rgb;
}

// Allegro reads BMP and PCX into a bitmap of the current colour depth: at
// 32 bits every format the loader knows comes out as true colour. A
// paletted picture is read as its indices instead and coloured through
// the file's own palette, so that no colour loses its low bits.
bool read_allegro_picture(files::PictureType type, const std::vector<uint8_t>& bytes,
                          RgbaPicture& pic, std::string& problem) {
  const std::vector<uint8_t> own = file_palette(type, bytes);
  const int depth = get_color_depth();
  set_color_depth(own.empty() ? 32 : 8);
  set_color_conversion(own.empty() ? COLORCONV_TOTAL : COLORCONV_NONE);
  PALETTE palette;
  std::string why;
  BitmapPtr bmp =
      platform::load_checked_picture(type, bytes.data(), bytes.size(), kLimits, palette, &why);
  set_color_depth(depth);
  set_color_conversion(COLORCONV_TOTAL);
  if (!bmp)
    return problem = std::string("damaged ") + files::picture_type_name(type) + " picture: " + why,
           false;
  pic.width = bmp->w;
  pic.height = bmp->h;
  pic.pixels.resize(size_t(bmp->w) * bmp->h);
  if (bitmap_color_depth(bmp.get()) == 8 && !own.empty()) {
    for (int y = 0; y < bmp->h; ++y)
      for (int x = 0; x < bmp->w; ++x) {
        const uint8_t* c = own.data() + 3 * bmp->line[y][x];
        pic.pixels[size_t(y) * bmp->w + x] = rgba(c[0], c[1], c[2], 0xFF);
      }
    return true;
  }
  if (bitmap_color_depth(bmp.get()) != 32) return problem = "unexpected picture layout", false;
  for (int y = 0; y < bmp->h; ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(bmp->line[y]);
    for (int x = 0; x < bmp->w; ++x) {
      const uint32_t c = line[x];
      pic.pixels[size_t(y) * bmp->w + x] =
          rgba(static_cast<uint8_t>(getr32(c)), static_cast<uint8_t>(getg32(c)),
               static_cast<uint8_t>(getb32(c)), 0xFF);
    }
  }
  return true;
}

}  // namespace

bool read_picture_size(const std::string& path, int& width, int& height, std::string& problem) {
  width = height = 0;
  files::FilePtr file = files::open_regular_file(path, &problem);
  if (!file) return false;
  // Both headers lie in the first bytes: the PNG's IHDR, the BMP's info
  // header and bit fields.
  uint8_t head[128];
  const size_t n = std::fread(head, 1, sizeof head, file.get());
  if (is_jpeg_signature(head, n)) return read_jpeg_size(file.get(), width, height, problem);
  files::PictureType type;
  if (!type_of(head, n, type)) return problem = kNotAPicture, false;
  return files::check_picture_size(type, head, n, kLimits, &width, &height, &problem);
}

bool read_picture(const std::string& path, RgbaPicture& picture, std::string& problem) {
  picture = RgbaPicture{};
  std::vector<uint8_t> bytes;
  if (!files::read_regular_file(path, kMaxPictureFileBytes, &bytes, &problem)) return false;
  if (is_jpeg_signature(bytes.data(), bytes.size()))
    return read_jpeg(bytes.data(), bytes.size(), picture, problem);
  files::PictureType type;
  if (!type_of(bytes.data(), bytes.size(), type)) return problem = kNotAPicture, false;
  if (type == files::PictureType::kPng) return read_png_picture(bytes, picture, problem);
  return read_allegro_picture(type, bytes, picture, problem);
}

// Alpha is ignored in the comparison, and matches become 0, losing their colour too. Indices and
// palette stay as they were.
void make_colour_transparent(RgbaPicture& picture, uint32_t rgb) {
  for (uint32_t& p : picture.pixels)
    if ((p & 0xFFFFFF) == (rgb & 0xFFFFFF)) p = 0;
}

std::vector<uint32_t> cut_tile(const RgbaPicture& picture, int x, int y, int w, int h,
                               uint32_t flips) {
  std::vector<uint32_t> out(size_t(w) * h, 0);
  // On a tile that is not square the diagonal flag is ignored, as swapped coordinates would leave
  // the tile.
  const bool diagonal = (flips & kFlipDiagonal) != 0 && w == h;
  for (int oy = 0; oy < h; ++oy)
    for (int ox = 0; ox < w; ++ox) {
      // Undo the flips in reverse order to find the source pixel.
      int tx = flips & kFlipHorizontal ? w - 1 - ox : ox;
      int ty = flips & kFlipVertical ? h - 1 - oy : oy;
      // With the horizontal and diagonal flags on a 16 x 16 tile, output (0, 0) becomes (15, 0),
      // then (0, 15): the bottom left pixel moves to the top left, a clockwise quarter turn.
      if (diagonal) std::swap(tx, ty);
      const int sx = x + tx, sy = y + ty;
      // Pixels outside the picture keep the 0 they started with, so a tile over the edge is
      // transparent there.
      if (sx >= 0 && sy >= 0 && sx < picture.width && sy < picture.height)
        out[size_t(oy) * w + ox] = picture.pixels[size_t(sy) * picture.width + sx];
    }
  return out;
}

namespace {

// The writing itself, apart from the caller's locals, which a long jump
// back from libpng would leave undefined.
bool write_indexed_rows(png_structp png, png_infop info, FILE* file, int width, int height,
                        const uint8_t* indices, const uint8_t* colour_map) {
  // After an error this returns false with png and info still allocated; write_indexed_png
  // destroys them.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color plte[256];
  for (int i = 0; i < 256; ++i)
    plte[i] = {colour_map[3 * i], colour_map[3 * i + 1], colour_map[3 * i + 2]};
  // Writing all 256 colours keeps every possible index byte valid; colour_map must therefore hold
  // 768 bytes.
  png_set_PLTE(png, info, plte, 256);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(indices + size_t(y) * width));
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool write_indexed_png(const std::string& path, int width, int height, const uint8_t* indices,
                       const uint8_t* colour_map) {
  FilePtr file = files::open_file(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool ok =
      png && info && write_indexed_rows(png, info, file.get(), width, height, indices, colour_map);
  png_destroy_write_struct(&png, &info);
  return files::close_file(std::move(file)) && ok;
}
