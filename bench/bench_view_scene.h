// The map view's scene that the view benchmarks draw: a 1920 x 1080 screen
// of 16 x 16 blocks, `kinds` distinct blocks of random pixels (every third
// with a foreground over it), one LOOPF anim on one cell in fifty, and a
// picture of random pixels as large as the screen for the baseline's blit.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <memory>
#include <random>

#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"

namespace bench_view {

inline constexpr int kScreenW = 1920, kScreenH = 1080;
inline constexpr int kBlock = 16;
inline constexpr int kForegrounds = 8;

struct Scene {
  BitmapPtr screen_bitmap;
  BitmapPtr picture;  // what the baseline blits
};

// A map of map_w x map_h cells, its view at (view_x, view_y).
struct SceneShape {
  int map_w, map_h;
  int view_x, view_y;
  int kinds;
};

inline Scene make_scene(int depth, const SceneShape& shape) {
  const int kMapW = shape.map_w, kMapH = shape.map_h, kKinds = shape.kinds;
  Scene s;
  reset_project();
  project.block_width = project.block_height = kBlock;
  project.map_depth = project.screen_depth = static_cast<int16_t>(depth);
  project.screen_width = kScreenW;
  project.screen_height = kScreenH;
  project.panel_height = 32;
  project.map_width = kMapW;
  project.map_height = kMapH;
  project.view_x = static_cast<int16_t>(shape.view_x);
  project.view_y = static_cast<int16_t>(shape.view_y);
  set_color_depth(depth);
  set_ui_colours();
  s.screen_bitmap.reset(create_bitmap(kScreenW, kScreenH));
  s.picture.reset(create_bitmap(kScreenW, kScreenH));
  screen = s.screen_bitmap.get();

  std::mt19937 rng(static_cast<unsigned>(depth));
  project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
  const int size = graphic_size();
  for (int i = 0; i < (kKinds + kForegrounds) * size; ++i)
    project.graphics[i] = static_cast<uint8_t>(rng());
  project.blocks = std::make_unique<uint8_t[]>(kBlockArraySize);
  for (int n = 0; n < kKinds; ++n) {
    BlockRecord r{};
    r.bg_offset = n * size;
    if (n % 3 == 0) r.fg1_offset = (kKinds + n % kForegrounds) * size;
    store_block_record(n, r);
  }
  project.block_count = static_cast<int16_t>(kKinds);
  project.graphic_count = static_cast<int16_t>(kKinds + kForegrounds);

  project.anim_area = std::make_unique<uint8_t[]>(kAnimAreaSize);
  AnimRecord a{};
  a.type = kAnimLoopF;
  a.first_frame = a.current_frame = -36;
  a.end_frame = -32;
  store_frame_entry(-40, block_cell(5));
  store_frame_entry(-36, block_cell(6));
  store_anim_record(0, a);
  project.anim_area[anim_record_offset(1)] = kAnimEndMarker;

  project.layers[0] = std::make_unique<int16_t[]>(static_cast<size_t>(kMapW) * kMapH);
  project.current_layer = 0;
  for (int i = 0; i < kMapW * kMapH; ++i)
    project.current_cells()[i] =
        rng() % 50 == 0 ? anim_cell(0) : block_cell(static_cast<int>(rng() % kKinds));
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x)
      putpixel(s.picture.get(), x, y, makecol(rng() % 256, rng() % 256, rng() % 256));
  return s;
}

}  // namespace bench_view
