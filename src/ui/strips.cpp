/*
 * Draws scrolling grids of blocks, graphics or anims and works out what a click or a wheel turn on
 * them does. The geometry, marker, click and wheel rules work on plain arguments; thin wrappers
 * feed them from `project` and store a new scroll position there. Drawing passes from the scroll
 * position to a run of items, then to one item per cell, with the markers painted last. Once a
 * strip is scrolled, cell 0 belongs to "<" and the items move one cell on; drawing, markers and
 * clicks each allow for that shift and must change together.
 */
#include "ui/strips.h"

#include <algorithm>
#include <cstdint>

#include "ui/ui_draw.h"
#include "draw/tile_draw.h"
#include "model/project.h"
#include "model/records.h"

namespace {

// Hands out a reference into `project`, so strip_hit and strip_scroll_by_wheel store a new
// position through it. The fields are 16 bits wide, hence the casts at those stores.
int16_t& strip_first_field(StripKind kind) {
  switch (kind) {
    case StripKind::kBlocks:
      return project.block_strip_first;
    case StripKind::kGraphics:
      return project.graphic_strip_first;
    case StripKind::kAnims:
      break;
  }
  return project.anim_strip_first;
}

// Without an anim area the count is 0 whatever anim_count holds, so draw_run stops before an anim
// record is read.
int strip_count(StripKind kind) {
  switch (kind) {
    case StripKind::kBlocks:
      return project.block_count;
    case StripKind::kGraphics:
      return project.graphic_count;
    case StripKind::kAnims:
      break;
  }
  return project.anim_area ? project.anim_count : 0;
}

// A scroll position out of a file, or left behind by a shrinking list, is
// used as if it were inside 0..count, so that no marker lands outside the
// strip and no click names an item before the first.
int usable_first(int first, int count) { return std::clamp(first, 0, std::max(count, 0)); }

// Blanks the whole cell first, as draw_run may already have put an item there. The 4 taken off
// centres an 8 x 8 character: in a 16 pixel cell it starts 4 pixels in.
void draw_marker(int x, int y, const char* marker) {
  const int bw = project.block_width, bh = project.block_height;
  ScreenAcquire hold;
  rectfill(screen, x, y, x + bw - 1, y + bh - 1, project.ui_paper_colour);
  draw_text(x + bw / 2 - 4, y + bh / 2 - 4, marker);
}

// The limits here must agree with strip_geometry: cells that would cross the right edge or the
// panel are left out, so the cell numbers used for clicks match what is drawn.
template <class DrawItem>
void draw_run(int n, int x, int y, int count, DrawItem draw_item) {
  const int bw = project.block_width, bh = project.block_height;
  // A cell size of zero would keep x or y from advancing and the loops from ending.
  if (!screen || n < 0 || n >= count || bw <= 0 || bh <= 0) return;
  const int bottom = project.screen_height - project.panel_height;
  for (; y + bh <= bottom && n < count; y += bh, x = 0) {
    for (; x + bw <= project.screen_width && n < count; x += bw, ++n) {
      draw_item(n, x, y);
      if (project.grid_on) draw_cell_bevel(x, y);
    }
  }
}

void draw_block_item(int n, int x, int y) { draw_block_structure(block_record(n), screen, x, y); }

void draw_graphic_item(int n, int x, int y) {
  // Multiplied in 64 bits, because a large item number times the graphic size can pass what the
  // 32-bit offset of draw_graphic holds; such an item leaves its cell undrawn.
  const int64_t offset = int64_t{n} * graphic_size();
  if (offset <= INT32_MAX) draw_graphic(static_cast<int32_t>(offset), screen, x, y);
}

// Shows the reference entry, which lies just before the first frame, so the picture does not
// depend on the frame the anim has reached.
void draw_anim_item(int n, int x, int y) {
  const AnimRecord anim = anim_record(n);
  draw_block_structure(block_at_offset(frame_entry(anim.first_frame - 4)), screen, x, y);
}

void draw_strip(StripKind kind, int y0, void (*run)(int n, int x, int y)) {
  if (!screen) return;
  const StripGeometry g = strip_geometry(y0);
  const int count = strip_count(kind);
  const int first = usable_first(strip_first_field(kind), count);
  // When scrolled, the run starts one item early so that item `first` lands in cell 1. With first
  // 157, item 156 is drawn in cell 0 and then covered by "<".
  run(first == 0 ? 0 : first - 1, 0, y0);

  // Painted after the run, since "<" and ">" cover cells that hold items.
  const StripMarkers m = strip_markers(g, first, count);
  if (m.back) draw_marker(0, y0, "<");
  if (m.forward)
    draw_marker((g.columns - 1) * g.cell_w, y0 + (g.rows - 1) * g.cell_h, ">");
  else if (m.end)
    draw_marker(m.end_column * g.cell_w, y0 + m.end_row * g.cell_h, "E");
}

// The four collision quadrants of the top bar, one per flag bit.
struct CollisionQuadrant {
  // Tested against the block's flags: a set bit fills the quadrant, a clear one leaves an outline.
  uint8_t bit;
  bool right_half;
  bool bottom_half;
};
constexpr CollisionQuadrant kCollisionQuadrants[] = {
    {0x01, false, false},
    {0x02, true, false},
    {0x04, false, true},
    {0x08, true, true},
};

// The top bar's buttons: x positions from twice the block width, or from the
// screen's right edge; each box runs from row 1 to row block_height.
enum class TopBarAnchor { kTwoBlocks, kScreenRight };
struct TopBarButton {
  const char* label;
  TopBarAnchor anchor;
  int left;
  int right;
  int text_x;
};
// With 16 pixel blocks on a 320 pixel wide screen, EDIT THIS spans x 68 to 148, and "<" spans 280
// to 298 with its text at 286.
constexpr TopBarButton kTopBarButtons[] = {
    {"EDIT THIS", TopBarAnchor::kTwoBlocks, 36, 116, 40},
    {"<", TopBarAnchor::kScreenRight, -40, -22, -34},
    {">", TopBarAnchor::kScreenRight, -20, -2, -14},
};

// The button bar as drawn; the last button depends on the screen's width.
constexpr BarButton kBlockBarButtons[] = {
    {"IMPORT", 0, 64, 8},     {"CUT", 66, 106, 74},   {"COPY", 108, 156, 116},
    {"PASTE", 158, 214, 166}, {"MAP", 216, 256, 224}, {"NEW", 258, 298, 266},
};
constexpr BarButton kBlockBarGraphicsWide = {"GRAPHICS", 300, 379, 306};
// Ends at x 319, the last column of a 320 pixel wide screen, where the full label's box would run
// off the edge.
constexpr BarButton kBlockBarGraphicsNarrow = {"G", 300, 319, 306};
constexpr int kGraphicsLabelMinWidth = 400;

// Where clicks on the bar act, in BlockButton order. The graphics range is
// the same whichever label is drawn.
constexpr BarButton kBlockBarClicks[] = {
    {"IMPORT", 0, 63, 0}, {"CUT", 65, 105, 0},  {"COPY", 107, 155, 0},     {"PASTE", 157, 213, 0},
    {"MAP", 215, 255, 0}, {"NEW", 257, 297, 0}, {"GRAPHICS", 301, 379, 0},
};

}  // namespace

// The ink lines start one pixel in, so the bottom left and top right corners stay paper.
void draw_cell_bevel(int x, int y) {
  const int bw = project.block_width, bh = project.block_height;
  const int paper = project.ui_paper_colour, ink = project.ui_ink_colour;
  ScreenAcquire hold;
  vline(screen, x, y + bh - 1, y, paper);
  hline(screen, x, y, x + bw - 1, paper);
  hline(screen, x + 1, y + bh - 1, x + bw - 1, ink);
  vline(screen, x + bw - 1, y + bh - 1, y + 1, ink);
}

// Counts whole cells. A 320 x 200 screen with a 40 pixel panel, 16 pixel cells and y0 18 gives 20
// columns, 142 / 16 = 8 rows and 160 cells.
StripGeometry strip_geometry(int screen_w, int screen_h, int panel_h, int block_w, int block_h,
                             int y0) {
  StripGeometry g{y0, block_w, block_h, 0, 0, 0};
  // Leaves all three counts at zero, which the marker, click and wheel rules take as a strip with
  // nothing in it, and avoids dividing by zero.
  if (block_w <= 0 || block_h <= 0) return g;
  g.columns = std::max(screen_w / block_w, 0);
  g.rows = std::max((screen_h - panel_h - y0) / block_h, 0);
  g.cells = g.columns * g.rows;
  return g;
}

StripGeometry strip_geometry(int y0) {
  return strip_geometry(project.screen_width, project.screen_height, project.panel_height,
                        project.block_width, project.block_height, y0);
}

// The end marker goes in the cell after the last item. With 20 columns, 160 cells, 100 items and
// first 10, 90 items remain: 90 % 20 + 1 gives column 11 and 90 / 20 gives row 4, the extra column
// standing for the cell "<" takes.
StripMarkers strip_markers(const StripGeometry& g, int first, int count) {
  StripMarkers m{false, false, false, 0, 0};
  if (g.cells <= 0) return m;
  first = usable_first(first, count);
  const int remaining = count - first;
  m.back = first > 0;
  // At most one of forward and end is set; when the remaining items equal the cells, neither is.
  m.forward = remaining > g.cells;
  m.end = remaining < g.cells;
  if (m.end) {
    // Not wrapped: after a last item in the last column with first > 0 the
    // marker stands right of the strip.
    m.end_column = remaining % g.columns + (first > 0 ? 1 : 0);
    m.end_row = remaining / g.columns;
  }
  return m;
}

StripClick strip_click(const StripGeometry& g, int first, int count, int mouse_x, int mouse_y) {
  first = usable_first(first, count);
  StripClick none{StripHitResult::kNothing, -1, first};
  // A negative x has to go here, because -5 / 16 truncates to 0 and would name the first column.
  if (g.cells <= 0 || mouse_x < 0) return none;
  // Rows count from y0 with truncation toward zero, so a click less than one
  // cell above y0 falls in row 0. Clicks beside or below the whole cells, or
  // higher up, name no cell.
  const int dy = mouse_y - g.y0;
  const int column = mouse_x / g.cell_w;
  const int row = dy / g.cell_h;
  if (column >= g.columns || dy <= -g.cell_h || row >= g.rows) return none;
  const int index = row * g.columns + column;

  const int remaining = count - first;
  // Fewer than three cells cannot scroll: the step would move backwards.
  const int step = std::max(g.cells - 3, 0);
  // Scroll cells are tested before picks, so an item under "<" cannot be picked. The step stops at
  // 0: with 160 cells it is 157, so first 100 goes back to 0.
  if (index == 0 && first > 0)
    return {StripHitResult::kScrolledBack, -1, std::max(first - step, 0)};
  // With three cells or more, this test keeps the new position below count. From 0 with 160 cells
  // and 400 items it moves to 157, which then shows in cell 1, so neighbouring pages share an
  // item.
  if (index == g.cells - 1 && remaining > g.cells - 3)
    return {StripHitResult::kScrolledForward, -1, first + step};
  // Undoes the shift made in draw_strip: with first 157, cell 1 gives item 157.
  const int item = index + first - (first > 0 ? 1 : 0);
  if (item < count) return {StripHitResult::kPicked, item, first};
  return none;
}

// Stores the position after a scroll alone; a pick or a miss leaves the field as it was, even if
// it lies outside the list.
StripHit strip_hit(int mouse_x, int mouse_y, int y0, StripKind kind) {
  int16_t& first = strip_first_field(kind);
  const StripClick click =
      strip_click(strip_geometry(y0), first, strip_count(kind), mouse_x, mouse_y);
  if (click.result == StripHitResult::kScrolledBack ||
      click.result == StripHitResult::kScrolledForward)
    first = static_cast<int16_t>(click.first);
  return {click.result, click.item};
}

// Replays each notch as a click, so wheel and arrows move by the same steps. With 160 cells and
// 400 items, notches down go 0, 157, 314; at 314 just 86 items remain, so a third stops the loop.
int strip_wheel(const StripGeometry& g, int first, int count, int notches) {
  if (g.cells <= 0) return usable_first(first, count);
  // Where a click on the first cell and on the last one would be.
  const int last_x = (g.columns - 1) * g.cell_w;
  const int last_y = g.y0 + (g.rows - 1) * g.cell_h;
  // Counts toward zero from either sign.
  for (; notches != 0; notches += notches > 0 ? -1 : 1) {
    const StripClick click = notches > 0 ? strip_click(g, first, count, 0, g.y0)
                                         : strip_click(g, first, count, last_x, last_y);
    const StripHitResult scroll =
        notches > 0 ? StripHitResult::kScrolledBack : StripHitResult::kScrolledForward;
    // A pick or a miss means the arrow is not active. The second test catches strips of fewer than
    // three cells, where the step is 0 and further notches would change nothing.
    if (click.result != scroll || click.first == first) break;
    first = click.first;
  }
  return usable_first(first, count);
}

bool strip_scroll_by_wheel(int notches, int y0, StripKind kind) {
  if (notches == 0) return false;
  int16_t& first = strip_first_field(kind);
  const int count = strip_count(kind);
  const int scrolled = strip_wheel(strip_geometry(y0), first, count, notches);
  // Compared with the position as used, not as stored: bringing a stray value into range is no
  // movement, so it is neither stored nor reported.
  if (scrolled == usable_first(first, count)) return false;
  first = static_cast<int16_t>(scrolled);
  return true;
}

void draw_block_run(int n, int x, int y) {
  draw_run(n, x, y, strip_count(StripKind::kBlocks), draw_block_item);
}

void draw_graphic_run(int n, int x, int y) {
  draw_run(n, x, y, strip_count(StripKind::kGraphics), draw_graphic_item);
}

void draw_anim_run(int n, int x, int y) {
  draw_run(n, x, y, strip_count(StripKind::kAnims), draw_anim_item);
}

void draw_block_strip(int y0) { draw_strip(StripKind::kBlocks, y0, draw_block_run); }

void draw_graphic_strip(int y0) { draw_strip(StripKind::kGraphics, y0, draw_graphic_run); }

void draw_anim_strip() { draw_strip(StripKind::kAnims, project.block_height + 2, draw_anim_run); }

void draw_block_top_bar() {
  if (!screen) return;
  const int bw = project.block_width, bh = project.block_height, sw = project.screen_width;
  const int ink = project.ui_ink_colour;
  // The bar is block_height + 2 rows high and the text 8, so 16 pixel blocks put the text at row
  // 5.
  const int text_y = (bh + 2) / 2 - 4;
  const BlockRecord block = block_record(project.current_block);

  ScreenAcquire hold;
  rectfill(screen, 0, 0, sw - 1, bh + 1, project.ui_paper_colour);
  draw_block_structure(block, screen, 1, 1);
  // Four 8 pixel digits end at bw + 33, just short of the quadrants, which start at bw + 35.
  draw_text(bw + 2, text_y, four_digits(project.current_block).data());

  // With 16 x 16 blocks the quadrants span x 51 to 58 and 59 to 66, and rows 1 to 8 and 9 to 16.
  // For an odd size the right or bottom half gets the extra pixel.
  const int h = bw / 2, v = bh / 2;
  for (const CollisionQuadrant& q : kCollisionQuadrants) {
    const int left = q.right_half ? bw + h + 35 : bw + 35;
    const int right = q.right_half ? 2 * bw + 34 : bw + h + 34;
    const int top = q.bottom_half ? v + 1 : 1;
    const int bottom = q.bottom_half ? bh : v;
    if (block.flags & q.bit)
      rectfill(screen, left, top, right, bottom, ink);
    else
      rect(screen, left, top, right, bottom, ink);
  }

  for (const TopBarButton& b : kTopBarButtons) {
    const int base = b.anchor == TopBarAnchor::kTwoBlocks ? 2 * bw : sw;
    rect(screen, base + b.left, 1, base + b.right, bh, ink);
    draw_text(base + b.text_x, text_y, b.label);
  }
}

void draw_block_buttons() {
  draw_button_bar(kBlockBarButtons);
  // Chosen at each draw, so the label follows the current screen width.
  const BarButton& graphics = project.screen_width >= kGraphicsLabelMinWidth
                                  ? kBlockBarGraphicsWide
                                  : kBlockBarGraphicsNarrow;
  draw_button_bar({&graphics, 1});
}

// kNone is 0, so table index 0 becomes kImport. The click table and the enum must keep the same
// order, or clicks name the wrong button.
BlockButton block_button_at(int x) {
  const int hit = button_bar_hit(kBlockBarClicks, x);
  return hit < 0 ? BlockButton::kNone : static_cast<BlockButton>(hit + 1);
}
