#include "mapedit/fill.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mapedit/rand_sequence.h"
#include "mapedit/selection.h"
#include "model/history.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/parallel.h"

namespace {

// The fill marks the cells it has taken into the region in place, with a
// value no cell of the region's rows holds, so that it needs no memory in
// proportion to the region. -1 is never a block (multiple of 32) nor an anim
// (multiple of -16), so it is free in every layer that was built by the
// editor. Each row is checked for it when the fill first marks a cell there
// (the rows a region spans are exactly the rows it marks cells in); a row
// from a damaged file that holds -1 makes the fill undo its marks and start
// again with a value that the whole layer lacks.
constexpr int16_t kFillMark = -1;

// Room reserved for waiting spans before the fill starts; the list grows past
// it when a region needs more.
constexpr size_t kInitialSpans = 10000;

// Most of a fill's time goes into finding where runs of one value begin and
// end. The scans below try a few cells one by one, because most runs in a
// drawn map are short, and then compare eight cells at a time.
constexpr size_t kCellsTriedOneByOne = 4;

// The helpers of the fill's inner loops are inlined there whatever the
// compiler would otherwise decide; their rarer long parts are not.
#define FILL_HOT __attribute__((always_inline))
#define FILL_INLINE inline FILL_HOT

#if defined(__SSE2__)
__m128i load8(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Two bits per cell (2i and 2i + 1) set where cell i of the eight equals v.
unsigned equal_bits(const int16_t* p, __m128i v) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(load8(p), v)));
}

constexpr unsigned kAllEight = 0xFFFF;
#endif

// end_of_run's part after the cells tried one by one.
size_t end_of_long_run(const int16_t* row, size_t i, size_t end, int16_t v) {
#if defined(__SSE2__)
  const __m128i wide = _mm_set1_epi16(v);
  for (; i + 32 <= end; i += 32) {
    const __m128i all = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi16(load8(row + i), wide),
                                                    _mm_cmpeq_epi16(load8(row + i + 8), wide)),
                                      _mm_and_si128(_mm_cmpeq_epi16(load8(row + i + 16), wide),
                                                    _mm_cmpeq_epi16(load8(row + i + 24), wide)));
    if (static_cast<unsigned>(_mm_movemask_epi8(all)) != kAllEight) break;
  }
  for (; i + 8 <= end; i += 8) {
    const unsigned bits = equal_bits(row + i, wide);
    if (bits != kAllEight) return i + std::countr_zero(~bits) / 2;
  }
#endif
  for (; i < end; ++i)
    if (row[i] != v) return i;
  return end;
}

// The first column in [from, end) whose cell is not v; end when there is none.
FILL_INLINE size_t end_of_run(const int16_t* row, size_t from, size_t end, int16_t v) {
  for (size_t n = 0; n < kCellsTriedOneByOne; ++n, ++from)
    if (from >= end || row[from] != v) return from;
  return end_of_long_run(row, from, end, v);
}

// next_of's part after the cells tried one by one.
size_t next_of_far(const int16_t* row, size_t i, size_t end, int16_t v) {
#if defined(__SSE2__)
  const __m128i wide = _mm_set1_epi16(v);
  for (; i + 32 <= end; i += 32) {
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(load8(row + i), wide),
                                                  _mm_cmpeq_epi16(load8(row + i + 8), wide)),
                                     _mm_or_si128(_mm_cmpeq_epi16(load8(row + i + 16), wide),
                                                  _mm_cmpeq_epi16(load8(row + i + 24), wide)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; i + 8 <= end; i += 8) {
    const unsigned bits = equal_bits(row + i, wide);
    if (bits != 0) return i + std::countr_zero(bits) / 2;
  }
#endif
  for (; i < end; ++i)
    if (row[i] == v) return i;
  return end;
}

// The first column in [from, end) whose cell is v; end when there is none.
FILL_INLINE size_t next_of(const int16_t* row, size_t from, size_t end, int16_t v) {
  for (size_t n = 0; n < kCellsTriedOneByOne; ++n, ++from)
    if (from >= end || row[from] == v) return from;
  return next_of_far(row, from, end, v);
}

// start_of_run's part after the cells tried one by one.
size_t start_of_long_run(const int16_t* row, size_t s, int16_t v) {
#if defined(__SSE2__)
  const __m128i wide = _mm_set1_epi16(v);
  for (; s >= 8; s -= 8) {
    const unsigned differ = ~equal_bits(row + s - 8, wide) & kAllEight;
    if (differ != 0) return s - 8 + (std::bit_width(differ) - 1) / 2 + 1;
  }
#endif
  for (; s > 0; --s)
    if (row[s - 1] != v) return s;
  return 0;
}

// The first column of the run of v that ends just left of `to`: every cell
// of [result, to) is v, and the cell left of the result is not (or the
// result is 0).
FILL_INLINE size_t start_of_run(const int16_t* row, size_t to, int16_t v) {
  for (size_t n = 0; n < kCellsTriedOneByOne; ++n, --to)
    if (to == 0 || row[to - 1] != v) return to;
  return start_of_long_run(row, to, v);
}

// fill_run's part for runs longer than a few cells.
void fill_long_run(int16_t* cells, size_t count, int16_t v) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i wide = _mm_set1_epi16(v);
  for (; i + 8 <= count; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i), wide);
#endif
  for (; i < count; ++i) cells[i] = v;
}

// Cells of row[from, end) that hold v. A row is at most 32,767 cells, so
// eight 16-bit counts of one cell in eight never overflow.
uint64_t count_in_row(const int16_t* row, size_t from, size_t end, int16_t v) {
  uint64_t n = 0;
  size_t i = from;
#if defined(__SSE2__)
  const __m128i wide = _mm_set1_epi16(v);
  __m128i counts = _mm_setzero_si128();
  for (; i + 8 <= end; i += 8) {
    const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    counts = _mm_sub_epi16(counts, _mm_cmpeq_epi16(cells, wide));  // each match is -1
  }
  alignas(16) uint16_t lanes[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), counts);
  for (const uint16_t lane : lanes) n += lane;
#endif
  for (; i < end; ++i) n += row[i] == v;
  return n;
}

// Writes v into `count` cells; runs of a few cells are written one by one.
FILL_INLINE void fill_run(int16_t* cells, size_t count, int16_t v) {
  if (count > kCellsTriedOneByOne)
    fill_long_run(cells, count, v);
  else
    for (size_t i = 0; i < count; ++i) cells[i] = v;
}

// Gives every cell of row[from, end) that holds `mark` the value `value`.
void replace_in_row(int16_t* row, size_t from, size_t end, int16_t mark, int16_t value) {
  size_t i = from;
#if defined(__SSE2__)
  const __m128i wide_mark = _mm_set1_epi16(mark);
  const __m128i wide_value = _mm_set1_epi16(value);
  for (; i + 8 <= end; i += 8) {
    const __m128i cells = load8(row + i);
    const __m128i hit = _mm_cmpeq_epi16(cells, wide_mark);
    if (_mm_movemask_epi8(hit) == 0) continue;
    const __m128i out = _mm_or_si128(_mm_andnot_si128(hit, cells), _mm_and_si128(hit, wide_value));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), out);
  }
#endif
  for (; i < end; ++i)
    if (row[i] == mark) row[i] = value;
}

// Gives every cell of row[from, end) that holds `mark` the value
// values[column - from].
void replace_in_row_from(int16_t* row, size_t from, size_t end, int16_t mark,
                         const int16_t* values) {
  size_t i = from;
#if defined(__SSE2__)
  const __m128i wide_mark = _mm_set1_epi16(mark);
  for (; i + 8 <= end; i += 8) {
    const __m128i cells = load8(row + i);
    const __m128i hit = _mm_cmpeq_epi16(cells, wide_mark);
    if (_mm_movemask_epi8(hit) == 0) continue;
    const __m128i out =
        _mm_or_si128(_mm_andnot_si128(hit, cells), _mm_and_si128(hit, load8(values + (i - from))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), out);
  }
#endif
  for (; i < end; ++i)
    if (row[i] == mark) row[i] = values[i - from];
}

// A run of marked cells of one row whose neighbour rows are still to be
// scanned, and the span it was found from. That span's cells in the
// neighbour row it lies in are marked already, so that row is scanned only
// where this run reaches past them. Map sizes are 16-bit, so are these.
struct FillSpan {
  int16_t start;  // first column
  int16_t end;    // the column just right of the last
  int16_t row;
  int16_t parent_side;   // -1: found from the row above, 1: from the row below, 0: the first
  int16_t parent_start;  // the finding span's columns
  int16_t parent_end;
};

// The waiting spans: a stack that grows as a region needs, in blocks that
// stay where they are (growing copies nothing), and that says so when it
// cannot grow.
class SpanStack {
 public:
  // Makes room for the first `n` spans.
  bool reserve(size_t n) {
    while (blocks_.size() * kBlockSpans < n)
      if (!add_block()) return false;
    return true;
  }
  // False, and nothing pushed, when there is no memory for one more.
  FILL_INLINE bool push(const FillSpan& span) {
    if (top_ == kBlockSpans) {
      if (used_ == blocks_.size() && !add_block()) return false;
      block_ = blocks_[used_++].get();
      top_ = 0;
    }
    block_[top_++] = span;
    ++size_;
    return true;
  }
  // The span pushed last; only when there is one.
  FILL_INLINE FillSpan pop() {
    if (top_ == 0) {
      block_ = blocks_[--used_ - 1].get();
      top_ = kBlockSpans;
    }
    --size_;
    return block_[--top_];
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void release() {
    blocks_.clear();
    block_ = nullptr;
    used_ = size_ = 0;
    top_ = kBlockSpans;
  }

 private:
  static constexpr size_t kBlockSpans = size_t{1} << 16;

  bool add_block() {
    std::unique_ptr<FillSpan[]> block(new (std::nothrow) FillSpan[kBlockSpans]);
    if (!block) return false;
    try {
      blocks_.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  std::vector<std::unique_ptr<FillSpan[]>> blocks_;
  FillSpan* block_ = nullptr;  // the last block in use
  size_t used_ = 0;            // blocks holding spans; the last holds the top
  size_t top_ = kBlockSpans;   // spans in the last block in use
  size_t size_ = 0;
};

struct FillJob {
  int16_t* cells = nullptr;
  int width = 0;
  int height = 0;
  int16_t target = 0;
  int16_t mark = kFillMark;
  SpanStack pending;
  size_t span_limit = kNoSpanLimit;
  // Rows checked to hold no cell of the mark value before the fill marked
  // cells there; none when the mark was chosen absent from the whole layer.
  std::unique_ptr<bool[]> row_checked;
  size_t peak = 0;
  bool abandoned = false;
  bool mark_in_layer = false;  // a row to be marked held the mark value
  // Bounds of the marked cells, so that the final rewrite visits only them.
  int min_col = 0, max_col = -1, min_row = 0, max_row = -1;

  int16_t* row(int y) const { return cells + static_cast<size_t>(y) * width; }
};

// A value absent from the whole layer to mark the region with, for a layer
// that holds -1; false when the layer holds every 16-bit value. The values
// that are never stored cells (odd negatives) are tried first, then any
// other.
bool choose_mark(const int16_t* cells, size_t count, int16_t& mark) {
  std::vector<bool> present(65536, false);
  for (size_t i = 0; i < count; ++i) present[static_cast<uint16_t>(cells[i])] = true;
  for (int v = -1; v >= -32767; v -= 2) {
    if (!present[static_cast<uint16_t>(v)]) {
      mark = static_cast<int16_t>(v);
      return true;
    }
  }
  for (int v = 0; v < 65536; ++v) {
    if (!present[v]) {
      mark = static_cast<int16_t>(static_cast<uint16_t>(v));
      return true;
    }
  }
  return false;
}

// Marks the region of target cells around (x, y). Runs are found left to
// right in each neighbour row and put on the waiting list, which is worked
// from its end. Each run is marked as it is found, so that no later scan
// takes it again. In the row of the span a run was found from, that span's
// columns are all marked already: the run's scan of that row skips them,
// and finds the runs left of them before those right of them, as a full
// scan would. Sets job.abandoned when the list cannot take a run, or when a
// row to be marked holds the mark value (job.mark_in_layer); the run is then
// left unmarked.
//
// One loop with everything in locals: a region of narrow passages puts
// millions of one-cell runs through it.
void flood(FillJob& job, int x, int y) {
  int16_t* const cells = job.cells;
  const size_t width = static_cast<size_t>(job.width);
  const int height = job.height;
  const int16_t target = job.target;
  const int16_t mark = job.mark;
  SpanStack& pending = job.pending;
  const size_t span_limit = job.span_limit;
  bool* const row_checked = job.row_checked.get();
  size_t peak = 0;
  bool abandoned = false;
  int min_col = static_cast<int>(width), max_col = -1, min_row = height, max_row = -1;

  // True when the fill may mark cells in row y: the row holds no cell of
  // the mark value, or has been checked before.
  const auto may_mark = [&](int y) FILL_HOT {
    if (!row_checked || row_checked[y]) return true;
    const int16_t* row = cells + static_cast<size_t>(y) * width;
    if (next_of(row, 0, width, mark) < width) {
      job.mark_in_layer = true;
      return false;
    }
    row_checked[y] = true;
    return true;
  };

  // Puts the run [start, end) of row y, found from `parent` on row
  // y + parent_side, on the list and marks it.
  const auto take = [&](size_t start, size_t end, int row, const FillSpan& parent,
                        int parent_side) FILL_HOT {
    if (!may_mark(row) || pending.size() >= span_limit ||
        !pending.push(FillSpan{static_cast<int16_t>(start), static_cast<int16_t>(end),
                               static_cast<int16_t>(row), static_cast<int16_t>(parent_side),
                               parent.start, parent.end})) {
      abandoned = true;
      return;
    }
    peak = std::max(peak, pending.size());
    fill_run(cells + static_cast<size_t>(row) * width + start, end - start, mark);
    min_col = std::min(min_col, static_cast<int>(start));
    max_col = std::max(max_col, static_cast<int>(end) - 1);
    min_row = std::min(min_row, row);
    max_row = std::max(max_row, row);
  };

  // Takes every run of target cells in row y that touches columns
  // [first, end) into the region, left to right. A run may reach left of
  // `first` only when it starts there: anywhere else the cell left of it
  // has just been seen not to be a target cell.
  const auto scan = [&](const FillSpan& span, int y, size_t first, size_t end) FILL_HOT {
    const int16_t* row = cells + static_cast<size_t>(y) * width;
    for (size_t i = next_of(row, first, end, target); i < end; i = next_of(row, i, end, target)) {
      const size_t run_start = i == first ? start_of_run(row, i, target) : i;
      const size_t run_end = end_of_run(row, i + 1, width, target);
      take(run_start, run_end, y, span, span.row - y);
      if (abandoned) return;
      // The cell at run_end is no target cell (or lies past the row).
      i = run_end + 1;
      if (i >= end) break;
    }
  };

  const int16_t* start_row = cells + static_cast<size_t>(y) * width;
  const FillSpan none{0, 0, 0, 0, 0, 0};
  take(start_of_run(start_row, x, target), end_of_run(start_row, x + 1, width, target), y, none, 0);
  while (!pending.empty() && !abandoned) {
    FillSpan span = pending.pop();
    const size_t first = static_cast<size_t>(span.start);
    const size_t end = static_cast<size_t>(span.end);
    // A passage as wide as the span, straight on: while the span lies within
    // the one it was found from, the row behind it holds nothing new; when
    // the row ahead holds a run of exactly the span's columns, that run is
    // the only one found, and the list would hand it back at once. It is
    // marked and followed here instead. It would wait in the place of the
    // span just taken off the list, so neither the count of waiting spans
    // nor its peak changes.
    if (span.parent_side != 0 && span.start >= span.parent_start && span.end <= span.parent_end) {
      const int ahead = -span.parent_side;
      const int rows_ahead = ahead > 0 ? height - 1 - span.row : span.row;
      const ptrdiff_t stride = ahead * static_cast<ptrdiff_t>(width);
      int16_t* row = cells + static_cast<size_t>(span.row) * width;
      int walked = 0;
      // The cell ahead of a passage one cell wide is no target cell, or
      // there is no row ahead: nothing is left to scan for the span.
      bool dead_end = false;
      if (end == first + 1 && first > 0 && end < width) {
        // A passage one cell wide between others, as mazes and corridors
        // have: three cells to look at per row.
        dead_end = true;
        while (walked < rows_ahead) {
          row += stride;
          if (row[first] != target) break;
          if (row[first - 1] == target || row[end] == target) {
            dead_end = false;
            break;
          }
          if (!may_mark(span.row + (walked + 1) * ahead)) {
            abandoned = true;
            break;
          }
          row[first] = mark;
          ++walked;
        }
      } else {
        while (walked < rows_ahead) {
          row += stride;
          if (first > 0 && row[first - 1] == target) break;
          if (end_of_run(row, first, width, target) != end) break;
          if (!may_mark(span.row + (walked + 1) * ahead)) {
            abandoned = true;
            break;
          }
          fill_run(row + first, end - first, mark);
          ++walked;
        }
      }
      if (abandoned) break;
      if (walked > 0) {
        span.row = static_cast<int16_t>(span.row + walked * ahead);
        min_row = std::min(min_row, static_cast<int>(span.row));
        max_row = std::max(max_row, static_cast<int>(span.row));
        span.parent_start = span.start;
        span.parent_end = span.end;
      }
      if (dead_end) continue;
    }
    for (const int side : {-1, 1}) {
      const int row = span.row + side;
      if (row < 0 || row >= height || abandoned) continue;
      if (side != span.parent_side) {
        scan(span, row, first, end);
        continue;
      }
      const size_t skip_first = std::max(first, static_cast<size_t>(span.parent_start));
      const size_t skip_end = std::min(end, static_cast<size_t>(span.parent_end));
      if (skip_first >= skip_end) {
        scan(span, row, first, end);
        continue;
      }
      if (first < skip_first) scan(span, row, first, skip_first);
      if (skip_end < end && !abandoned) scan(span, row, skip_end, end);
    }
  }

  job.peak = peak;
  job.abandoned = abandoned;
  job.min_col = min_col;
  job.max_col = max_col;
  job.min_row = min_row;
  job.max_row = max_row;
}

// Gives every marked cell `value`.
void rewrite_marks(FillJob& job, int16_t value) {
  for (int cy = job.min_row; cy <= job.max_row; ++cy)
    replace_in_row(job.row(cy), job.min_col, job.max_col + 1, job.mark, value);
}

int wrap(int v, int n) { return ((v % n) + n) % n; }

// Cells of brush rows laid out once along the marked columns, beyond which
// a pattern fill walks each row cell by cell instead.
constexpr size_t kLaidOutPatternCells = size_t{1} << 20;

// The brush (w x h cells) tiled over the marked cells with its top-left cell
// on (x, y). Each brush row is laid out once along the marked columns (a
// pattern pointer and a running column, no division per cell), and every
// map row then takes its marked cells from the laid-out row it falls on.
void rewrite_marks_with_pattern(FillJob& job, const int16_t* pattern, int w, int h, int x, int y) {
  const size_t columns = static_cast<size_t>(job.max_col - job.min_col + 1);
  const int first_column = wrap(job.min_col - x, w);
  int brush_row = wrap(job.min_row - y, h);
  std::unique_ptr<int16_t[]> laid_out;
  if (columns * static_cast<size_t>(h) <= kLaidOutPatternCells)
    laid_out.reset(new (std::nothrow) int16_t[columns * static_cast<size_t>(h)]);
  if (laid_out) {
    for (int r = 0; r < h; ++r) {
      const int16_t* source = pattern + static_cast<size_t>(r) * w;
      int16_t* out = laid_out.get() + static_cast<size_t>(r) * columns;
      int c = first_column;
      for (size_t j = 0; j < columns; ++j) {
        out[j] = source[c];
        if (++c == w) c = 0;
      }
    }
  }
  for (int cy = job.min_row; cy <= job.max_row; ++cy) {
    int16_t* row = job.row(cy);
    if (laid_out) {
      replace_in_row_from(row, job.min_col, job.max_col + 1, job.mark,
                          laid_out.get() + static_cast<size_t>(brush_row) * columns);
    } else {
      const int16_t* source = pattern + static_cast<size_t>(brush_row) * w;
      int c = first_column;
      for (int cx = job.min_col; cx <= job.max_col; ++cx) {
        if (row[cx] == job.mark) row[cx] = source[c];
        if (++c == w) c = 0;
      }
    }
    if (++brush_row == h) brush_row = 0;
  }
}

// Marked cells a thread of the scattered fill takes on at least; fewer in
// all are drawn on the caller's thread alone.
constexpr uint64_t kScatterMarksPerThread = 1 << 15;
// Marked cells in a stretch of rows that a thread takes at a time; a jump
// of the numbers to a stretch's start costs about as much as drawing a few
// thousand.
constexpr uint64_t kScatterMarksPerStretch = 1 << 18;

// Marked cells whose numbers are drawn at a time, into a buffer on the stack:
// the rewrite takes no memory once it has begun writing.
constexpr size_t kScatterMarksPerDraw = 2048;

// The marked cells of rows first..end - 1, before[r - first] of them in the
// rows above row r (before[] runs to end - first), each given the brush cell
// at the next two numbers that draw(out, n) puts out: its column, then its
// row. A row's numbers are drawn at once, or in runs of
// kScatterMarksPerDraw marks in a long row.
template <typename Draw>
void scatter_rows(const FillJob& job, const int16_t* pattern, int w, int h, int first, int end,
                  const uint64_t* before, Draw&& draw) {
  const RandModulus columns(w);
  const RandModulus rows(h);
  const size_t row_end = static_cast<size_t>(job.max_col) + 1;
  const int16_t mark = job.mark;
  uint32_t numbers[2 * kScatterMarksPerDraw];
  for (int cy = first; cy < end; ++cy) {
    int16_t* row = job.row(cy);
    size_t i = static_cast<size_t>(job.min_col);
    for (uint64_t left = before[cy - first + 1] - before[cy - first]; left > 0;) {
      const size_t marks = static_cast<size_t>(std::min<uint64_t>(left, kScatterMarksPerDraw));
      left -= marks;
      draw(numbers, 2 * marks);
      const uint32_t* number = numbers;
      for (size_t k = 0; k < marks; ++k, ++i, number += 2) {
        if (row[i] != mark) {
          i = next_of(row, i, row_end, mark);
          if (i >= row_end) {  // the row holds the marks counted: never
            left = 0;
            break;
          }
        }
        const uint32_t column = columns.of(number[0]);
        const uint32_t brush_row = rows.of(number[1]);
        row[i] = pattern[brush_row * static_cast<uint32_t>(w) + column];
      }
    }
  }
}

// Gives each marked cell, row by row from the top and each row from the
// left, the brush cell at column rand() mod w and row rand() mod h, the two
// numbers in that order; a seed therefore always gives the same picture.
// The numbers are rand()'s, drawn from its state taken over (rand_sequence.h)
// where that can be done, and then, on a large region, the rows are shared
// between threads, each starting where the numbers of the rows above it end.
// All the memory it needs is taken before the first cell is written (the
// threads' too, in run_pieces), so that running out of it leaves every mark
// in place for the caller to undo.
void rewrite_marks_scattered(FillJob& job, const int16_t* pattern, int w, int h) {
  const int first = job.min_row, rows = job.max_row - job.min_row + 1;
  // before[r]: marked cells in the rows above first + r.
  std::vector<uint64_t> before(static_cast<size_t>(rows) + 1, 0);
  RandTakeover takeover;
  const int most = takeover.ok() ? platform::usable_processors(16) : 1;
  const uint64_t cells = uint64_t(rows) * uint64_t(job.max_col - job.min_col + 1);
  const int counters =
      static_cast<int>(std::clamp<uint64_t>(cells / kScatterMarksPerThread, 1, most));
  platform::run_pieces(counters, [&](int k) {
    for (int r = rows * k / counters; r < rows * (k + 1) / counters; ++r)
      before[r + 1] = count_in_row(job.row(first + r), job.min_col, job.max_col + 1, job.mark);
  });
  for (int r = 0; r < rows; ++r) before[r + 1] += before[r];
  const uint64_t total = before[rows];
  if (!takeover.ok()) {
    scatter_rows(job, pattern, w, h, first, first + rows, before.data(), [](uint32_t* out, size_t n) {
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint32_t>(std::rand());
    });
    return;
  }
  // Stretches of rows of about the same number of marks, taken by the
  // threads as each is done with the last, so that a slower processor
  // takes fewer. Stretch k starts at the first row with at least k/stretches
  // of the marks above it.
  const int stretches =
      static_cast<int>(std::clamp<uint64_t>(total / kScatterMarksPerStretch, 1, 4096));
  std::vector<int> starts(static_cast<size_t>(stretches) + 1, rows);
  for (int k = 1; k < stretches; ++k)
    starts[k] = static_cast<int>(
        std::lower_bound(before.begin(), before.end() - 1, total * k / stretches) -
        before.begin());
  starts[0] = 0;
  const int threads = std::clamp(static_cast<int>(total / kScatterMarksPerThread), 1,
                                 std::min(most, stretches));
  std::atomic<int> next_stretch{0};
  platform::run_pieces(threads, [&](int) {
    for (int k; (k = next_stretch.fetch_add(1)) < stretches;) {
      RandSequence numbers = takeover.sequence();
      numbers.skip(2 * before[starts[k]]);
      scatter_rows(job, pattern, w, h, first + starts[k], first + starts[k + 1],
                   before.data() + starts[k],
                   [&numbers](uint32_t* out, size_t n) { numbers.draw(out, n); });
    }
  });
  takeover.drawn(2 * total);
}

// Writes the final values into all marked cells, (x, y) being the start cell.
void replace_marks(FillJob& job, int x, int y, bool scatter) {
  const int k = project.current_brush;
  if (k < 1 || k > kBrushSlots) {
    rewrite_marks(job, fill_cell_value());
    return;
  }
  const BrushBuffer& brush = project.brushes[k];
  const int w = brush_width(brush);
  const int h = brush_height(brush);
  if (w <= 0 || h <= 0) {
    // A slot without cells to pick from: the selection falls back to
    // block 0, which is what every marked cell becomes.
    project.current_brush = 0;
    project.current_anim = -1;
    project.current_block = 0;
    rewrite_marks(job, 0);
    return;
  }
  const int16_t* pattern = brush_cells(brush);
  if (scatter)
    rewrite_marks_scattered(job, pattern, w, h);
  else
    rewrite_marks_with_pattern(job, pattern, w, h, x, y);
}

// Sets up a fill of the current layer from (x, y); false without memory for
// the waiting spans.
bool prepare_job(FillJob& job, int x, int y, size_t span_limit) {
  job.cells = project.current_cells();
  job.width = project.map_width;
  job.height = project.map_height;
  job.span_limit = span_limit;
  job.target = job.row(y)[x];
  return job.pending.reserve(kInitialSpans);
}

}  // namespace

FillResult fill_area(int x, int y, bool scatter, size_t span_limit) {
  FillResult result;
  if (!project.current_cells() || project.map_width <= 0 || project.map_height <= 0) return result;
  if (x < 0 || x >= project.map_width || y < 0 || y >= project.map_height) return result;
  const int k = project.current_brush;
  const bool plain = k < 1 || k > kBrushSlots;
  if (plain && !selection_fits_a_cell()) return result;

  FillJob job;
  if (!prepare_job(job, x, y, span_limit)) return result;
  bool flooded = false;
  if (job.target != kFillMark) {
    job.row_checked.reset(new (std::nothrow) bool[job.height]());
    if (!job.row_checked) return result;
    flood(job, x, y);
    flooded = !job.mark_in_layer;
    if (!flooded) {
      // Every marked cell lies in a row that held no -1 before: they are all
      // the fill's own.
      rewrite_marks(job, job.target);
      job = FillJob{};
      if (!prepare_job(job, x, y, span_limit)) return result;
    }
  }
  if (!flooded) {
    if (!choose_mark(job.cells, layer_cell_count(), job.mark)) return result;
    flood(job, x, y);
  }
  result.peak_pending_spans = job.peak;
  job.pending.release();
  job.row_checked.reset();

  if (job.abandoned) {
    // Every marked cell held the target before, so this restores the layer.
    rewrite_marks(job, job.target);
    return result;
  }
  // Every marked cell held the target: what the region was, for undo.
  history().note_marked_cells(
      project.current_layer,
      {job.min_col, job.min_row, job.max_col - job.min_col + 1, job.max_row - job.min_row + 1},
      job.mark, job.target);
  try {
    replace_marks(job, x, y, scatter);
  } catch (const std::bad_alloc&) {
    // Out of memory before the first marked cell took its new value: the
    // layer is put back as it was, and the caller is told.
    rewrite_marks(job, job.target);
    throw;
  }
  result.filled = true;
  return result;
}

#undef FILL_INLINE
#undef FILL_HOT
