/*
 * Averages the current layer's cell colours into the pixels of a picture, and works out where that
 * picture fits and which of its pixels show a given range of cells. Drawing first builds the
 * colour tables and the cell spans of both sides, then gives each thread its own run of pixel
 * rows. A row is summed, divided by its cell count and stored in the bitmap's depth. The spans and
 * the box both follow overview_first_cell, so a box lines up with the cells drawn.
 */
#include "draw/overview_picture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "draw/block_cache.h"
#include "draw/box_filter.h"
#include "draw/layers_below.h"
#include "model/project.h"
#include "platform/parallel.h"

// Every cell of the layer is read once, in rows, and its colour taken from a
// table of the average colour of what each cell value shows, made before the
// rows are shared among the threads (which then only read it). A thread
// adds up one row of pixels at a time, the cells of their rows of cells.

namespace {

constexpr int kCellValues = 65536;

// The colour of every cell value, 0xRRGGBB, plain or dimmed.
std::vector<uint32_t> colour_table(int depth, bool dimmed) {
  std::vector<uint32_t> table(kCellValues);
  BlockPictures pictures(depth, CellBlock::kStill, {0, dimmed});
  // The index is the cell value seen as uint16_t, so value -1 sits at entry 65535; lookups must
  // cast the same way.
  for (int v = 0; v < kCellValues; ++v)
    table[static_cast<size_t>(v)] = pack_rgb(pictures.average_of_cell(static_cast<int16_t>(v)));
  return table;
}

// The cells one side's pixels cover, [first, end) for each pixel.
struct Spans {
  std::vector<int> first, end;
  // `end` takes its size from `first`, so `first` must stay declared before it.
  Spans(int cells, int pixels) : first(static_cast<size_t>(pixels)), end(first.size()) {
    for (int i = 0; i < pixels; ++i) {
      first[i] = static_cast<int>(overview_first_cell(i, cells, pixels));
      // With fewer cells than pixels both bounds can be equal; the +1 keeps one cell in every
      // span, so the later division never meets zero. Ten cells on 4 pixels give 0-2, 2-5, 5-7 and
      // 7-10.
      end[i] = std::max(first[i] + 1, static_cast<int>(overview_first_cell(i + 1, cells, pixels)));
    }
  }
};

void put(uint8_t* line, int x, int depth, int c) {
  switch (depth) {
    case 8:
      line[x] = static_cast<uint8_t>(c);
      break;
    case 15:
    case 16: {
      const uint16_t v = static_cast<uint16_t>(c);
      std::memcpy(line + 2 * x, &v, 2);
      break;
    }
    case 24:
      line[3 * x] = static_cast<uint8_t>(c);
      line[3 * x + 1] = static_cast<uint8_t>(c >> 8);
      line[3 * x + 2] = static_cast<uint8_t>(c >> 16);
      break;
    default: {
      const uint32_t v = static_cast<uint32_t>(c);
      std::memcpy(line + 4 * x, &v, 4);
    }
  }
}

struct Job {
  BITMAP* picture;
  int depth;
  const int16_t* cells;
  int map_width;
  const LayersBelow* below;
  const uint32_t* plain;
  const uint32_t* dimmed;  // with the layers below
  const Spans* columns;
  const Spans* rows;
};

struct Sums {
  std::vector<uint32_t> r, g, b;
  explicit Sums(int n) : r(static_cast<size_t>(n)), g(r.size()), b(r.size()) {}
  // Red is not masked, so the top byte of `c` must be 0. A 32-bit sum has room for about 16.8
  // million cells of 255.
  void add(int i, uint32_t c) {
    r[i] += c >> 16;
    g[i] += c >> 8 & 255;
    b[i] += c & 255;
  }
  void clear() {
    std::fill(r.begin(), r.end(), 0);
    std::fill(g.begin(), g.end(), 0);
    std::fill(b.begin(), b.end(), 0);
  }
};

// One row of cells added to the sums of a row of pixels.
template <bool Below>
void add_cell_row(const Job& job, int cy, Sums& sums) {
  const size_t start = static_cast<size_t>(cy) * static_cast<size_t>(job.map_width);
  const int16_t* row = job.cells + start;
  const Spans& cs = *job.columns;
  const int pixels = static_cast<int>(cs.first.size());
  for (int px = 0; px < pixels; ++px) {
    for (int cx = cs.first[px]; cx < cs.end[px]; ++cx) {
      if constexpr (Below) {
        const ShownCell s = job.below->at(start + static_cast<size_t>(cx), row[cx]);
        sums.add(px, (s.dimmed ? job.dimmed : job.plain)[static_cast<uint16_t>(s.value)]);
      } else {
        sums.add(px, job.plain[static_cast<uint16_t>(row[cx])]);
      }
    }
  }
}

void draw_rows(const Job& job, int first_row, int end_row) {
  const Spans& cs = *job.columns;
  const int pixels = static_cast<int>(cs.first.size());
  Sums sums(pixels);
  std::unique_ptr<PaletteMatch> match;
  // Made once per call, so threads do not share a matcher; at other depths it stays null.
  if (job.depth == 8) match = std::make_unique<PaletteMatch>(_current_palette);
  for (int py = first_row; py < end_row; ++py) {
    sums.clear();
    const int cy0 = job.rows->first[py], cy1 = job.rows->end[py];
    for (int cy = cy0; cy < cy1; ++cy) {
      if (job.below->any())
        add_cell_row<true>(job, cy, sums);
      else
        add_cell_row<false>(job, cy, sums);
    }
    uint8_t* line = job.picture->line[py];
    for (int px = 0; px < pixels; ++px) {
      // Adding n / 2 before dividing rounds to nearest: a sum of 5 over 2 cells gives 3, not 2.
      const uint32_t n = static_cast<uint32_t>((cs.end[px] - cs.first[px]) * (cy1 - cy0));
      const Rgb average{static_cast<int>((sums.r[px] + n / 2) / n),
                        static_cast<int>((sums.g[px] + n / 2) / n),
                        static_cast<int>((sums.b[px] + n / 2) / n)};
      put(line, px, job.depth, rgb_pixel(job.depth, average, match.get()));
    }
  }
}

// Pixels [first, last] of a side showing cells [c, c + n).
void pixels_of(int c, int n, int cells, int pixels, int& first, int& last) {
  auto after_cell = [&](int64_t k) {  // the first pixel past the pixels of cells below k
    // Rounds k * pixels / cells up, the inverse of overview_first_cell's rounding down.
    return static_cast<int>((k * pixels + cells - 1) / cells);
  };
  if (cells >= pixels) {
    // Here a pixel may hold several cells, so the first one is the pixel containing c, even if it
    // starts earlier. With 10 cells on 4 pixels, cells 5 to 7 give pixels 2 to 3.
    first = after_cell(c + 1) - 1;
    last = after_cell(c + n) - 1;
  } else {
    // Here a cell may span several pixels, so the first is where c begins: of 3 cells on 5 pixels,
    // cell 1 takes pixels 2 and 3.
    first = after_cell(c);
    last = after_cell(c + n) - 1;
  }
  first = std::clamp(first, 0, pixels - 1);
  last = std::clamp(last, first, pixels - 1);
}

}  // namespace

OverviewFit fit_overview(int map_width, int map_height, int area_width, int area_height) {
  OverviewFit f;
  if (map_width <= 0 || map_height <= 0 || area_width <= 0 || area_height <= 0) return f;
  // Compares the proportions by cross-multiplying in 64 bits, without fractions. A 200 x 100 map
  // in 640 x 480 takes the other branch: 640 x 320, with top at 80.
  if (int64_t{map_width} * area_height <= int64_t{map_height} * area_width) {
    f.height = area_height;
    f.width = static_cast<int>(std::max<int64_t>(1, int64_t{map_width} * area_height / map_height));
  } else {
    f.width = area_width;
    f.height = static_cast<int>(std::max<int64_t>(1, int64_t{map_height} * area_width / map_width));
  }
  f.left = (area_width - f.width) / 2;
  f.top = (area_height - f.height) / 2;
  return f;
}

OverviewBox overview_box(int x, int y, int w, int h, int map_width, int map_height,
                         const OverviewFit& fit) {
  OverviewBox b;
  if (map_width <= 0 || map_height <= 0 || fit.width <= 0 || fit.height <= 0) return b;
  const int x0 = std::clamp(x, 0, map_width - 1), y0 = std::clamp(y, 0, map_height - 1);
  // The size limit depends on the clamped corner, so x0 and y0 come first; at least one cell
  // always remains.
  const int w0 = std::clamp(w, 1, map_width - x0), h0 = std::clamp(h, 1, map_height - y0);
  pixels_of(x0, w0, map_width, fit.width, b.x1, b.x2);
  pixels_of(y0, h0, map_height, fit.height, b.y1, b.y2);
  return b;
}

bool draw_overview_picture(BITMAP* picture, int threads) {
  const int16_t* cells = project.current_cells();
  // Rows are written straight through the line pointers, hence the demand for a memory bitmap.
  if (!cells || !picture || picture->w <= 0 || picture->h <= 0 || project.map_width <= 0 ||
      project.map_height <= 0 || !is_memory_bitmap(picture))
    return false;
  const int depth = bitmap_color_depth(picture);
  const LayersBelow below;
  const std::vector<uint32_t> plain = colour_table(depth, false);
  // With nothing below, this is just a copy of the plain table, which add_cell_row<false> never
  // reads.
  const std::vector<uint32_t> dimmed = below.any() ? colour_table(depth, true) : plain;
  const Spans columns(project.map_width, picture->w), rows(project.map_height, picture->h);
  // The job only points at locals of this function, so no piece may outlive the call.
  const Job job{picture, depth,  cells,          project.map_width, &below,
                plain.data(), dimmed.data(), &columns, &rows};

  // No more pieces than rows, so none is empty. Neighbours share a bound, so each row is drawn
  // once: 10 rows in 3 pieces split as 0-3, 3-6 and 6-10.
  const int pieces = std::clamp(threads, 1, picture->h);
  platform::run_pieces(pieces, [&](int piece) {
    draw_rows(job, picture->h * piece / pieces, picture->h * (piece + 1) / pieces);
  });
  return true;
}
