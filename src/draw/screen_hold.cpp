/*
 * Pairs Allegro's screen calls through object lifetimes.
 */
#include "draw/screen_hold.h"

ScreenAcquire::ScreenAcquire() : held_(screen) {
  if (held_) acquire_bitmap(held_);
}

ScreenAcquire::~ScreenAcquire() {
  // `held_`, not `screen`, which may have changed since.
  if (held_) release_bitmap(held_);
}

HiddenMouse::HiddenMouse() { show_mouse(nullptr); }

HiddenMouse::~HiddenMouse() { show_mouse(screen); }
