#include "export/export_dialog.h"

#include <allegro.h>

#include <array>
#include <cstring>
#include <iterator>

#include "export/export_files.h"
#include "export/graphics_sheet.h"
#include "mapedit/panel.h"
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

// Laid out for a 320 x 200 area and centred on the screen when shown.
constexpr DialogObject kExportDialog[] = {
    {Kind::Box, 0, 0, 319, 183, 0, 0, nullptr},
    {Kind::Text, 12, 16, 192, 8, 0, 0, "Pick items to export:"},
    {Kind::Text, 28, 30, 192, 8, 0, 0, "Colour map (?.CMA)"},
    {Kind::Text, 28, 40, 192, 8, 0, 0, "Anim+Block data (?.ABD)"},
    {Kind::Text, 28, 50, 192, 8, 0, 0, "Graphics Blocks (?.GFX)"},
    {Kind::Text, 28, 60, 192, 8, 0, 0, "Map Array (?.MAR)"},
    {Kind::Text, 28, 70, 192, 8, 0, 0, "Graphics Blocks (as TGA) (?.TGA)"},
    {Kind::Text, 52, 80, 192, 8, 0, 0, "Blocks per row (in ?.TGA)"},
    {Kind::Box, 16, 79, 32, 10, 0, 0, nullptr},
    // Check boxes: push buttons without the exit flag, so a click toggles them.
    {Kind::Button, 16, 29, 8, 8, 0, 0, ""},
    {Kind::Button, 16, 39, 8, 8, 0, 0, ""},
    {Kind::Button, 16, 49, 8, 8, 0, 0, ""},
    {Kind::Button, 16, 59, 8, 8, 0, 0, ""},
    {Kind::Button, 16, 69, 8, 8, 0, 0, ""},
    {Kind::Edit, 18, 80, 26, 8, 0, 0, nullptr},  // "Blocks per row", edit_map_width
    {Kind::Button, 16, 160, 64, 16, 'e', D_EXIT, "&Export"},
    {Kind::Button, 240, 160, 64, 16, 'c', D_EXIT, "&Cancel"},
};
constexpr int kObjects = static_cast<int>(std::size(kExportDialog));
constexpr int kFirstCheckBox = 9;  // CMA, ABD, GFX, MAR, TGA in this order
constexpr int kCheckBoxes = 5;
constexpr int kPerRowField = 14;
constexpr int kExportButton = 15;
constexpr int kPerRowChars = 4;

using ExportDialog = std::array<DIALOG, kObjects + 1>;

// The ticks, kept from one export to the next.
std::array<bool, kCheckBoxes> ticked{};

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

// The dialog centred on the screen, black on white, with the kept ticks.
ExportDialog build_dialog() {
  const int dx = project.screen_width / 2 - 160;
  const int dy = project.screen_height / 2 - 100;
  const int black = makecol(0, 0, 0), white = makecol(255, 255, 255);
  ExportDialog d{};
  for (int i = 0; i < kObjects; ++i) {
    const DialogObject& o = kExportDialog[i];
    d[i] = DIALOG{proc_of(o.kind), o.x + dx, o.y + dy, o.w, o.h, black,
                  white,           o.key,    o.flags,  0,   0,   const_cast<char*>(o.text),
                  nullptr,         nullptr};
  }
  d[kPerRowField].dp = project.edit_map_width;
  d[kPerRowField].d1 = kPerRowChars;
  d[kPerRowField].d2 = static_cast<int>(std::strlen(project.edit_map_width));
  for (int b = 0; b < kCheckBoxes; ++b)
    if (ticked[b]) d[kFirstCheckBox + b].flags |= D_SELECTED;
  return d;
}

void keep_ticks(const ExportDialog& d) {
  for (int b = 0; b < kCheckBoxes; ++b) ticked[b] = (d[kFirstCheckBox + b].flags & D_SELECTED) != 0;
}

// Asks for the generic name and writes the ticked files under it, in the
// order CMA, ABD, GFX, MAR, TGA. False when a ticked file was not written.
// A "Blocks per row" that is not one to four digits worth at least 1 cannot
// lay out a sheet: the TGA counts as not written, the other files go ahead.
bool export_ticked(int per_row) {
  char chosen[kExportNameSize] = "";
  if (!platform::file_select_ex("Type generic name for export:", chosen, nullptr, sizeof chosen,
                                OLD_FILESEL_WIDTH, OLD_FILESEL_HEIGHT))
    return true;
  chosen[kExportNameSize - 1] = '\0';

  const ExportChoice side{ticked[0], ticked[1], ticked[2], ticked[3]};
  const bool sheet = ticked[4];
  bool written = true;
  if (side.cma || side.abd || side.gfx || side.mar) written = export_side_files(side, chosen);
  if (sheet) {
    char name[kExportNameSize];
    if (!export_file_name(chosen, "TGA", name) || !save_graphics_sheet(name, per_row))
      written = false;
  }
  return written;
}

}  // namespace

void export_project() {
  std::strcpy(project.edit_map_width, "20");
  ExportDialog dialog = build_dialog();
  const int closed = platform::do_dialog(dialog.data(), -1);
  keep_ticks(dialog);
  if (closed == kExportButton && !export_ticked(parse_blocks_per_row(project.edit_map_width)))
    platform::alert(kExportWarning, nullptr, nullptr, "&OK", nullptr, 'o', 0);
  redraw_editor_screen();
}
