/*
 * Decides what painting and filling put into map cells. A selected anim goes before the selected
 * block, and a brush stamp is clipped to the map before any cell is touched. The functions work on
 * the shared project state; only the stamp changes it, and it notes the affected cells in the
 * history first.
 */
#include "mapedit/selection.h"

#include <algorithm>
#include <cstddef>

#include "draw/view_geometry.h"
#include "model/history.h"
#include "model/project.h"
#include "model/records.h"

bool selection_fits_a_cell() {
  if (project.current_anim >= 0) return project.current_anim < kMaxAnims;
  return project.current_block >= 0 && project.current_block <= kMaxCellBlock;
}

int16_t paint_cell_value() {
  if (project.current_anim >= 0) return anim_cell(project.current_anim);
  return block_cell(project.current_block);
}

int16_t fill_cell_value() {
  if (project.current_anim >= 0 && project.anim_area) return anim_cell(project.current_anim);
  return block_cell(project.current_block);
}

bool brush_stamp_fits(int brush, int column, int row) {
  if (brush < 1 || brush > kBrushSlots) return false;
  const BrushBuffer& b = project.brushes[brush];
  const int w = brush_width(b);
  const int h = brush_height(b);
  if (!b || w <= 0 || h <= 0) return false;
  return current_view().cells_fit(column, row, w, h);
}

CellRect stamp_brush_cells(int brush, int map_x, int map_y) {
  CellRect covered;
  if (!project.current_cells() || brush < 1 || brush > kBrushSlots) return covered;
  const BrushBuffer& b = project.brushes[brush];
  const int w = brush_width(b);
  const int h = brush_height(b);
  if (!b || w <= 0 || h <= 0) return covered;

  // The brush cells that land on the map.
  const int c0 = std::max(0, -map_x);
  const int r0 = std::max(0, -map_y);
  const int c1 = std::min(w, project.map_width - map_x);
  const int r1 = std::min(h, project.map_height - map_y);
  if (c0 >= c1 || r0 >= r1) return covered;

  // Noted before the loop writes, while the cells still hold their old values.
  history().note_cells(project.current_layer, {map_x + c0, map_y + r0, c1 - c0, r1 - r0});
  const int16_t* cells = brush_cells(b);
  for (int r = r0; r < r1; ++r) {
    int16_t* row = project.current_cells() + static_cast<size_t>(map_y + r) * project.map_width;
    for (int c = c0; c < c1; ++c) {
      const int16_t v = cells[r * w + c];
      if (v != 0) row[map_x + c] = v;
    }
  }
  covered = CellRect{map_x + c0, map_y + r0, c1 - c0, r1 - r0};
  return covered;
}
