// One tick of the animation preview (step_anims, then draw_anims) with 2,000
// anims and a 1920 x 1080 view whose every cell is an anim cell of 16 x 16
// blocks at 32 bits, against one blit of the whole screen in the same run.
// The ratio is printed, since absolute times on these machines are noisy.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "mapedit/anim_draw.h"
#include "anim/anim_engine.h"
#include "bench_support.h"
#include "draw/tile_draw.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"

namespace {

constexpr int kScreenW = 1920, kScreenH = 1080, kPanel = 32;
constexpr int kBlock = 16;
constexpr int kAnims = 2000;
constexpr int kFramesPerAnim = 3;  // 2,000 records and lists fill most of the 64 KB area
constexpr int kGraphics = 64;
constexpr int kBlocks = 256;

struct Scene {
  BitmapPtr screen_bitmap;
  BitmapPtr picture;  // what the baseline blits
};

// Graphics of random pixels, a quarter of each foreground transparent; half
// the block structures have a foreground over their background.
void make_graphics_and_blocks(std::mt19937& rng) {
  project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
  project.blocks = std::make_unique<uint8_t[]>(kBlockArraySize);
  const int size = graphic_size();
  for (int n = 0; n < kGraphics; ++n) {
    uint8_t* p = project.graphics.get() + n * size;
    for (int i = 0; i < size; i += 4) {
      const bool clear = n >= kGraphics / 2 && rng() % 4 == 0;
      p[i] = 0;
      p[i + 1] = clear ? 0xFF : static_cast<uint8_t>(rng() | 1);
      p[i + 2] = clear ? 0x00 : static_cast<uint8_t>(rng());
      p[i + 3] = clear ? 0xFF : static_cast<uint8_t>(rng());
    }
  }
  for (int b = 0; b < kBlocks; ++b) {
    BlockRecord r{};
    r.bg_offset = static_cast<int32_t>(rng() % (kGraphics / 2)) * size;
    if (b % 2) r.fg1_offset = static_cast<int32_t>(kGraphics / 2 + rng() % (kGraphics / 2)) * size;
    store_block_record(b, r);
  }
  project.block_count = kBlocks;
  project.graphic_count = kGraphics;
}

// 2,000 anims of stepping types with delay 0, so every anim moves on every
// tick, their lists packed below the end marker as a loaded file has them.
void make_anims(std::mt19937& rng) {
  project.anim_area = std::make_unique<uint8_t[]>(kAnimAreaSize);
  project.anim_area[anim_record_offset(kAnims)] = kAnimEndMarker;
  constexpr uint8_t kTypes[] = {kAnimLoopF, kAnimLoopR, kAnimPpFwd, kAnimPpRev, kAnimOnceH};
  int32_t below = -kAnimRecordSize * (kAnims + 1);
  for (int i = 0; i < kAnims; ++i) {
    const int32_t reference = below - 4 * (kFramesPerAnim + 1);
    for (int k = 0; k <= kFramesPerAnim; ++k)
      store_frame_entry(reference + 4 * k,
                        static_cast<int32_t>(rng() % kBlocks) * kBlockRecordSize);
    AnimRecord r{};
    r.type = kTypes[i % 5];
    r.first_frame = reference + 4;
    r.end_frame = below;
    store_anim_record(i, r);
    below = reference;
  }
  reset_anims();
}

Scene make_scene() {
  Scene s;
  reset_project();
  project.screen_width = kScreenW;
  project.screen_height = kScreenH;
  project.panel_height = kPanel;
  project.block_width = project.block_height = kBlock;
  project.map_depth = project.screen_depth = 32;
  set_color_depth(32);
  std::mt19937 rng(2000);
  make_graphics_and_blocks(rng);
  make_anims(rng);

  // A map a little larger than the view, every cell an anim cell.
  project.map_width = kScreenW / kBlock + 4;
  project.map_height = kScreenH / kBlock + 4;
  project.layers[0] = std::make_unique<int16_t[]>(layer_cell_count());
  for (size_t c = 0; c < layer_cell_count(); ++c)
    project.layers[0][c] = anim_cell(static_cast<int>(rng() % kAnims));
  project.current_layer = 0;

  s.screen_bitmap.reset(create_bitmap(kScreenW, kScreenH));
  s.picture.reset(create_bitmap(kScreenW, kScreenH));
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; x += 7) putpixel(s.picture.get(), x, y, makecol(x, y, x + y));
  screen = s.screen_bitmap.get();
  clear_bitmap(screen);
  return s;
}

void bm_preview_tick(benchmark::State& state) {
  Scene s = make_scene();
  for (auto _ : state) {
    step_anims();
    draw_anims();
  }
  benchmark::DoNotOptimize(getpixel(screen, 1, 1));
  screen = nullptr;
}

void bm_full_screen_blit(benchmark::State& state) {
  Scene s = make_scene();
  for (auto _ : state) blit(s.picture.get(), screen, 0, 0, 0, 0, kScreenW, kScreenH);
  benchmark::DoNotOptimize(getpixel(screen, 1, 1));
  screen = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 2;
  // Medians of several runs each, taken in turn, so that a burst of load on
  // the machine does not decide the ratio.
  for (auto* b : {benchmark::RegisterBenchmark("preview_tick", bm_preview_tick),
                  benchmark::RegisterBenchmark("full_screen_blit", bm_full_screen_blit)})
    b->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const auto tick = reporter.time("preview_tick_median");
  const auto blit_time = reporter.time("full_screen_blit_median");
  if (tick && blit_time)
    std::printf(
        "\npreview tick (%d anims, %d x %d view of anim cells, 16 x 16 at 32 bits)\n"
        "against one full-screen blit, medians of the same run:\n"
        "  %.1f us vs %.1f us  ratio %.2fx (target <= 5x)\n",
        kAnims, kScreenW, kScreenH, *tick, *blit_time, *tick / *blit_time);
  release_tile_draw_buffers();
  reset_project();
  return 0;
}
