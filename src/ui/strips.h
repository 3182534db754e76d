// Strips: grids of block-sized cells listing block structures, graphics or
// anims from a scroll position down to the panel's height above the bottom,
// with the marker cells "<" (scroll back), ">" (scroll forward) and "E" (end
// of the list); the one click rule every strip of the program uses; and the
// block editor's top bar and button bar.
#pragma once

enum class StripKind {
  kBlocks,    // block_strip_first, block_count
  kGraphics,  // graphic_strip_first, graphic_count
  kAnims,     // anim_strip_first, anim_count
};

// Cells of a strip whose top line is y0: cell c lies at column c % columns,
// row c / columns, its top-left corner at (column x cell_w, y0 + row x cell_h).
struct StripGeometry {
  int y0;
  int cell_w;
  int cell_h;
  int columns;  // whole cells across the screen
  int rows;     // whole cells between y0 and the panel
  int cells;
};

StripGeometry strip_geometry(int screen_w, int screen_h, int panel_h, int block_w, int block_h,
                             int y0);
// The same from the project's sizes.
StripGeometry strip_geometry(int y0);

// Which markers a strip shows for a scroll position and item count.
struct StripMarkers {
  bool back;     // "<" in cell 0
  bool forward;  // ">" in the last cell
  bool end;      // "E" after the last item, at (end_column, end_row)
  int end_column;
  int end_row;
};

StripMarkers strip_markers(const StripGeometry& g, int first, int count);

enum class StripHitResult { kNothing, kPicked, kScrolledBack, kScrolledForward };

struct StripClick {
  StripHitResult result;
  int item;   // the item picked, when result is Picked
  int first;  // the scroll position after the click
};

// The click rule over a geometry, a scroll position and an item count.
StripClick strip_click(const StripGeometry& g, int first, int count, int mouse_x, int mouse_y);

// The click rule applied to the project's strip of that kind: a scroll moves
// the kind's scroll position (the caller redraws); a pick names the item.
struct StripHit {
  StripHitResult result;
  int item;
};
StripHit strip_hit(int mouse_x, int mouse_y, int y0, StripKind kind);

// The wheel on a strip: each notch up scrolls as a click on "<" does, each
// notch down as a click on the last cell does when that scrolls; a notch
// that its arrow could not scroll ends the turn, and nothing is ever
// picked. Gives the scroll position after the notches.
int strip_wheel(const StripGeometry& g, int first, int count, int notches);

// The wheel applied to the project's strip of that kind; true when its
// scroll position moved (the caller redraws).
bool strip_scroll_by_wheel(int notches, int y0, StripKind kind);

// Items n, n + 1, ... into consecutive cells from (x, y), later rows starting
// at x = 0, with the grid bevel on each item while grid_on is set.
void draw_block_run(int n, int x, int y);
void draw_graphic_run(int n, int x, int y);
void draw_anim_run(int n, int x, int y);

// The grid bevel of one block-sized cell at (x, y): top and left edges in
// paper, bottom and right edges in ink.
void draw_cell_bevel(int x, int y);

// Whole strips with their markers.
void draw_block_strip(int y0);
void draw_graphic_strip(int y0);
void draw_anim_strip();  // top line block_height + 2

// The block editor's top bar (rows 0 to block_height + 1) for current_block,
// and its button bar.
void draw_block_top_bar();
void draw_block_buttons();

// The block editor's button bar buttons, and the one a click at x in the bar
// names (the click ranges, which leave out the gaps between the boxes).
enum class BlockButton { kNone, kImport, kCut, kCopy, kPaste, kMap, kNew, kGraphics };
BlockButton block_button_at(int x);
