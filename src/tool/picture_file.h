// Picture files written a band of rows at a time: PNG (compressed on several
// threads, one zlib stream) or uncompressed TGA stored top row first, so that
// no writer needs the whole picture at once. Either may carry an alpha
// channel.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "tool/tool_map.h"

enum class PictureFormat { kNone, kPng, kTga };

// By the name's extension, in either case: ".png" or ".tga".
PictureFormat picture_format_of(const std::string& path);
// By a format's name as given to --format: "png" or "tga".
PictureFormat picture_format_named(const std::string& name);

// The byte order of the pixels a writer takes: red, green, blue (then alpha)
// or blue, green, red (then alpha).
enum class ChannelOrder { kRgb, kBgr };

class PictureWriter {
 public:
  virtual ~PictureWriter() = default;
  // Appends `count` pixel rows, each width x channels() bytes in order(),
  // `stride` bytes apart (0 writes one row `count` times). False once
  // anything failed.
  virtual bool write_rows(const uint8_t* rows, size_t stride, int count) = 0;
  // Completes the file (and closes it unless it is standard output); false
  // when it was not wholly written (also when fewer rows came than the
  // picture's height).
  virtual bool finish() = 0;
  // Where the picture's rows first..first + count - 1 may be filled in place
  // (a TGA whose file is mapped), to be passed to write_rows() then; null
  // when rows must be written from memory of the caller's.
  virtual uint8_t* rows_in_place(int /*first*/, int /*count*/) { return nullptr; }

  ChannelOrder order() const { return order_; }
  int channels() const { return alpha_ ? 4 : 3; }

  // Starts the picture on `out`; nullptr when it cannot be started (or the
  // size is beyond what the format stores).
  static std::unique_ptr<PictureWriter> create(OutputFile out, PictureFormat format, int width,
                                               int height, bool alpha);

 protected:
  PictureWriter(ChannelOrder order, bool alpha) : order_(order), alpha_(alpha) {}

 private:
  ChannelOrder order_;
  bool alpha_;
};

// Turns rows of a memory bitmap of any depth into a writer's pixel bytes.
// 15- and 16-bit channels widen by shifting (31 -> 248), as graphics of
// those depths are drawn into 32-bit bitmaps; 8-bit pixels take their
// palette colour. With alpha, the bitmap's mask colour is transparent.
class PixelRows {
 public:
  PixelRows(int depth, ChannelOrder order, bool alpha);
  // Row y of `bitmap` (of the depth given above), `width` pixels, into `out`:
  // exactly width x channels bytes, so that rows next to each other may be
  // filled on different threads.
  void convert(BITMAP* bitmap, int y, int width, uint8_t* out) const;

 private:
  int depth_;
  int channels_;
  std::unique_ptr<uint32_t[]> table_;  // pixel value -> output bytes, at 8, 15 and 16 bits
  int shifts_[3] = {};                 // red, green, blue at 24 and 32 bits
  uint32_t mask_ = 0;
  bool alpha_;
  ChannelOrder order_;
};

// Writes a whole 32-bit bitmap, opaque, to a file named .png or .tga, or in
// `format` to `out` (a member of a set of files, say).
bool save_picture(const std::string& path, BITMAP* picture);
bool save_picture(OutputFile out, PictureFormat format, BITMAP* picture);
