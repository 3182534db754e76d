// Cost of bringing a scaled screen to its window, against one blit of the
// window's pixels from memory, the least any update of the whole window
// costs: the frame (the screen's size) compared with what was shown, its
// changed rows scaled and copied to the window. Measured for a frame wholly
// changed, for one row of 16 x 16 cells changed (the map cursor, a painted
// cell) and for a frame unchanged (the look an idle editor takes every few
// milliseconds), at 2x and 3x of a 640 x 480 screen.
//
// With an X display (DISPLAY set) the window is a real window of Allegro's
// X driver, as in the program; without one it is a memory bitmap, and the
// comparison is of memory copies alone. Run it pinned and repeated, e.g.
//   taskset -c 8-11 build/bench_scaled_update --benchmark_repetitions=5
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "platform/bitmap.h"
#include "platform/window_scale.h"

namespace {

constexpr int kScreenW = 640, kScreenH = 480;
constexpr int kDepth = 16;
constexpr int kScales[] = {2, 3};
constexpr int kCellRows = 16;

bool on_display = false;

// The window of a scale: a real one when a display is there, else memory.
// Only one real window exists at a time, so each benchmark opens its own.
struct Window {
  BitmapPtr memory;
  BITMAP* bitmap = nullptr;
  explicit Window(int scale) {
    const int w = kScreenW * scale, h = kScreenH * scale;
    if (on_display && set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, 0, 0) == 0) {
      bitmap = screen;
    } else {
      memory.reset(create_bitmap_ex(kDepth, w, h));
      bitmap = memory.get();
    }
    clear_bitmap(bitmap);
  }
};

// A picture with something in every pixel, so that nothing compares equal
// by chance.
void fill_pattern(BITMAP* b, int seed) {
  for (int y = 0; y < b->h; ++y)
    for (int x = 0; x < b->w; ++x)
      putpixel(b, x, y, makecol_depth(kDepth, (x + seed) & 255, (y * 3) & 255, (x ^ y) & 255));
}

// Changes the first pixel of rows [first, end) of the frame.
void touch_rows(BITMAP* frame, int first, int end, int round) {
  for (int y = first; y < end; ++y) putpixel(frame, 0, y, round & 1 ? 0xFFFF : 0x0000);
}

void bm_blit_window(benchmark::State& state, int scale) {
  Window window(scale);
  BitmapPtr source(create_bitmap_ex(kDepth, window.bitmap->w, window.bitmap->h));
  fill_pattern(source.get(), 1);
  for (auto _ : state) blit(source.get(), window.bitmap, 0, 0, 0, 0, source->w, source->h);
  benchmark::DoNotOptimize(getpixel(window.bitmap, 1, 1));
}

enum class Change { kAll, kOneCellRow, kNothing };

void bm_scaled_update(benchmark::State& state, int scale, Change change) {
  Window window(scale);
  platform::ScaledWindow scaled;
  if (!scaled.open(window.bitmap, scale)) {
    state.SkipWithError("no frame");
    return;
  }
  fill_pattern(scaled.frame(), 2);
  scaled.present();
  int round = 0;
  for (auto _ : state) {
    ++round;
    if (change == Change::kAll) touch_rows(scaled.frame(), 0, kScreenH, round);
    if (change == Change::kOneCellRow) touch_rows(scaled.frame(), 160, 160 + kCellRows, round);
    benchmark::DoNotOptimize(scaled.present());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  on_display = display && *display && install_allegro(SYSTEM_AUTODETECT, &errno, atexit) == 0;
  if (!on_display && install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 2;
  set_color_depth(kDepth);

  for (int scale : kScales) {
    const std::string s = std::to_string(scale);
    benchmark::RegisterBenchmark(("blit_window/" + s).c_str(), bm_blit_window, scale);
    benchmark::RegisterBenchmark(("scaled_update_all/" + s).c_str(), bm_scaled_update, scale,
                                 Change::kAll);
    benchmark::RegisterBenchmark(("scaled_update_cell_row/" + s).c_str(), bm_scaled_update, scale,
                                 Change::kOneCellRow);
    benchmark::RegisterBenchmark(("scaled_update_none/" + s).c_str(), bm_scaled_update, scale,
                                 Change::kNothing);
  }
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf(
      "\nA scaled update of a 640 x 480 screen at %d bits, against one blit of the\n"
      "window's pixels, same run, %s:\n",
      kDepth, on_display ? "to a real X window" : "in memory (no display)");
  // The fastest runs of each, and (with --benchmark_repetitions) the medians.
  for (const char* statistic : {"", "_median"}) {
    for (int scale : kScales) {
      const std::string s = std::to_string(scale);
      const std::string label = "  " + s + "x" + (*statistic ? " median" : " fastest") + ", ";
      const auto name = [&](const char* what) { return std::string(what) + s + statistic; };
      bench::print_ratio(reporter, (label + "every row changed").c_str(),
                         name("scaled_update_all/"), name("blit_window/"), 2.0);
      bench::print_ratio(reporter, (label + "one row of cells changed").c_str(),
                         name("scaled_update_cell_row/"), name("blit_window/"));
      bench::print_ratio(reporter, (label + "nothing changed (the idle look)").c_str(),
                         name("scaled_update_none/"), name("blit_window/"));
    }
  }
  if (on_display) set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
  return 0;
}
