/*
 * Runs the page on which one graphic is painted and transformed in place. The entry function takes
 * a copy of the graphic, hands it to the page object and lets its loop poll the input until a key
 * or a button sets the closing flag. Pixel changes go through edit(), which brackets them as one
 * history step, and the screen is then redrawn from the stored bytes. A colour has three forms
 * here: the project's value, the bytes in the store and the value for the screen's actual depth,
 * and each use needs the right one. Afterwards the copy also tells whether anything changed.
 */
#include "gfxedit/graphic_editor.h"

#include <allegro.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "ui/keys.h"
#include "ui/ui_draw.h"
#include "draw/tile_draw.h"
#include "gfxedit/colour_editor.h"
#include "gfxedit/graphic_ops.h"
#include "gfxedit/pixel_history.h"
#include "model/project.h"
#include "platform/bitmap.h"
#include "platform/platform.h"

namespace {

enum class Tool {
  kRevert,
  kTransparent,
  kPalette,
  kFlipH,
  kFlipV,
  kRotate,
  kPick,
  kClear,
  kAccept
};
enum class Shown { kAlways, kDepth8, kTrueColour };

// A button of the bar: its box and label, and the x range (exclusive at both
// ends, measured from the same edge) where a press acts on it.
struct ToolButton {
  Tool tool;
  Shown shown;
  BarButton box;
  // Exclusive limits let a button reach the screen's edge: Revert's -1 admits column 0, and
  // Accept's 0 admits the last column.
  int hit_after;
  int hit_before;
};

// In the order a press is tested against them.
constexpr ToolButton kToolButtons[] = {
    {Tool::kRevert, Shown::kAlways, {"Revert", 0, 63, 8}, -1, 64},
    {Tool::kTransparent, Shown::kTrueColour, {"T", -224, -210, -220, BarEdge::kRight}, -224, -210},
    {Tool::kPalette, Shown::kDepth8, {"Plt", -240, -210, -236, BarEdge::kRight}, -240, -210},
    {Tool::kFlipH, Shown::kAlways, {"FlH", -176, -146, -172, BarEdge::kRight}, -176, -146},
    {Tool::kFlipV, Shown::kAlways, {"FlV", -144, -114, -140, BarEdge::kRight}, -144, -114},
    {Tool::kRotate, Shown::kAlways, {"Rot", -112, -82, -108, BarEdge::kRight}, -112, -82},
    {Tool::kPick, Shown::kAlways, {"?", -80, -66, -76, BarEdge::kRight}, -80, -66},
    {Tool::kClear, Shown::kAlways, {"Clr", -208, -178, -204, BarEdge::kRight}, -208, -178},
    {Tool::kAccept, Shown::kAlways, {"Accept", -64, -1, -56, BarEdge::kRight}, -64, 0},
};
// Both forms are drawn over the bar's "?" button, so their coordinates must match its entry in
// kToolButtons.
constexpr BarButton kPickButtonInverted = {"?", -80, -66, -76, BarEdge::kRight, true};
constexpr BarButton kPickButton = {"?", -80, -66, -76, BarEdge::kRight};

constexpr HelpLine kHelpLines[] = {
    {30, 10, "Help for Graphic Editor screen"}, {16, 30, "Accept = finish editing"},
    {16, 40, "? = Pick colour from graphic"},   {16, 50, "Rot = Rotate 90 degrees cw"},
    {16, 60, "FlH = Flip block horizontally"},  {16, 70, "FlV = Flip block vertically"},
    {16, 80, "Clr = Clear graphic to colour"},  {16, 90, "T = Use transparency (PINK)"},
    {16, 100, "Plt = Edit colour values"},      {16, 110, "Revert = undo ALL changes"},
    {16, 130, "ESC key = same as 'Accept'"},    {16, 140, "g key = toggle grid on/off"},
    {16, 150, "arrow keys = shift alignment"},  {16, 160, "Ctrl+Z = undo, Ctrl+Y = redo"},
};

// Room kept free for the button bar below the magnified graphic.
constexpr int kBarRoom = 16;
// The grid stays on only while the screen holds four blocks across and four
// down above the bar; with fewer the magnified cells are too small for it.
constexpr int kMinGridBlocks = 4;

// Depth 8 must match kDepth8 and any other depth kTrueColour, so just one of the two holds at a
// time. That is why "T" and "Plt" can occupy overlapping places in the bar.
bool shown_at_depth(Shown shown, int depth) {
  return shown == Shown::kAlways || (shown == Shown::kDepth8) == (depth == 8);
}

// Right-edge values are negative offsets: on a screen 640 wide, -64 becomes 576.
int resolve(int value, BarEdge edge) {
  return edge == BarEdge::kRight ? project.screen_width + value : value;
}

// The page: the graphic, its copy for Revert, the steps of this visit, the
// current colour.
class GraphicEditor {
 public:
  GraphicEditor(GraphicPixels pixels, std::unique_ptr<uint8_t[]> saved)
      : pixels_(pixels), saved_(std::move(saved)) {}
  void run();

 private:
  int zoom() const {
    return graphic_zoom(project.screen_width, project.screen_height, project.block_width,
                        project.block_height);
  }
  // Valid only while pixels_ points into project.graphics. The cast cannot lose anything, as
  // project_graphic refuses a graphic whose offset exceeds INT32_MAX.
  int32_t offset() const { return static_cast<int32_t>(pixels_.bytes - project.graphics.get()); }

  void draw_page();
  void draw_magnified();
  void draw_bar();
  void draw_cell(int x, int y, int colour);
  void draw_preview() {
    draw_graphic(offset(), screen, project.screen_width - project.block_width,
                 project.screen_height - project.block_height - kBarRoom);
  }
  void redraw_graphic() {
    HiddenMouse hide;
    draw_magnified();
  }

  // Runs one pixel edit as one step of the visit's history; the caller redraws.
  template <typename Edit>
  void edit(Edit&& change) {
    // Writes to the graphic made outside these two calls belong to no step, so every tool that
    // alters pixels has to come through here.
    history_.begin_step(pixels_);
    change();
    history_.end_step(pixels_);
  }
  void undo_or_redo(bool (PixelHistory::*step)(const GraphicPixels&), int scancode);

  void handle_keys();
  void handle_press();
  // Runs a tool; false when the press is spent and must not paint or pick.
  bool use_tool(Tool tool);
  void paint_pixel();
  int32_t pick_from_graphic();

  // Points straight into the project's store and owns nothing; saved_ is the page's own copy and
  // is not written after construction.
  GraphicPixels pixels_;
  std::unique_ptr<uint8_t[]> saved_;
  PixelHistory history_;
  int32_t colour_ = 0;
  bool closing_ = false;
};

// `colour` must already be in the screen's depth. The grid lines lie inside the cell, paper on the
// left and top, ink on the right and bottom. The shortened horizontal lines settle the corners:
// top right is ink, bottom left is paper.
void GraphicEditor::draw_cell(int x, int y, int colour) {
  const int z = zoom();
  const int left = x * z, top = y * z;
  const int paper = project.ui_paper_colour, ink = project.ui_ink_colour;
  ScreenAcquire hold;
  rectfill(screen, left, top, left + z - 1, top + z - 1, colour);
  if (project.grid_on) {
    vline(screen, left, top, top + z - 1, paper);
    hline(screen, left, top, left + z - 2, paper);
    vline(screen, left + z - 1, top, top + z - 1, ink);
    hline(screen, left + 1, top + z - 1, left + z - 1, ink);
  }
}

void GraphicEditor::draw_magnified() {
  if (!screen) return;
  const int bw = pixels_.width, bh = pixels_.height;
  // This switches the project's setting off, not just this drawing, so pressing G on such a screen
  // has no lasting effect. At 320 x 200 with 64 x 64 blocks the height decides: 184 is less than
  // 256.
  if (project.grid_on && (project.screen_width < kMinGridBlocks * bw ||
                          project.screen_height - kBarRoom < kMinGridBlocks * bh))
    project.grid_on = 0;
  // The graphic drawn at its own size gives every pixel's screen colour, so
  // that the cells show exactly what the tile drawing shows.
  BitmapPtr actual(create_bitmap_ex(bitmap_color_depth(screen), bw, bh));
  // Without the bitmap the cells are left as they are, but the preview is still drawn.
  if (actual) {
    draw_graphic(offset(), actual.get(), 0, 0);
    for (int y = 0; y < bh; ++y)
      for (int x = 0; x < bw; ++x) draw_cell(x, y, getpixel(actual.get(), x, y));
  }
  ScreenAcquire hold;
  draw_preview();
}

void GraphicEditor::draw_bar() {
  std::vector<BarButton> boxes;
  for (const ToolButton& b : kToolButtons)
    if (shown_at_depth(b.shown, project.screen_depth)) boxes.push_back(b.box);
  draw_button_bar(boxes);
}

void GraphicEditor::draw_page() {
  HiddenMouse hide;
  {
    ScreenAcquire hold;
    clear_bitmap(screen);
  }
  draw_magnified();
  draw_colour_panel(colour_);
  draw_bar();
}

void GraphicEditor::paint_pixel() {
  const int z = zoom();
  const int x = mouse_x / z, y = mouse_y / z;
  // A held stroke can wander off the graphic, so the cell is checked on each call. The divisions
  // above are defined because zoom() is at least 1.
  if (x < 0 || y < 0 || x >= pixels_.width || y >= pixels_.height) return;
  // The store comes first because the preview is drawn from it. Only the one cell and the preview
  // are redrawn, which keeps a stroke quick.
  store_pixel(pixels_.pixel(x, y), pixels_.bytes_per_pixel,
              stored_value(project.screen_depth, colour_));
  HiddenMouse hide;
  ScreenAcquire hold;
  draw_cell(x, y, screen_colour(colour_));
  draw_preview();
}

int32_t GraphicEditor::pick_from_graphic() {
  {
    HiddenMouse hide;
    draw_button_bar({&kPickButtonInverted, 1});
  }
  // The press that chose the tool must end before a new one can be taken as the pick. That second
  // press may still be held on return, and handle_press carries on with it: over the graphic it
  // begins a stroke in the picked colour.
  platform::wait_mouse_release(1);
  while (!(mouse_b & 1)) platform::poll_input();

  HiddenMouse hide;
  const int z = zoom();
  const int x = mouse_x / z, y = mouse_y / z;
  int32_t picked = colour_;
  // A press outside the graphic keeps the current colour, but the panel and the button are redrawn
  // all the same.
  if (x >= 0 && y >= 0 && x < pixels_.width && y < pixels_.height)
    picked = colour_of_stored(project.screen_depth,
                              load_pixel(pixels_.pixel(x, y), pixels_.bytes_per_pixel));
  draw_colour_panel(picked);
  draw_button_bar({&kPickButton, 1});
  return picked;
}

bool GraphicEditor::use_tool(Tool tool) {
  const int depth = project.screen_depth;
  switch (tool) {
    case Tool::kRevert:
      // Back to the graphic as the visit found it, as a step of its own: an
      // undo brings back what was reverted.
      edit([&] { std::memcpy(pixels_.bytes, saved_.get(), static_cast<size_t>(pixels_.size())); });
      redraw_graphic();
      break;
    case Tool::kTransparent: {
      // Full red and blue without green is Allegro's mask colour at these depths.
      const int32_t pink = makecol_depth(depth, 255, 0, 255);
      if (colour_ != pink) {
        colour_ = pink;
        HiddenMouse hide;
        draw_colour_panel(colour_);
      }
      break;
    }
    case Tool::kPalette:
      // colour_ is a palette index here, since the button exists only at depth 8. The dialogue
      // clears the screen, hence the full redraw. It changes the colour map and no pixels, so
      // neither undo nor Revert takes it back.
      edit_palette_entry(colour_);
      draw_page();
      // The dialogue took the press, and its release may lie over the palette
      // grid: it must not pick a new colour there.
      return false;
    case Tool::kFlipH:
      edit([&] { flip_horizontal(pixels_); });
      redraw_graphic();
      break;
    case Tool::kFlipV:
      edit([&] { flip_vertical(pixels_); });
      redraw_graphic();
      break;
    case Tool::kRotate:
      if (pixels_.width != pixels_.height) {
        platform::alert("Only on square blocks!", nullptr, nullptr, "&OK", nullptr, 'o', 0);
        break;
      }
      edit([&] { rotate_quarter(pixels_); });
      redraw_graphic();
      break;
    case Tool::kPick:
      colour_ = pick_from_graphic();
      break;
    case Tool::kClear:
      edit([&] { fill_graphic(pixels_, stored_value(depth, colour_)); });
      redraw_graphic();
      break;
    case Tool::kAccept:
      // Only raises the flag; the page ends once handle_press has seen the button released.
      closing_ = true;
      break;
  }
  return true;
}

void GraphicEditor::handle_keys() {
  if (plain_key(KEY_G)) {
    // Waiting for the release below makes one press toggle once, however long the key is held.
    project.grid_on = project.grid_on == 0 ? -1 : 0;
    HiddenMouse hide;
    draw_magnified();
    platform::wait_key_release(KEY_G);
  }
  if (plain_key(KEY_F1)) {
    show_help_page({kHelpLines, false});
    draw_page();
  }
  if (plain_key(KEY_ESC)) {
    // The key is up again before the page returns, so the same press cannot act a second time.
    platform::wait_key_release(KEY_ESC);
    closing_ = true;
  }
  struct Shift {
    int scancode;
    bool (*apply)(const GraphicPixels&);
  };
  // The sideways shifts return nothing and cannot run out of memory, so they are wrapped to report
  // true. The vertical ones need a row buffer and return false without it, leaving the graphic
  // unchanged and not redrawn.
  static constexpr Shift kShifts[] = {
      {KEY_LEFT, [](const GraphicPixels& g) { return shift_left(g), true; }},
      {KEY_RIGHT, [](const GraphicPixels& g) { return shift_right(g), true; }},
      {KEY_UP, shift_up},
      {KEY_DOWN, shift_down},
  };
  for (const Shift& s : kShifts) {
    if (!plain_key(s.scancode)) continue;
    bool shifted = false;
    edit([&] { shifted = s.apply(pixels_); });
    if (shifted) redraw_graphic();
    platform::wait_key_release(s.scancode);
  }

  struct Step {
    CtrlCombo combo;
    bool (PixelHistory::*step)(const GraphicPixels&);
  };
  // Z appears twice and the Shift state tells the two apart: undo with it up, redo with it down.
  static constexpr Step kSteps[] = {
      {{KEY_Z, ShiftNeed::kUp}, &PixelHistory::undo},
      {{KEY_Y, ShiftNeed::kUp}, &PixelHistory::redo},
      {{KEY_Z, ShiftNeed::kDown}, &PixelHistory::redo},
  };
  for (const Step& s : kSteps)
    if (combo_pressed(s.combo)) undo_or_redo(s.step, s.combo.scancode);
}

void GraphicEditor::undo_or_redo(bool (PixelHistory::*step)(const GraphicPixels&), int scancode) {
  // With nothing to undo or redo the step returns false and the screen is left alone.
  if ((history_.*step)(pixels_)) redraw_graphic();
  platform::wait_key_release(scancode);
}

void GraphicEditor::handle_press() {
  const int sh = project.screen_height;
  bool may_paint = true;
  for (const ToolButton& b : kToolButtons) {
    if (!shown_at_depth(b.shown, project.screen_depth)) continue;
    // Worked out anew for each button because a tool such as the pick waits for another press,
    // after which the pointer is somewhere else.
    const bool in_bar = mouse_y > sh - kButtonBarHeight;
    if (in_bar && mouse_x > resolve(b.hit_after, b.box.edge) &&
        mouse_x < resolve(b.hit_before, b.box.edge) && !use_tool(b.tool)) {
      may_paint = false;
      break;
    }
  }

  const int z = zoom();
  if (may_paint && mouse_x < pixels_.width * z && mouse_y < pixels_.height * z) {
    // One stroke, press to release, is one step.
    edit([&] {
      int last_x = 100000, last_y = 100000;  // no cell yet
      while (mouse_b & 1) {
        // Cells are compared, not pixels: at zoom 8, moving from x = 16 to 23 stays in cell 2 and
        // paints nothing more, while 24 enters cell 3. The starting values lie far beyond any
        // cell, so the first pass paints.
        if (mouse_x / z != last_x / z || mouse_y / z != last_y / z) {
          last_x = mouse_x;
          last_y = mouse_y;
          paint_pixel();
        }
        platform::poll_input();
      }
    });
  }
  // The palette is read once per press, while the sliders are read again on each pass of the loop
  // below. That loop also holds on until release, so run() does not take one press for several.
  if (may_paint && project.screen_depth == 8) colour_ = palette_pick(mouse_x, mouse_y, colour_);
  while (mouse_b & 1) {
    if (project.screen_depth != 8) colour_ = slider_pick(mouse_x, mouse_y, colour_);
    platform::poll_input();
  }
}

void GraphicEditor::run() {
  draw_page();
  while (!closing_) {
    platform::poll_input();
    if (project.display_switched) {
      // Cleared before drawing, so a display switch during the redraw is not lost.
      project.display_switched = 0;
      draw_page();
    }
    handle_keys();
    if (mouse_b & 1) handle_press();
  }
}

}  // namespace

int graphic_zoom(int screen_w, int screen_h, int block_w, int block_h) {
  if (block_w <= 0 || block_h <= 0) return 1;
  // At 640 x 480 a 32 x 32 graphic gets min(320 / 32, 464 / 32) = 10. A graphic too large for the
  // space still gets 1, which callers rely on when they divide by the zoom.
  return std::max(std::min(screen_w / 2 / block_w, (screen_h - kBarRoom) / block_h), 1);
}

void run_graphic_editor(int n) {
  const std::optional<GraphicPixels> pixels = project_graphic(n);
  // project_graphic accepts graphic 0, so it is ruled out here.
  if (n <= 0 || !pixels || !screen) return;
  // The press that opened the page must not paint on it.
  platform::wait_mouse_release(1);
  std::unique_ptr<uint8_t[]> saved(new (std::nothrow) uint8_t[pixels->size()]);
  if (!saved) return;
  std::memcpy(saved.get(), pixels->bytes, static_cast<size_t>(pixels->size()));
  // Taken before the move empties `saved`. The array itself stays alive in the editor, which
  // outlasts the comparison below.
  const uint8_t* before = saved.get();
  GraphicEditor editor(*pixels, std::move(saved));
  editor.run();
  // Contents are compared, not steps counted, so a visit whose edits were all undone or reverted
  // reports no change.
  if (std::memcmp(before, pixels->bytes, static_cast<size_t>(pixels->size())) != 0)
    blocks_or_graphics_changed();
}
