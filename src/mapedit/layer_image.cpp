#include "mapedit/layer_image.h"

#include <allegro.h>

#include <climits>
#include <cstdint>

#include "blocks/tile_draw.h"
#include "model/project.h"
#include "model/records.h"

BitmapPtr render_layer_image() {
  const int16_t* cells = project.current_cells;
  const int w = project.map_width, h = project.map_height;
  const int bw = project.block_width, bh = project.block_height;
  if (!cells || w <= 0 || h <= 0 || bw <= 0 || bh <= 0) return nullptr;
  const int64_t width = int64_t{w} * bw, height = int64_t{h} * bh;
  const int depth = get_color_depth();
  // Allegro sizes a bitmap's pixel memory in an int: a picture whose bytes do
  // not fit one is too huge to make.
  if (width * height * ((depth + 7) / 8) + 1 > INT_MAX) return nullptr;
  BitmapPtr image(create_bitmap_ex(depth, static_cast<int>(width), static_cast<int>(height)));
  if (!image) return nullptr;
  // A cell whose graphics lie outside the store draws nothing; it shows
  // colour 0 rather than whatever the new bitmap's memory held.
  clear_bitmap(image.get());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      draw_block_structure_held(cell_static_block(cells[static_cast<size_t>(y) * w + x]),
                                image.get(), x * bw, y * bh);
  return image;
}
