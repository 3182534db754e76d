#include "mapedit/panel.h"

#include <allegro.h>

#include <span>

#include "ui/ui_draw.h"
#include "mapedit/map_view.h"
#include "model/project.h"

namespace {

// Every y below is a rise: the distance above the screen's bottom edge
// (screen_height - rise). Counter, divider and layer-digit x positions are
// measured back from the screen's right edge (screen_width - back).

// One text button: a paper box holding a label in each half.
struct LabelledBox {
  int left;
  int right;
  const char* top;
  int top_x;
  const char* bottom;
  int bottom_x;
};

struct PanelLayout {
  int box_rise;  // boxes span sh - box_rise .. sh - 1
  int top_label_rise;
  int bottom_label_rise;
  LabelledBox boxes[5];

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

  int brush_digit_x[4];  // brushes 1..4 on the top row, 5..8 below
  int brush_top_rise;
  int brush_bottom_rise;
  bool brush_boxes;  // wide: a paper box behind each digit
  int brush_box_left;
  int brush_box_right;  // relative to the digit's x
  int brush_box_top_rise[2];
  int brush_box_bottom_rise[2];
  bool brush_underline;  // narrow: a line under the top row of digits
  int underline_left;
  int underline_right;
  int underline_rise;

  int click_row_rise;  // the top row of click areas is above sh - click_row_rise
};

constexpr PanelLayout kNarrow = {
    15,
    15,
    7,
    {{0, 33, "NEW", 6, "EXIT", 2},
     {35, 69, "LOAD", 37, "SAVE", 37},
     {71, 105, "BLKS", 73, "ANIM", 73},
     {107, 167, "BRUSHES", 109, "RESIZE", 113},
     {169, 219, "SCREEN", 171, "EXPORT", 171}},
    48,
    15,
    47,
    31,
    15,
    7,
    50,
    8,
    58,
    11,
    {226, 235, 244, 253},
    15,
    7,
    false,
    0,
    0,
    {0, 0},
    {0, 0},
    true,
    226,
    261,
    8,
    8,
};

constexpr PanelLayout kWide = {
    31,
    27,
    11,
    {{0, 65, "NEW", 22, "EXIT", 18},
     {68, 133, "LOAD", 84, "SAVE", 84},
     {136, 201, "BLOCKS", 144, "ANIMS", 148},
     {204, 293, "BRUSHES", 220, "RESIZE", 224},
     {296, 377, "SCREEN", 312, "EXPORT", 312}},
    96,
    31,
    90,
    40,
    26,
    12,
    100,
    16,
    110,
    11,
    {394, 414, 434, 454},
    27,
    11,
    true,
    -4,
    11,
    {31, 15},
    {17, 1},
    false,
    0,
    0,
    0,
    16,
};

const PanelLayout& layout() { return project.panel_height >= 32 ? kWide : kNarrow; }

// A click area: lo < x <= hi.
struct ClickArea {
  int lo;
  int hi;
  PanelButton button;
  int brush;
};

constexpr ClickArea kNarrowTopClicks[] = {
    {-1, 33, PanelButton::New, 0},          {34, 67, PanelButton::Load, 0},
    {68, 103, PanelButton::BlockEditor, 0}, {106, 165, PanelButton::Brushes, 0},
    {169, 218, PanelButton::Screen, 0},     {226, 233, PanelButton::Brush, 1},
    {235, 242, PanelButton::Brush, 2},      {244, 251, PanelButton::Brush, 3},
    {253, 260, PanelButton::Brush, 4},
};
constexpr ClickArea kNarrowBottomClicks[] = {
    {-1, 33, PanelButton::Exit, 0},        {34, 67, PanelButton::Save, 0},
    {68, 103, PanelButton::AnimEditor, 0}, {104, 165, PanelButton::Resize, 0},
    {169, 218, PanelButton::Export, 0},    {226, 233, PanelButton::Brush, 5},
    {235, 242, PanelButton::Brush, 6},     {244, 251, PanelButton::Brush, 7},
    {253, 260, PanelButton::Brush, 8},
};
constexpr ClickArea kWideTopClicks[] = {
    {-1, 65, PanelButton::New, 0},           {66, 132, PanelButton::Load, 0},
    {133, 199, PanelButton::BlockEditor, 0}, {204, 291, PanelButton::Brushes, 0},
    {296, 376, PanelButton::Screen, 0},      {390, 404, PanelButton::Brush, 1},
    {410, 424, PanelButton::Brush, 2},       {430, 444, PanelButton::Brush, 3},
    {450, 464, PanelButton::Brush, 4},
};
constexpr ClickArea kWideBottomClicks[] = {
    {-1, 65, PanelButton::Exit, 0},         {66, 132, PanelButton::Save, 0},
    {133, 199, PanelButton::AnimEditor, 0}, {204, 291, PanelButton::Resize, 0},
    {296, 376, PanelButton::Export, 0},     {390, 404, PanelButton::Brush, 5},
    {410, 424, PanelButton::Brush, 6},      {430, 444, PanelButton::Brush, 7},
    {450, 464, PanelButton::Brush, 8},
};

PanelHit hit_in(std::span<const ClickArea> areas, int x) {
  for (const ClickArea& a : areas)
    if (x > a.lo && x <= a.hi) return {a.button, a.brush};
  return {};
}

int paper() { return project.ui_paper_colour; }
int ink() { return project.ui_ink_colour; }

}  // namespace

PanelHit panel_button_at(int x, int y) {
  const int sh = project.screen_height;
  if (y < sh - project.panel_height) return {};
  const bool wide = project.panel_height >= 32;
  const bool top = y < sh - layout().click_row_rise;
  if (wide) return hit_in(top ? kWideTopClicks : kWideBottomClicks, x);
  return hit_in(top ? kNarrowTopClicks : kNarrowBottomClicks, x);
}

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
    const int row = (k - 1) / 4;
    const int x = l.brush_digit_x[(k - 1) % 4];
    const int y = sh - (row == 0 ? l.brush_top_rise : l.brush_bottom_rise);
    if (l.brush_boxes)
      rectfill(screen, x + l.brush_box_left, sh - l.brush_box_top_rise[row], x + l.brush_box_right,
               sh - l.brush_box_bottom_rise[row], paper());
    const char digit[2] = {static_cast<char>('0' + k), '\0'};
    if (project.current_brush == k) {
      text_mode(ink());
      draw_text_highlighted(x, y, digit);
    } else {
      text_mode(paper());
      draw_text(x, y, digit);
    }
  }
  if (l.brush_underline)
    hline(screen, l.underline_left, sh - l.underline_rise, l.underline_right, ink());
}

void draw_panel() {
  if (!screen) return;
  const PanelLayout& l = layout();
  const int sw = project.screen_width, sh = project.screen_height;
  text_mode(paper());
  {
    ScreenAcquire hold;
    const char* zeros = "0000";
    draw_map_counters(zeros, zeros);
    for (const LabelledBox& b : l.boxes) {
      rectfill(screen, b.left, sh - l.box_rise, b.right, sh - 1, paper());
      draw_text(b.top_x, sh - l.top_label_rise, b.top);
      draw_text(b.bottom_x, sh - l.bottom_label_rise, b.bottom);
    }
  }
  draw_brush_numbers();
  text_mode(paper());
  {
    ScreenAcquire hold;
    hline(screen, 0, sh - l.divider_rise, sw - l.divider_back, ink());
    const char layer_digit[2] = {static_cast<char>('0' + project.current_layer), '\0'};
    draw_text(sw - l.layer_digit_back, sh - l.layer_digit_rise, layer_digit);
    text_mode(ink());
  }
}

void redraw_editor_screen() {
  if (!screen) return;
  HiddenMouse hidden;
  {
    ScreenAcquire hold;
    clear_bitmap(screen);
    if (project.colour_map) colour_map_to_palette(project.colour_map.get());
  }
  set_palette(project.palette);
  draw_panel();
  draw_map_view();
}
