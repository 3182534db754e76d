#include "mapedit/map_view.h"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "ui/ui_draw.h"
#include "draw/block_cache.h"
#include "draw/cell_rows.h"
#include "draw/layers_below.h"
#include "draw/tile_draw.h"
#include "draw/view_geometry.h"
#include "draw/view_scroll.h"
#include "mapedit/panel.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/parallel.h"
#include "platform/text_mode.h"

namespace {

// What the view shows where there is no map cell.
constexpr int kOffMapColour = 0;
// A memory screen's rows are written by up to this many threads at once.
constexpr int kMostDrawThreads = 8;

bool geometry_usable() { return current_view().usable(); }

bool on_map(int mx, int my) {
  return mx >= 0 && my >= 0 && mx < project.map_width && my < project.map_height;
}

size_t cell_index(int mx, int my) {
  return static_cast<size_t>(my) * static_cast<size_t>(project.map_width) +
         static_cast<size_t>(mx);
}

// What map cell (mx, my) shows, the layers below counted.
ShownCell shown_cell(const LayersBelow& below, int mx, int my) {
  const size_t i = cell_index(mx, my);
  return below.at(i, project.current_cells()[i]);
}

PictureVariant variant(bool dimmed) { return {project.zoom_level, dimmed}; }

// Cells at least as large as the letter "A" get it in their middle, as at
// block size; smaller ones (zoomed out) are filled with its paper.
void mark_anim_cell(int x, int y, int w, int h) {
  constexpr int kLetter = 8;
  if (w >= kLetter && h >= kLetter)
    draw_text(x + w / 2 - kLetter / 2, y + h / 2 - kLetter / 2, "A");
  else
    rectfill(screen, x, y, x + w - 1, y + h - 1, project.ui_paper_colour);
}

// One line of the cell cross. Each end is (x + dx, y + dy), where dx counts
// from the cell's right edge (x + bw) when from_right is set, and dy from its
// bottom edge (y + bh) when from_bottom is set.
struct CrossLine {
  bool x1_from_right;
  int dx1;
  bool y1_from_bottom;
  int dy1;
  bool x2_from_right;
  int dx2;
  bool y2_from_bottom;
  int dy2;
  bool ink;
};

// A paper X across the cell, each diagonal edged with ink one pixel to either
// side: the ink lines go first, then the paper diagonals over them.
constexpr CrossLine kCross[] = {
    {false, 0, false, 0, true, -1, true, -1, false},
    {false, 0, true, -1, true, -1, false, 0, false},
    {false, 1, false, 0, true, -1, true, -2, true},
    {false, 1, true, -1, true, -1, false, 1, true},
    {false, 0, false, 1, true, -2, true, -1, true},
    {false, 0, true, -2, true, -2, false, 0, true},
    {false, 0, false, 0, true, -1, true, -1, false},
    {false, 0, true, -1, true, -1, false, 0, false},
};

// The lines stay inside the cell: a cell of a pixel or two (zoomed out)
// would otherwise have the ink edges drawn on its neighbours, where the
// erasing of the cross never reaches.
void draw_cross(int x, int y, int bw, int bh) {
  auto at = [](int base, int size, bool from_far, int d) {
    return base + (from_far ? size : 0) + d;
  };
  ScreenAcquire hold;
  int cl, ct, cr, cb;
  get_clip_rect(screen, &cl, &ct, &cr, &cb);
  set_clip_rect(screen, std::max(cl, x), std::max(ct, y), std::min(cr, x + bw - 1),
                std::min(cb, y + bh - 1));
  if (x <= cr && y <= cb && x + bw - 1 >= cl && y + bh - 1 >= ct) {
    for (const CrossLine& l : kCross) {
      line(screen, at(x, bw, l.x1_from_right, l.dx1), at(y, bh, l.y1_from_bottom, l.dy1),
           at(x, bw, l.x2_from_right, l.dx2), at(y, bh, l.y2_from_bottom, l.dy2),
           l.ink ? project.ui_ink_colour : project.ui_paper_colour);
    }
  }
  set_clip_rect(screen, cl, ct, cr, cb);
}

// Erases the cross at the old screen cell and draws it at (cx, cy); nothing
// at all while the grid is off. The cross never goes over the panel.
void move_cell_cursor(const ViewGeometry& view, int cx, int cy) {
  if (!project.grid_on) return;
  if (cx == project.cursor_cell_x && cy == project.cursor_cell_y) return;
  if (project.cursor_cell_x >= 0 && project.cursor_cell_y >= 0 &&
      view.row_above_panel(project.cursor_cell_y))
    draw_view_cell(project.cursor_cell_x, project.cursor_cell_y);
  project.cursor_cell_x = static_cast<int16_t>(cx);
  project.cursor_cell_y = static_cast<int16_t>(cy);
  if (!view.row_above_panel(cy)) return;
  draw_cross(view.cell_left(cx), view.cell_top(cy), view.cell_width, view.cell_height);
}

// One screen cell of a map view row: its map cell (when it has one) and the
// composed picture to copy (block_cache.h), if any; cells without a picture
// are drawn directly.
struct RowCell {
  bool on_map;
  int16_t cell;   // the value shown, from the current layer or one below
  bool dimmed;    // from a layer below
  bool anim;      // the current layer's cell is an anim
  BITMAP* picture;
  const uint8_t* pixels;  // the picture's first line, when it has one
};

// A row of cells may be written line by line straight into the screen when
// the screen is linear and the row lies wholly inside it and its clipping
// rectangle; anything else goes through blit, which clips.
bool row_lines_writable(int y, int width, int height) {
  return is_linear_bitmap(screen) && width <= screen->w && y + height <= screen->h &&
         screen->cl <= 0 && screen->cr >= width && screen->ct <= y && screen->cb >= y + height;
}

// Writes one screen line of a row's cells, from `line` on: each cell that
// has a picture gets its picture's line starting `at` bytes in, each cell
// off the map colour 0, and the rest keep what they had. Block lines are
// short (32 bytes for 16 pixels at 16 bits): with their length fixed the
// copies compile to a few plain moves instead of a library call each.
template <size_t Bytes>
void write_line(uint8_t* line, std::span<const RowCell> cells, size_t at) {
  for (const RowCell& rc : cells) {
    if (rc.pixels)
      std::memcpy(line, rc.pixels + at, Bytes);
    else if (!rc.on_map)
      std::memset(line, kOffMapColour, Bytes);
    line += Bytes;
  }
}

// Other lengths, in 16- or 8-byte pieces where they divide it.
void copy_piecewise(uint8_t* dest, const uint8_t* src, size_t bytes) {
  if (bytes % 16 == 0) {
    for (size_t i = 0; i < bytes; i += 16) std::memcpy(dest + i, src + i, 16);
  } else if (bytes % 8 == 0) {
    for (size_t i = 0; i < bytes; i += 8) std::memcpy(dest + i, src + i, 8);
  } else {
    std::memcpy(dest, src, bytes);
  }
}

void write_line_any(uint8_t* line, std::span<const RowCell> cells, size_t at, size_t bytes) {
  for (const RowCell& rc : cells) {
    if (rc.pixels)
      copy_piecewise(line, rc.pixels + at, bytes);
    else if (!rc.on_map)
      std::memset(line, kOffMapColour, bytes);
    line += bytes;
  }
}

// Each screen line of the row is selected once and written whole before the
// next is selected: one bank selection per line instead of one per cell and
// line, which is what a redraw of thousands of small blocks spends its time
// on. The order matters beyond banked memory: the X11 window's screen, for
// one, sends a line on to the window when the next line is selected. A
// picture's lines follow each other in memory (block_cache.h), so each cell's
// part of a line is one offset from its first line. The cells start at
// screen x.
void write_row_lines(std::span<const RowCell> cells, const ViewGeometry& view, int x, int y) {
  const int bw = view.cell_width, bh = view.cell_height;
  const size_t pixel_bytes = static_cast<size_t>((bitmap_color_depth(screen) + 7) / 8);
  const size_t line_bytes = static_cast<size_t>(bw) * pixel_bytes;
  bmp_select(screen);
  for (int py = 0; py < bh; ++py) {
    auto* line = reinterpret_cast<uint8_t*>(bmp_write_line(screen, y + py)) +
                 static_cast<size_t>(x) * pixel_bytes;
    const size_t at = static_cast<size_t>(py) * line_bytes;
    switch (line_bytes) {
      case 16:
        write_line<16>(line, cells, at);
        break;
      case 32:
        write_line<32>(line, cells, at);
        break;
      case 64:
        write_line<64>(line, cells, at);
        break;
      case 128:
        write_line<128>(line, cells, at);
        break;
      default:
        write_line_any(line, cells, at, line_bytes);
    }
  }
  bmp_unwrite_line(screen);
}

void blit_row(std::span<const RowCell> cells, const ViewGeometry& view, int first_column, int y) {
  const int bw = view.cell_width, bh = view.cell_height;
  for (size_t c = 0; c < cells.size(); ++c) {
    const int x = view.cell_left(first_column + static_cast<int>(c));
    if (cells[c].picture)
      blit(cells[c].picture, screen, 0, 0, x, y, bw, bh);
    else if (!cells[c].on_map)
      rectfill(screen, x, y, x + bw - 1, y + bh - 1, kOffMapColour);
  }
}

// Draws the screen cells of `rect`: rows whose every picture is known from
// an earlier redraw go straight into the screen's lines (a memory screen's
// from several threads); the rest one after the other here, which makes
// their pictures known.
void draw_cells(const ViewGeometry& view, const CellRect& rect) {
  if (rect.empty()) return;
  const int bw = view.cell_width, bh = view.cell_height;
  const int depth = bitmap_color_depth(screen);
  BlockPictures pictures(depth, CellBlock::kStill, variant(false));
  const LayersBelow below;
  std::optional<BlockPictures> dimmed;
  if (below.any()) dimmed.emplace(depth, CellBlock::kStill, variant(true));
  std::vector<RowCell> row_cells(static_cast<size_t>(view.columns));

  std::vector<char> done;
  if (!project.reveal_anims) {
    const CellRows known{screen,
                         &view,
                         project.current_cells(),
                         project.map_width,
                         project.map_height,
                         &below,
                         pictures.known_lines(),
                         dimmed ? dimmed->known_lines() : nullptr,
                         pictures.small_cells(),
                         dimmed ? dimmed->small_cells() : SmallCells{},
                         (depth + 7) / 8,
                         kOffMapColour,
                         rect};
    ScreenAcquire hold;
    write_known_rows(known, done, platform::usable_processors(kMostDrawThreads));
  }

  const int first_column = rect.first_column, end_column = rect.end_column;
  const std::span<const RowCell> span(row_cells.data() + first_column,
                                      static_cast<size_t>(end_column - first_column));
  for (int row = rect.first_row; row < rect.end_row; ++row) {
    if (!done.empty() && done[static_cast<size_t>(row)]) continue;
    const int y = view.cell_top(row);
    const int my = view.map_y(row);
    ScreenAcquire hold;
    for (int column = first_column; column < end_column; ++column) {
      RowCell& rc = row_cells[static_cast<size_t>(column)];
      const int mx = view.map_x(column);
      rc.on_map = on_map(mx, my);
      const ShownCell shown = rc.on_map ? shown_cell(below, mx, my) : ShownCell{};
      rc.cell = shown.value;
      rc.dimmed = shown.dimmed;
      rc.anim = rc.on_map && !shown.dimmed && cell_is_anim(shown.value);
      rc.picture = !rc.on_map ? nullptr
                   : rc.dimmed ? dimmed->of_cell(rc.cell)
                               : pictures.of_cell(rc.cell);
      rc.pixels = rc.picture ? rc.picture->line[0] : nullptr;
    }
    const int x = view.cell_left(first_column);
    if (row_lines_writable(y, view.cell_left(end_column), bh))
      write_row_lines(span, view, x, y);
    else
      blit_row(span, view, first_column, y);
    for (int column = first_column; column < end_column; ++column) {
      const RowCell& rc = row_cells[static_cast<size_t>(column)];
      if (rc.on_map && !rc.picture)
        (rc.dimmed ? *dimmed : pictures)
            .draw_without_picture(rc.cell, screen, view.cell_left(column), y);
    }
    if (project.reveal_anims) {
      set_text_mode(project.ui_paper_colour);
      for (int column = first_column; column < end_column; ++column)
        if (row_cells[static_cast<size_t>(column)].anim)
          mark_anim_cell(view.cell_left(column), y, bw, bh);
    }
  }
}

// What the map area holds since the last redraw, as far as its pixels go:
// the view it showed and everything else those pixels came from. A scroll
// keeps the pixels only while all of it but the view's position is the
// same; anything else drawn over the map area is always followed by a
// redraw before the next scroll (the dialogs and pages over it put back
// what they covered), except the cross, which a scroll erases first.
struct ShownView {
  BITMAP* screen = nullptr;
  int screen_width = 0, screen_height = 0, depth = 0;
  ViewGeometry view;
  int zoom_level = 0;
  int current_layer = 0;
  std::array<const int16_t*, kLayerCount> layers{};
  int map_width = 0, map_height = 0;
  bool layers_below = false;
  uint32_t pictures_revision = 0;
  int paper_colour = 0;
  PALETTE palette = {};

  bool same_but_position(const ShownView& o) const {
    ViewGeometry a = view, b = o.view;
    a.view_x = a.view_y = b.view_x = b.view_y = 0;
    return screen == o.screen && screen_width == o.screen_width &&
           screen_height == o.screen_height && depth == o.depth && a == b &&
           zoom_level == o.zoom_level && current_layer == o.current_layer && layers == o.layers &&
           map_width == o.map_width && map_height == o.map_height &&
           layers_below == o.layers_below && pictures_revision == o.pictures_revision &&
           paper_colour == o.paper_colour && std::memcmp(palette, o.palette, sizeof palette) == 0;
  }
};

ShownView shown_now(const ViewGeometry& view) {
  ShownView s;
  s.screen = screen;
  s.screen_width = screen->w;
  s.screen_height = screen->h;
  s.depth = bitmap_color_depth(screen);
  s.view = view;
  s.zoom_level = project.zoom_level;
  s.current_layer = project.current_layer;
  for (int i = 0; i < kLayerCount; ++i) s.layers[static_cast<size_t>(i)] = project.layers[i].get();
  s.map_width = project.map_width;
  s.map_height = project.map_height;
  s.layers_below = project.show_layers_below;
  s.pictures_revision = blocks_and_graphics_revision();
  s.paper_colour = project.ui_paper_colour;
  std::memcpy(s.palette, project.palette, sizeof s.palette);
  return s;
}

// Empty while the map area holds something else (the "A" marks of the
// anims, or nothing drawn yet).
std::optional<ShownView>& last_shown() {
  static std::optional<ShownView> shown;
  return shown;
}

// After the map area was drawn: the cross and the counters afresh wherever
// the mouse is, since the new picture has covered the cross and the view
// may show another position.
void finish_redraw(const ViewGeometry& view) {
  if (project.reveal_anims)
    last_shown().reset();
  else
    last_shown() = shown_now(view);
  project.cursor_cell_x = project.cursor_cell_y = -1;
  project.shown_map_x = project.shown_map_y = -1;
  update_map_cursor();
  show_mouse(screen);
}

}  // namespace

int view_columns() { return current_view().columns; }

int view_rows() { return current_view().rows; }

void draw_view_cell(int column, int row) {
  if (!screen || !project.current_cells() || !geometry_usable()) return;
  const ViewGeometry view = current_view();
  const int bw = view.cell_width, bh = view.cell_height;
  const int x = view.cell_left(column), y = view.cell_top(row);
  const int mx = view.map_x(column), my = view.map_y(row);
  if (!on_map(mx, my)) {
    ScreenAcquire hold;
    rectfill(screen, x, y, x + bw - 1, y + bh - 1, kOffMapColour);
    return;
  }
  const ShownCell shown = shown_cell(LayersBelow(), mx, my);
  if (project.zoom_level == 0 && !shown.dimmed) {
    draw_block_structure(cell_static_block(shown.value), screen, x, y);
    return;
  }
  BlockPictures pictures(bitmap_color_depth(screen), CellBlock::kStill, variant(shown.dimmed));
  ScreenAcquire hold;
  if (BITMAP* picture = pictures.of_cell(shown.value))
    blit(picture, screen, 0, 0, x, y, bw, bh);
  else
    pictures.draw_without_picture(shown.value, screen, x, y);
}

void draw_map_view() {
  if (!project.current_cells() || !screen || !geometry_usable()) return;
  show_mouse(nullptr);
  const ViewGeometry view = current_view();
  draw_cells(view, whole_view(view));
  finish_redraw(view);
}

void scroll_map_view(ViewPosition to) {
  if (!project.current_cells() || !screen || !geometry_usable()) return;
  const ViewGeometry from = current_view();
  ViewGeometry view = from;
  view.view_x = to.x;
  view.view_y = to.y;
  const std::optional<ShownView>& shown = last_shown();
  const ScrollPlan plan = plan_scroll(from, view);
  const bool keeps = shown && plan.moves && shown->view == from &&
                     shown->same_but_position(shown_now(from));
  show_mouse(nullptr);
  // The cross goes first, while its cell still shows where it was drawn.
  if (keeps && project.grid_on && project.cursor_cell_x >= 0 && project.cursor_cell_y >= 0 &&
      from.row_above_panel(project.cursor_cell_y))
    draw_view_cell(project.cursor_cell_x, project.cursor_cell_y);
  project.view_x = static_cast<int16_t>(to.x);
  project.view_y = static_cast<int16_t>(to.y);
  if (!keeps) {
    draw_cells(view, whole_view(view));
  } else {
    {
      ScreenAcquire hold;
      blit(screen, screen, plan.from_x, plan.from_y, plan.to_x, plan.to_y, plan.width,
           plan.height);
    }
    for (const CellRect& strip : plan.strips) draw_cells(view, strip);
  }
  finish_redraw(view);
}

void update_map_cursor() {
  if (!screen) return;
  const ViewGeometry view = current_view();
  if (!view.usable()) return;
  const int mx = view.map_x_at(mouse_x);
  const int my = view.map_y_at(mouse_y);
  if (mx == project.shown_map_x && my == project.shown_map_y) return;

  show_mouse(nullptr);
  move_cell_cursor(view, view.column_at(mouse_x), view.row_at(mouse_y));
  set_text_mode(project.ui_paper_colour);
  if (view.above_panel(mouse_y))
    draw_map_counters(four_digits(mx).data(), four_digits(my).data());
  else
    draw_map_counters(nullptr, nullptr);
  project.shown_map_x = static_cast<int16_t>(mx);
  project.shown_map_y = static_cast<int16_t>(my);
  show_mouse(screen);
}
