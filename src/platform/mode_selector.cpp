/*
 * Builds a list of cards with their modes, runs an Allegro dialog of three linked lists over it,
 * and writes the choice back through the caller's pointers. The list objects pull their texts
 * through getter callbacks, which carry no context, so `active` points them at the selection of
 * the running call. An invisible object compares the lists with the last choice it saw on each
 * idle message and refills the dependent ones. List positions mean something only together with
 * the card and mode they were taken from, so depths are translated between position and bit count
 * at every change.
 */
#include "platform/mode_selector.h"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

constexpr int kDepthValues[] = {8, 15, 16, 24, 32};
constexpr const char* kDepthColours[] = {"256", "32K", "64K", "16M", "16M"};
constexpr int kDepthCount = 5;

struct Mode {
  int w = 0, h = 0;
  // One flag for each entry of kDepthValues, by the same index; the depth list shows only the set
  // ones, so its positions are not these indices.
  std::array<bool, kDepthCount> depths{};
};

struct Card {
  int id;
  std::string name;
  std::vector<Mode> modes;
};

int change_proc(int msg, DIALOG* d, int c);
const char* card_getter(int index, int* list_size);
const char* size_getter(int index, int* list_size);
const char* depth_getter(int index, int* list_size);

// The dialog as Allegro lays its mode selector out, on a 313 x 159 box
// centred on the screen.
enum Object { kBox, kChange, kTitle, kOk, kCancel, kCards, kSizes, kDepths, kYield, kObjects };

struct ObjectSpec {
  DIALOG_PROC proc;
  int x, y, w, h;
  int key;
  int flags;
  int d1;
  const char* text;
};

// Indexed by Object, so the rows must keep the order of that enumeration. Key 27 is ESC, which
// therefore closes the dialog as Cancel. D_EXIT on the lists lets a double click close it too.
constexpr ObjectSpec kObjectSpecs[kObjects] = {
    {d_shadow_box_proc, 0, 0, 313, 159, 0, 0, 0, nullptr},
    {change_proc, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {d_ctext_proc, 156, 8, 1, 1, 0, 0, 0, "Graphics Mode"},
    {d_button_proc, 196, 105, 101, 17, 0, D_EXIT, 0, "OK"},
    {d_button_proc, 196, 127, 101, 17, 27, D_EXIT, 0, "Cancel"},
    {d_text_list_proc, 16, 28, 165, 68, 0, D_EXIT, 0, nullptr},
    {d_text_list_proc, 196, 28, 101, 68, 0, D_EXIT, 3, nullptr},
    {d_text_list_proc, 16, 105, 165, 44, 0, D_EXIT, 0, nullptr},
    {d_yield_proc, 0, 0, 0, 0, 0, 0, 0, nullptr},
};

// What the list getters and the change proc read while the dialog is up.
struct Selection {
  std::vector<Card> cards;
  DIALOG* dialog = nullptr;
  // Keeps the returned pointer valid after the getter ends; the next size or depth text overwrites
  // it.
  std::string shown;  // the text a getter returned last
};
// Set only while select_gfx_mode runs. The getters and mode_at use it without a test, so it must
// be set before any of them is called.
Selection* active = nullptr;

Mode all_depths(ScreenSize s) {
  Mode m;
  m.w = s.w;
  m.h = s.h;
  m.depths.fill(true);
  return m;
}

int depth_index(int depth) {
  for (int i = 0; i < kDepthCount; ++i)
    if (kDepthValues[i] == depth) return i;
  return -1;
}

// The offered sizes, each at every depth: what Allegro offers for the
// autodetected cards and for a card without a mode list.
std::vector<Mode> offered_modes(ScreenSize desktop) {
  std::vector<Mode> modes;
  for (const ScreenSize s : offered_screen_sizes(desktop)) modes.push_back(all_depths(s));
  return modes;
}

// A card's own list: its modes that fit the desktop, a size once with every
// depth it has.
std::vector<Mode> card_modes(const GFX_MODE_LIST& list, ScreenSize desktop) {
  std::vector<Mode> modes;
  // The list ends at its count or at an entry of zero width, whichever comes first.
  for (int i = 0; i < list.num_modes && list.mode[i].width; ++i) {
    const GFX_MODE& g = list.mode[i];
    const int depth = depth_index(g.bpp);
    if (depth < 0 || !fits_desktop({g.width, g.height}, 1, desktop)) continue;
    Mode* found = nullptr;
    for (Mode& m : modes)
      if (m.w == g.width && m.h == g.height) found = &m;
    if (!found) {
      // Entries that differ only in depth share one Mode: 640x480 at 8 and at 16 bits becomes one
      // size with depths[0] and depths[2] set. The pointer is taken after the push, which may move
      // the vector's elements.
      modes.push_back(Mode{g.width, g.height, {}});
      found = &modes.back();
    }
    found->depths[depth] = true;
  }
  return modes;
}

std::vector<Card> make_cards(ScreenSize desktop) {
  std::vector<Card> cards = {
      {GFX_AUTODETECT, "Autodetect", offered_modes(desktop)},
      {GFX_AUTODETECT_FULLSCREEN, "Auto fullscreen", offered_modes(desktop)},
      {GFX_AUTODETECT_WINDOWED, "Auto windowed", offered_modes(desktop)},
  };
  // The system driver's own list goes first, Allegro's general one stands in for it; either ends
  // at an entry without a driver.
  const _DRIVER_INFO* info =
      system_driver && system_driver->gfx_drivers ? system_driver->gfx_drivers() : _gfx_driver_list;
  for (; info && info->driver; ++info) {
    const auto* driver = static_cast<const GFX_DRIVER*>(info->driver);
    Card card{info->id, driver->ascii_name ? driver->ascii_name : "", {}};
    if (GFX_MODE_LIST* list = get_gfx_mode_list(info->id)) {
      card.modes = card_modes(*list, desktop);
      // The list belongs to this function once fetched, and card_modes has copied what is needed.
      destroy_gfx_mode_list(list);
    } else {
      card.modes = offered_modes(desktop);
    }
    cards.push_back(std::move(card));
  }
  // A card that offers nothing is not listed.
  std::erase_if(cards, [](const Card& c) { return c.modes.empty(); });
  return cards;
}

const Mode& mode_at(int card, int mode) { return active->cards[card].modes[mode]; }

// The depth of the mode's list entry `index`, or -1.
int depth_of_entry(int index, int card, int mode) {
  // `entry` advances only on depths the mode has. With 8, 16 and 32 bits set, index 1 passes 8 as
  // entry 0, skips 15 and returns 16.
  int entry = -1;
  for (int i = 0; i < kDepthCount; ++i)
    if (mode_at(card, mode).depths[i] && ++entry == index) return kDepthValues[i];
  return -1;
}

// The list entry of `depth` for the mode, or -1.
int entry_of_depth(int depth, int card, int mode) {
  int entry = -1;
  for (int i = 0; i < kDepthCount; ++i) {
    if (!mode_at(card, mode).depths[i]) continue;
    ++entry;
    if (kDepthValues[i] == depth) return entry;
  }
  return -1;
}

void keep_depth(DIALOG* dialog, int depth, int card, int mode) {
  const int entry = entry_of_depth(depth, card, mode);
  // d1 is the selected entry and d2 the first one in view. A depth the new mode lacks falls back
  // to its first entry.
  dialog[kDepths].d1 = entry < 0 ? 0 : entry;
  dialog[kDepths].d2 = 0;
  object_message(&dialog[kDepths], MSG_DRAW, 0);
}

// Holds the card in d1 and the size in d2. A new card keeps the size where
// it has it, and a new card or size keeps the depth where it can, as
// Allegro's selector does.
int change_proc(int msg, DIALOG* d, int) {
  // Allegro sends MSG_IDLE repeatedly while the dialog runs, so a change in a list is noticed here
  // soon after it is made.
  if (msg != MSG_IDLE || !active) return D_O_K;
  DIALOG* const dialog = active->dialog;
  // Both are read through the old card and size, before d1 and d2 move on: the depth list's
  // position still refers to that mode.
  const Mode before = mode_at(d->d1, d->d2);
  const int depth = depth_of_entry(dialog[kDepths].d1, d->d1, d->d2);

  if (dialog[kCards].d1 != d->d1) {
    d->d1 = dialog[kCards].d1;
    const std::vector<Mode>& modes = active->cards[d->d1].modes;
    // Stands when the new card lacks the old size.
    dialog[kSizes].d1 = 0;
    for (size_t i = 0; i < modes.size(); ++i)
      if (modes[i].w == before.w && modes[i].h == before.h) {
        dialog[kSizes].d1 = static_cast<int>(i);
        break;
      }
    dialog[kSizes].d2 = 0;
    object_message(&dialog[kSizes], MSG_DRAW, 0);
    // Recorded at once, so that the size test below does not take this adjustment for a choice by
    // the user.
    d->d2 = dialog[kSizes].d1;
    keep_depth(dialog, depth, d->d1, d->d2);
  }
  if (dialog[kSizes].d1 != d->d2) {
    d->d2 = dialog[kSizes].d1;
    keep_depth(dialog, depth, d->d1, d->d2);
  }
  return D_O_K;
}

const char* card_getter(int index, int* list_size) {
  // Allegro asks for the number of entries with a negative index and takes it from list_size; the
  // other getters answer the same way.
  if (index < 0) {
    if (list_size) *list_size = static_cast<int>(active->cards.size());
    return nullptr;
  }
  return active->cards[index].name.c_str();
}

const char* size_getter(int index, int* list_size) {
  const std::vector<Mode>& modes = active->cards[active->dialog[kCards].d1].modes;
  if (index < 0) {
    if (list_size) *list_size = static_cast<int>(modes.size());
    return nullptr;
  }
  active->shown = std::to_string(modes[index].w) + "x" + std::to_string(modes[index].h);
  return active->shown.c_str();
}

const char* depth_getter(int index, int* list_size) {
  const DIALOG* const dialog = active->dialog;
  const Mode& mode = mode_at(dialog[kCards].d1, dialog[kSizes].d1);
  if (index < 0) {
    if (list_size) {
      int count = 0;
      // Each flag adds 0 or 1.
      for (const bool has : mode.depths) count += has;
      *list_size = count;
    }
    return nullptr;
  }
  int entry = -1;
  for (int i = 0; i < kDepthCount; ++i) {
    if (!mode.depths[i] || ++entry != index) continue;
    char text[40];
    std::snprintf(text, sizeof text, "%2d bpp (%s colors)", kDepthValues[i], kDepthColours[i]);
    active->shown = text;
    return active->shown.c_str();
  }
  return "";
}

std::array<DIALOG, kObjects + 1> make_dialog() {
  std::array<DIALOG, kObjects + 1> dialog{};
  for (int i = 0; i < kObjects; ++i) {
    const ObjectSpec& o = kObjectSpecs[i];
    dialog[i] = DIALOG{o.proc,  o.x,    o.y,     o.w,  o.h, 0,
                       0,       o.key,  o.flags, o.d1, 0,   const_cast<char*>(o.text),
                       nullptr, nullptr};
  }
  // A text list object calls the function it finds in dp.
  dialog[kCards].dp = reinterpret_cast<void*>(card_getter);
  dialog[kSizes].dp = reinterpret_cast<void*>(size_getter);
  dialog[kDepths].dp = reinterpret_cast<void*>(depth_getter);
  return dialog;  // the last object stays all zero: the end of the dialog
}

}  // namespace

int select_gfx_mode(int* card, int* w, int* h, int* color_depth, ScreenSize desktop) {
  // Keys typed and a button held before the call must not act on the dialog.
  clear_keybuf();
  while (gui_mouse_b()) {
  }

  Selection selection;
  selection.cards = make_cards(desktop);
  if (selection.cards.empty()) return 0;
  std::array<DIALOG, kObjects + 1> dialog = make_dialog();
  selection.dialog = dialog.data();
  // Points at a local, so it is cleared again before the return. It must be set here already,
  // since entry_of_depth below reads through it.
  active = &selection;

  int chosen_card = 0;
  // 0 and -1 keep the first card, as does an id that is not listed.
  if (*card != 0 && *card != -1)
    for (size_t i = 0; i < selection.cards.size(); ++i)
      if (selection.cards[i].id == *card) chosen_card = static_cast<int>(i);
  int chosen_mode = 0;
  const std::vector<Mode>& modes = selection.cards[chosen_card].modes;
  if (*w > 0 && *h > 0)
    for (size_t i = 0; i < modes.size(); ++i)
      if (modes[i].w == *w && modes[i].h == *h) {
        chosen_mode = static_cast<int>(i);
        break;
      }
  int chosen_depth = 0;
  if (*color_depth != 0 && *color_depth != -1)
    chosen_depth = std::max(entry_of_depth(*color_depth, chosen_card, chosen_mode), 0);
  // The change object starts with the same values as the lists; otherwise its first idle message
  // would take the presets for a change.
  dialog[kCards].d1 = dialog[kChange].d1 = chosen_card;
  dialog[kSizes].d1 = dialog[kChange].d2 = chosen_mode;
  dialog[kDepths].d1 = chosen_depth;

  centre_dialog(dialog.data());
  set_dialog_color(dialog.data(), gui_fg_color, gui_bg_color);
  const int closed_by = popup_dialog(dialog.data(), kCards);

  const int picked_card = dialog[kCards].d1;
  const int picked_mode = dialog[kSizes].d1;
  // Needs `active`, as does mode_at below, so the choice is read out before the pointer is
  // cleared.
  const int picked_depth = depth_of_entry(dialog[kDepths].d1, picked_card, picked_mode);
  const int picked_id = selection.cards[picked_card].id;
  const Mode picked = mode_at(picked_card, picked_mode);
  active = nullptr;
  // Every other way of closing counts as OK, a double click in a list included.
  if (closed_by == kCancel) return 0;
  *card = picked_id;
  *w = picked.w;
  *h = picked.h;
  *color_depth = picked_depth;
  return TRUE;
}

}  // namespace platform
