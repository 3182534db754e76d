// The map editor's panel: the strip of panel_height pixels along the bottom
// of the screen with the ten text buttons, the eight brush numbers, the
// current layer's digit and the X/Y counters; and the click areas the map
// editor turns into actions.
//
// A 32-pixel panel has the wide layout, anything lower the narrow one.
#pragma once

#include <array>

// Which of the panel's buttons a click names.
enum class PanelButton {
  kNone,
  kNew,
  kExit,
  kLoad,
  kSave,
  kBlockEditor,
  kAnimEditor,
  kBrushes,
  kResize,
  kScreen,
  kExport,
  kBrush,  // a brush number; PanelHit::brush says which
};

struct PanelHit {
  PanelButton button = PanelButton::kNone;
  int brush = 0;  // 1..8 when button is Brush
};

// The button under a click at (x, y). Clicks above the panel, in the gaps
// between the click areas, on the counters or on the layer digit name None.
PanelHit panel_button_at(int x, int y);

// Where the eight brush numbers answer clicks across the screen, both ends
// included: column c holds brush c + 1 on the top row and brush c + 5 on the
// bottom row. The panel and the brush screen both hit-test them, each with
// its own rule for the rows.
struct BrushColumn {
  int first;
  int last;
};
using BrushColumns = std::array<BrushColumn, 4>;
inline constexpr BrushColumns kNarrowBrushColumns = {
    {{227, 233}, {236, 242}, {245, 251}, {254, 260}}};
inline constexpr BrushColumns kWideBrushColumns = {
    {{391, 404}, {411, 424}, {431, 444}, {451, 464}}};

// The column (0..3) of `columns` that holds x, or -1.
int brush_column_at(const BrushColumns& columns, int x);

// The whole panel in its layout: boxes, labels, the counters showing "0000",
// the brush numbers, the divider and the layer digit (with its mark while
// the layers below are shown).
void draw_panel();

// Only the eight brush digits (and their boxes in the wide layout, the line
// under the top row in the narrow one); the digit of current_brush reversed.
void draw_brush_numbers();

// The mark above the layer digit that says the layers below are shown: two
// paper lines as wide as the digit while show_layers_below is set, cleared
// to colour 0 (the panel's gaps) while it is not.
void draw_layers_below_mark();

// The counters box in the panel's right-hand corner with its "X" and "Y";
// the two digit texts beside them unless they are null.
void draw_map_counters(const char* x_digits, const char* y_digits);
