#include "mapedit/fill.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "mapedit/selection.h"
#include "model/project.h"
#include "model/records.h"

namespace {

// The fill marks the cells it has taken into the region in place, with a
// value no cell of the layer holds, so that it needs no memory in proportion
// to the region. -1 is never a block (multiple of 32) nor an anim (multiple
// of -16), so it is free in every layer that was built by the editor.
constexpr int16_t kFillMark = -1;

// Room reserved for waiting spans before the fill starts; the list grows past
// it when a region needs more.
constexpr size_t kInitialSpans = 10000;

// A run of marked cells of one row whose neighbour rows are still to be
// scanned.
struct FillSpan {
  int32_t start;
  int32_t length;
  int32_t row;
};

struct FillJob {
  int16_t* cells = nullptr;
  int width = 0;
  int height = 0;
  int16_t target = 0;
  int16_t mark = kFillMark;
  std::vector<FillSpan> pending;
  size_t span_limit = kNoSpanLimit;
  size_t peak = 0;
  bool abandoned = false;
  // Bounds of the marked cells, so that the final rewrite visits only them.
  int min_col = 0, max_col = -1, min_row = 0, max_row = -1;
};

// True when the layer holds `value` anywhere. Written as a branch-free
// reduction over blocks so that the compiler vectorises it; it runs before
// every fill over the whole layer.
bool layer_holds(const int16_t* cells, size_t count, int16_t value) {
  constexpr size_t kBlock = 4096;
  for (size_t base = 0; base < count; base += kBlock) {
    const size_t end = std::min(count, base + kBlock);
    int hit = 0;
    for (size_t i = base; i < end; ++i) hit |= cells[i] == value;
    if (hit) return true;
  }
  return false;
}

// A value absent from the layer to mark the region with; false when the
// layer holds every 16-bit value. Only a layer read from a damaged file holds
// -1; for it the values that are never stored cells (odd negatives) are
// tried first, then any other.
bool choose_mark(const int16_t* cells, size_t count, int16_t& mark) {
  if (!layer_holds(cells, count, kFillMark)) {
    mark = kFillMark;
    return true;
  }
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

// Writes the mark into the span's cells and widens the marked bounds.
void mark_span(FillJob& job, const FillSpan& span) {
  int16_t* row = job.cells + static_cast<size_t>(span.row) * job.width;
  std::fill(row + span.start, row + span.start + span.length, job.mark);
  job.min_col = std::min(job.min_col, span.start);
  job.max_col = std::max(job.max_col, span.start + span.length - 1);
  job.min_row = std::min(job.min_row, span.row);
  job.max_row = std::max(job.max_row, span.row);
}

// Finds the run of target cells through (x, y), marks it and puts it on the
// waiting list. Returns the column just right of the run, or x + 1 when
// (x, y) is no target cell. Sets job.abandoned when the list cannot take the
// run (the run is then left unmarked).
int add_span(FillJob& job, int x, int y) {
  if (x < 0 || x >= job.width || y < 0 || y >= job.height) return x + 1;
  const int16_t* row = job.cells + static_cast<size_t>(y) * job.width;
  if (row[x] != job.target) return x + 1;
  int start = x;
  while (start > 0 && row[start - 1] == job.target) --start;
  int end = x + 1;
  while (end < job.width && row[end] == job.target) ++end;

  if (job.pending.size() >= job.span_limit) {
    job.abandoned = true;
    return end;
  }
  const FillSpan span{start, end - start, y};
  try {
    job.pending.push_back(span);
  } catch (const std::bad_alloc&) {
    job.abandoned = true;
    return end;
  }
  job.peak = std::max(job.peak, job.pending.size());
  mark_span(job, span);
  return end;
}

// Takes every run of target cells in `row` that touches columns
// [start, start + length) into the region.
void scan_row(FillJob& job, const FillSpan& span, int row) {
  if (row < 0 || row >= job.height) return;
  const int16_t* cells = job.cells + static_cast<size_t>(row) * job.width;
  const int end = span.start + span.length;
  for (int i = span.start; i < end && !job.abandoned;) {
    if (cells[i] != job.target) {
      ++i;
      continue;
    }
    i = add_span(job, i, row);
  }
}

// Gives every marked cell `value`; the visit of the marked bounds row by row
// is the order a scatter fill draws its random numbers in.
template <typename CellValue>
void rewrite_marks(FillJob& job, CellValue&& value) {
  for (int cy = job.min_row; cy <= job.max_row; ++cy) {
    int16_t* row = job.cells + static_cast<size_t>(cy) * job.width;
    for (int cx = job.min_col; cx <= job.max_col; ++cx)
      if (row[cx] == job.mark) row[cx] = value(cx, cy);
  }
}

// Writes the final values into all marked cells, (x, y) being the start cell.
void replace_marks(FillJob& job, int x, int y, bool scatter) {
  const int k = project.current_brush;
  if (k < 1 || k > kBrushSlots) {
    const int16_t value = fill_cell_value();
    rewrite_marks(job, [value](int, int) { return value; });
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
    rewrite_marks(job, [](int, int) { return int16_t{0}; });
    return;
  }
  const int16_t* pattern = brush_cells(brush);
  if (scatter) {
    rewrite_marks(job, [&](int, int) {
      const int column = std::rand() % w;
      const int brush_row = std::rand() % h;
      return pattern[brush_row * w + column];
    });
    return;
  }
  // The brush tiles the map with its top-left cell on the start cell.
  auto wrap = [](int v, int n) { return ((v % n) + n) % n; };
  rewrite_marks(job,
                [&](int cx, int cy) { return pattern[wrap(cy - y, h) * w + wrap(cx - x, w)]; });
}

}  // namespace

FillResult fill_area(int x, int y, bool scatter, size_t span_limit) {
  FillResult result;
  if (!project.current_cells || project.map_width <= 0 || project.map_height <= 0) return result;
  if (x < 0 || x >= project.map_width || y < 0 || y >= project.map_height) return result;
  const int k = project.current_brush;
  const bool plain = k < 1 || k > kBrushSlots;
  if (plain && !selection_fits_a_cell()) return result;

  FillJob job;
  job.cells = project.current_cells;
  job.width = project.map_width;
  job.height = project.map_height;
  job.span_limit = span_limit;
  job.min_col = job.width;
  job.min_row = job.height;
  try {
    job.pending.reserve(kInitialSpans);
  } catch (const std::bad_alloc&) {
    return result;
  }
  if (!choose_mark(job.cells, layer_cell_count(), job.mark)) return result;
  job.target = job.cells[static_cast<size_t>(y) * job.width + x];

  add_span(job, x, y);
  while (!job.pending.empty() && !job.abandoned) {
    const FillSpan span = job.pending.back();
    job.pending.pop_back();
    scan_row(job, span, span.row - 1);
    scan_row(job, span, span.row + 1);
  }
  result.peak_pending_spans = job.peak;
  std::vector<FillSpan>().swap(job.pending);

  if (job.abandoned) {
    // Every marked cell held the target before, so this restores the layer.
    const int16_t target = job.target;
    rewrite_marks(job, [target](int, int) { return target; });
    return result;
  }
  replace_marks(job, x, y, scatter);
  result.filled = true;
  return result;
}
