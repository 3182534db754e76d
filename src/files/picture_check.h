// Pictures from outside (the graphics import, the tool's tileset pictures)
// looked over before any decoder sees them: the header's sizes, their
// product, and the file's length against the body the header claims. For
// BMP, PCX, TGA and LBM the check follows the bytes exactly as Allegro's
// loaders will read them, so that a file it passes can neither make them
// write outside the bitmap they make nor read past the file's end: each
// run-length packet must stay inside its row, a palette inside its 256
// entries, and an LBM row's bits inside its width. A PNG's IHDR gives its
// size; libpng checks the rest (files/png_reader.h). Allegro's own reader
// of run-length BMPs writes wherever their data says, so those are handed
// to it expanded (expand_bmp_runs).
//
// Nothing here touches Allegro.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace files {

// No side of a picture from outside is longer than this.
inline constexpr int kMaxPictureSide = 16384;

enum class PictureType { kPng, kBmp, kPcx, kTga, kLbm };

struct PictureLimits {
  int64_t max_pixels;  // width x height at most
  int max_side = kMaxPictureSide;
};

// "PNG", "BMP", "PCX", "TGA" or "LBM".
const char* picture_type_name(PictureType type);

// Whether bytes[0, size) are a picture of `type` that its decoder may be
// given: true with the header's width and height, or false with `problem`
// saying why ("the file ends before its pixels do", "a picture of 65536 x
// 65537 pixels is too large: at most ...", ...). The width and height are
// set whenever the header was read, also when they are refused.
bool check_picture(PictureType type, const uint8_t* bytes, size_t size, const PictureLimits& limits,
                   int* width, int* height, std::string* problem);

// The same for the header alone, which may be all that `bytes` holds of the
// file (its first 66 bytes hold any PNG's or BMP's): the size it gives, or
// why it is refused. The body is not looked at.
bool check_picture_size(PictureType type, const uint8_t* bytes, size_t size,
                        const PictureLimits& limits, int* width, int* height, std::string* problem);

// A run-length BMP (RLE8 or RLE4) that check_picture passes, as the same
// picture uncompressed at 8 bits a pixel, with the same headers and palette:
// what Allegro's loader is given in its place. Pixels in a row's padding
// are left out, and those no run covers are 0. False, with `plain`
// untouched, for any other file.
bool expand_bmp_runs(const uint8_t* bytes, size_t size, const PictureLimits& limits,
                     std::vector<uint8_t>* plain);

}  // namespace files
