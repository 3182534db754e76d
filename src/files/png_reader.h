// PNG pictures read whole through libpng, the one reader behind the graphics
// import and zorwick-tool's tileset pictures:
//
// - A paletted file keeps its indices, one a byte however many bits the file
//   gives them, and its palette: the PLTE entries, each with its alpha from
//   the tRNS chunk (255 where tRNS says nothing).
// - Any other file becomes R, G, B, A bytes a pixel: grey becomes grey
//   colours, grey below 8 bits is widened (1 -> 255, 4-bit 15 -> 255), a tRNS
//   colour key becomes alpha 0 and a picture without alpha is opaque.
// - 16-bit samples are reduced to the nearest 8-bit value, v * 255 / 65535
//   rounded (0x00FF is 1 and 0xFF00 is 254, where dropping the low byte would
//   give 0 and 255), so that no colour moves by more than half a step.
// - Interlaced pictures are read whole; gamma and colour profiles are not
//   applied (the stored values are the colours).
//
// Neither libpng's errors nor its warnings are printed: a caller says what
// went wrong in its own words, from the PngProblem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace files {

struct PngColour {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const PngColour&) const = default;
};

struct PngPicture {
  int width = 0, height = 0;
  bool paletted = false;
  // Row by row: width x height indices for a paletted file, else width x
  // height x 4 bytes, R, G, B, A.
  std::vector<uint8_t> pixels;
  // A paletted file's entries (at most 256; empty for any other file).
  std::vector<PngColour> palette;

  // Pixel i (row by row) as a colour, from the palette where the file is
  // paletted; an index past the palette's entries is opaque black.
  PngColour colour_at(size_t i) const {
    if (!paletted) {
      const uint8_t* p = pixels.data() + 4 * i;
      return {p[0], p[1], p[2], p[3]};
    }
    const uint8_t index = pixels[i];
    return index < palette.size() ? palette[index] : PngColour{0, 0, 0, 255};
  }
};

enum class PngProblem {
  kNone,
  kNotPng,       // the first 8 bytes are not a PNG signature
  kDamaged,      // a bad chunk, checksum or compressed data; the file ends before IEND
  kSize,         // empty, or more pixels than the caller takes (width and height are set)
  kLayout,       // libpng's rows came out in a size the picture's pixels do not fill
  kOutOfMemory,  // libpng's structures or the pixels could not be had
};

// Whether `bytes` starts with the 8 bytes of a PNG signature.
bool is_png_signature(const uint8_t* bytes, size_t size);

// Reads the PNG held in bytes[0, size); nothing outside them is read. A
// picture of more than `max_pixels` pixels is refused before its pixels are
// read. `picture` is the picture when kNone is returned; otherwise it holds
// nothing but, for kSize, the width and height the file gives.
PngProblem read_png(const uint8_t* bytes, size_t size, int64_t max_pixels, PngPicture& picture);
// As above, from a stream placed at the file's first byte; the stream is left
// open, wherever the reading stopped.
PngProblem read_png(std::FILE* file, int64_t max_pixels, PngPicture& picture);

}  // namespace files
