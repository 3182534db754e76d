// A scroll of the map view as a move of the pixels already shown and the
// cells left to draw: when the view moves by less than a screenful, most
// cells it shows afterwards are on the screen already, one or more cells
// further along. Moving them is one copy of the map area; only the strips
// the move uncovers need drawing, so a scroll costs about the same at every
// zoom level, however many cells the view holds.
//
// Nothing here draws or reads input.
#pragma once

#include <vector>

#include "draw/view_geometry.h"

// A rectangle of screen cells: columns first_column up to (not including)
// end_column, rows first_row up to end_row.
struct CellRect {
  int first_column = 0;
  int end_column = 0;
  int first_row = 0;
  int end_row = 0;
  constexpr bool empty() const { return first_column >= end_column || first_row >= end_row; }
  constexpr int cells() const {
    return empty() ? 0 : (end_column - first_column) * (end_row - first_row);
  }
  constexpr bool operator==(const CellRect&) const = default;
};

// Every screen cell of a view.
constexpr CellRect whole_view(const ViewGeometry& view) {
  return {0, view.columns, 0, view.rows};
}

struct ScrollPlan {
  // False when nothing shown can be kept: the views differ in more than
  // their position, or moved by a screenful or more. Then every cell is
  // drawn afresh.
  bool moves = false;
  // The pixels to copy: from (from_x, from_y) to (to_x, to_y), width x
  // height of them, all inside the map area's whole cells.
  int from_x = 0, from_y = 0, to_x = 0, to_y = 0, width = 0, height = 0;
  // The cells the move leaves to draw, in the new view's screen cells; no
  // cell is in two of them.
  std::vector<CellRect> strips;
};

// How to go from a screen showing `from` to one showing `to`.
ScrollPlan plan_scroll(const ViewGeometry& from, const ViewGeometry& to);
