#include "mapedit/export_dialog.h"

#include <allegro.h>

#include <array>
#include <cstring>
#include <iterator>

#include "export/export_files.h"
#include "model/project.h"
#include "platform/platform.h"
#include "ui/dialog_table.h"

namespace {

using Kind = DialogKind;

// The one text the dialog edits.
enum ExportBuffer { kPerRowText };

// Laid out for a 320 x 200 area and centred on the screen when shown.
constexpr DialogFrame kFrame{320, 200, true};
constexpr DialogObject kExportDialog[] = {
    {Kind::kBox, 0, 0, 319, 183, 0, 0, nullptr},
    {Kind::kText, 12, 16, 192, 8, 0, 0, "Pick items to export:"},
    {Kind::kText, 28, 30, 192, 8, 0, 0, "Colour map (?.CMA)"},
    {Kind::kText, 28, 40, 192, 8, 0, 0, "Anim+Block data (?.ABD)"},
    {Kind::kText, 28, 50, 192, 8, 0, 0, "Graphics Blocks (?.GFX)"},
    {Kind::kText, 28, 60, 192, 8, 0, 0, "Map Array (?.MAR)"},
    {Kind::kText, 28, 70, 192, 8, 0, 0, "Graphics Blocks (as TGA) (?.TGA)"},
    {Kind::kText, 52, 80, 192, 8, 0, 0, "Blocks per row (in ?.TGA)"},
    {Kind::kBox, 16, 79, 32, 10, 0, 0, nullptr},
    // Check boxes: push buttons without the exit flag, so a click toggles them.
    {Kind::kButton, 16, 29, 8, 8, 0, 0, ""},
    {Kind::kButton, 16, 39, 8, 8, 0, 0, ""},
    {Kind::kButton, 16, 49, 8, 8, 0, 0, ""},
    {Kind::kButton, 16, 59, 8, 8, 0, 0, ""},
    {Kind::kButton, 16, 69, 8, 8, 0, 0, ""},
    {Kind::kEdit, 18, 80, 26, 8, 0, 0, nullptr, kPerRowText},  // "Blocks per row"
    {Kind::kButton, 16, 160, 64, 16, 'e', D_EXIT, "&Export"},
    {Kind::kButton, 240, 160, 64, 16, 'c', D_EXIT, "&Cancel"},
};
constexpr int kObjects = static_cast<int>(std::size(kExportDialog));
constexpr int kFirstCheckBox = 9;  // CMA, ABD, GFX, MAR, TGA in this order
constexpr int kCheckBoxes = 5;
static_assert(kExportDialog[14].buffer == kPerRowText);
constexpr int kExportButton = 15;
constexpr int kPerRowChars = 4;

using ExportDialog = std::array<DIALOG, kObjects + 1>;

// The ticks, kept from one export to the next.
std::array<bool, kCheckBoxes> ticked{};

// The dialog centred on the screen, black on white, with the kept ticks.
ExportDialog open_dialog() {
  const DialogBuffer per_row[] = {{project.edit_map_width, kPerRowChars}};
  ExportDialog d = build_dialog(kExportDialog, kFrame, per_row);
  for (int b = 0; b < kCheckBoxes; ++b)
    if (ticked[b]) d[kFirstCheckBox + b].flags |= D_SELECTED;
  return d;
}

void keep_ticks(const ExportDialog& d) {
  for (int b = 0; b < kCheckBoxes; ++b) ticked[b] = (d[kFirstCheckBox + b].flags & D_SELECTED) != 0;
}

// Asks for the generic name and writes the ticked files under it, in the
// order CMA, ABD, GFX, MAR, TGA, as one set: a file that cannot be written
// writes none of them. False when a ticked file was not written. A "Blocks
// per row" that is not one to four digits worth at least 1 cannot lay out a
// sheet: the TGA counts as not written, the other files go ahead.
bool export_ticked(int per_row) {
  char chosen[kExportNameSize] = "";
  if (!platform::file_select_ex("Type generic name for export:", chosen, nullptr, sizeof chosen,
                                OLD_FILESEL_WIDTH, OLD_FILESEL_HEIGHT))
    return true;
  chosen[kExportNameSize - 1] = '\0';

  const ExportChoice side{ticked[0], ticked[1], ticked[2], ticked[3], ticked[4], per_row};
  return export_side_files(side, chosen);
}

}  // namespace

void export_project() {
  std::strcpy(project.edit_map_width, "20");
  ExportDialog dialog = open_dialog();
  const int closed = platform::do_dialog(dialog.data(), -1);
  keep_ticks(dialog);
  if (closed == kExportButton && !export_ticked(parse_blocks_per_row(project.edit_map_width)))
    platform::alert(kExportWarning, nullptr, nullptr, "&OK", nullptr, 'o', 0);
}
