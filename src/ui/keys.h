// How every screen reads its keys from Allegro's `key` and `key_shifts`: a
// key pressed with Ctrl never does what the key does alone, so that Ctrl+F
// does not fill and Ctrl+0 does not change the layer; the keys meant to go
// with Ctrl are read as combinations of their own.
#pragma once

#include <allegro.h>

// Ctrl (either one) is held.
inline bool ctrl_held() { return (key_shifts & KB_CTRL_FLAG) != 0; }

// The key is down and Ctrl is not: the test of every row of a screen's table
// of keys that act alone.
inline bool plain_key(int scancode) { return key[scancode] && !ctrl_held(); }

// What a combination with Ctrl asks of Shift.
enum class ShiftNeed { kUp, kDown };

// A key pressed together with Ctrl, with Shift up or down.
struct CtrlCombo {
  int scancode;
  ShiftNeed shift = ShiftNeed::kUp;
};

inline bool combo_pressed(const CtrlCombo& combo) {
  const bool shift = (key_shifts & KB_SHIFT_FLAG) != 0;
  return key[combo.scancode] && ctrl_held() && shift == (combo.shift == ShiftNeed::kDown);
}
