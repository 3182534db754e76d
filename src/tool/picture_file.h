// Picture files written a band of rows at a time, from 32-bit memory
// bitmaps: PNG through libpng, or uncompressed 24-bit TGA stored top row
// first, so that no writer needs the whole picture at once.
#pragma once

#include <allegro.h>

#include <memory>
#include <string>

enum class PictureFormat { kNone, kPng, kTga };

// By the name's extension, in either case: ".png" or ".tga".
PictureFormat picture_format_of(const std::string& path);

class PictureWriter {
 public:
  virtual ~PictureWriter() = default;
  // Appends the top `rows` pixel rows of `band` (32-bit, at least the
  // picture's width). False once anything failed.
  virtual bool write_rows(BITMAP* band, int rows) = 0;
  // Completes and closes the file; false when it was not wholly written
  // (also when fewer rows came than the picture's height).
  virtual bool finish() = 0;

  // Creates the file; nullptr when it cannot be created.
  static std::unique_ptr<PictureWriter> create(const std::string& path, PictureFormat format,
                                               int width, int height);
};

// Writes a whole 32-bit bitmap.
bool save_picture(const std::string& path, BITMAP* picture);
