#include "blocks/png_picture.h"

#include <png.h>

#include <cstring>
#include <memory>

namespace {

// The bytes libpng reads from; it never gets more than is there.
struct Source {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
};

void read_bytes(png_structp png, png_bytep out, size_t n) {
  auto* src = static_cast<Source*>(png_get_io_ptr(png));
  if (n > src->size - src->pos) png_error(png, "the file ends early");
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
}

// libpng's own handlers print to stderr; the import says "Can't import that
// file!" instead, so errors only jump back and warnings are dropped.
[[noreturn]] void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

struct PngReader {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

// What decode found out about the picture.
struct Decoded {
  bool paletted = false;  // the file holds palette indices
  bool indices = false;   // and the picture kept them (an 8-bit bitmap)
};

// Reads the whole picture into `picture`: an 8-bit bitmap of the indices
// when `keep_indices` and the file is paletted, else a 32-bit bitmap whose
// rows hold R, G, B, A bytes. Every libpng error (and read_bytes running out
// of file) jumps back to the setjmp here; nothing in this function has a
// destructor, and what it fills lives in the caller, so the jump skips no
// clean-up.
bool decode(png_structp png, png_infop info, bool keep_indices, BitmapPtr& picture, RGB* palette,
            Decoded& found) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int bit_depth = 0, colour_type = 0;
  png_get_IHDR(png, info, &w, &h, &bit_depth, &colour_type, nullptr, nullptr, nullptr);
  if (w == 0 || h == 0 || uint64_t{w} * h > uint64_t{kMaxPngPixels}) return false;

  found.paletted = colour_type == PNG_COLOR_TYPE_PALETTE;
  png_colorp entries = nullptr;
  int count = 0;
  if (found.paletted && palette && png_get_PLTE(png, info, &entries, &count)) {
    for (int i = 0; i < count && i < PAL_SIZE; ++i)
      palette[i] = RGB{static_cast<unsigned char>(entries[i].red >> 2),
                       static_cast<unsigned char>(entries[i].green >> 2),
                       static_cast<unsigned char>(entries[i].blue >> 2), 0};
  }
  found.indices = keep_indices && found.paletted;
  if (found.indices) {
    png_set_packing(png);  // 1, 2 and 4-bit indices one to a byte
  } else {
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // opaque where there is no alpha
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The rows go straight into the bitmap's lines, which hold w pixels of 1
  // or 4 bytes; any other row size would not fit them.
  if (png_get_rowbytes(png, info) != size_t{w} * (found.indices ? 1 : 4)) return false;
  picture.reset(create_bitmap_ex(found.indices ? 8 : 32, static_cast<int>(w), static_cast<int>(h)));
  if (!picture) return false;
  png_read_image(png, picture->line);
  png_read_end(png, nullptr);
  return true;
}

// R, G, B, A bytes to Allegro's 32-bit pixels, in place; alpha 0 is pink.
void rgba_to_pixels(BITMAP* picture) {
  const int pink = makecol32(255, 0, 255);
  for (int y = 0; y < picture->h; ++y) {
    const uint8_t* row = picture->line[y];
    for (int x = 0; x < picture->w; ++x) {
      const uint8_t* p = row + 4 * x;
      const int colour = p[3] == 0 ? pink : makecol32(p[0], p[1], p[2]);
      _putpixel32(picture, x, y, colour);
    }
  }
}

// A 32-bit picture in the current colour depth, as Allegro's loaders convert
// a true-colour file: at depth 8 through an optimised palette and its colour
// table, elsewhere by blitting.
BitmapPtr to_current_depth(BitmapPtr picture, RGB* palette, bool paletted) {
  const int depth = get_color_depth();
  PALETTE scratch;
  if (!palette) palette = scratch;
  if (depth == 8) {
    generate_optimized_palette(picture.get(), palette, nullptr);
    const auto table = std::make_unique<RGB_MAP>();
    create_rgb_table(table.get(), palette, nullptr);
    BitmapPtr reduced(create_bitmap_ex(8, picture->w, picture->h));
    if (reduced) {
      RGB_MAP* const saved = rgb_map;
      rgb_map = table.get();
      blit(picture.get(), reduced.get(), 0, 0, 0, 0, picture->w, picture->h);
      rgb_map = saved;
    }
    return reduced;
  }
  if (!paletted) generate_332_palette(palette);
  if (depth == 32) return picture;
  BitmapPtr converted(create_bitmap_ex(depth, picture->w, picture->h));
  if (converted) blit(picture.get(), converted.get(), 0, 0, 0, 0, picture->w, picture->h);
  return converted;
}

}  // namespace

BitmapPtr load_png_picture(const uint8_t* bytes, size_t size, RGB* palette) {
  if (!bytes || size < 8 || png_sig_cmp(bytes, 0, 8) != 0) return nullptr;
  PngReader reader;
  if (!reader.png || !reader.info) return nullptr;
  Source source{bytes, size};
  png_set_read_fn(reader.png, &source, read_bytes);
  BitmapPtr picture;
  Decoded found;
  if (!decode(reader.png, reader.info, get_color_depth() == 8, picture, palette, found))
    return nullptr;
  if (found.indices) return picture;
  rgba_to_pixels(picture.get());
  return to_current_depth(std::move(picture), palette, found.paletted);
}
