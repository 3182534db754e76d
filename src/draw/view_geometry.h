// The map view's geometry: how large a map cell is on the screen, how many
// whole cells the map area shows, which map cell stands at its top-left
// corner, and the rules between screen positions and cells. Every screen that
// draws the map view or reads a position on it asks this type, so that the
// size of a cell on the screen is decided here and nowhere else.
//
// The map area is the screen above the panel. Only whole cells are shown: a
// strip narrower than a cell at the right edge and a strip lower than a cell
// above the panel show no map.
//
// Nothing here draws or reads input.
#pragma once

// The zoom levels of the map view: cells at block size (level 0), then at
// 1/2, 1/4, 1/8 and 1/16 of it (levels 1 to 4).
inline constexpr int kZoomLevels = 5;

// What cells are divided by at a zoom level; levels outside 0..4 count as
// the nearest of them.
constexpr int zoom_divisor(int level) {
  return 1 << (level < 0 ? 0 : level >= kZoomLevels ? kZoomLevels - 1 : level);
}

// A block's width or height on the screen at a zoom level: the block size
// divided by the level's divisor, never less than one pixel; 0 without a
// block size.
constexpr int zoomed_size(int block_size, int zoom_level) {
  if (block_size <= 0) return 0;
  const int size = block_size / zoom_divisor(zoom_level);
  return size > 0 ? size : 1;
}

// The settings the geometry follows, as the project holds them.
// The first map cell a view shows, column and row.
struct ViewPosition {
  int x = 0;
  int y = 0;
  constexpr bool operator==(const ViewPosition&) const = default;
};

struct ViewSettings {
  int screen_width = 0;
  int screen_height = 0;
  int panel_height = 0;
  int block_width = 0;
  int block_height = 0;
  int view_x = 0;  // the map cell shown at the top-left screen cell
  int view_y = 0;
  // Cells are drawn at 1 / zoom_divisor of the block size, but never smaller
  // than one pixel; 1 is the full size.
  int zoom_divisor = 1;
};

// Positions are screen pixels; "screen cells" are counted in columns and
// rows from the top-left corner of the screen, map cells from the map's.
// Positions and screen cells on the screen are 0 or more, and every rule that
// divides needs a usable() geometry.
struct ViewGeometry {
  int cell_width = 0;  // pixels of one map cell on the screen
  int cell_height = 0;
  int screen_width = 0;
  int area_height = 0;  // the pixel rows above the panel
  int columns = 0;      // whole cells across the screen
  int rows = 0;         // whole cells above the panel
  int view_x = 0;       // the map cell at screen cell (0, 0)
  int view_y = 0;

  constexpr bool operator==(const ViewGeometry&) const = default;

  // False without a block size: then there are no cells to show.
  constexpr bool usable() const { return cell_width > 0 && cell_height > 0; }

  // The screen cell under a position.
  constexpr int column_at(int x) const { return x / cell_width; }
  constexpr int row_at(int y) const { return y / cell_height; }

  // The map cell under a position.
  constexpr int map_x_at(int x) const { return view_x + column_at(x); }
  constexpr int map_y_at(int y) const { return view_y + row_at(y); }

  // Between screen cells and the map cells they show.
  constexpr int map_x(int column) const { return view_x + column; }
  constexpr int map_y(int row) const { return view_y + row; }
  constexpr int column_of(int map_x) const { return map_x - view_x; }
  constexpr int row_of(int map_y) const { return map_y - view_y; }

  // The top-left pixel of a screen cell.
  constexpr int cell_left(int column) const { return column * cell_width; }
  constexpr int cell_top(int row) const { return row * cell_height; }

  // A position on the map area rather than on the panel, the strip above the
  // panel included.
  constexpr bool above_panel(int y) const { return y < area_height; }

  // A screen row whose cells lie wholly above the panel.
  constexpr bool row_above_panel(int row) const { return cell_top(row + 1) <= area_height; }

  // A position on a row of whole cells: on the screen and neither on the
  // strip above the panel nor on the panel. A position right of the last
  // whole column counts too: it names the map cell after that column.
  constexpr bool on_whole_row(int x, int y) const {
    return usable() && x >= 0 && y >= 0 && row_above_panel(row_at(y));
  }

  // The width x height screen cells from (column, row) end within the whole
  // columns and the whole rows above the panel.
  constexpr bool cells_fit(int column, int row, int width, int height) const {
    return cell_left(column + width) <= screen_width && cell_top(row + height) <= area_height;
  }

  // The furthest the view goes right and down on a map of that size, as the
  // arrows move it: the last columns and rows of the map on the last whole
  // cells, or 0 for a map smaller than the view.
  constexpr int furthest_view_x(int map_width) const {
    return map_width > columns ? map_width - columns : 0;
  }
  constexpr int furthest_view_y(int map_height) const {
    return map_height > rows ? map_height - rows : 0;
  }
};

ViewGeometry view_geometry(const ViewSettings& settings);

// The map editor's view of the open project: its screen, panel and block
// sizes, its view position and its zoom level.
ViewGeometry current_view();

// The same settings at another zoom level, the view position unchanged.
ViewGeometry current_view_at(int zoom_level);

// The deepest zoom level worth having for a block size: the last level whose
// cells are smaller than those of the level before it (a cell is never less
// than a pixel). 0 without a block size.
int deepest_zoom_level(int block_width, int block_height);

// The view position after the cells change from `from`'s size to `to`'s
// (the same screen, at another zoom level) that keeps the map cell under the
// screen position (x, y) under it, as far as the map's edges allow: the
// position stays within 0 and the furthest the arrows reach, on a map of
// map_width x map_height cells.
ViewPosition view_keeping_cell(const ViewGeometry& from, const ViewGeometry& to, int x, int y,
                               int map_width, int map_height);
