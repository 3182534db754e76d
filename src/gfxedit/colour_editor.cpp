/*
 * Draws the colour panel and swatch, turns a screen position into a palette index or a colour
 * value, and runs the modal dialogue for one palette entry. The geometry functions take plain
 * sizes and serve both drawing and hit testing, so what is drawn and what a press hits move
 * together. No layout is stored: it is worked out from the project's sizes on each call. The pick
 * functions redraw the panel and return the colour, which the caller must keep. The dialogue
 * writes each change to the project's colour map at once, so Cancel has to write the old entry
 * back.
 */
#include "gfxedit/colour_editor.h"

#include <allegro.h>

#include <algorithm>
#include <array>

#include "ui/ui_draw.h"
#include "model/project.h"
#include "platform/platform.h"

namespace {

constexpr int kGridSide = 16;  // entries per row and per column
constexpr int kGridTop = 11;   // first row of cells, under the title
constexpr int kSliderTop = 4;

// The panel's primaries, in slider order.
constexpr std::array<std::array<int, 3>, 3> kPrimaries = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

int paper() { return project.ui_paper_colour; }
int ink() { return project.ui_ink_colour; }

int component(int k, int depth, int32_t colour) {
  switch (k) {
    case 0:
      return getr_depth(depth, colour);
    case 1:
      return getg_depth(depth, colour);
    default:
      return getb_depth(depth, colour);
  }
}

// The clamp keeps each digit a single character, so 7 becomes "007" and 1200 becomes "999". The
// fixed width lets a new number fully cover the one drawn before it. The array is returned by
// value, so its data() is valid only within the calling expression.
std::array<char, 4> three_digits(int value) {
  value = std::clamp(value, 0, 999);
  return {static_cast<char>('0' + value / 100), static_cast<char>('0' + value / 10 % 10),
          static_cast<char>('0' + value % 10), '\0'};
}

void draw_swatch(int32_t col) {
  const SwatchBox s = swatch_box(project.screen_width, project.screen_height, project.block_width,
                                 project.block_height);
  ScreenAcquire hold;
  rectfill(screen, s.left, s.top, s.right, s.bottom, screen_colour(col));
}

void draw_palette_grid(int32_t col) {
  const int sw = project.screen_width;
  const PaletteGrid g = palette_grid(sw, project.screen_height, project.block_height);
  if (g.cell <= 0) return;
  const int n = g.cell;
  {
    ScreenAcquire hold;
    // The ink background starts one column left of the grid and ends below its last row, which
    // leaves room for the frame of an entry on the grid's edge. It also wipes the frame drawn
    // round the previous colour.
    rectfill(screen, g.left - 1, 0, sw - 1, kGridSide * n + 12, ink());
    textout_ex(screen, font, "Colour Palette", g.left - 1 + 2 * n, 0, paper(), ink());
  }
  for (int r = 0; r < kGridSide; ++r) {
    ScreenAcquire hold;
    for (int k = 0; k < kGridSide; ++k) {
      const int i = kGridSide * r + k;
      const int x = g.left + k * n, y = r * n + kGridTop;
      // Filling n - 1 pixels each way leaves a one-pixel line of ink between neighbours. The frame
      // below runs in those lines, so it covers no entry and the cells drawn after it do not cut
      // into it.
      rectfill(screen, x, y, x + n - 2, y + n - 2, screen_colour(i));
      if (i == col) rect(screen, x - 1, y - 1, x - 1 + n, y - 1 + n, paper());
    }
  }
}

void draw_sliders(int32_t col) {
  const int depth = project.screen_depth;
  const ColourSliders s =
      colour_sliders(project.screen_width, project.screen_height, project.block_height);
  ScreenAcquire hold;
  // Brightest shade at the top. At step 2 two values share a row and the later, darker one stays:
  // v = 0 and v = 1 both land on the first row, which ends up showing 254.
  for (int v = 0; v < 256; ++v) {
    for (int k = 0; k < 3; ++k) {
      const int c = 255 - v;
      const int32_t shade =
          makecol_depth(depth, c * kPrimaries[k][0], c * kPrimaries[k][1], c * kPrimaries[k][2]);
      hline(screen, s.left(k), v / s.step + kSliderTop, s.left(k) + s.width, screen_colour(shade));
    }
  }
  for (int k = 0; k < 3; ++k) {
    const int value = component(k, depth, col);
    // At step 1 a value of 200 has its shade on row 255 - 200 + 4 = 59, and its marker line goes
    // on row 58.
    hline(screen, s.left(k), (255 - value) / s.step + kSliderTop - 1, s.left(k) + s.width, paper());
    // Row 264 / step lies below the last shade at either step: 264 against 259 at step 1, 132
    // against 131 at step 2.
    textout_ex(screen, font, three_digits(value).data(), s.left(k), 264 / s.step, paper(), ink());
  }
}

// --- the palette-entry dialogue -----------------------------------------------

// Offsets from the screen's centre.
struct DialogButton {
  const char* label;
  int left, right;  // the frame
  int hit_left;     // presses act strictly between hit_left and right
  int label_x;
};
constexpr int kButtonTop = 28, kButtonBottom = 41, kButtonLabelY = 31;
constexpr DialogButton kCancelButton = {"Cancel", 46, 110, 54, 54};
constexpr DialogButton kOkButton = {"OK", 112, 144, 112, 120};

// Each slider's frame runs from (-130, top) to (125, top + 16); value v is a
// line at x = -129 + v over the rows inside.
struct EntrySlider {
  const char* label;
  int top;
  int label_y;
};
constexpr EntrySlider kEntrySliders[3] = {{"R", -40, -37}, {"G", -16, -13}, {"B", 8, 10}};
constexpr int kSliderFrameLeft = -130, kSliderFrameRight = 125, kSliderFrameHeight = 16;
constexpr int kSliderZero = -129;
constexpr int kLabelX = -144;

struct Centre {
  int x, y;
};
Centre centre() { return {project.screen_width / 2, project.screen_height / 2}; }

bool strictly_inside(int v, int low, int high) { return v > low && v < high; }

// Takes the same centre the dialogue was drawn around. With the centre at x = 320, OK is framed
// from 432 to 464 and acts from 433 to 463, its frame lines excluded.
bool on_button(const DialogButton& b, Centre c, int x, int y) {
  return strictly_inside(x, c.x + b.hit_left, c.x + b.right) &&
         strictly_inside(y, c.y + kButtonTop, c.y + kButtonBottom);
}

void draw_entry_values(Centre c, const std::array<int, 3>& values) {
  for (int k = 0; k < 3; ++k) {
    const int top = c.y + kEntrySliders[k].top;
    vline(screen, c.x + kSliderZero + values[k], top + 1, top + kSliderFrameHeight - 1, paper());
  }
}

// Wipes only the inside of each frame, so the frames and labels from draw_entry_dialog stay and
// must already be on the screen.
void draw_palette_sliders(const std::array<int, 3>& values) {
  const Centre c = centre();
  HiddenMouse hide;
  ScreenAcquire hold;
  for (const EntrySlider& s : kEntrySliders) {
    const int top = c.y + s.top;
    rectfill(screen, c.x + kSliderFrameLeft + 1, top + 1, c.x + kSliderFrameRight - 1,
             top + kSliderFrameHeight - 1, ink());
  }
  draw_entry_values(c, values);
}

void draw_entry_dialog(int i, const std::array<int, 3>& values) {
  const Centre c = centre();
  HiddenMouse hide;
  ScreenAcquire hold;
  clear_bitmap(screen);
  rect(screen, c.x - 150, c.y - 48, c.x + 149, c.y + 47, paper());
  for (const DialogButton* b : {&kCancelButton, &kOkButton}) {
    rect(screen, c.x + b->left, c.y + kButtonTop, c.x + b->right, c.y + kButtonBottom, paper());
    textout_ex(screen, font, b->label, c.x + b->label_x, c.y + kButtonLabelY, paper(), ink());
  }
  for (const EntrySlider& s : kEntrySliders) {
    rect(screen, c.x + kSliderFrameLeft, c.y + s.top, c.x + kSliderFrameRight,
         c.y + s.top + kSliderFrameHeight, paper());
    textout_ex(screen, font, s.label, c.x + kLabelX, c.y + s.label_y, paper(), ink());
  }
  // The patch is painted with the entry's index, so on an 8-bit screen it follows the drag through
  // set_palette alone and is not redrawn.
  rectfill(screen, c.x - 145, c.y + kButtonTop, c.x - 117, c.y + kButtonBottom, screen_colour(i));
  draw_entry_values(c, values);
  // Entries the editor draws its own text and boxes in change the whole
  // screen's look.
  if (i == project.ui_paper_colour || i == project.ui_ink_colour) {
    textout_ex(screen, font, "Caution: This colour is being used", 0, 0, paper(), ink());
    textout_ex(screen, font, "by Zorwick for display!", 0, 10, paper(), ink());
  }
}

// The order matters: the palette is rebuilt from the colour map, so the three bytes go in first,
// and set_palette comes last to put the result on the screen. It also updates _current_palette,
// which screen_colour reads when the screen is not 8-bit.
void store_entry(int i, const std::array<int, 3>& values) {
  for (int k = 0; k < 3; ++k) project.colour_map[3 * i + k] = static_cast<uint8_t>(values[k]);
  colour_map_to_palette(project.colour_map.get());
  set_palette(project.palette);
}

}  // namespace

// --- geometry ----------------------------------------------------------------

PaletteGrid palette_grid(int screen_w, int screen_h, int block_h) {
  const int cell =
      std::min((screen_w / 2 - 4) / kGridSide, (screen_h - (block_h + 16)) / kGridSide);
  return {cell, screen_w - kGridSide * cell};
}

int palette_entry_at(const PaletteGrid& grid, int x, int y) {
  const int n = grid.cell;
  // Rows start at kGridTop, and the ink row under the last cells is left out by the - 1. There is
  // no right-hand limit on x because the grid reaches the screen's edge.
  if (n <= 0 || x < grid.left || y <= 10 || y - kGridTop >= kGridSide * n - 1) return -1;
  // The +1 lets the pixel column left of each cell (its frame's column)
  // count for that cell; on the grid's last column it reaches one past the
  // last entry of a row, which the last row takes as entry 255.
  return std::min((x - grid.left + 1) / n + (y - kGridTop) / n * kGridSide, 255);
}

// Three bars with half a width between them: at 640 pixels wide, half is 320 and width 64, so they
// start at 352, 448 and 544.
int ColourSliders::left(int k) const {
  switch (k) {
    case 0:
      return half + width / 2;
    case 1:
      return half + 2 * width;
    default:
      return half + width / 2 + 3 * width;
  }
}

ColourSliders colour_sliders(int screen_w, int screen_h, int block_h) {
  return {screen_w / 2, screen_w / 10, screen_h - (block_h + 32) > 255 ? 1 : 2};
}

// Inverts the row formula of draw_sliders: at step 1, y = 59 is row 55 and gives 200. The other
// two components are read back from `current`. Depths 15 and 16 keep fewer bits per component, so
// neighbouring rows can give the same colour.
std::optional<int32_t> slider_colour_at(const ColourSliders& s, int x, int y, int32_t current,
                                        int depth) {
  const int row = y - kSliderTop;
  if (row < 0 || row >= s.rows()) return std::nullopt;
  const int value = 255 - row * s.step;
  for (int k = 0; k < 3; ++k) {
    if (!strictly_inside(x, s.left(k), s.left(k) + s.width)) continue;
    std::array<int, 3> c = {getr_depth(depth, current), getg_depth(depth, current),
                            getb_depth(depth, current)};
    c[k] = value;
    return makecol_depth(depth, c[0], c[1], c[2]);
  }
  return std::nullopt;
}

// The right edge stops short of the own-size graphic in the corner, and the width is held to about
// the block's height. At 640 x 480 with 32 x 32 blocks the limit 606 is cut to 320 + 32 = 352,
// giving the box (324, 432) to (352, 464).
SwatchBox swatch_box(int screen_w, int screen_h, int block_w, int block_h) {
  const int half = screen_w / 2;
  int right = screen_w - block_w - 2;
  if (block_h < right - half) right = half + block_h;
  return {half + 4, screen_h - (block_h + 16), right, screen_h - 16};
}

int screen_colour(int32_t colour) {
  const int depth = project.screen_depth;
  if (!screen) return colour;
  const int shown = bitmap_color_depth(screen);
  if (shown == depth) return colour;
  // An index means nothing on a deeper screen, so it is looked up in the current palette. Palette
  // components are 6-bit, and the mask keeps them inside the 64-entry scale table.
  if (depth == 8) {
    const RGB& e = _current_palette[colour & 0xFF];
    return makecol_depth(shown, _rgb_scale_6[e.r & 63], _rgb_scale_6[e.g & 63],
                         _rgb_scale_6[e.b & 63]);
  }
  return makecol_depth(shown, getr_depth(depth, colour), getg_depth(depth, colour),
                       getb_depth(depth, colour));
}

// --- drawing and picking -----------------------------------------------------

void draw_colour_panel(int32_t col) {
  if (!screen) return;
  if (project.screen_depth == 8)
    draw_palette_grid(col);
  else
    draw_sliders(col);
  draw_swatch(col);
}

int32_t palette_pick(int x, int y, int32_t current) {
  const int entry = palette_entry_at(
      palette_grid(project.screen_width, project.screen_height, project.block_height), x, y);
  // A press off the grid, or on the entry already chosen, leaves the panel undrawn and the colour
  // as it was.
  if (entry < 0 || entry == current) return current;
  HiddenMouse hide;
  draw_colour_panel(entry);
  return entry;
}

int32_t slider_pick(int x, int y, int32_t current) {
  const std::optional<int32_t> picked = slider_colour_at(
      colour_sliders(project.screen_width, project.screen_height, project.block_height), x, y,
      current, project.screen_depth);
  if (!picked || *picked == current) return current;
  HiddenMouse hide;
  draw_colour_panel(*picked);
  return *picked;
}

void edit_palette_entry(int i) {
  // The entry number indexes three bytes of the colour map, so anything outside 0 to 255 is
  // refused before the read.
  if (!project.colour_map || i < 0 || i > 255 || !screen) return;
  const std::array<int, 3> before = {project.colour_map[3 * i], project.colour_map[3 * i + 1],
                                     project.colour_map[3 * i + 2]};
  std::array<int, 3> values = before;
  draw_entry_dialog(i, values);

  const Centre c = centre();
  enum class Decision { kNone, kOk, kCancel } decision = Decision::kNone;
  // The button is judged once, where the press begins; dragging onto OK or Cancel later does not
  // count. The inner loop runs until release, so the mouse button is up when the dialogue ends.
  while (decision == Decision::kNone) {
    platform::poll_input();
    if (!(mouse_b & 1)) continue;
    if (on_button(kOkButton, c, mouse_x, mouse_y))
      decision = Decision::kOk;
    else if (on_button(kCancelButton, c, mouse_x, mouse_y))
      decision = Decision::kCancel;
    // While the button is held the sliders follow the pointer, and the
    // whole screen shows the entry's new colour.
    while (mouse_b & 1) {
      bool changed = false;
      for (int k = 0; k < 3; ++k) {
        const int top = c.y + kEntrySliders[k].top;
        if (strictly_inside(mouse_x, c.x + kSliderFrameLeft, c.x + kSliderFrameRight) &&
            strictly_inside(mouse_y, top, top + kSliderFrameHeight)) {
          // The strict bounds allow offsets -129 to 124 from the centre, so a drag gives 0 to 253
          // and the value always fits its byte.
          const int v = mouse_x - (c.x + kSliderZero);
          changed = changed || v != values[k];
          values[k] = v;
        }
      }
      if (changed) {
        draw_palette_sliders(values);
        store_entry(i, values);
      }
      platform::poll_input();
    }
  }
  // Needed for Cancel because the drag has already stored its changes; `before` is the untouched
  // copy read at the start.
  store_entry(i, decision == Decision::kOk ? values : before);
}
