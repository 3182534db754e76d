#include "export/graphics_sheet.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "draw/tile_draw.h"
#include "export/export_files.h"
#include "files/replace_file.h"
#include "model/project.h"
#include "model/records.h"

void draw_graphics_sheet(BITMAP* dest, int per_row) {
  if (!dest) return;
  clear_bitmap(dest);
  const int bw = project.block_width, bh = project.block_height;
  const int size = graphic_size();
  if (per_row < 1 || bw <= 0 || bh <= 0 || size <= 0) return;
  // A graphic count out of a damaged file must not walk past the store.
  const int count = std::min<int>(project.graphic_count, graphics_capacity());
  // Each graphic is drawn opaque onto the cleared sheet, which gives exactly
  // the pixels a putpixel of every converted colour would.
  int x = 0, y = 0;
  for (int n = 0; n < count; ++n) {
    draw_graphic_held(n * size, dest, x, y);
    x += bw;
    if (x >= bw * per_row) {
      x = 0;
      y += bh;
    }
  }
}

BitmapPtr make_graphics_sheet(int per_row) {
  const SheetSize s = graphics_sheet_size(per_row);
  if (s.width <= 0 || s.height <= 0) return nullptr;
  const int depth = screen ? bitmap_color_depth(screen) : get_color_depth();
  // Allegro sizes a bitmap's pixel memory in an int; anything whose bytes do
  // not fit one is refused here rather than handed over to overflow.
  const int64_t bytes = int64_t{s.width} * s.height * ((depth + 7) / 8) + 1;
  if (bytes > INT_MAX) return nullptr;
  BitmapPtr sheet(create_bitmap_ex(depth, s.width, s.height));
  if (sheet) draw_graphics_sheet(sheet.get(), per_row);
  return sheet;
}

bool sheet_fits_a_tga(int per_row) {
  const SheetSize s = graphics_sheet_size(per_row);
  return s.width <= kMaxTgaSide && s.height <= kMaxTgaSide;
}

std::string sheet_problem(int per_row) {
  if (per_row < 1) return "blocks per row must be a number of at least 1";
  const SheetSize s = graphics_sheet_size(per_row);
  if (s.width <= 0 || s.height <= 0) return "the map has no block size";
  if (!sheet_fits_a_tga(per_row))
    return "the sheet of " + std::to_string(s.width) + " x " + std::to_string(s.height) +
           " pixels is larger than a TGA file can state (" + std::to_string(kMaxTgaSide) + " x " +
           std::to_string(kMaxTgaSide) + ")";
  return {};
}

bool save_graphics_sheet(const char* path, int per_row) {
  // Allegro writes a TGA's sizes in 16 bits, cut short, and still reports
  // success: a larger sheet is refused before any file is made.
  if (!path || !sheet_fits_a_tga(per_row)) return false;
  BitmapPtr sheet = make_graphics_sheet(per_row);
  if (!sheet) return false;
  PALETTE pal;
  get_palette(pal);
  // A sheet that is not wholly written never takes the name, and an earlier
  // sheet there stays.
  return files::save_tga_file(path, sheet.get(), pal);
}
