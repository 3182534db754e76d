#include "blocks/block_properties.h"

#include <allegro.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ui/dialog_table.h"
#include "ui/gui_colours.h"
#include "ui/ui_draw.h"
#include "ui/strips.h"
#include "draw/tile_draw.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"
#include "platform/platform.h"

namespace {

// --- the dialog as data ---------------------------------------------------------

// Layout of a 320 x 200 screen; each opening moves it to the screen's centre.
constexpr DialogFrame kFrame{320, 200, true};

// The user data fields, edited as hex.
constexpr int kFieldCount = 7;

// The texts the dialog shows or edits: the title, then the fields.
enum Buffer : int {
  kTitleBuffer,
  kFirstFieldBuffer,
  kBufferCount = kFirstFieldBuffer + kFieldCount
};

enum Object : int {
  kPreviewFrame = 1,
  kDoneButton = 2,
  kBgButton = 4,
  kFg1Button = 5,
  kFg2Button = 6,
  kFg3Button = 7,
  kFirstFlagToggle = 10,  // the toggle of flag bit b is object kFirstFlagToggle + b
  kPreview = 33,
  kPreviousButton = 34,
  kNextButton = 35,
  kObjectCount = 36,
};
constexpr int kFlagBits = 8;

using Kind = DialogKind;

// The flag toggles are push buttons without a caption or the exit flag, so a
// click toggles them; the preview's place and bitmap are set at each opening.
constexpr DialogObject kObjects[kObjectCount] = {
    {Kind::kBox, 0, 0, 319, 183, 0, 0, nullptr},
    {Kind::kBox, 12, 20, 128, 128, 0, 0, nullptr},  // frame of the preview
    {Kind::kButton, 256, 160, 48, 16, 'd', D_EXIT, "&Done"},
    {Kind::kText, 12, 6, 288, 8, 0, 0, nullptr, kTitleBuffer},
    {Kind::kButton, 16, 160, 48, 16, 'b', D_EXIT, "&BG"},
    {Kind::kButton, 66, 160, 48, 16, '1', D_EXIT, "FG&1"},
    {Kind::kButton, 116, 160, 48, 16, '2', D_EXIT, "FG&2"},
    {Kind::kButton, 166, 160, 48, 16, '3', D_EXIT, "FG&3"},
    {Kind::kText, 185, 24, 96, 8, 0, 0, "< Collision"},
    {Kind::kText, 185, 40, 96, 8, 0, 0, "    Other >"},
    {Kind::kButton, 150, 20, 16, 16, 0, 0, ""},  // collision top-left
    {Kind::kButton, 166, 20, 16, 16, 0, 0, ""},  // collision top-right
    {Kind::kButton, 150, 36, 16, 16, 0, 0, ""},  // collision bottom-left
    {Kind::kButton, 166, 36, 16, 16, 0, 0, ""},  // collision bottom-right
    {Kind::kButton, 278, 20, 16, 16, 0, 0, ""},
    {Kind::kButton, 294, 20, 16, 16, 0, 0, ""},
    {Kind::kButton, 278, 36, 16, 16, 0, 0, ""},
    {Kind::kButton, 294, 36, 16, 16, 0, 0, ""},
    {Kind::kText, 150, 58, 192, 8, 0, 0, "Other fields HEX only"},
    {Kind::kBox, 150, 68, 76, 12, 0, 0, nullptr},  // frames of the seven fields
    {Kind::kBox, 230, 68, 76, 12, 0, 0, nullptr},
    {Kind::kBox, 150, 84, 44, 12, 0, 0, nullptr},
    {Kind::kBox, 198, 84, 44, 12, 0, 0, nullptr},
    {Kind::kBox, 150, 100, 28, 12, 0, 0, nullptr},
    {Kind::kBox, 182, 100, 28, 12, 0, 0, nullptr},
    {Kind::kBox, 214, 100, 28, 12, 0, 0, nullptr},
    {Kind::kEdit, 152, 70, 72, 8, 0, 0, nullptr, kFirstFieldBuffer + 0},
    {Kind::kEdit, 232, 70, 72, 8, 0, 0, nullptr, kFirstFieldBuffer + 1},
    {Kind::kEdit, 152, 86, 40, 8, 0, 0, nullptr, kFirstFieldBuffer + 2},
    {Kind::kEdit, 200, 86, 40, 8, 0, 0, nullptr, kFirstFieldBuffer + 3},
    {Kind::kEdit, 152, 102, 24, 8, 0, 0, nullptr, kFirstFieldBuffer + 4},
    {Kind::kEdit, 184, 102, 24, 8, 0, 0, nullptr, kFirstFieldBuffer + 5},
    {Kind::kEdit, 216, 102, 24, 8, 0, 0, nullptr, kFirstFieldBuffer + 6},
    {Kind::kBitmap, 0, 0, 0, 0, 0, 0, nullptr},  // the preview
    {Kind::kButton, 219, 160, 16, 16, 0, D_EXIT, "<"},
    {Kind::kButton, 235, 160, 16, 16, 0, D_EXIT, ">"},
};
static_assert(kObjects[kFirstFlagToggle].kind == Kind::kButton &&
              kObjects[kFirstFlagToggle + kFlagBits - 1].kind == Kind::kButton &&
              kObjects[kFirstFlagToggle + kFlagBits].kind == Kind::kText);
static_assert(kObjects[kPreview].kind == Kind::kBitmap);

// The user data fields in edit-field order, with their widths in hex digits.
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

  DialogBuffer buffers[kBufferCount];
  buffers[kTitleBuffer] = {d.title, static_cast<int>(sizeof d.title) - 1};
  for (int k = 0; k < kFieldCount; ++k)
    buffers[kFirstFieldBuffer + k] = {d.fields[k], kFieldDigits[k]};
  build_dialog(kObjects, kFrame, buffers, d.objects);

  for (int bit = 0; bit < kFlagBits; ++bit)
    if (r.flags & (1u << bit)) d.objects[kFirstFlagToggle + bit].flags |= D_SELECTED;

  // The preview is centred in its frame; without a bitmap the dialog still
  // edits and the frame stays empty.
  const DIALOG& frame = d.objects[kPreviewFrame];
  DIALOG& shown = d.objects[kPreview];
  shown.x = frame.x + (frame.w - project.block_width) / 2;
  shown.y = frame.y + (frame.h - project.block_height) / 2;
  shown.w = project.block_width;
  shown.h = project.block_height;
  shown.dp = preview;
  if (!preview) shown.flags |= D_HIDDEN;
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
  for (int bit = 0; bit < kFlagBits; ++bit)
    if (d.objects[kFirstFlagToggle + bit].flags & D_SELECTED)
      flags |= static_cast<uint8_t>(1u << bit);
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
// a scroll (by a click or by the wheel, which moves the strip as its arrows
// do) or a click on no graphic, or kPickCancelled for the right button.
int pick_graphic() {
  {
    HiddenMouse hidden;
    {
      ScreenAcquire hold;
      clear_bitmap(screen);
    }
    draw_graphic_strip(0);
  }
  platform::drop_wheel_notches();
  while (!(mouse_b & (kLeftButton | kRightButton))) {
    platform::poll_input();
    if (strip_scroll_by_wheel(platform::take_wheel_notches(), 0, StripKind::kGraphics)) {
      show_mouse(nullptr);
      return kPickAgain;
    }
  }

  int result = kPickAgain;
  if (mouse_b & kRightButton) {
    platform::wait_mouse_release(kRightButton);
    result = kPickCancelled;
  } else {
    const StripHit hit = strip_hit(mouse_x, mouse_y, 0, StripKind::kGraphics);
    if (hit.result == StripHitResult::kPicked) result = hit.item;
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

// Writes the edited record back.
void store_edited_block(int n, const BlockRecord& r) {
  store_block_record(n, r);
  blocks_or_graphics_changed();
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
        store_edited_block(n, r);
        return;
      }
      continue;
    }
    // ESC closes an Allegro dialog with -1; nothing typed is stored. The
    // dialog hands back control only once ESC is up, so the block editor,
    // which ESC leaves, does not see it.
    if (closing < 0) return;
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
          store_edited_block(n, r);
          --project.current_block;
        }
        continue;
      case kNextButton:
        if (n < project.block_count - 1 && store_block_fields(r) == 0) {
          store_edited_block(n, r);
          ++project.current_block;
        }
        continue;
      default:
        continue;
    }
    // A picked graphic is stored at once. The fields reopen as stored, so
    // what was typed but not stored is dropped.
    store_edited_block(n, r);
  }
}
