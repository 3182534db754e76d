#include "draw/cell_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "draw/block_cache.h"
#include "platform/parallel.h"

static_assert(std::endian::native == std::endian::little,
              "the small cells' bytes are taken from the low end of their value");

namespace {

constexpr int kPiecesAThread = 8;

// The address of line y of the destination for writing: a memory bitmap's
// own line, or what the bitmap's driver hands out for it (a screen that is
// not plain memory sends a line on to the display when the next one is
// asked for, so lines are asked for one after the other).
uint8_t* line_to_write(BITMAP* dest, int y) {
  return is_memory_bitmap(dest) ? dest->line[y]
                                : reinterpret_cast<uint8_t*>(bmp_write_line(dest, y));
}

// One line of a row of cells: the screen columns before `first` and from
// `end` off the map, the cells between from their lines `at` bytes in. A
// cell's lines are short (4 bytes for a cell of two pixels at 16 bits):
// copies of a length fixed here are a few plain moves instead of a call.
template <size_t Bytes>
void write_line(uint8_t* out, const std::vector<const uint8_t*>& lines, size_t at, int first,
                int end, int columns, int off_map) {
  std::memset(out, off_map, static_cast<size_t>(first) * Bytes);
  for (int c = first; c < end; ++c) std::memcpy(out + c * Bytes, lines[c] + at, Bytes);
  std::memset(out + static_cast<size_t>(end) * Bytes, off_map,
              static_cast<size_t>(columns - end) * Bytes);
}

void write_line_any(uint8_t* out, const std::vector<const uint8_t*>& lines, size_t at, int first,
                    int end, int columns, int off_map, size_t bytes) {
  std::memset(out, off_map, static_cast<size_t>(first) * bytes);
  for (int c = first; c < end; ++c) std::memcpy(out + c * bytes, lines[c] + at, bytes);
  std::memset(out + static_cast<size_t>(end) * bytes, off_map,
              static_cast<size_t>(columns - end) * bytes);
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
// read and one write a cell, the tightest loop there is.
template <typename Bytes, size_t LineBytes, bool OneLine, bool Below>
void write_small_line(const CellRows& r, const Bytes* plain, const Bytes* dimmed, uint8_t* out,
                      size_t at, const int16_t* cells, size_t start, int first, int end) {
  const LayersBelow& below = *r.below;
  const int view_x = r.view->view_x;
  const unsigned shift = static_cast<unsigned>(8 * at);
  for (int c = first; c < end; ++c) {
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
  }
}

template <typename Bytes, size_t LineBytes>
void write_small(const CellRows& r, const Bytes* plain, const Bytes* dimmed, int y,
                 const int16_t* cells, size_t start, int first, int end) {
  const int lines = r.view->cell_height;
  for (int py = 0; py < lines; ++py) {
    uint8_t* out = line_to_write(r.dest, y + py);
    const size_t at = static_cast<size_t>(py) * LineBytes;
    const bool below = r.below->any();
    if (lines == 1 && below)
      write_small_line<Bytes, LineBytes, true, true>(r, plain, dimmed, out, at, cells, start,
                                                     first, end);
    else if (lines == 1)
      write_small_line<Bytes, LineBytes, true, false>(r, plain, dimmed, out, at, cells, start,
                                                      first, end);
    else if (below)
      write_small_line<Bytes, LineBytes, false, true>(r, plain, dimmed, out, at, cells, start,
                                                      first, end);
    else
      write_small_line<Bytes, LineBytes, false, false>(r, plain, dimmed, out, at, cells, start,
                                                       first, end);
    std::memset(out, r.off_map_colour, static_cast<size_t>(first) * LineBytes);
    std::memset(out + static_cast<size_t>(end) * LineBytes, r.off_map_colour,
                static_cast<size_t>(r.view->columns - end) * LineBytes);
  }
}

// The small cells' line lengths that fit the table their pictures are in;
// false for another length, which then goes through the lines.
template <typename Bytes, size_t LineBytes>
bool write_small_if(const CellRows& r, const Bytes* plain, const Bytes* dimmed, size_t line_bytes,
                    int y, const int16_t* cells, size_t start, int first, int end) {
  if constexpr (LineBytes <= sizeof(Bytes)) {
    if (line_bytes != LineBytes) return false;
    write_small<Bytes, LineBytes>(r, plain, dimmed, y, cells, start, first, end);
    return true;
  } else {
    return false;
  }
}

template <typename Bytes>
bool write_small_in(const CellRows& r, const Bytes* plain, const Bytes* dimmed, size_t line_bytes,
                    int y, const int16_t* cells, size_t start, int first, int end) {
  return write_small_if<Bytes, 1>(r, plain, dimmed, line_bytes, y, cells, start, first, end) ||
         write_small_if<Bytes, 2>(r, plain, dimmed, line_bytes, y, cells, start, first, end) ||
         write_small_if<Bytes, 3>(r, plain, dimmed, line_bytes, y, cells, start, first, end) ||
         write_small_if<Bytes, 4>(r, plain, dimmed, line_bytes, y, cells, start, first, end) ||
         write_small_if<Bytes, 6>(r, plain, dimmed, line_bytes, y, cells, start, first, end) ||
         write_small_if<Bytes, 8>(r, plain, dimmed, line_bytes, y, cells, start, first, end);
}

bool write_small_any(const CellRows& r, size_t line_bytes, int y, const int16_t* cells,
                     size_t start, int first, int end) {
  const SmallCells& p = r.plain_small;
  const SmallCells& d = r.dimmed_small;
  if (p.bytes2) return write_small_in(r, p.bytes2, d.bytes2, line_bytes, y, cells, start, first, end);
  if (p.bytes4) return write_small_in(r, p.bytes4, d.bytes4, line_bytes, y, cells, start, first, end);
  return p.bytes8 && write_small_in(r, p.bytes8, d.bytes8, line_bytes, y, cells, start, first, end);
}

// One screen row; false when a cell's lines are not known (the row is then
// the caller's to draw). `lines` is the thread's own room for the row's
// cells.
bool write_row(const CellRows& r, int row, std::vector<const uint8_t*>& lines) {
  const ViewGeometry& v = *r.view;
  const int y = v.cell_top(row), my = v.map_y(row);
  const size_t bytes = static_cast<size_t>(v.cell_width) * static_cast<size_t>(r.bytes_per_pixel);
  const size_t row_bytes = static_cast<size_t>(v.columns) * bytes;
  if (my < 0 || my >= r.map_height) {
    for (int py = 0; py < v.cell_height; ++py)
      std::memset(line_to_write(r.dest, y + py), r.off_map_colour, row_bytes);
    return true;
  }
  // The screen columns that show map cells.
  const int first = std::clamp(-v.view_x, 0, v.columns);
  const int end = std::clamp(r.map_width - v.view_x, first, v.columns);
  const size_t start = static_cast<size_t>(my) * static_cast<size_t>(r.map_width);
  const int16_t* cells = r.cells + start;

  const bool small = !r.plain_small.empty() && (!r.below->any() || !r.dimmed_small.empty()) &&
                     bytes * static_cast<size_t>(v.cell_height) <= kSmallCellBytes;
  if (small && write_small_any(r, bytes, y, cells, start, first, end)) return true;
  for (int c = first; c < end; ++c) {
    const int mx = v.view_x + c;
    lines[c] = lines_of(r, start + static_cast<size_t>(mx), cells[mx]);
    if (!lines[c]) return false;
  }
  for (int py = 0; py < v.cell_height; ++py) {
    uint8_t* out = line_to_write(r.dest, y + py);
    const size_t at = static_cast<size_t>(py) * bytes;
    const int off = r.off_map_colour, columns = v.columns;
    switch (bytes) {
      case 2: write_line<2>(out, lines, at, first, end, columns, off); break;
      case 4: write_line<4>(out, lines, at, first, end, columns, off); break;
      case 8: write_line<8>(out, lines, at, first, end, columns, off); break;
      case 16: write_line<16>(out, lines, at, first, end, columns, off); break;
      case 32: write_line<32>(out, lines, at, first, end, columns, off); break;
      case 64: write_line<64>(out, lines, at, first, end, columns, off); break;
      case 128: write_line<128>(out, lines, at, first, end, columns, off); break;
      default: write_line_any(out, lines, at, first, end, columns, off, bytes);
    }
  }
  return true;
}

}  // namespace

bool cell_rows_usable(const CellRows& r) {
  if (!r.dest || !r.view || !r.cells || !r.below || !r.plain) return false;
  if (r.below->any() && !r.dimmed) return false;
  const ViewGeometry& v = *r.view;
  const int w = v.cell_left(v.columns), h = v.cell_top(v.rows);
  // Lines are written straight, so the cells must lie inside the bitmap and
  // its clipping rectangle.
  return v.usable() && is_linear_bitmap(r.dest) && r.bytes_per_pixel > 0 && w <= r.dest->w &&
         h <= r.dest->h && r.dest->cl <= 0 && r.dest->ct <= 0 && r.dest->cr >= w &&
         r.dest->cb >= h && (bitmap_color_depth(r.dest) + 7) / 8 == r.bytes_per_pixel;
}

void write_known_rows(const CellRows& r, std::vector<char>& done, int threads) {
  const int rows = r.view->rows;
  done.assign(static_cast<size_t>(std::max(rows, 0)), 0);
  if (!cell_rows_usable(r) || rows <= 0) return;
  if (!is_memory_bitmap(r.dest)) {
    // A screen the display driver keeps: its lines one after the other, on
    // this thread.
    std::vector<const uint8_t*> lines(static_cast<size_t>(r.view->columns));
    bmp_select(r.dest);
    for (int row = 0; row < rows; ++row)
      done[static_cast<size_t>(row)] = write_row(r, row, lines) ? 1 : 0;
    bmp_unwrite_line(r.dest);
    return;
  }
  // Several pieces a thread, each taken by whichever thread is free, so
  // that a thread woken late or slowed by another program leaves its rows to
  // the others.
  const int threads_used = std::max(threads, 1);
  const int pieces = std::clamp(threads_used * kPiecesAThread, 1, rows);
  platform::run_pieces_on_kept_threads(pieces, threads_used, [&](int piece) {
    thread_local std::vector<const uint8_t*> lines;
    lines.resize(static_cast<size_t>(r.view->columns));
    for (int row = rows * piece / pieces; row < rows * (piece + 1) / pieces; ++row)
      done[static_cast<size_t>(row)] = write_row(r, row, lines) ? 1 : 0;
  });
}
