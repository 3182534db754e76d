#include "project_start/author_dialog.h"

#include <allegro.h>

#include "ui/dialog_table.h"
#include "model/project.h"
#include "platform/platform.h"

namespace {

// Laid out on a 320 x 125 frame, shown centred on the screen, with every text
// as wide as it is drawn.
constexpr DialogFrame kFrame{320, 125, true};

// The AuthorInfo field an edit object works on: its buffer.
enum AuthorField { kAuthorName, kInfo1, kInfo2, kInfo3, kAuthorFields };

using Kind = DialogKind;

constexpr DialogObject kAuthorDialog[] = {
    {Kind::kBox, 0, 0, 319, 124, 0, 0, nullptr},
    {Kind::kBox, 78, 13, 228, 12, 0, 0, nullptr},
    {Kind::kBox, 12, 43, 294, 12, 0, 0, nullptr},
    {Kind::kBox, 12, 57, 294, 12, 0, 0, nullptr},
    {Kind::kBox, 12, 71, 294, 12, 0, 0, nullptr},
    {Kind::kText, 12, 16, 64, 8, 0, 0, "Made by:"},
    {Kind::kText, 12, 30, 64, 8, 0, 0, "Project details:"},
    {Kind::kEdit, 80, 16, 224, 8, 0, 0, nullptr, kAuthorName},
    {Kind::kEdit, 14, 46, 290, 8, 0, 0, nullptr, kInfo1},
    {Kind::kEdit, 14, 60, 290, 8, 0, 0, nullptr, kInfo2},
    {Kind::kEdit, 14, 74, 290, 8, 0, 0, nullptr, kInfo3},
    {Kind::kButton, 260, 98, 48, 16, 'd', D_EXIT, "&Done"},
};

static_assert(sizeof project.author_name == kAuthorFieldLen + 1);
static_assert(sizeof project.project_info_1 == kAuthorFieldLen + 1);
static_assert(sizeof project.project_info_2 == kAuthorFieldLen + 1);
static_assert(sizeof project.project_info_3 == kAuthorFieldLen + 1);

}  // namespace

void edit_author_info() {
  platform::wait_key_release(KEY_I);
  clear_keybuf();

  const DialogBuffer fields[kAuthorFields] = {{project.author_name, kAuthorFieldLen},
                                              {project.project_info_1, kAuthorFieldLen},
                                              {project.project_info_2, kAuthorFieldLen},
                                              {project.project_info_3, kAuthorFieldLen}};
  auto dialog = build_dialog(kAuthorDialog, kFrame, fields);
  // Done and ESC both just close it: the fields were edited in place.
  platform::do_dialog(dialog.data(), -1);
}
