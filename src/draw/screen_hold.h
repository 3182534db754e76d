// Holding `screen` while drawing and hiding the mouse pointer over it: the
// brackets every run of drawing on `screen` goes in.
#pragma once

#include <allegro.h>

// Holds `screen` acquired for its lifetime (nothing happens while there is no
// screen). Allegro lets acquisitions nest, so drawing code that acquires by
// itself may run inside one.
class ScreenAcquire {
 public:
  ScreenAcquire();
  ~ScreenAcquire();
  ScreenAcquire(const ScreenAcquire&) = delete;
  ScreenAcquire& operator=(const ScreenAcquire&) = delete;

 private:
  BITMAP* held_;
};

// Hides the mouse pointer for its lifetime and shows it on `screen` afterwards.
class HiddenMouse {
 public:
  HiddenMouse();
  ~HiddenMouse();
  HiddenMouse(const HiddenMouse&) = delete;
  HiddenMouse& operator=(const HiddenMouse&) = delete;
};
