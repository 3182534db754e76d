#include "blocks/png_picture.h"

#include <cstring>
#include <memory>

#include "files/png_reader.h"

namespace {

// Sets the palette from a paletted file's entries (the others are left as
// they are).
void take_palette(const files::PngPicture& png, RGB* palette) {
  if (!png.paletted || !palette) return;
  for (size_t i = 0; i < png.palette.size() && i < PAL_SIZE; ++i) {
    const files::PngColour& c = png.palette[i];
    palette[i] = RGB{static_cast<unsigned char>(c.r >> 2), static_cast<unsigned char>(c.g >> 2),
                     static_cast<unsigned char>(c.b >> 2), 0};
  }
}

// The file's indices as they stand, in an 8-bit bitmap.
BitmapPtr indices_bitmap(const files::PngPicture& png) {
  BitmapPtr picture(create_bitmap_ex(8, png.width, png.height));
  if (!picture) return nullptr;
  const size_t w = static_cast<size_t>(png.width);
  for (int y = 0; y < png.height; ++y)
    std::memcpy(picture->line[y], png.pixels.data() + w * static_cast<size_t>(y), w);
  return picture;
}

// Every pixel's colour in a 32-bit bitmap; alpha 0 is pink.
BitmapPtr true_colour_bitmap(const files::PngPicture& png) {
  BitmapPtr picture(create_bitmap_ex(32, png.width, png.height));
  if (!picture) return nullptr;
  const int pink = makecol32(255, 0, 255);
  size_t i = 0;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) {
      const files::PngColour c = png.colour_at(i++);
      _putpixel32(picture.get(), x, y, c.a == 0 ? pink : makecol32(c.r, c.g, c.b));
    }
  return picture;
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
  bool paletted = false;
  BitmapPtr picture;
  {
    files::PngPicture png;
    if (files::read_png(bytes, size, kMaxPngPixels, png) != files::PngProblem::kNone)
      return nullptr;
    take_palette(png, palette);
    paletted = png.paletted;
    // At depth 8 a paletted file's indices are taken over as they stand.
    if (paletted && get_color_depth() == 8) return indices_bitmap(png);
    picture = true_colour_bitmap(png);
  }  // the file's pixels are let go before the picture is converted
  if (!picture) return nullptr;
  return to_current_depth(std::move(picture), palette, paletted);
}
