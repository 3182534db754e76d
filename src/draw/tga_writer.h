// Uncompressed TGA pictures written a run of rows at a time, so that no
// writer needs the whole picture at once: zorwick-tool's pictures and the
// map dump both go through TgaWriter.
#pragma once

#include <allegro.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

// The largest side a TGA can describe: its header holds sizes in 16 bits.
inline constexpr int kTgaMaxSide = 65535;

struct TgaFormat {
  int width = 0;
  int height = 0;
  int bits = 24;           // per pixel: 8 (indices into the palette), 16, 24 or 32
  int alpha_bits = 0;      // of those, alpha: 0, or 8 at 32 bits
  bool top_first = false;  // rows stored from the top row down; else from the bottom up
  // At 8 bits: 256 entries of blue, green, red.
  const std::array<uint8_t, 768>* palette = nullptr;
};

class TgaWriter {
 public:
  // Writes the header (and at 8 bits the palette) to `out`, which stays the
  // caller's to close. Null when a side is outside 1..kTgaMaxSide, the
  // format is not one of those above, or the header was not written.
  static std::unique_ptr<TgaWriter> start(FILE* out, const TgaFormat& format);
  ~TgaWriter();
  TgaWriter(const TgaWriter&) = delete;
  TgaWriter& operator=(const TgaWriter&) = delete;

  // Bytes of one row in the file.
  size_t row_bytes() const { return row_bytes_; }

  // Tries to take the file's rows into memory: when `out` is a regular
  // file whose whole size can be set aside on the disk now, it is, and the
  // rows are written through a mapping of the file, so that several threads
  // may fill rows at once (rows_at) and no byte is copied through write()
  // (on a disk file that is faster even on one processor; only a file in
  // memory, tmpfs, on one processor, takes write()'s copy a little faster).
  // Otherwise, or when that fails, rows go through the stream as before.
  // Call it before the first row.
  void map_rows();

  // Where rows first..first + count - 1 lie in the mapped file, for filling
  // them in place before write_rows() is called with that pointer; null
  // when the file is not mapped or the rows are outside the picture.
  uint8_t* rows_at(int first, int count) const;

  // Appends `count` rows in the order the file stores them, each
  // row_bytes() long, `stride` bytes apart (0 writes one row `count`
  // times). Rows already in place (at rows_at() of the next rows) are not
  // copied again. False once anything failed or more rows came than the
  // picture has.
  bool write_rows(const uint8_t* rows, size_t stride, int count);

  // True when every row of the picture was written without a failure. The
  // caller still has to close the file (and see that closing worked).
  bool complete() const { return !failed_ && rows_done_ == height_; }

 private:
  TgaWriter(FILE* out, int height, size_t row_bytes, size_t header_bytes)
      : out_(out), height_(height), row_bytes_(row_bytes), header_bytes_(header_bytes) {}

  FILE* out_;
  int height_;
  size_t row_bytes_;
  size_t header_bytes_;  // the header and palette before the rows
  int rows_done_ = 0;
  bool failed_ = false;
  uint8_t* map_ = nullptr;  // the whole file, when mapped
  size_t map_bytes_ = 0;
  size_t released_ = 0;  // bytes at the mapping's start already let go
};

// --- the layout of Allegro's save_tga ----------------------------------------
//
// save_tga stores a memory bitmap in its own depth, the bottom row first:
// palette indices with the palette at 8 bits; 16 bits of 5-bit red, green
// and blue at 15 and 16 bits; blue, green, red at 24 bits; blue, green, red
// and the pixel's top byte at 32 bits. It marks 8 alpha bits when some
// 32-bit pixel has a top byte other than 0; pictures drawn from graphics
// never have one (every pixel is makecol32's, which leaves it 0), and the
// format below is that of a picture without.

// The TGA save_tga writes of a width x height bitmap of `depth` (8, 15, 16,
// 24 or 32) without alpha, with `palette` at 8 bits.
TgaFormat saved_bitmap_format(int depth, int width, int height,
                              const std::array<uint8_t, 768>* palette);

// A palette as save_tga stores it: each entry's blue, green and red, widened
// from Allegro's 6 bits by its scale table.
std::array<uint8_t, 768> tga_palette(const RGB* palette);

// Rows of memory bitmaps of one depth in save_tga's layout.
class SavedBitmapRows {
 public:
  explicit SavedBitmapRows(int depth);

  // Pixels 0..width - 1 of row y of `bitmap` (of the depth given above) as
  // save_tga stores them: the bitmap's own line where it already holds
  // those bytes, else `scratch` (room for one row of the file) filled with them.
  const uint8_t* row(BITMAP* bitmap, int y, int width, uint8_t* scratch) const;

 private:
  int depth_;
  bool as_stored_;                       // the line holds the file's bytes
  std::unique_ptr<uint16_t[]> table16_;  // pixel value -> 16-bit TGA pixel, at 15 and 16 bits
  int shifts_[4] = {};                   // blue, green, red, alpha at 24 and 32 bits
};
