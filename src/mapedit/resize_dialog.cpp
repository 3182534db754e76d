#include "mapedit/resize_dialog.h"

#include <allegro.h>

#include <array>
#include <cstring>
#include <iterator>

#include "mapedit/panel.h"
#include "mapedit/resize_ops.h"
#include "model/project.h"
#include "platform/platform.h"

namespace {

enum class Kind { Box, Text, Button, Edit };

struct DialogObject {
  Kind kind;
  int x, y, w, h;
  int key;
  int flags;
  const char* text;
};

// Laid out for a 320 x 200 area and centred on the screen when shown. The
// nine anchor buttons come in reading order of their 3 x 3 grid.
constexpr DialogObject kResizeDialog[] = {
    {Kind::Box, 0, 0, 319, 183, 0, 0, nullptr},
    {Kind::Text, 18, 20, 192, 8, 0, 0, "Map Centering"},
    {Kind::Button, 20, 30, 32, 32, 0, D_EXIT, ""},
    {Kind::Button, 52, 30, 32, 32, 0, D_EXIT, ""},
    {Kind::Button, 84, 30, 32, 32, 0, D_EXIT, ""},
    {Kind::Button, 20, 62, 32, 32, 0, D_EXIT, ""},
    {Kind::Button, 52, 62, 32, 32, 0, D_EXIT, ""},
    {Kind::Button, 84, 62, 32, 32, 0, D_EXIT, ""},
    {Kind::Button, 20, 94, 32, 32, 0, D_EXIT, ""},
    {Kind::Button, 52, 94, 32, 32, 0, D_EXIT, ""},
    {Kind::Button, 84, 94, 32, 32, 0, D_EXIT, ""},
    {Kind::Button, 16, 160, 64, 16, 'r', D_EXIT, "&Resize"},
    {Kind::Button, 240, 160, 64, 16, 'c', D_EXIT, "&Cancel"},
    {Kind::Text, 134, 41, 64, 8, 0, 0, "Width:"},
    {Kind::Text, 134, 73, 64, 8, 0, 0, "Height:"},
    {Kind::Box, 200, 38, 100, 12, 0, 0, nullptr},
    {Kind::Box, 200, 70, 100, 12, 0, 0, nullptr},
    {Kind::Edit, 202, 41, 60, 8, 0, 0, nullptr},  // width, edit_map_width
    {Kind::Edit, 202, 73, 60, 8, 0, 0, nullptr},  // height, edit_map_height
};
constexpr int kObjects = static_cast<int>(std::size(kResizeDialog));
constexpr int kFirstAnchor = 2;  // object of anchor 1; anchor n is object n + 1
constexpr int kLastAnchor = 10;
constexpr int kResizeButton = 11;
constexpr int kCancelButton = 12;
constexpr int kWidthField = 17;
constexpr int kHeightField = 18;
constexpr int kSizeChars = 4;

using ResizeDialog = std::array<DIALOG, kObjects + 1>;

DIALOG_PROC proc_of(Kind kind) {
  switch (kind) {
    case Kind::Box:
      return d_box_proc;
    case Kind::Text:
      return d_text_proc;
    case Kind::Button:
      return d_button_proc;
    case Kind::Edit:
      return d_edit_proc;
  }
  return d_box_proc;
}

void attach_field(DIALOG& field, char* text) {
  field.dp = text;
  field.d1 = kSizeChars;
  field.d2 = static_cast<int>(std::strlen(text));
}

// The dialog centred on the screen, black on white, with the anchor's button
// drawn pressed.
ResizeDialog build_dialog(int anchor) {
  const int dx = project.screen_width / 2 - 160;
  const int dy = project.screen_height / 2 - 100;
  const int black = makecol(0, 0, 0), white = makecol(255, 255, 255);
  ResizeDialog d{};
  for (int i = 0; i < kObjects; ++i) {
    const DialogObject& o = kResizeDialog[i];
    d[i] = DIALOG{proc_of(o.kind), o.x + dx, o.y + dy, o.w, o.h, black,
                  white,           o.key,    o.flags,  0,   0,   const_cast<char*>(o.text),
                  nullptr,         nullptr};
  }
  d[anchor + 1].flags |= D_SELECTED;
  attach_field(d[kWidthField], project.edit_map_width);
  attach_field(d[kHeightField], project.edit_map_height);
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
    ResizeDialog dialog = build_dialog(anchor);
    const int closed = platform::do_dialog(dialog.data(), -1);
    if (closed == kCancelButton) {
      redraw_editor_screen();
      return;
    }
    if (closed == kResizeButton) break;
    // Pressing the selected anchor again goes back to the centre.
    if (closed >= kFirstAnchor && closed <= kLastAnchor) anchor = toggle_anchor(anchor, closed - 1);
  }

  int width = 0, height = 0;
  ResizeOutcome outcome =
      read_resize_request(project.edit_map_width, project.edit_map_height, width, height);
  if (outcome == ResizeOutcome::resized) outcome = resize_map_layers(width, height, anchor, alloc);
  if (const char* message = resize_outcome_message(outcome)) refuse(message);
  redraw_editor_screen();
}
