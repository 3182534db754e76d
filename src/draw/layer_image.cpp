#include "draw/layer_image.h"

#include <allegro.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "draw/band_pipeline.h"
#include "draw/block_cache.h"
#include "draw/layer_bands.h"
#include "draw/tga_writer.h"
#include "draw/tile_draw.h"
#include "files/file_ptr.h"
#include "model/project.h"
#include "model/records.h"

namespace {

// Maps repeat a few block structures over many cells, so every cell whose
// structure has a composed picture (the shared cache) is a plain copy of it.
// The rest are drawn in place onto colour 0, as they would be drawn onto a
// cleared picture: so every pixel of the picture is written whatever memory
// it was given.
void draw_cell(BlockPictures& pictures, int16_t cell, BITMAP* to, int x, int y) {
  const int bw = project.block_width, bh = project.block_height;
  if (BITMAP* picture = pictures.of_cell(cell)) {
    blit(picture, to, 0, 0, x, y, bw, bh);
    return;
  }
  rectfill(to, x, y, x + bw - 1, y + bh - 1, 0);
  draw_block_structure_held(cell_static_block(cell), to, x, y);
}

// A fresh picture of hundreds of megabytes spends most of its drawing time
// in the kernel handing out its pages one at a time; asking for huge pages
// first makes that several times faster. Only a hint: where it is not
// granted nothing changes.
void advise_huge_pages(BITMAP* image, int64_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  const uintptr_t start = reinterpret_cast<uintptr_t>(image->dat);
  const uintptr_t end = start + static_cast<uintptr_t>(bytes);
  const uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t to = end & ~(kHugePage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  static_cast<void>(image);
  static_cast<void>(bytes);
#endif
}

}  // namespace

bool draw_layer_rows(const int16_t* cells, BITMAP* band, int first_row, int rows) {
  const int w = project.map_width, bw = project.block_width, bh = project.block_height;
  if (!cells || !band || bw <= 0 || bh <= 0 || first_row < 0 || rows < 0 ||
      first_row + rows > project.map_height)
    return false;
  BlockPictures pictures(bitmap_color_depth(band), CellBlock::kStill);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < w; ++x)
      draw_cell(pictures, cells[static_cast<size_t>(first_row + y) * w + x], band, x * bw, y * bh);
  return true;
}

BitmapPtr render_layer_image() {
  const int16_t* cells = project.current_cells();
  const int w = project.map_width, h = project.map_height;
  const int bw = project.block_width, bh = project.block_height;
  if (!cells || w <= 0 || h <= 0 || bw <= 0 || bh <= 0) return nullptr;
  const int64_t width = int64_t{w} * bw, height = int64_t{h} * bh;
  const int depth = get_color_depth();
  // Allegro sizes a bitmap's pixel memory in an int: a picture whose bytes do
  // not fit one is too huge to make.
  const int64_t bytes = width * height * ((depth + 7) / 8);
  if (bytes + 1 > INT_MAX) return nullptr;
  BitmapPtr image(create_bitmap_ex(depth, static_cast<int>(width), static_cast<int>(height)));
  if (!image) return nullptr;
  advise_huge_pages(image.get(), bytes);
  draw_layer_rows(cells, image.get(), 0, h);
  return image;
}

LayerSave save_layer_tga(const char* path, int depth, const RGB* palette) {
  const int16_t* cells = project.current_cells();
  const int w = project.map_width, h = project.map_height;
  const int bw = project.block_width, bh = project.block_height;
  if (!cells || w <= 0 || h <= 0 || bw <= 0 || bh <= 0) return LayerSave::kTooHuge;
  const int64_t width = int64_t{w} * bw, height = int64_t{h} * bh;
  if (width > kTgaMaxSide || height > kTgaMaxSide) return LayerSave::kTooHuge;
  if (transparent_colour(depth) < 0) return LayerSave::kNotWritten;  // no such depth
  const int band_rows = layer_band_rows(w, bw, bh, h);
  LayerBands bands({cells}, false, depth, band_rows);
  if (!bands.ready()) return LayerSave::kTooHuge;
  const std::array<uint8_t, 768> tga_colours = tga_palette(palette ? palette : _current_palette);
  const TgaFormat format =
      saved_bitmap_format(depth, static_cast<int>(width), static_cast<int>(height), &tga_colours);
  const SavedBitmapRows pixels(depth);

  // Open for reading too where the user may, so that the rows can be mapped.
  files::FilePtr file = files::open_file(path, "w+b");
  if (!file && errno == EACCES) file = files::open_file(path, "wb");
  if (!file) return LayerSave::kNotWritten;
  bool ok = false;
  if (auto tga = TgaWriter::start(file.get(), format)) {
    BandRows plan;
    plan.row_bytes = tga->row_bytes();
    plan.bottom_first = true;  // as save_tga stores a bitmap
    plan.threads = picture_threads();
    tga->map_rows();
    plan.place = [&](int first, int count) { return tga->rows_at(first, count); };
    plan.convert = [&](BITMAP* band, int y, uint8_t* out) {
      const uint8_t* row = pixels.row(band, y, static_cast<int>(width), out);
      if (row != out) std::memcpy(out, row, plan.row_bytes);
    };
    plan.write = [&](const uint8_t* rows, int count) {
      return tga->write_rows(rows, plan.row_bytes, count);
    };
    ok = write_bands(bands, band_rows, h, bh, plan) && tga->complete();
  }
  if (!files::close_file(std::move(file)) || !ok) {
    std::remove(path);
    return LayerSave::kNotWritten;
  }
  return LayerSave::kWritten;
}
