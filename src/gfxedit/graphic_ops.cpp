#include "gfxedit/graphic_ops.h"

#include <allegro.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "model/project.h"
#include "model/records.h"

namespace {

void swap_pixels(uint8_t* a, uint8_t* b, int bytes_per_pixel) {
  std::swap_ranges(a, a + bytes_per_pixel, b);
}

bool valid(const GraphicPixels& g) {
  return g.bytes && g.width > 0 && g.height > 0 && g.bytes_per_pixel > 0 && g.bytes_per_pixel <= 4;
}

// A row buffer that may fail to be had, as the vertical shifts allow.
std::unique_ptr<uint8_t[]> row_buffer(const GraphicPixels& g) {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[g.row_bytes()]);
}

}  // namespace

std::optional<GraphicPixels> project_graphic(int n) {
  const int size = graphic_size();
  const int bpp = bytes_per_pixel(project.screen_depth);
  // The pixels are read in screen_depth's layout: a store sized for another
  // depth is not trusted with them.
  if (n < 0 || n >= project.graphic_count || size <= 0 || bpp <= 0 ||
      size != project.block_width * project.block_height * bpp)
    return std::nullopt;
  if (int64_t{n} * size > INT32_MAX) return std::nullopt;
  uint8_t* bytes = graphic_pixels_mut(n * size);
  if (!bytes) return std::nullopt;
  return GraphicPixels{bytes, project.block_width, project.block_height, bpp};
}

uint32_t load_pixel(const uint8_t* pixel, int bytes_per_pixel) {
  uint32_t v = 0;
  for (int i = 0; i < bytes_per_pixel; ++i) v = (v << 8) | pixel[i];
  return v;
}

void store_pixel(uint8_t* pixel, int bytes_per_pixel, uint32_t value) {
  for (int i = 0; i < bytes_per_pixel; ++i)
    pixel[i] = static_cast<uint8_t>(value >> (8 * (bytes_per_pixel - 1 - i)));
}

uint32_t stored_value(int depth, int32_t colour) {
  if (depth == 8) return static_cast<uint32_t>(colour) & 0xFF;
  const uint32_t r = static_cast<uint32_t>(getr_depth(depth, colour));
  const uint32_t g = static_cast<uint32_t>(getg_depth(depth, colour));
  const uint32_t b = static_cast<uint32_t>(getb_depth(depth, colour));
  switch (depth) {
    case 15:
      return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case 16:
      return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    default:
      return (r << 16) | (g << 8) | b;
  }
}

int32_t colour_of_stored(int depth, uint32_t v) {
  // Channels widened as Allegro widens them, so that a value read back from
  // the store makes the same colour value that was stored.
  switch (depth) {
    case 8:
      return static_cast<int32_t>(v & 0xFF);
    case 15:
      return makecol_depth(15, _rgb_scale_5[(v >> 10) & 31], _rgb_scale_5[(v >> 5) & 31],
                           _rgb_scale_5[v & 31]);
    case 16:
      return makecol_depth(16, _rgb_scale_5[(v >> 11) & 31], _rgb_scale_6[(v >> 5) & 63],
                           _rgb_scale_5[v & 31]);
    default:
      return makecol_depth(depth, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
}

void fill_graphic(const GraphicPixels& g, uint32_t value) {
  if (!valid(g)) return;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) store_pixel(g.pixel(x, y), g.bytes_per_pixel, value);
}

void flip_horizontal(const GraphicPixels& g) {
  if (!valid(g)) return;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width / 2; ++x)
      swap_pixels(g.pixel(x, y), g.pixel(g.width - 1 - x, y), g.bytes_per_pixel);
}

void flip_vertical(const GraphicPixels& g) {
  if (!valid(g)) return;
  for (int y = 0; y < g.height / 2; ++y)
    std::swap_ranges(g.pixel(0, y), g.pixel(0, y) + g.row_bytes(), g.pixel(0, g.height - 1 - y));
}

bool rotate_quarter(const GraphicPixels& g) {
  if (!valid(g) || g.width != g.height) return false;
  const int n = g.width, bpp = g.bytes_per_pixel;
  uint8_t held[4];
  // Ring by ring from the outside in; each step moves four pixels round one
  // cycle: (x, y) <- (N-1-y, x) <- (N-1-x, N-1-y) <- (y, N-1-x) <- (x, y).
  for (int ring = 0; ring < n / 2; ++ring) {
    const int last = n - 1 - ring;
    for (int i = ring; i < last; ++i) {
      uint8_t* a = g.pixel(i, ring);
      uint8_t* b = g.pixel(ring, n - 1 - i);
      uint8_t* c = g.pixel(n - 1 - i, last);
      uint8_t* d = g.pixel(last, i);
      // a = (x, y) with x = i, y = ring; it takes d = (N-1-y, x), d takes
      // c, c takes b, and b takes the old a.
      std::memcpy(held, a, bpp);
      std::memcpy(a, d, bpp);
      std::memcpy(d, c, bpp);
      std::memcpy(c, b, bpp);
      std::memcpy(b, held, bpp);
    }
  }
  return true;
}

void shift_left(const GraphicPixels& g) {
  if (!valid(g)) return;
  const int bpp = g.bytes_per_pixel;
  uint8_t held[4];
  for (int y = 0; y < g.height; ++y) {
    uint8_t* row = g.pixel(0, y);
    std::memcpy(held, row, bpp);
    std::memmove(row, row + bpp, g.row_bytes() - bpp);
    std::memcpy(row + g.row_bytes() - bpp, held, bpp);
  }
}

void shift_right(const GraphicPixels& g) {
  if (!valid(g)) return;
  const int bpp = g.bytes_per_pixel;
  uint8_t held[4];
  for (int y = 0; y < g.height; ++y) {
    uint8_t* row = g.pixel(0, y);
    std::memcpy(held, row + g.row_bytes() - bpp, bpp);
    std::memmove(row + bpp, row, g.row_bytes() - bpp);
    std::memcpy(row, held, bpp);
  }
}

bool shift_up(const GraphicPixels& g) {
  if (!valid(g)) return false;
  const auto held = row_buffer(g);
  if (!held) return false;
  const int row = g.row_bytes();
  std::memcpy(held.get(), g.bytes, row);
  std::memmove(g.bytes, g.bytes + row, static_cast<size_t>(g.size() - row));
  std::memcpy(g.bytes + g.size() - row, held.get(), row);
  return true;
}

bool shift_down(const GraphicPixels& g) {
  if (!valid(g)) return false;
  const auto held = row_buffer(g);
  if (!held) return false;
  const int row = g.row_bytes();
  std::memcpy(held.get(), g.bytes + g.size() - row, row);
  std::memmove(g.bytes + row, g.bytes, static_cast<size_t>(g.size() - row));
  std::memcpy(g.bytes, held.get(), row);
  return true;
}
