/*
 * Turns the shift between two views into one pixel copy plus the strips of cells it uncovers. Each
 * early return hands back a plan with moves false and no strips.
 */
#include "draw/view_scroll.h"

#include <algorithm>
#include <cstdlib>

ScrollPlan plan_scroll(const ViewGeometry& from, const ViewGeometry& to) {
  ScrollPlan plan;
  ViewGeometry from_at_0 = from, to_at_0 = to;
  // With both positions zeroed, == compares everything else, so any other difference rules out a
  // copy.
  from_at_0.view_x = from_at_0.view_y = to_at_0.view_x = to_at_0.view_y = 0;
  if (!(from_at_0 == to_at_0) || !to.usable()) return plan;
  const int dx = to.view_x - from.view_x, dy = to.view_y - from.view_y;
  const int kept_columns = to.columns - std::abs(dx), kept_rows = to.rows - std::abs(dy);
  if (kept_columns <= 0 || kept_rows <= 0 || (dx == 0 && dy == 0)) return plan;

  plan.moves = true;
  // With 10 columns and dx = 3, 7 are kept: column 3 lands on column 0, and columns 7 to 9 are
  // left to draw.
  plan.from_x = to.cell_left(std::max(dx, 0));
  plan.from_y = to.cell_top(std::max(dy, 0));
  plan.to_x = to.cell_left(std::max(-dx, 0));
  plan.to_y = to.cell_top(std::max(-dy, 0));
  plan.width = to.cell_left(kept_columns);
  plan.height = to.cell_top(kept_rows);

  // The columns uncovered, every row of them; then the rows uncovered,
  // beside those columns.
  const int kept_first_column = std::max(-dx, 0), kept_end_column = kept_first_column + kept_columns;
  if (dx > 0) plan.strips.push_back({kept_end_column, to.columns, 0, to.rows});
  if (dx < 0) plan.strips.push_back({0, kept_first_column, 0, to.rows});
  // Limited to the kept columns, because the column strip already covers the corner.
  if (dy > 0) plan.strips.push_back({kept_first_column, kept_end_column, kept_rows, to.rows});
  if (dy < 0) plan.strips.push_back({kept_first_column, kept_end_column, 0, -dy});
  return plan;
}
