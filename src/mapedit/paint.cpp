/*
 * Turns screen points into map cells, writes the current block, anim or brush stamp into the
 * current layer and redraws the view cells that changed. Single points and lines both end in
 * paint_cell, which remembers the last cell in project.last_paint_cell so that a resting pointer
 * does not paint it again. One undo buffer is kept beside the layer, and it must be filled before
 * a change for undo_last_change to bring the old cells back.
 */
#include "mapedit/paint.h"

#include <allegro.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include "draw/view_geometry.h"
#include "mapedit/map_view.h"
#include "mapedit/selection.h"
#include "mapedit/stroke_line.h"
#include "model/project.h"
#include "model/records.h"

namespace {

// Cells of the undo copy in undo_cells, counted when it was made: the copy
// is only ever exchanged with a layer of exactly that many cells.
size_t undo_cell_count = 0;

bool undo_copy_fits() {
  return project.undo_cells && undo_cell_count == layer_cell_count() && undo_cell_count > 0;
}

bool brush_selected() { return project.current_brush >= 1 && project.current_brush <= kBrushSlots; }

// Paints screen cell (column, row) as paint_at paints the cell under a point.
void paint_cell(const ViewGeometry& view, int column, int row) {
  if (column < 0 || row < 0 || !view.row_above_panel(row)) return;
  const int mx = view.map_x(column), my = view.map_y(row);
  if (mx < 0 || my < 0 || mx >= project.map_width || my >= project.map_height) return;
  // Cells lie row by row: on a map 100 wide, cell (5, 2) has index 2 * 100 + 5 = 205.
  const int32_t index = my * project.map_width + mx;
  if (index == project.last_paint_cell) return;
  // Noted before the brush is tested, so a stamp that does not fit is also not tried again until
  // another cell is met.
  project.last_paint_cell = index;

  update_map_cursor();
  show_mouse(nullptr);

  if (brush_selected()) {
    const int brush = project.current_brush;
    if (brush_stamp_fits(brush, column, row)) {
      const CellRect covered = stamp_brush_cells(brush, mx, my);
      for (int y = covered.y; y < covered.y + covered.height; ++y)
        for (int x = covered.x; x < covered.x + covered.width; ++x)
          draw_view_cell(view.column_of(x), view.row_of(y));
    }
  } else if (selection_fits_a_cell()) {
    project.current_cells()[index] = paint_cell_value();
    draw_view_cell(column, row);
  }

  update_map_cursor();
  show_mouse(nullptr);
}

}  // namespace

void paint_at(int px, int py) {
  if (!project.current_cells()) return;
  const ViewGeometry view = current_view();
  if (!view.on_whole_row(px, py)) return;
  paint_cell(view, view.column_at(px), view.row_at(py));
}

void paint_line(int from_x, int from_y, int to_x, int to_y) {
  if (!project.current_cells()) return;
  const ViewGeometry view = current_view();
  if (!view.usable()) return;
  for_each_cell_on_line({view.column_at(from_x), view.row_at(from_y)},
                        {view.column_at(to_x), view.row_at(to_y)},
                        [&](GridCell c) { paint_cell(view, c.x, c.y); });
}

void make_undo_copy() {
  if (!project.current_cells()) return;
  const size_t cells = layer_cell_count();
  if (cells == 0) return;
  if (!undo_copy_fits()) {
    discard_undo_copy();
    // The old buffer is already gone and the count is 0 here, so a failed allocation leaves
    // undo_copy_fits false rather than a stale copy.
    project.undo_cells.reset(new (std::nothrow) int16_t[cells]);
    if (!project.undo_cells) return;
    undo_cell_count = cells;
  }
  std::copy_n(project.current_cells(), cells, project.undo_cells.get());
}

bool undo_last_change() {
  if (!project.current_cells() || !undo_copy_fits()) return false;
  std::swap_ranges(project.current_cells(), project.current_cells() + undo_cell_count,
                   project.undo_cells.get());
  return true;
}

void discard_undo_copy() {
  project.undo_cells.reset();
  undo_cell_count = 0;
}
