#include "draw/layer_image.h"

#include <allegro.h>
#include <sys/mman.h>

#include <climits>
#include <cstdint>

#include "draw/block_cache.h"
#include "draw/tile_draw.h"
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

LayerRows::LayerRows(int depth) : depth_(depth) {}

bool LayerRows::draw(BITMAP* band, int first_row, int rows) {
  const int16_t* cells = project.current_cells;
  const int w = project.map_width, bw = project.block_width, bh = project.block_height;
  if (!cells || bw <= 0 || bh <= 0 || first_row < 0 || rows < 0 ||
      first_row + rows > project.map_height)
    return false;
  BlockPictures pictures(depth_, CellBlock::kStill);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < w; ++x)
      draw_cell(pictures, cells[static_cast<size_t>(first_row + y) * w + x], band, x * bw, y * bh);
  return true;
}

BitmapPtr render_layer_image() {
  const int16_t* cells = project.current_cells;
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

  BlockPictures pictures(depth, CellBlock::kStill);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      draw_cell(pictures, cells[static_cast<size_t>(y) * w + x], image.get(), x * bw, y * bh);
  return image;
}
