#include "blocks/block_properties.h"

#include <allegro.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/ui_draw.h"
#include "blocks/strips.h"
#include "blocks/tile_draw.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"
#include "platform/platform.h"

namespace {

// --- the dialog as data ---------------------------------------------------------

// Layout of a 320 x 200 screen; each opening moves it to the screen's centre.
constexpr int kLayoutWidth = 320;
constexpr int kLayoutHeight = 200;

// What an object's dp points at.
enum class Data : uint8_t {
  None,
  Label,    // the fixed text of the row
  Title,    // the title buffer
  Field,    // edit buffer `slot`
  Flag,     // a toggle button for flag bit `slot`; no caption
  Preview,  // the preview bitmap, centred in its frame
};

struct DialogObject {
  DIALOG_PROC proc;
  int x, y, w, h;
  int key;
  int flags;
  Data data;
  const char* label;
  int slot;
};

constexpr DialogObject box(int x, int y, int w, int h) {
  return {d_box_proc, x, y, w, h, 0, 0, Data::None, nullptr, 0};
}
constexpr DialogObject text(int x, int y, int w, int h, const char* label) {
  return {d_text_proc, x, y, w, h, 0, 0, Data::Label, label, 0};
}
constexpr DialogObject exit_button(int x, int y, int w, int h, int key, const char* label) {
  return {d_button_proc, x, y, w, h, key, D_EXIT, Data::Label, label, 0};
}
constexpr DialogObject flag_toggle(int x, int y, int bit) {
  return {d_button_proc, x, y, 16, 16, 0, 0, Data::Flag, nullptr, bit};
}
constexpr DialogObject hex_field(int x, int y, int w, int field) {
  return {d_edit_proc, x, y, w, 8, 0, 0, Data::Field, nullptr, field};
}

enum Object : int {
  kDoneButton = 2,
  kBgButton = 4,
  kFg1Button = 5,
  kFg2Button = 6,
  kFg3Button = 7,
  kPreview = 33,
  kPreviousButton = 34,
  kNextButton = 35,
  kObjectCount = 36,
};

constexpr DialogObject kObjects[kObjectCount] = {
    box(0, 0, 319, 183),
    box(12, 20, 128, 128),  // frame of the preview
    exit_button(256, 160, 48, 16, 'd', "&Done"),
    {d_text_proc, 12, 6, 288, 8, 0, 0, Data::Title, nullptr, 0},
    exit_button(16, 160, 48, 16, 'b', "&BG"),
    exit_button(66, 160, 48, 16, '1', "FG&1"),
    exit_button(116, 160, 48, 16, '2', "FG&2"),
    exit_button(166, 160, 48, 16, '3', "FG&3"),
    text(185, 24, 96, 8, "< Collision"),
    text(185, 40, 96, 8, "    Other >"),
    flag_toggle(150, 20, 0),  // collision top-left
    flag_toggle(166, 20, 1),  // collision top-right
    flag_toggle(150, 36, 2),  // collision bottom-left
    flag_toggle(166, 36, 3),  // collision bottom-right
    flag_toggle(278, 20, 4),
    flag_toggle(294, 20, 5),
    flag_toggle(278, 36, 6),
    flag_toggle(294, 36, 7),
    text(150, 58, 192, 8, "Other fields HEX only"),
    box(150, 68, 76, 12),  // frames of the seven fields
    box(230, 68, 76, 12),
    box(150, 84, 44, 12),
    box(198, 84, 44, 12),
    box(150, 100, 28, 12),
    box(182, 100, 28, 12),
    box(214, 100, 28, 12),
    hex_field(152, 70, 72, 0),
    hex_field(232, 70, 72, 1),
    hex_field(152, 86, 40, 2),
    hex_field(200, 86, 40, 3),
    hex_field(152, 102, 24, 4),
    hex_field(184, 102, 24, 5),
    hex_field(216, 102, 24, 6),
    {d_bitmap_proc, 0, 0, 0, 0, 0, 0, Data::Preview, nullptr, 0},
    exit_button(219, 160, 16, 16, 0, "<"),
    exit_button(235, 160, 16, 16, 0, ">"),
};

// The user data fields in edit-field order, with their widths in hex digits.
constexpr int kFieldCount = 7;
constexpr int kFieldDigits[kFieldCount] = {8, 8, 4, 4, 2, 2, 2};
constexpr int kMaxDigits = 8;

uint32_t user_field(const BlockRecord& r, int k) {
  const uint32_t values[kFieldCount] = {r.user1, r.user2, r.user3, r.user4,
                                        r.user5, r.user6, r.user7};
  return values[k];
}

void set_user_fields(BlockRecord& r, const uint32_t (&v)[kFieldCount]) {
  r.user1 = v[0];
  r.user2 = v[1];
  r.user3 = static_cast<uint16_t>(v[2]);
  r.user4 = static_cast<uint16_t>(v[3]);
  r.user5 = static_cast<uint8_t>(v[4]);
  r.user6 = static_cast<uint8_t>(v[5]);
  r.user7 = static_cast<uint8_t>(v[6]);
}

constexpr char kTitleText[] = "Please edit your block structure XXXX";
constexpr int kTitleNumberAt = 33;  // the four X

// The dialog's objects and buffers, kept for the whole run.
struct PropertiesDialog {
  DIALOG objects[kObjectCount + 1];
  char title[sizeof kTitleText];
  char fields[kFieldCount][kMaxDigits + 1];
};

PropertiesDialog& dialog() {
  static PropertiesDialog d = [] {
    PropertiesDialog init{};
    std::memcpy(init.title, kTitleText, sizeof kTitleText);
    return init;
  }();
  return d;
}

// Fills the title, the flag buttons and the fields from record r, and lays
// the objects out at the screen's centre with the preview (or none).
void fill_dialog(int number, const BlockRecord& r, BITMAP* preview) {
  PropertiesDialog& d = dialog();
  std::memcpy(d.title + kTitleNumberAt, four_digits(number).data(), 4);
  for (int k = 0; k < kFieldCount; ++k)
    std::snprintf(d.fields[k], sizeof d.fields[k], "%0*X", kFieldDigits[k],
                  static_cast<unsigned>(user_field(r, k)));

  const int dx = project.screen_width / 2 - kLayoutWidth / 2;
  const int dy = project.screen_height / 2 - kLayoutHeight / 2;
  const int fg = makecol(0, 0, 0), bg = makecol(255, 255, 255);
  const int bw = project.block_width, bh = project.block_height;
  for (int i = 0; i < kObjectCount; ++i) {
    const DialogObject& o = kObjects[i];
    DIALOG& obj = d.objects[i];
    obj = DIALOG{o.proc, o.x + dx, o.y + dy, o.w, o.h,     fg,      bg,
                 o.key,  o.flags,  0,        0,   nullptr, nullptr, nullptr};
    switch (o.data) {
      case Data::None:
        break;
      case Data::Label:
        obj.dp = const_cast<char*>(o.label);
        break;
      case Data::Title:
        obj.dp = d.title;
        break;
      case Data::Field:
        obj.dp = d.fields[o.slot];
        obj.d1 = kFieldDigits[o.slot];
        obj.d2 = kFieldDigits[o.slot];
        break;
      case Data::Flag:
        obj.dp = const_cast<char*>("");
        if (r.flags & (1u << o.slot)) obj.flags |= D_SELECTED;
        break;
      case Data::Preview:
        obj.x = (128 - bw) / 2 + 12 + dx;
        obj.y = (128 - bh) / 2 + 20 + dy;
        obj.w = bw;
        obj.h = bh;
        obj.dp = preview;
        // Without a bitmap the dialog still edits; its frame stays empty.
        if (!preview) obj.flags |= D_HIDDEN;
        break;
    }
  }
  d.objects[kObjectCount] = DIALOG{};
}

// --- the fields --------------------------------------------------------------

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Validates the seven fields and, when every character is a hex digit,
// stores them and the eight flag buttons into r. A field with fewer digits
// than its width is read as the number its digits spell ("1F" is 0x1F); an
// empty field is 0. Returns 0, or -1 after telling the user.
int store_block_fields(BlockRecord& r) {
  const PropertiesDialog& d = dialog();
  uint32_t values[kFieldCount] = {};
  for (int k = 0; k < kFieldCount; ++k) {
    const size_t n = strnlen(d.fields[k], kFieldDigits[k]);
    for (size_t i = 0; i < n; ++i) {
      const int digit = hex_digit(d.fields[k][i]);
      if (digit < 0) {
        platform::alert("Non-hex in text fields", "Please correct then try again", nullptr, "&OK",
                        nullptr, 'o', 0);
        return -1;
      }
      values[k] = values[k] << 4 | static_cast<uint32_t>(digit);
    }
  }
  set_user_fields(r, values);
  uint8_t flags = 0;
  for (int i = 0; i < kObjectCount; ++i)
    if (kObjects[i].data == Data::Flag && (d.objects[i].flags & D_SELECTED))
      flags |= static_cast<uint8_t>(1u << kObjects[i].slot);
  r.flags = flags;
  return 0;
}

// --- preview and graphic picker --------------------------------------------------

// One stored graphic into a bitmap of block size, opaque. A graphic outside
// the store leaves the bitmap cleared.
void render_graphic_to_bitmap(int32_t offset, BITMAP* bitmap) {
  clear_bitmap(bitmap);
  draw_graphic(offset, bitmap, 0, 0);
}

// The block as the map shows it: the background, then each foreground with
// its transparent pixels left out. Null when no bitmap can be had.
BitmapPtr make_preview(const BlockRecord& r) {
  BitmapPtr preview(create_bitmap(project.block_width, project.block_height));
  if (!preview) return preview;
  render_graphic_to_bitmap(r.bg_offset, preview.get());
  for (int32_t fg : {r.fg1_offset, r.fg2_offset, r.fg3_offset})
    if (fg != 0) draw_graphic_masked(fg, preview.get(), 0, 0);
  return preview;
}

constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;
constexpr int kPickAgain = -1;
constexpr int kPickCancelled = -2;

// The full-screen graphic strip. Gives the graphic clicked, kPickAgain after
// a scroll or a click on no graphic, or kPickCancelled for the right button.
int pick_graphic() {
  {
    HiddenMouse hidden;
    {
      ScreenAcquire hold;
      clear_bitmap(screen);
    }
    draw_graphic_strip(0);
  }
  while (!(mouse_b & (kLeftButton | kRightButton))) platform::poll_input();

  int result = kPickAgain;
  if (mouse_b & kRightButton) {
    platform::wait_mouse_release(kRightButton);
    result = kPickCancelled;
  } else {
    const StripHit hit = strip_hit(mouse_x, mouse_y, 0, StripKind::Graphics);
    if (hit.result == StripHitResult::Picked) result = hit.item;
    platform::wait_mouse_release(kLeftButton);
  }
  show_mouse(nullptr);
  return result;
}

// Lets the user pick a graphic for one of the record's four graphics. Graphic
// 0 as a foreground means none, which is what offset 0 stores.
void choose_graphic(int32_t& offset) {
  int picked;
  do picked = pick_graphic();
  while (picked == kPickAgain);
  if (picked >= 0) offset = picked * graphic_size();
}

bool current_block_in_table() {
  return project.blocks && project.current_block >= 0 &&
         project.current_block < project.block_count && project.current_block < kMaxBlocks;
}

}  // namespace

void edit_block_properties() {
  if (!screen) return;
  set_gui_colours();
  while (current_block_in_table()) {
    const int n = project.current_block;
    BlockRecord r = block_record(n);
    BitmapPtr preview = make_preview(r);
    fill_dialog(n, r, preview.get());
    // The dialog reads typed keys from Allegro's buffer, which still holds the
    // keys that led here: the map editor's "2" is FG&2's shortcut.
    clear_keybuf();
    const int closing = platform::do_dialog(dialog().objects, -1);
    preview.reset();

    if (closing == kDoneButton) {
      if (store_block_fields(r) == 0) {
        store_block_record(n, r);
        return;
      }
      continue;
    }
    // ESC closes an Allegro dialog with -1; nothing typed is stored.
    if (closing < 0 || key[KEY_ESC]) {
      if (key[KEY_ESC]) platform::wait_key_release(KEY_ESC);
      return;
    }
    switch (closing) {
      case kBgButton:
        choose_graphic(r.bg_offset);
        break;
      case kFg1Button:
        choose_graphic(r.fg1_offset);
        break;
      case kFg2Button:
        choose_graphic(r.fg2_offset);
        break;
      case kFg3Button:
        choose_graphic(r.fg3_offset);
        break;
      case kPreviousButton:
        if (n > 0 && store_block_fields(r) == 0) {
          store_block_record(n, r);
          --project.current_block;
        }
        continue;
      case kNextButton:
        if (n < project.block_count - 1 && store_block_fields(r) == 0) {
          store_block_record(n, r);
          ++project.current_block;
        }
        continue;
      default:
        continue;
    }
    // A picked graphic is stored at once. The fields reopen as stored, so
    // what was typed but not stored is dropped.
    store_block_record(n, r);
  }
}
