// Whole-layer pictures written band after band with the waiting spread out:
// each band is drawn on the calling thread, its pixel rows are turned into
// file bytes on several threads (straight into the file's memory where it
// is mapped), and the bytes are written on a thread of their own while the
// next band is drawn. zorwick-tool render and the map
// dump both write through write_bands.
#pragma once

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "draw/layer_bands.h"

// Threads a picture may spread its work over: the processors this process
// may run on, at most eight.
int picture_threads();

struct BandRows {
  size_t row_bytes = 0;       // bytes of one file row
  bool bottom_first = false;  // the file stores the picture's bottom row first
  int threads = 1;            // for the turning of rows into bytes (1: all on the caller)
  // Row y of the band bitmap into `out`: exactly row_bytes bytes, nothing
  // past them, since the next row may be filled on another thread at the
  // same time. Called on several threads at once, so it must only read
  // shared state.
  std::function<void(BITMAP* band, int y, uint8_t* out)> convert;
  // Appends `count` file rows, row_bytes apart; false on failure. Called on
  // one thread at a time, in the file's order.
  std::function<bool(const uint8_t* rows, int count)> write;
  // Optional: where file rows first..first + count - 1 may be filled in
  // place (a mapped file), or null to fill a buffer and write that.
  std::function<uint8_t*(int first, int count)> place;
};

// Cell rows 0..map_height - 1 of `bands` (band_rows at a time), drawn,
// turned and written in the file's order. False when a band could not be
// drawn, memory ran short, or a write failed; nothing is written after that.
bool write_bands(LayerBands& bands, int band_rows, int map_height, int block_height,
                 const BandRows& rows);
