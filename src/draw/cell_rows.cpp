#include "draw/cell_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "draw/block_cache.h"
#include "platform/parallel.h"

static_assert(std::endian::native == std::endian::little,
              "the small cells' bytes are taken from the low end of their value");

namespace {

constexpr int kFewestRowsAPiece = 8;
// Fewer pixels than this a thread are written by fewer threads: waking one
// costs about as much as writing them.
constexpr int kPixelsAThread = 131072;

// The screen columns of one row to write: `begin` to `stop`, of which
// `first` to `end` show map cells.
struct Columns {
  int begin, first, end, stop;
};

// The columns off the map on either side, `bytes` a cell.
void fill_off_map(uint8_t* out, const Columns& cols, size_t bytes, int off_map) {
  std::memset(out + static_cast<size_t>(cols.begin) * bytes, off_map,
              static_cast<size_t>(cols.first - cols.begin) * bytes);
  std::memset(out + static_cast<size_t>(cols.end) * bytes, off_map,
              static_cast<size_t>(cols.stop - cols.end) * bytes);
}

// The address of line y of the destination for writing: a memory bitmap's
// own line, or what the bitmap's driver hands out for it (a screen that is
// not plain memory sends a line on to the display when the next one is
// asked for, so lines are asked for one after the other).
uint8_t* line_to_write(BITMAP* dest, int y) {
  return is_memory_bitmap(dest) ? dest->line[y]
                                : reinterpret_cast<uint8_t*>(bmp_write_line(dest, y));
}

// One line of a row of cells, screen columns `begin` to `stop`: those
// before `first` and from `end` off the map, the cells between from their
// lines `at` bytes in. A
// cell's lines are short (4 bytes for a cell of two pixels at 16 bits):
// copies of a length fixed here are a few plain moves instead of a call.
template <size_t Bytes>
void write_line(uint8_t* out, const std::vector<const uint8_t*>& lines, size_t at,
                const Columns& cols, int off_map) {
  fill_off_map(out, cols, Bytes, off_map);
  for (int c = cols.first; c < cols.end; ++c) std::memcpy(out + c * Bytes, lines[c] + at, Bytes);
}

void write_line_any(uint8_t* out, const std::vector<const uint8_t*>& lines, size_t at,
                    const Columns& cols, int off_map, size_t bytes) {
  fill_off_map(out, cols, bytes, off_map);
  for (int c = cols.first; c < cols.end; ++c) std::memcpy(out + c * bytes, lines[c] + at, bytes);
}

// The table a shown cell's lines come from.
const uint8_t* lines_of(const CellRows& r, size_t index, int16_t v) {
  if (r.below->any()) {
    const ShownCell s = r.below->at(index, v);
    return (s.dimmed ? r.dimmed : r.plain)[static_cast<uint16_t>(s.value)];
  }
  return r.plain[static_cast<uint16_t>(v)];
}

// Small cells (a pixel or two zoomed out: the two million cells of a view
// at 1/16) from the small-cell tables, which hold every value: one table
// read and one write a cell, the tightest loop there is. It is unrolled by
// hand, since the loop's own counting otherwise costs as much as the cells.
template <typename Bytes, size_t LineBytes, bool OneLine, bool Below>
void write_small_line(const CellRows& r, const Bytes* plain, const Bytes* dimmed, uint8_t* out,
                      size_t at, const int16_t* cells, size_t start, const Columns& cols) {
  const int first = cols.first, end = cols.end;
  const LayersBelow& below = *r.below;
  const int view_x = r.view->view_x;
  const unsigned shift = static_cast<unsigned>(8 * at);
  auto put = [&](int c) {
    const int mx = view_x + c;  // on the map from `first` to `end`
    Bytes bytes;
    if constexpr (Below) {
      const ShownCell s = below.at(start + static_cast<size_t>(mx), cells[mx]);
      bytes = (s.dimmed ? dimmed : plain)[static_cast<uint16_t>(s.value)];
    } else {
      bytes = plain[static_cast<uint16_t>(cells[mx])];
    }
    // The line's bytes moved down to the lowest ones, whose order in memory
    // is the value's on a little-endian machine.
    if constexpr (!OneLine) bytes = static_cast<Bytes>(bytes >> shift);
    std::memcpy(out + c * LineBytes, &bytes, LineBytes);
  };
  constexpr int kUnrolled = 16;
  int c = first;
  for (; c + kUnrolled <= end; c += kUnrolled) {
#pragma GCC unroll 16
    for (int k = 0; k < kUnrolled; ++k) put(c + k);
  }
  for (; c < end; ++c) put(c);
}

template <typename Bytes, size_t LineBytes>
void write_small(const CellRows& r, const Bytes* plain, const Bytes* dimmed, int y,
                 const int16_t* cells, size_t start, const Columns& cols) {
  const int lines = r.view->cell_height;
  for (int py = 0; py < lines; ++py) {
    uint8_t* out = line_to_write(r.dest, y + py);
    const size_t at = static_cast<size_t>(py) * LineBytes;
    const bool below = r.below->any();
    if (lines == 1 && below)
      write_small_line<Bytes, LineBytes, true, true>(r, plain, dimmed, out, at, cells, start, cols);
    else if (lines == 1)
      write_small_line<Bytes, LineBytes, true, false>(r, plain, dimmed, out, at, cells, start,
                                                      cols);
    else if (below)
      write_small_line<Bytes, LineBytes, false, true>(r, plain, dimmed, out, at, cells, start,
                                                      cols);
    else
      write_small_line<Bytes, LineBytes, false, false>(r, plain, dimmed, out, at, cells, start,
                                                       cols);
    fill_off_map(out, cols, LineBytes, r.off_map_colour);
  }
}

// The small cells' line lengths that fit the table their pictures are in;
// false for another length, which then goes through the lines.
template <typename Bytes, size_t LineBytes>
bool write_small_if(const CellRows& r, const Bytes* plain, const Bytes* dimmed, size_t line_bytes,
                    int y, const int16_t* cells, size_t start, const Columns& cols) {
  if constexpr (LineBytes <= sizeof(Bytes)) {
    if (line_bytes != LineBytes) return false;
    write_small<Bytes, LineBytes>(r, plain, dimmed, y, cells, start, cols);
    return true;
  } else {
    return false;
  }
}

template <typename Bytes>
bool write_small_in(const CellRows& r, const Bytes* plain, const Bytes* dimmed, size_t line_bytes,
                    int y, const int16_t* cells, size_t start, const Columns& cols) {
  return write_small_if<Bytes, 1>(r, plain, dimmed, line_bytes, y, cells, start, cols) ||
         write_small_if<Bytes, 2>(r, plain, dimmed, line_bytes, y, cells, start, cols) ||
         write_small_if<Bytes, 3>(r, plain, dimmed, line_bytes, y, cells, start, cols) ||
         write_small_if<Bytes, 4>(r, plain, dimmed, line_bytes, y, cells, start, cols) ||
         write_small_if<Bytes, 6>(r, plain, dimmed, line_bytes, y, cells, start, cols) ||
         write_small_if<Bytes, 8>(r, plain, dimmed, line_bytes, y, cells, start, cols);
}

bool write_small_any(const CellRows& r, size_t line_bytes, int y, const int16_t* cells,
                     size_t start, const Columns& cols) {
  const SmallCells& p = r.plain_small;
  const SmallCells& d = r.dimmed_small;
  if (p.bytes2) return write_small_in(r, p.bytes2, d.bytes2, line_bytes, y, cells, start, cols);
  if (p.bytes4) return write_small_in(r, p.bytes4, d.bytes4, line_bytes, y, cells, start, cols);
  return p.bytes8 && write_small_in(r, p.bytes8, d.bytes8, line_bytes, y, cells, start, cols);
}

// One screen row of the rectangle; false when a cell's lines are not known
// (the row is then the caller's to draw). `lines` is the thread's own room
// for the row's cells.
bool write_row(const CellRows& r, int row, std::vector<const uint8_t*>& lines) {
  const ViewGeometry& v = *r.view;
  const int y = v.cell_top(row), my = v.map_y(row);
  const size_t bytes = static_cast<size_t>(v.cell_width) * static_cast<size_t>(r.bytes_per_pixel);
  const int begin = r.rect.first_column, stop = r.rect.end_column;
  if (my < 0 || my >= r.map_height) {
    for (int py = 0; py < v.cell_height; ++py)
      std::memset(line_to_write(r.dest, y + py) + static_cast<size_t>(begin) * bytes,
                  r.off_map_colour, static_cast<size_t>(stop - begin) * bytes);
    return true;
  }
  // The screen columns that show map cells.
  const int first = std::clamp(-v.view_x, begin, stop);
  const Columns cols{begin, first, std::clamp(r.map_width - v.view_x, first, stop), stop};
  const size_t start = static_cast<size_t>(my) * static_cast<size_t>(r.map_width);
  const int16_t* cells = r.cells + start;

  const bool small = !r.plain_small.empty() && (!r.below->any() || !r.dimmed_small.empty()) &&
                     bytes * static_cast<size_t>(v.cell_height) <= kSmallCellBytes;
  if (small && write_small_any(r, bytes, y, cells, start, cols)) return true;
  for (int c = cols.first; c < cols.end; ++c) {
    const int mx = v.view_x + c;
    lines[c] = lines_of(r, start + static_cast<size_t>(mx), cells[mx]);
    if (!lines[c]) return false;
  }
  for (int py = 0; py < v.cell_height; ++py) {
    uint8_t* out = line_to_write(r.dest, y + py);
    const size_t at = static_cast<size_t>(py) * bytes;
    const int off = r.off_map_colour;
    switch (bytes) {
      case 2: write_line<2>(out, lines, at, cols, off); break;
      case 4: write_line<4>(out, lines, at, cols, off); break;
      case 8: write_line<8>(out, lines, at, cols, off); break;
      case 16: write_line<16>(out, lines, at, cols, off); break;
      case 32: write_line<32>(out, lines, at, cols, off); break;
      case 64: write_line<64>(out, lines, at, cols, off); break;
      case 128: write_line<128>(out, lines, at, cols, off); break;
      default: write_line_any(out, lines, at, cols, off, bytes);
    }
  }
  return true;
}

}  // namespace

bool cell_rows_usable(const CellRows& r) {
  if (!r.dest || !r.view || !r.cells || !r.below || !r.plain) return false;
  if (r.below->any() && !r.dimmed) return false;
  const ViewGeometry& v = *r.view;
  const CellRect& c = r.rect;
  if (c.first_column < 0 || c.first_row < 0 || c.end_column > v.columns || c.end_row > v.rows)
    return false;
  const int w = v.cell_left(v.columns), h = v.cell_top(v.rows);
  // Lines are written straight, so the cells must lie inside the bitmap and
  // its clipping rectangle.
  return v.usable() && is_linear_bitmap(r.dest) && r.bytes_per_pixel > 0 && w <= r.dest->w &&
         h <= r.dest->h && r.dest->cl <= 0 && r.dest->ct <= 0 && r.dest->cr >= w &&
         r.dest->cb >= h && (bitmap_color_depth(r.dest) + 7) / 8 == r.bytes_per_pixel;
}

void write_known_rows(const CellRows& r, std::vector<char>& done, int threads) {
  done.assign(static_cast<size_t>(std::max(r.view->rows, 0)), 0);
  if (!cell_rows_usable(r) || r.rect.empty()) return;
  const int first_row = r.rect.first_row, rows = r.rect.end_row - first_row;
  if (!is_memory_bitmap(r.dest)) {
    // A screen the display driver keeps: its lines one after the other, on
    // this thread.
    std::vector<const uint8_t*> lines(static_cast<size_t>(r.view->columns));
    bmp_select(r.dest);
    for (int row = first_row; row < r.rect.end_row; ++row)
      done[static_cast<size_t>(row)] = write_row(r, row, lines) ? 1 : 0;
    bmp_unwrite_line(r.dest);
    return;
  }
  // Pieces that shrink as the rows run out, each taken by whichever thread
  // is free: long runs of rows at first (which the processor streams
  // through fastest), and small ones at the end, so that a thread woken late
  // or slowed by another program leaves its rows to the others. A small
  // rectangle (the strip a scroll uncovers) is not worth waking threads for.
  const int pixels = r.rect.cells() * r.view->cell_width * r.view->cell_height;
  const int threads_used = std::clamp(pixels / kPixelsAThread, 1, std::max(threads, 1));
  std::vector<int> starts{first_row};
  for (int left = rows; left > 0;) {
    const int size = std::min(left, std::max(kFewestRowsAPiece, left / threads_used));
    starts.push_back(starts.back() + size);
    left -= size;
  }
  const int pieces = static_cast<int>(starts.size()) - 1;
  platform::run_pieces_on_kept_threads(pieces, threads_used, [&](int piece) {
    thread_local std::vector<const uint8_t*> lines;
    lines.resize(static_cast<size_t>(r.view->columns));
    for (int row = starts[static_cast<size_t>(piece)]; row < starts[static_cast<size_t>(piece) + 1];
         ++row)
      done[static_cast<size_t>(row)] = write_row(r, row, lines) ? 1 : 0;
  });
}
