/*
 * Turns image files into one flat array of 32-bit pixels, edits and cuts that array, and writes
 * indexed pixels back out as PNG. read_picture looks at the leading bytes and hands over to
 * read_png or read_bmp, which both check the size through size_acceptable before filling the
 * picture. make_colour_transparent and cut_tile then work on the pixels alone, whichever format
 * they came from. Failures come back as false, libpng's long jumps included, and the file and
 * libpng structures are released on those paths too.
 */
#include "tool/tiled_picture.h"

#include <allegro.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

#include "platform/bitmap.h"

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Each byte is widened to 32 bits before its shift, since 0xFF << 24 would not fit a signed int.
// For example, red 0x12, green 0x34, blue 0x56 and alpha 0xFF give 0xFF123456.
uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return uint32_t{a} << 24 | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
}

// The product is taken in 64 bits, so large header dimensions cannot wrap round to a small number.
// 8192 x 8192 is exactly the limit and passes; 8193 x 8192 is refused.
bool size_acceptable(int64_t w, int64_t h, std::string& problem) {
  if (w <= 0 || h <= 0 || w * h > kMaxPicturePixels) {
    problem = "picture of " + std::to_string(w) + " x " + std::to_string(h) +
              " pixels is empty or too large";
    return false;
  }
  return true;
}

// libpng reports errors by a long jump back into the reader; everything the
// reader fills lives in the caller's objects, made before the jump point.
struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Runs on every return from read_png, so info may still be null here when creating it failed.
  ~PngRead() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

bool read_png(FILE* file, RgbaPicture& pic, std::string& problem) {
  PngRead r;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!r.png || !(r.info = png_create_info_struct(r.png))) return problem = "out of memory", false;
  std::vector<png_bytep> rows;
  std::vector<uint8_t> data;
  // An error in a later libpng call resumes here with a nonzero value; the return then runs the
  // destructors of r, rows and data.
  if (setjmp(png_jmpbuf(r.png))) return problem = "damaged PNG picture", false;
  png_init_io(r.png, file);
  png_read_info(r.png, r.info);
  const png_uint_32 w = png_get_image_width(r.png, r.info);
  const png_uint_32 h = png_get_image_height(r.png, r.info);
  if (!size_acceptable(w, h, problem)) return false;
  const int type = png_get_color_type(r.png, r.info);
  const bool paletted = type == PNG_COLOR_TYPE_PALETTE;
  if (paletted) {
    png_set_packing(r.png);  // one index a byte
  } else {
    // Together these four requests bring grey, 16-bit and plain RGB pictures to four bytes a pixel
    // in the order R, G, B, A. The opaque alpha is added only where the picture has none of its
    // own.
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(r.png);
  // Must follow the requests above: only then does png_get_rowbytes give the length of the
  // converted rows.
  png_read_update_info(r.png, r.info);
  const size_t stride = png_get_rowbytes(r.png, r.info);
  // The copy loops below read w bytes of a paletted row and 4 * w of the others, so a shorter row
  // would be overrun.
  if (stride < (paletted ? w : 4 * size_t{w})) return problem = "unexpected PNG layout", false;
  data.resize(stride * h);
  rows.resize(h);
  // The row pointers point into data, which must not be resized from here on.
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = data.data() + stride * y;
  png_read_image(r.png, rows.data());
  png_read_end(r.png, nullptr);

  pic.width = static_cast<int>(w);
  pic.height = static_cast<int>(h);
  pic.pixels.assign(size_t{w} * h, 0);
  if (paletted) {
    png_colorp plte = nullptr;
    int entries = 0;
    png_get_PLTE(r.png, r.info, &plte, &entries);
    png_bytep alpha = nullptr;
    int alphas = 0;
    png_get_tRNS(r.png, r.info, &alpha, &alphas, nullptr);
    pic.palette.assign(768, 0);
    uint32_t colours[256] = {};
    // All 256 entries are filled, so any index byte can be looked up. With 16 palette colours and
    // 3 alphas, entries 0 to 2 take their own alpha, 3 to 15 are opaque, and 16 to 255 are opaque
    // black.
    for (int i = 0; i < 256; ++i) {
      if (i < entries) {
        pic.palette[3 * i] = plte[i].red;
        pic.palette[3 * i + 1] = plte[i].green;
        pic.palette[3 * i + 2] = plte[i].blue;
      }
      colours[i] = rgba(pic.palette[3 * i], pic.palette[3 * i + 1], pic.palette[3 * i + 2],
                        i < alphas ? alpha[i] : 0xFF);
    }
    pic.indices.assign(size_t{w} * h, 0);
    for (png_uint_32 y = 0; y < h; ++y)
      for (png_uint_32 x = 0; x < w; ++x) {
        const uint8_t index = rows[y][x];
        pic.indices[size_t{y} * w + x] = index;
        pic.pixels[size_t{y} * w + x] = colours[index];
      }
  } else {
    for (png_uint_32 y = 0; y < h; ++y)
      for (png_uint_32 x = 0; x < w; ++x) {
        const png_bytep p = rows[y] + 4 * x;
        pic.pixels[size_t{y} * w + x] = rgba(p[0], p[1], p[2], p[3]);
      }
  }
  return true;
}

// Allegro reads BMP into a bitmap of the current colour depth: at 32 bits
// every format the loader knows comes out as true colour.
bool read_bmp(const std::string& path, RgbaPicture& pic, std::string& problem) {
  // The colour depth is global to Allegro, so it is put back straight after loading, before the
  // failure returns.
  const int depth = get_color_depth();
  set_color_depth(32);
  set_color_conversion(COLORCONV_TOTAL);
  PALETTE palette;
  BitmapPtr bmp(load_bmp(path.c_str(), palette));
  set_color_depth(depth);
  if (!bmp) return problem = "damaged BMP picture", false;
  if (!size_acceptable(bmp->w, bmp->h, problem)) return false;
  pic.width = bmp->w;
  pic.height = bmp->h;
  pic.pixels.resize(size_t(bmp->w) * bmp->h);
  for (int y = 0; y < bmp->h; ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(bmp->line[y]);
    for (int x = 0; x < bmp->w; ++x) {
      const uint32_t c = line[x];
      // The getters follow Allegro's current channel layout, so no byte order is assumed; alpha is
      // set to opaque.
      pic.pixels[size_t(y) * bmp->w + x] =
          rgba(static_cast<uint8_t>(getr32(c)), static_cast<uint8_t>(getg32(c)),
               static_cast<uint8_t>(getb32(c)), 0xFF);
    }
  }
  return true;
}

}  // namespace

// The picture is cleared first, so a failed read does not leave an earlier picture's pixels
// behind.
bool read_picture(const std::string& path, RgbaPicture& picture, std::string& problem) {
  picture = RgbaPicture{};
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return problem = "cannot be opened", false;
  uint8_t magic[8] = {};
  const size_t n = std::fread(magic, 1, sizeof magic, file.get());
  if (n == 8 && png_sig_cmp(magic, 0, 8) == 0) {
    // The signature check consumed eight bytes that png_read_info expects to read itself.
    std::rewind(file.get());
    return read_png(file.get(), picture, problem);
  }
  if (n >= 2 && magic[0] == 'B' && magic[1] == 'M') {
    file.reset();
    return read_bmp(path, picture, problem);
  }
  problem = "not a PNG or BMP picture";
  return false;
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
  FilePtr file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool ok =
      png && info && write_indexed_rows(png, info, file.get(), width, height, indices, colour_map);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only on closing, so the result of fclose counts towards
  // success. release() keeps FilePtr from closing twice; if ok is false it is not reached and
  // FilePtr closes the file.
  return ok && std::fclose(file.release()) == 0;
}
