/*
 * Draws the map editor's bottom strip and tells which button or brush number lies under a click.
 * Two constant tables hold the positions, and layout() picks one from project.panel_height at each
 * call, so drawing and hit-testing work from the same table. draw_panel builds the strip with the
 * help of the smaller drawing functions, which can also redraw their own part alone. The text mode
 * is shared state that several steps change, so their order matters.
 */
#include "mapedit/panel.h"

#include <allegro.h>

#include <span>

#include "model/project.h"
#include "platform/text_mode.h"
#include "ui/ui_draw.h"

namespace {

// Every y below is a rise: the distance above the screen's bottom edge
// (screen_height - rise). Counter, divider and layer-digit x positions are
// measured back from the screen's right edge (screen_width - back).

// One text button: a paper box from x1 to x2 holding a label in each half.
struct LabelledBox {
  int x1;
  int x2;
  const char* top;
  int top_x;
  const char* bottom;
  int bottom_x;
};

constexpr LabelledBox kNarrowBoxes[] = {
    {.x1 = 0, .x2 = 33, .top = "NEW", .top_x = 6, .bottom = "EXIT", .bottom_x = 2},
    {.x1 = 35, .x2 = 69, .top = "LOAD", .top_x = 37, .bottom = "SAVE", .bottom_x = 37},
    {.x1 = 71, .x2 = 105, .top = "BLKS", .top_x = 73, .bottom = "ANIM", .bottom_x = 73},
    {.x1 = 107, .x2 = 167, .top = "BRUSHES", .top_x = 109, .bottom = "RESIZE", .bottom_x = 113},
    {.x1 = 169, .x2 = 219, .top = "SCREEN", .top_x = 171, .bottom = "EXPORT", .bottom_x = 171},
};
constexpr LabelledBox kWideBoxes[] = {
    {.x1 = 0, .x2 = 65, .top = "NEW", .top_x = 22, .bottom = "EXIT", .bottom_x = 18},
    {.x1 = 68, .x2 = 133, .top = "LOAD", .top_x = 84, .bottom = "SAVE", .bottom_x = 84},
    {.x1 = 136, .x2 = 201, .top = "BLOCKS", .top_x = 144, .bottom = "ANIMS", .bottom_x = 148},
    {.x1 = 204, .x2 = 293, .top = "BRUSHES", .top_x = 220, .bottom = "RESIZE", .bottom_x = 224},
    {.x1 = 296, .x2 = 377, .top = "SCREEN", .top_x = 312, .bottom = "EXPORT", .bottom_x = 312},
};

// A click area: lo < x <= hi.
struct ClickArea {
  // Since lo itself is outside, an area that begins at the screen's left edge needs lo = -1 to
  // take in x = 0.
  int lo;
  int hi;
  PanelButton button;
};

// These bounds are separate from the drawn boxes above and not computed from them, so moving a box
// means editing both tables.
constexpr ClickArea kNarrowTopClicks[] = {
    {-1, 33, PanelButton::kNew},          {34, 67, PanelButton::kLoad},
    {68, 103, PanelButton::kBlockEditor}, {106, 165, PanelButton::kBrushes},
    {169, 218, PanelButton::kScreen},
};
constexpr ClickArea kNarrowBottomClicks[] = {
    {-1, 33, PanelButton::kExit},        {34, 67, PanelButton::kSave},
    {68, 103, PanelButton::kAnimEditor}, {104, 165, PanelButton::kResize},
    {169, 218, PanelButton::kExport},
};
constexpr ClickArea kWideTopClicks[] = {
    {-1, 65, PanelButton::kNew},           {66, 132, PanelButton::kLoad},
    {133, 199, PanelButton::kBlockEditor}, {204, 291, PanelButton::kBrushes},
    {296, 376, PanelButton::kScreen},
};
constexpr ClickArea kWideBottomClicks[] = {
    {-1, 65, PanelButton::kExit},         {66, 132, PanelButton::kSave},
    {133, 199, PanelButton::kAnimEditor}, {204, 291, PanelButton::kResize},
    {296, 376, PanelButton::kExport},
};

struct PanelLayout {
  int box_rise;  // boxes span sh - box_rise .. sh - 1
  int top_label_rise;
  int bottom_label_rise;
  // The fixed extent makes a table with other than five boxes fail to compile.
  std::span<const LabelledBox, 5> boxes;

  int counter_box_back;
  int counter_box_rise;
  int counter_label_back;
  int counter_digits_back;
  int counter_x_rise;
  int counter_y_rise;

  int divider_back;  // the divider runs from x = 0 to sw - divider_back
  int divider_rise;
  int layer_digit_back;
  int layer_digit_rise;
  // While the layers below are shown: lines as wide as the digit at these
  // rises, above it, as if more layers lay under the digit's box.
  int layer_mark_rises[2];

  int brush_digit_x[4];  // brushes 1..4 on the top row, 5..8 below
  int brush_top_rise;
  int brush_bottom_rise;
  // Wide: a paper box behind each digit, x relative to the digit's; the
  // rises are those of the top row and the bottom row.
  bool brush_boxes;
  // Read only while brush_boxes is set, so the narrow layout leaves these at 0.
  int brush_box_left = 0;
  int brush_box_right = 0;
  int brush_box_top_rise[2] = {};
  int brush_box_bottom_rise[2] = {};
  // Narrow: a line under the top row of digits.
  bool brush_underline;
  int underline_left = 0;
  int underline_right = 0;
  int underline_rise = 0;

  // The top row of click areas is above sh - click_row_rise; the brush
  // numbers answer in brush_columns on both rows.
  int click_row_rise;
  std::span<const ClickArea> top_clicks;
  std::span<const ClickArea> bottom_clicks;
  const BrushColumns* brush_columns;
};

// On a screen 200 high the boxes cover y 185 to 199, with labels at 185 and 193 and the divider at
// 192.
constexpr PanelLayout kNarrow = {
    .box_rise = 15,
    .top_label_rise = 15,
    .bottom_label_rise = 7,
    .boxes = kNarrowBoxes,
    .counter_box_back = 48,
    .counter_box_rise = 15,
    .counter_label_back = 47,
    .counter_digits_back = 31,
    .counter_x_rise = 15,
    .counter_y_rise = 7,
    .divider_back = 50,
    .divider_rise = 8,
    .layer_digit_back = 58,
    .layer_digit_rise = 11,
    .layer_mark_rises = {13, 15},
    .brush_digit_x = {226, 235, 244, 253},
    .brush_top_rise = 15,
    .brush_bottom_rise = 7,
    .brush_boxes = false,
    .brush_underline = true,
    .underline_left = 226,
    .underline_right = 261,
    .underline_rise = 8,
    .click_row_rise = 8,
    .top_clicks = kNarrowTopClicks,
    .bottom_clicks = kNarrowBottomClicks,
    .brush_columns = &kNarrowBrushColumns,
};

// On a screen 480 high the text boxes cover y 449 to 479. The brush boxes take 449 to 463 and 465
// to 479, which leaves row 464 between them free for the divider at rise 16.
constexpr PanelLayout kWide = {
    .box_rise = 31,
    .top_label_rise = 27,
    .bottom_label_rise = 11,
    .boxes = kWideBoxes,
    .counter_box_back = 96,
    .counter_box_rise = 31,
    .counter_label_back = 90,
    .counter_digits_back = 40,
    .counter_x_rise = 26,
    .counter_y_rise = 12,
    .divider_back = 100,
    .divider_rise = 16,
    .layer_digit_back = 110,
    .layer_digit_rise = 11,
    .layer_mark_rises = {13, 15},
    .brush_digit_x = {394, 414, 434, 454},
    .brush_top_rise = 27,
    .brush_bottom_rise = 11,
    .brush_boxes = true,
    .brush_box_left = -4,
    .brush_box_right = 11,
    .brush_box_top_rise = {31, 15},
    .brush_box_bottom_rise = {17, 1},
    .brush_underline = false,
    .click_row_rise = 16,
    .top_clicks = kWideTopClicks,
    .bottom_clicks = kWideBottomClicks,
    .brush_columns = &kWideBrushColumns,
};

const PanelLayout& layout() { return project.panel_height >= 32 ? kWide : kNarrow; }

int paper() { return project.ui_paper_colour; }
int ink() { return project.ui_ink_colour; }

}  // namespace

// The text buttons are tried first, then the brush columns. With the narrow layout, a screen 200
// high and a panel of 16, a click at (240, 195) is in the panel since 195 >= 184, and on the
// bottom row since 195 >= 192. No text button reaches x = 240, and column 1 (236 to 242) gives
// brush 1 + 1 + 4 = 6.
PanelHit panel_button_at(int x, int y) {
  const int sh = project.screen_height;
  if (y < sh - project.panel_height) return {};
  const PanelLayout& l = layout();
  const bool top = y < sh - l.click_row_rise;
  for (const ClickArea& a : top ? l.top_clicks : l.bottom_clicks)
    if (x > a.lo && x <= a.hi) return {a.button, 0};
  if (const int column = brush_column_at(*l.brush_columns, x); column >= 0)
    return {PanelButton::kBrush, column + 1 + (top ? 0 : 4)};
  return {};
}

int brush_column_at(const BrushColumns& columns, int x) {
  for (size_t c = 0; c < columns.size(); ++c)
    if (x >= columns[c].first && x <= columns[c].last) return static_cast<int>(c);
  return -1;
}

// The box is filled first, which wipes the digits shown before. No text mode is set here;
// draw_panel sets paper before its call.
void draw_map_counters(const char* x_digits, const char* y_digits) {
  if (!screen) return;
  const PanelLayout& l = layout();
  const int sw = project.screen_width, sh = project.screen_height;
  ScreenAcquire hold;
  rectfill(screen, sw - l.counter_box_back, sh - l.counter_box_rise, sw - 1, sh - 1, paper());
  draw_text(sw - l.counter_label_back, sh - l.counter_x_rise, "X");
  draw_text(sw - l.counter_label_back, sh - l.counter_y_rise, "Y");
  if (x_digits) draw_text(sw - l.counter_digits_back, sh - l.counter_x_rise, x_digits);
  if (y_digits) draw_text(sw - l.counter_digits_back, sh - l.counter_y_rise, y_digits);
}

void draw_brush_numbers() {
  if (!screen) return;
  const PanelLayout& l = layout();
  const int sh = project.screen_height;
  ScreenAcquire hold;
  for (int k = 1; k <= kBrushSlots; ++k) {
    // Four digits to a row: k = 6 gives row 1 and column 1, the second digit of the bottom row.
    const int row = (k - 1) / 4;
    const int x = l.brush_digit_x[(k - 1) % 4];
    const int y = sh - (row == 0 ? l.brush_top_rise : l.brush_bottom_rise);
    if (l.brush_boxes)
      rectfill(screen, x + l.brush_box_left, sh - l.brush_box_top_rise[row], x + l.brush_box_right,
               sh - l.brush_box_bottom_rise[row], paper());
    const char digit[2] = {static_cast<char>('0' + k), '\0'};
    if (project.current_brush == k) {
      set_text_mode(ink());
      draw_text_highlighted(x, y, digit);
    } else {
      set_text_mode(paper());
      draw_text(x, y, digit);
    }
  }
  // In the narrow layout the divider runs along this same row, so drawing the numbers alone also
  // renews its stretch under them.
  if (l.brush_underline)
    hline(screen, l.underline_left, sh - l.underline_rise, l.underline_right, ink());
}

void draw_layers_below_mark() {
  if (!screen) return;
  const PanelLayout& l = layout();
  const int sw = project.screen_width, sh = project.screen_height;
  const int x = sw - l.layer_digit_back;
  ScreenAcquire hold;
  // The end x + 7 is included, so each line is 8 pixels long. On a 640 x 480 screen with the wide
  // layout they run from x 530 to 537 at y 467 and 465.
  for (int rise : l.layer_mark_rises)
    hline(screen, x, sh - rise, x + 7, project.show_layers_below ? paper() : 0);
}

void draw_panel() {
  if (!screen) return;
  const PanelLayout& l = layout();
  const int sw = project.screen_width, sh = project.screen_height;
  set_text_mode(paper());
  {
    ScreenAcquire hold;
    const char* zeros = "0000";
    draw_map_counters(zeros, zeros);
    for (const LabelledBox& b : l.boxes) {
      rectfill(screen, b.x1, sh - l.box_rise, b.x2, sh - 1, paper());
      draw_text(b.top_x, sh - l.top_label_rise, b.top);
      draw_text(b.bottom_x, sh - l.bottom_label_rise, b.bottom);
    }
  }
  draw_brush_numbers();
  // draw_brush_numbers leaves the mode of the last brush, ink when brush 8 is current, so paper is
  // set again for the layer digit.
  set_text_mode(paper());
  {
    ScreenAcquire hold;
    // Drawn after the text boxes because it crosses them; a box filled later would wipe its
    // stretch of the line.
    hline(screen, 0, sh - l.divider_rise, sw - l.divider_back, ink());
    const char layer_digit[2] = {static_cast<char>('0' + project.current_layer), '\0'};
    draw_text(sw - l.layer_digit_back, sh - l.layer_digit_rise, layer_digit);
    // Ink is the text mode left in force when the panel is done.
    set_text_mode(ink());
  }
  // While the layers below are hidden nothing is drawn here, so an old mark is cleared by calling
  // draw_layers_below_mark itself, not by draw_panel.
  if (project.show_layers_below) draw_layers_below_mark();
}
