#include "app/author_dialog.h"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "model/project.h"
#include "platform/platform.h"

namespace {

// Laid out on a 320 x 125 frame, shown centred on the screen.
constexpr int kFrameHalfWidth = 160;
constexpr int kFrameHalfHeight = 62;

// The AuthorInfo field an edit object works on.
enum AuthorField { kAuthorName, kInfo1, kInfo2, kInfo3, kNoField = -1 };

struct DialogObject {
  DIALOG_PROC proc;
  int x, y, w, h;
  int key;
  int flags;
  const char* text;
  int field;
};

constexpr DialogObject kAuthorDialog[] = {
    {d_box_proc, 0, 0, 319, 124, 0, 0, nullptr, kNoField},
    {d_box_proc, 78, 13, 228, 12, 0, 0, nullptr, kNoField},
    {d_box_proc, 12, 43, 294, 12, 0, 0, nullptr, kNoField},
    {d_box_proc, 12, 57, 294, 12, 0, 0, nullptr, kNoField},
    {d_box_proc, 12, 71, 294, 12, 0, 0, nullptr, kNoField},
    {d_text_proc, 12, 16, 64, 8, 0, 0, "Made by:", kNoField},
    {d_text_proc, 12, 30, 64, 8, 0, 0, "Project details:", kNoField},
    {d_edit_proc, 80, 16, 224, 8, 0, 0, nullptr, kAuthorName},
    {d_edit_proc, 14, 46, 290, 8, 0, 0, nullptr, kInfo1},
    {d_edit_proc, 14, 60, 290, 8, 0, 0, nullptr, kInfo2},
    {d_edit_proc, 14, 74, 290, 8, 0, 0, nullptr, kInfo3},
    {d_button_proc, 260, 98, 48, 16, 'd', D_EXIT, "&Done", kNoField},
};
constexpr int kDialogObjects = sizeof kAuthorDialog / sizeof kAuthorDialog[0];

char* author_field(int f) {
  char* const fields[] = {project.author_name, project.project_info_1, project.project_info_2,
                          project.project_info_3};
  return fields[f];
}
static_assert(sizeof project.author_name == kAuthorFieldLen + 1);
static_assert(sizeof project.project_info_3 == kAuthorFieldLen + 1);

}  // namespace

void edit_author_info() {
  platform::wait_key_release(KEY_I);
  clear_keybuf();

  const int left = project.screen_width / 2 - kFrameHalfWidth;
  const int top = project.screen_height / 2 - kFrameHalfHeight;
  const int ink = makecol(0, 0, 0);
  const int paper = makecol(255, 255, 255);
  std::array<DIALOG, kDialogObjects + 1> dialog{};
  for (int i = 0; i < kDialogObjects; ++i) {
    const DialogObject& o = kAuthorDialog[i];
    DIALOG& d = dialog[i];
    d.proc = o.proc;
    d.x = o.x + left;
    d.y = o.y + top;
    d.w = o.w;
    d.h = o.h;
    d.fg = ink;
    d.bg = paper;
    d.key = o.key;
    d.flags = o.flags;
    if (o.field != kNoField) {
      char* text = author_field(o.field);
      text[kAuthorFieldLen] = '\0';  // a field is never read past its buffer
      d.d1 = kAuthorFieldLen;
      d.d2 = static_cast<int>(std::strlen(text));
      d.dp = text;
    } else {
      d.dp = const_cast<char*>(o.text);  // Allegro's text procs only read it
    }
    // A text is drawn whole whatever its width, but the GUI hides the pointer
    // only over an object's own area: one narrower than its text would be
    // drawn under the pointer and lose the pixels the pointer then restores.
    if (o.proc == d_text_proc) d.w = std::max(d.w, text_length(font, o.text));
  }
  // Done and ESC both just close it: the fields were edited in place.
  platform::do_dialog(dialog.data(), -1);
}
