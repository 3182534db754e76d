// JPEG tileset pictures, read through libjpeg: the size from the header
// alone (checked against the limits of every tileset picture before any
// pixel is decoded), then the pixels as opaque red, green and blue. JPEG
// is lossy: the colours are the decoder's, as any viewer shows them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tool/tiled_picture.h"

// Whether the first bytes are a JPEG's start-of-image marker.
bool is_jpeg_signature(const uint8_t* bytes, size_t n);

// The width and height from the headers of the JPEG `file` (read from its
// start, only as far as its frame header), or false with `problem` saying
// why: damaged, of a colour model that is not read, too large.
bool read_jpeg_size(FILE* file, int& width, int& height, std::string& problem);

// Decodes the JPEG in bytes[0, size) into `picture` (fully opaque pixels),
// after the same header checks; a file that ends before its pixels do is
// refused rather than shown half grey, and one of more scans than the most
// is refused as soon as it passes them.
bool read_jpeg(const uint8_t* bytes, size_t size, RgbaPicture& picture, std::string& problem);
