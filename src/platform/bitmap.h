// RAII for Allegro bitmaps.
#pragma once

#include <allegro.h>

#include <memory>

struct BitmapDeleter {
  void operator()(BITMAP* b) const {
    // unique_ptr never calls its deleter on null; this covers direct calls.
    if (b) destroy_bitmap(b);
  }
};
using BitmapPtr = std::unique_ptr<BITMAP, BitmapDeleter>;
