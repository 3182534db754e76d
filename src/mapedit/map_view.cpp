#include "mapedit/map_view.h"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/ui_draw.h"
#include "blocks/tile_draw.h"
#include "mapedit/panel.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"

namespace {

// What the view shows where there is no map cell.
constexpr int kOffMapColour = 0;

bool geometry_usable() { return project.block_width > 0 && project.block_height > 0; }

int map_area_height() { return project.screen_height - project.panel_height; }

bool on_map(int mx, int my) {
  return mx >= 0 && my >= 0 && mx < project.map_width && my < project.map_height;
}

int16_t map_cell(int mx, int my) {
  return project.current_cells[static_cast<size_t>(my) * static_cast<size_t>(project.map_width) +
                               static_cast<size_t>(mx)];
}

// A screen row whose cells lie wholly above the panel.
bool row_above_panel(int row) {
  return row * project.block_height <= map_area_height() - project.block_height;
}

// The pictures of the cells one map view redraw meets, each block structure
// converted and composed once instead of once per cell: a map repeats a few
// blocks many times over. A picture is the background drawn opaque with the
// foregrounds masked over it, exactly what drawing the structure onto the
// screen leaves there, so copying it gives the same pixels. Only structures
// whose background is a whole graphic are kept (a bad background draws
// nothing and lets the old screen show through), and only up to a memory
// budget; the rest are drawn directly.
class CellPictures {
 public:
  explicit CellPictures(int depth) : depth_(depth) { slot_.fill(kUnknown); }

  // The picture for a cell value, or nullptr when it is drawn directly.
  BITMAP* picture(int16_t cell) {
    int16_t& slot = slot_[static_cast<uint16_t>(cell)];
    if (slot == kUnknown) slot = make(cell);
    return slot >= 0 ? pictures_[static_cast<size_t>(slot)].get() : nullptr;
  }

 private:
  static constexpr int16_t kUnknown = -1;
  static constexpr int16_t kDirect = -2;
  static constexpr size_t kBudgetBytes = size_t{16} << 20;

  int16_t make(int16_t cell) {
    const BlockRecord block = cell_static_block(cell);
    const int bw = project.block_width, bh = project.block_height;
    const size_t bytes = static_cast<size_t>(bw) * bh * static_cast<size_t>((depth_ + 7) / 8);
    if (!graphic_pixels(block.bg_offset) || used_ + bytes > kBudgetBytes) return kDirect;
    BitmapPtr b(create_bitmap_ex(depth_, bw, bh));
    if (!b) return kDirect;
    draw_block_structure_held(block, b.get(), 0, 0);
    used_ += bytes;
    pictures_.push_back(std::move(b));
    return static_cast<int16_t>(pictures_.size() - 1);
  }

  int depth_;
  size_t used_ = 0;
  std::array<int16_t, 65536> slot_;  // by cell value: a picture index, or one of the marks
  std::vector<BitmapPtr> pictures_;
};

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

void draw_cross(int x, int y) {
  const int bw = project.block_width, bh = project.block_height;
  auto at = [](int base, int size, bool from_far, int d) {
    return base + (from_far ? size : 0) + d;
  };
  ScreenAcquire hold;
  for (const CrossLine& l : kCross) {
    line(screen, at(x, bw, l.x1_from_right, l.dx1), at(y, bh, l.y1_from_bottom, l.dy1),
         at(x, bw, l.x2_from_right, l.dx2), at(y, bh, l.y2_from_bottom, l.dy2),
         l.ink ? project.ui_ink_colour : project.ui_paper_colour);
  }
}

// Erases the cross at the old screen cell and draws it at (cx, cy); nothing
// at all while the grid is off. The cross never goes over the panel.
void move_cell_cursor(int cx, int cy) {
  if (!project.grid_on) return;
  if (cx == project.cursor_cell_x && cy == project.cursor_cell_y) return;
  if (project.cursor_cell_x >= 0 && project.cursor_cell_y >= 0 &&
      row_above_panel(project.cursor_cell_y))
    draw_view_cell(project.cursor_cell_x, project.cursor_cell_y);
  project.cursor_cell_x = static_cast<int16_t>(cx);
  project.cursor_cell_y = static_cast<int16_t>(cy);
  if (!row_above_panel(cy)) return;
  draw_cross(cx * project.block_width, cy * project.block_height);
}

}  // namespace

int view_columns() {
  if (!geometry_usable()) return 0;
  return std::max(0, project.screen_width / project.block_width);
}

int view_rows() {
  if (!geometry_usable()) return 0;
  return std::max(0, map_area_height() / project.block_height);
}

void draw_view_cell(int column, int row) {
  if (!screen || !project.current_cells || !geometry_usable()) return;
  const int bw = project.block_width, bh = project.block_height;
  const int x = column * bw, y = row * bh;
  const int mx = project.view_x + column, my = project.view_y + row;
  if (on_map(mx, my)) {
    draw_block_structure(cell_static_block(map_cell(mx, my)), screen, x, y);
  } else {
    ScreenAcquire hold;
    rectfill(screen, x, y, x + bw - 1, y + bh - 1, kOffMapColour);
  }
}

void draw_map_view() {
  if (!project.current_cells || !screen || !geometry_usable()) return;
  show_mouse(nullptr);
  const int bw = project.block_width, bh = project.block_height;
  const int columns = view_columns(), rows = view_rows();
  CellPictures pictures(bitmap_color_depth(screen));

  for (int row = 0; row < rows; ++row) {
    const int y = row * bh;
    const int my = project.view_y + row;
    ScreenAcquire hold;
    for (int column = 0; column < columns; ++column) {
      const int x = column * bw;
      const int mx = project.view_x + column;
      if (!on_map(mx, my)) {
        rectfill(screen, x, y, x + bw - 1, y + bh - 1, kOffMapColour);
        continue;
      }
      const int16_t cell = map_cell(mx, my);
      if (BITMAP* picture = pictures.picture(cell))
        blit(picture, screen, 0, 0, x, y, bw, bh);
      else
        draw_block_structure_held(cell_static_block(cell), screen, x, y);
      if (project.reveal_anims) {
        text_mode(project.ui_paper_colour);
        if (cell_is_anim(cell)) draw_text(x + bw / 2 - 4, y + bh / 2 - 4, "A");
      }
    }
  }

  // The new picture has covered the cross and the counters may show another
  // position: both are drawn afresh wherever the mouse is.
  project.cursor_cell_x = project.cursor_cell_y = -1;
  project.shown_map_x = project.shown_map_y = -1;
  update_map_cursor();
  show_mouse(screen);
}

void update_map_cursor() {
  if (!screen || !geometry_usable()) return;
  const int bw = project.block_width, bh = project.block_height;
  const int mx = project.view_x + mouse_x / bw;
  const int my = project.view_y + mouse_y / bh;
  if (mx == project.shown_map_x && my == project.shown_map_y) return;

  show_mouse(nullptr);
  move_cell_cursor(mouse_x / bw, mouse_y / bh);
  text_mode(project.ui_paper_colour);
  if (mouse_y < map_area_height())
    draw_map_counters(four_digits(mx).data(), four_digits(my).data());
  else
    draw_map_counters(nullptr, nullptr);
  project.shown_map_x = static_cast<int16_t>(mx);
  project.shown_map_y = static_cast<int16_t>(my);
  show_mouse(screen);
}
