#include "mapedit/brush_screen.h"

#include <allegro.h>

#include <algorithm>
#include <new>
#include <utility>

#include "draw/view_geometry.h"
#include "mapedit/panel.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"
#include "platform/platform.h"
#include "ui/ui_draw.h"

namespace {

struct Cell {
  int x, y;  // screen cell: column and row of the map view
  bool operator==(const Cell&) const = default;
};

// Screen cells x1..x2 by y1..y2, inclusive.
struct CellRect {
  int x1, y1, x2, y2;
};

CellRect sorted(Cell a, Cell b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// --- the panel while the screen runs ------------------------------------

constexpr BarButton kDoneBox[] = {{"Done", -48, -1, -40, BarEdge::kRight}};
constexpr int kDoneLeft = 48;  // a click right of screen_width - 48 on the panel

// The panel's brush numbers answer clicks in its columns (mapedit/panel.h);
// here the upper row lies strictly between the panel's top edge and the
// split at screen_height - lower_row, the lower row strictly below the split.
struct NumberLayout {
  int panel_height;
  int lower_row;
  const BrushColumns* columns;
};
constexpr NumberLayout kNumberLayouts[] = {
    {16, 8, &kNarrowBrushColumns},
    {32, 16, &kWideBrushColumns},
};

// The brush slot a click names, 0 for none.
int brush_number_at(int x, int y) {
  const int sh = project.screen_height;
  for (const NumberLayout& l : kNumberLayouts) {
    if (l.panel_height != project.panel_height) continue;
    int row;
    if (y > sh - l.panel_height && y < sh - l.lower_row)
      row = 0;
    else if (y > sh - l.lower_row)
      row = 1;
    else
      return 0;
    if (const int column = brush_column_at(*l.columns, x); column >= 0) return row * 4 + column + 1;
  }
  return 0;
}

// --- the outline around the grabbed cells -------------------------------

enum class Edge { kLeft, kTop, kRight, kBottom };

// One line of the outline: a vline at x = `at` from `from` to `to`, or an
// hline at y = `at`; each end an edge of the rectangle plus an offset.
struct OutlineLine {
  bool vertical;
  Edge at;
  int at_offset;
  Edge from;
  int from_offset;
  Edge to;
  int to_offset;
  bool ink;
};
constexpr OutlineLine kOutline[] = {
    {true, Edge::kLeft, 0, Edge::kBottom, 0, Edge::kTop, 0, false},
    {false, Edge::kTop, 0, Edge::kLeft, 0, Edge::kRight, 0, false},
    {true, Edge::kLeft, 1, Edge::kBottom, 0, Edge::kTop, 1, true},
    {false, Edge::kTop, 1, Edge::kLeft, 1, Edge::kRight, 0, true},
    {false, Edge::kBottom, 0, Edge::kLeft, 2, Edge::kRight, 0, true},
    {true, Edge::kRight, 0, Edge::kBottom, 0, Edge::kTop, 1, true},
    {false, Edge::kBottom, -1, Edge::kLeft, 2, Edge::kRight, -1, false},
    {true, Edge::kRight, -1, Edge::kBottom, -1, Edge::kTop, 2, false},
};

void draw_outline(const CellRect& r) {
  const ViewGeometry view = current_view();
  const int edges[] = {view.cell_left(r.x1), view.cell_top(r.y1), view.cell_left(r.x2 + 1) - 1,
                       view.cell_top(r.y2 + 1) - 1};
  auto edge = [&](Edge e, int offset) { return edges[static_cast<int>(e)] + offset; };
  HiddenMouse hidden;
  ScreenAcquire hold;
  for (const OutlineLine& l : kOutline) {
    const int colour = l.ink ? project.ui_ink_colour : project.ui_paper_colour;
    const int at = edge(l.at, l.at_offset);
    const int from = edge(l.from, l.from_offset), to = edge(l.to, l.to_offset);
    if (l.vertical)
      vline(screen, at, from, to, colour);
    else
      hline(screen, from, at, to, colour);
  }
}

// --- grabbing -------------------------------------------------------------

// A row can be grabbed when it lies wholly above the panel, its bottom edge
// strictly above the panel's top line: a last row that ends just on that line
// is shown but cannot be grabbed.
bool row_grabbable(int row) {
  const ViewGeometry view = current_view();
  return view.cell_top(row + 1) < view.area_height;
}

bool in_map(Cell c) {
  const ViewGeometry view = current_view();
  return c.x >= 0 && c.y >= 0 && view.map_x(c.x) < project.map_width &&
         view.map_y(c.y) < project.map_height;
}

// The nearest screen cell inside the map: the grab never reaches beyond it.
Cell clamp_to_map(Cell c) {
  const ViewGeometry view = current_view();
  return {std::clamp(c.x, 0, view.column_of(project.map_width - 1)),
          std::clamp(c.y, 0, view.row_of(project.map_height - 1))};
}

Cell cell_at(int x, int y) {
  const ViewGeometry view = current_view();
  return {view.column_at(x), view.row_at(y)};
}

// Replaces brush `slot` with the map cells under the screen cells of `r`,
// which lie inside the map. False when the brush cannot be allocated; the
// slot is then empty.
bool grab_brush(int slot, const CellRect& r, BrushAllocator alloc) {
  project.brushes[slot].reset();
  const int w = r.x2 - r.x1 + 1, h = r.y2 - r.y1 + 1;
  BrushBuffer brush = alloc(static_cast<size_t>(w) * h + 2);
  if (!brush) return false;
  brush[0] = static_cast<int16_t>(w);
  brush[1] = static_cast<int16_t>(h);
  int16_t* out = brush_cells(brush);
  for (int i = 0; i < h; ++i) {
    const int16_t* row = project.current_cells() +
                         static_cast<size_t>(project.view_y + r.y1 + i) * project.map_width +
                         project.view_x + r.x1;
    std::copy(row, row + w, out + static_cast<size_t>(i) * w);
  }
  project.brushes[slot] = std::move(brush);
  return true;
}

class BrushScreen {
 public:
  BrushScreen(BITMAP* saved, BrushAllocator alloc)
      : saved_(saved), alloc_(alloc), restore_(project.current_brush) {}

  void run() {
    show_bar();
    platform::wait_mouse_release(1);
    bool done = false;
    while (!done) {
      do platform::poll_input();
      while (!(mouse_b & 1));
      const int x = mouse_x, y = mouse_y;
      const int slot = project.current_brush;
      const Cell pressed = cell_at(x, y);
      if (row_grabbable(pressed.y) && slot >= 1 && slot <= kBrushSlots) grab(slot, pressed);
      const int sw = project.screen_width, sh = project.screen_height;
      if (y > sh - project.panel_height && x > sw - kDoneLeft) done = true;
      if (const int number = brush_number_at(x, y)) {
        project.current_brush = static_cast<int16_t>(number);
        // The pointer stands on the number; drawn under it, the digit would
        // be spoilt by what the pointer puts back when it moves on.
        HiddenMouse hidden;
        draw_brush_numbers();
      }
      restore_map_area();
    }
    // An empty slot is never left selected: painting would have no brush.
    project.current_brush =
        restore_ >= 1 && restore_ <= kBrushSlots && !project.brushes[restore_] ? 0 : restore_;
  }

 private:
  // Saves the screen, then covers the panel with the screen's own bar: the
  // hint, "Done" and the brush numbers.
  void show_bar() {
    const int sw = project.screen_width, sh = project.screen_height;
    HiddenMouse hidden;
    {
      ScreenAcquire hold;
      blit(screen, saved_, 0, 0, 0, 0, sw, sh);
      rectfill(screen, 0, sh - project.panel_height, sw - 1, sh - 1, project.ui_ink_colour);
      draw_button_bar(kDoneBox);
      draw_text_highlighted(8, sh - kButtonLabelRise, "Click number, then grab it");
    }
    draw_brush_numbers();
  }

  void restore_map_area() {
    HiddenMouse hidden;
    ScreenAcquire hold;
    blit(saved_, screen, 0, 0, 0, 0, project.screen_width, current_view().area_height);
  }

  // While the left button is down: the rectangle from the anchor (the
  // pressed cell) to the cell under the pointer is outlined and copied into
  // the slot on every pass. The slot always holds the rectangle last
  // outlined: a release seen together with a move (both can land between
  // two passes) ends the grab without moving the rectangle.
  void grab(int slot, Cell anchor) {
    if (!project.current_cells() || !in_map(anchor)) return;
    Cell end = anchor, last_mouse = anchor;
    for (;;) {
      if (!grab_brush(slot, sorted(anchor, end), alloc_)) {
        platform::wait_mouse_release(1);
        return;
      }
      restore_ = slot;
      draw_outline(sorted(anchor, end));
      platform::wait_retrace();
      if (!(mouse_b & 1)) return;
      const Cell m = cell_at(mouse_x, mouse_y);
      if (!(m == last_mouse) && row_grabbable(m.y)) {
        const Cell c = clamp_to_map(m);
        if (!(c == end)) {
          restore_map_area();
          end = c;
        }
      }
      last_mouse = m;
    }
  }

  BITMAP* saved_;
  BrushAllocator alloc_;
  int restore_;
};

}  // namespace

BrushBuffer allocate_brush(size_t values) {
  return BrushBuffer(new (std::nothrow) int16_t[values]);
}

void run_brush_screen() { run_brush_screen(allocate_brush); }

void run_brush_screen(BrushAllocator alloc) {
  const int sw = project.screen_width, sh = project.screen_height;
  if (!screen || sw <= 0 || sh <= 0 || !current_view().usable()) return;
  BitmapPtr saved(create_bitmap_ex(bitmap_color_depth(screen), sw, sh));
  if (!saved) return;
  BrushScreen(saved.get(), alloc).run();
}
