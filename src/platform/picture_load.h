// Allegro's loaders for BMP, PCX, TGA and LBM pictures, given only files
// that files/picture_check.h passed: the check runs first, on the bytes in
// memory, and the loader then reads those same bytes (BMP, PCX and TGA
// through a packfile over memory, LBM, which Allegro reads only by name,
// from a private copy of them), so that it cannot read a byte the check did
// not see. A picture comes back in the current colour depth (or as the
// colour conversion set says), with its palette in `palette`.
#pragma once

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/picture_check.h"
#include "platform/bitmap.h"

namespace platform {

// Checks and loads bytes[0, size) as a picture of `type` (not kPng, which
// files/png_reader.h reads). Null with `problem` when the check refuses the
// file, the loader fails, or the loader wanted more bytes than the file has.
BitmapPtr load_checked_picture(files::PictureType type, const uint8_t* bytes, size_t size,
                               const files::PictureLimits& limits, RGB* palette,
                               std::string* problem);

}  // namespace platform
