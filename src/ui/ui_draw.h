// Drawing helpers every screen shares: holding `screen`, hiding the pointer,
// text in the editor's paper and ink, the button bars along the bottom of a
// screen and the help pages shown while F1 is held.
//
// Everything here draws on Allegro's `screen` in `ui_paper_colour` and
// `ui_ink_colour`, with Allegro's 8 x 8 `font`.
#pragma once

#include <allegro.h>

#include <array>
#include <span>

#include "draw/screen_hold.h"

// Text on `screen`: ink on paper, or paper on ink for highlighted items.
void draw_text(int x, int y, const char* text);
void draw_text_highlighted(int x, int y, const char* text);

// A number as exactly four decimal digits, thousands first (7 -> "0007").
// Values outside 0..9999 are shown as the nearest of the two.
std::array<char, 5> four_digits(int value);

// --- button bars -------------------------------------------------------------

// A bar is the bottom kButtonBarHeight rows of the screen; labels stand
// kButtonLabelRise pixels above the screen's bottom edge.
inline constexpr int kButtonBarHeight = 15;
inline constexpr int kButtonLabelRise = 11;

// Where a button's x positions are measured from: the screen's left edge, or
// its right edge (the value is then added to `screen_width`, so -64 means
// screen_width - 64).
enum class BarEdge { kLeft, kRight };

// One box of a bar: a paper box from left to right (inclusive) with its label
// in ink at text_x. An inverted box is ink with its label in paper; a box
// without a label (nullptr) is a plain field another drawing fills in.
struct BarButton {
  const char* label;
  int left;
  int right;
  int text_x;
  BarEdge edge = BarEdge::kLeft;
  bool inverted = false;
};

// Draws the boxes and labels of a bar, with `screen` acquired. The gaps
// between boxes are left as they are.
void draw_button_bar(std::span<const BarButton> buttons);

// Index of the first button whose inclusive x range holds x, or -1. Screens
// whose click ranges differ from the boxes they draw keep a second table of
// click ranges for this.
int button_bar_hit(std::span<const BarButton> buttons, int x);

// --- help pages --------------------------------------------------------------

struct HelpLine {
  int dx;  // from the box's left edge
  int dy;  // from the box's top edge
  const char* text;
};

// A box centred on the screen, filled with paper, holding lines of ink. With
// restore_screen the area under the box is saved first and put back when F1
// is released; without it the caller redraws its whole screen afterwards.
struct HelpPage {
  std::span<const HelpLine> lines;
  bool restore_screen = true;
  int width = 300;
  int height = 180;
};

// Shows the page while F1 is held (polling through platform::poll_input) and
// returns once it is released. When the save bitmap cannot be made the page is
// not shown at all.
void show_help_page(const HelpPage& page);
