#include "mapedit/resize_dialog.h"

#include <allegro.h>

#include <array>
#include <iterator>

#include "mapedit/resize_ops.h"
#include "model/project.h"
#include "platform/platform.h"
#include "ui/dialog_table.h"

namespace {

using Kind = DialogKind;

// The texts the dialog edits.
enum ResizeBuffer { kWidthText, kHeightText, kResizeBuffers };

// Laid out for a 320 x 200 area and centred on the screen when shown. The
// nine anchor buttons come in reading order of their 3 x 3 grid.
constexpr DialogFrame kFrame{320, 200, true};
constexpr DialogObject kResizeDialog[] = {
    {Kind::kBox, 0, 0, 319, 183, 0, 0, nullptr},
    {Kind::kText, 18, 20, 192, 8, 0, 0, "Map Centering"},
    {Kind::kButton, 20, 30, 32, 32, 0, D_EXIT, ""},
    {Kind::kButton, 52, 30, 32, 32, 0, D_EXIT, ""},
    {Kind::kButton, 84, 30, 32, 32, 0, D_EXIT, ""},
    {Kind::kButton, 20, 62, 32, 32, 0, D_EXIT, ""},
    {Kind::kButton, 52, 62, 32, 32, 0, D_EXIT, ""},
    {Kind::kButton, 84, 62, 32, 32, 0, D_EXIT, ""},
    {Kind::kButton, 20, 94, 32, 32, 0, D_EXIT, ""},
    {Kind::kButton, 52, 94, 32, 32, 0, D_EXIT, ""},
    {Kind::kButton, 84, 94, 32, 32, 0, D_EXIT, ""},
    {Kind::kButton, 16, 160, 64, 16, 'r', D_EXIT, "&Resize"},
    {Kind::kButton, 240, 160, 64, 16, 'c', D_EXIT, "&Cancel"},
    {Kind::kText, 134, 41, 64, 8, 0, 0, "Width:"},
    {Kind::kText, 134, 73, 64, 8, 0, 0, "Height:"},
    {Kind::kBox, 200, 38, 100, 12, 0, 0, nullptr},
    {Kind::kBox, 200, 70, 100, 12, 0, 0, nullptr},
    {Kind::kEdit, 202, 41, 60, 8, 0, 0, nullptr, kWidthText},
    {Kind::kEdit, 202, 73, 60, 8, 0, 0, nullptr, kHeightText},
};
constexpr int kObjects = static_cast<int>(std::size(kResizeDialog));
constexpr int kFirstAnchor = 2;  // object of anchor 1; anchor n is object n + 1
constexpr int kLastAnchor = 10;
constexpr int kResizeButton = 11;
constexpr int kCancelButton = 12;
constexpr int kSizeChars = 4;
static_assert(kResizeDialog[17].buffer == kWidthText && kResizeDialog[18].buffer == kHeightText);

using ResizeDialog = std::array<DIALOG, kObjects + 1>;

// The dialog centred on the screen, black on white, with the anchor's button
// drawn pressed.
ResizeDialog open_dialog(int anchor) {
  const DialogBuffer sizes[kResizeBuffers] = {{project.edit_map_width, kSizeChars},
                                              {project.edit_map_height, kSizeChars}};
  ResizeDialog d = build_dialog(kResizeDialog, kFrame, sizes);
  d[anchor + 1].flags |= D_SELECTED;
  return d;
}

void refuse(const char* message) {
  platform::alert(message, nullptr, nullptr, "&OK", nullptr, 'o', 0);
}

}  // namespace

void resize_map() { resize_map(allocate_grid); }

void resize_map(GridAllocator alloc) {
  write_size_text(project.map_width, project.edit_map_width);
  write_size_text(project.map_height, project.edit_map_height);
  int anchor = kCentreAnchor;
  for (;;) {
    ResizeDialog dialog = open_dialog(anchor);
    const int closed = platform::do_dialog(dialog.data(), -1);
    if (closed == kCancelButton) return;
    if (closed == kResizeButton) break;
    // Pressing the selected anchor again goes back to the centre.
    if (closed >= kFirstAnchor && closed <= kLastAnchor) anchor = toggle_anchor(anchor, closed - 1);
  }

  int width = 0, height = 0;
  ResizeOutcome outcome =
      read_resize_request(project.edit_map_width, project.edit_map_height, width, height);
  if (outcome == ResizeOutcome::kResized) outcome = resize_map_layers(width, height, anchor, alloc);
  if (const char* message = resize_outcome_message(outcome)) refuse(message);
}
