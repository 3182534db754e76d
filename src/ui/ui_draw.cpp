/*
 * Draws text, button bars and help pages straight onto `screen`, and finds the button at a given
 * x. Bar positions are worked out from the project's screen size at each call, by the same edge
 * rule for drawing and for hits. The drawing functions do nothing while there is no screen.
 */
#include "ui/ui_draw.h"

#include <algorithm>

#include "model/project.h"
#include "platform/bitmap.h"
#include "platform/platform.h"

void draw_text(int x, int y, const char* text) {
  if (!screen) return;
  textout_ex(screen, font, text, x, y, project.ui_ink_colour, project.ui_paper_colour);
}

void draw_text_highlighted(int x, int y, const char* text) {
  if (!screen) return;
  textout_ex(screen, font, text, x, y, project.ui_paper_colour, project.ui_ink_colour);
}

// Fills from the last digit backwards: 42 gives 2, 4, 0, 0 from right to left. The clamp also
// keeps a negative remainder from producing a character that is no digit.
std::array<char, 5> four_digits(int value) {
  value = std::clamp(value, 0, 9999);
  std::array<char, 5> text{};
  for (int i = 3; i >= 0; --i) {
    text[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  text[4] = '\0';
  return text;
}

namespace {

int resolve_x(int value, BarEdge edge) {
  return edge == BarEdge::kRight ? project.screen_width + value : value;
}

}  // namespace

void draw_button_bar(std::span<const BarButton> buttons) {
  if (!screen) return;
  const int bottom = project.screen_height - 1;
  const int top = project.screen_height - kButtonBarHeight;
  // On a 200 row screen the box covers rows 185 to 199 and the label starts at row 189.
  const int text_y = project.screen_height - kButtonLabelRise;
  ScreenAcquire hold;
  for (const BarButton& b : buttons) {
    const int box = b.inverted ? project.ui_ink_colour : project.ui_paper_colour;
    const int label = b.inverted ? project.ui_paper_colour : project.ui_ink_colour;
    rectfill(screen, resolve_x(b.left, b.edge), top, resolve_x(b.right, b.edge), bottom, box);
    if (b.label) textout_ex(screen, font, b.label, resolve_x(b.text_x, b.edge), text_y, label, box);
  }
}

// Looks at x alone, so the caller must already know the click is in the bar's rows. Where ranges
// overlap, the earlier button wins.
int button_bar_hit(std::span<const BarButton> buttons, int x) {
  for (size_t i = 0; i < buttons.size(); ++i) {
    const BarButton& b = buttons[i];
    if (x >= resolve_x(b.left, b.edge) && x <= resolve_x(b.right, b.edge))
      return static_cast<int>(i);
  }
  return -1;
}

void show_help_page(const HelpPage& page) {
  if (!screen || page.width <= 0 || page.height <= 0) return;
  const int left = (project.screen_width - page.width) / 2;
  const int top = (project.screen_height - page.height) / 2;

  BitmapPtr saved;
  if (page.restore_screen) {
    // Made at the screen's own colour depth so that saving and restoring convert no pixels.
    // Failure returns before the pointer is hidden.
    saved.reset(create_bitmap_ex(bitmap_color_depth(screen), page.width, page.height));
    if (!saved) return;
  }

  // Hidden before the save, or the pointer's image would be copied along and put back with the
  // background.
  show_mouse(nullptr);
  {
    // This inner scope releases the screen before the wait for F1.
    ScreenAcquire hold;
    if (saved) blit(screen, saved.get(), left, top, 0, 0, page.width, page.height);
    rectfill(screen, left, top, left + page.width - 1, top + page.height - 1,
             project.ui_paper_colour);
    // A line that would reach below the box is skipped: with height 180 and an 8 pixel font, 172
    // is the last dy drawn.
    for (const HelpLine& line : page.lines)
      if (line.dy + text_height(font) <= page.height)
        textout_ex(screen, font, line.text, left + line.dx, top + line.dy, project.ui_ink_colour,
                 project.ui_paper_colour);
  }

  platform::wait_key_release(KEY_F1);

  ScreenAcquire hold;
  if (saved) blit(saved.get(), screen, 0, 0, left, top, page.width, page.height);
  // Comes after the restore, which would otherwise paint over the pointer.
  show_mouse(screen);
}
