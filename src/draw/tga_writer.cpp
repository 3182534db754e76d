#include "draw/tga_writer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstring>

namespace {

void store_le16(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

bool valid(const TgaFormat& f) {
  if (f.width < 1 || f.width > kTgaMaxSide || f.height < 1 || f.height > kTgaMaxSide) return false;
  if (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32) return false;
  if (f.alpha_bits != 0 && !(f.alpha_bits == 8 && f.bits == 32)) return false;
  return (f.bits == 8) == (f.palette != nullptr);
}

}  // namespace

std::unique_ptr<TgaWriter> TgaWriter::start(FILE* out, const TgaFormat& f) {
  if (!out || !valid(f)) return nullptr;
  const bool indexed = f.bits == 8;
  uint8_t h[18] = {};
  h[1] = indexed ? 1 : 0;  // a colour map follows the header
  h[2] = indexed ? 1 : 2;  // uncompressed, indexed or true colour
  if (indexed) {
    store_le16(h + 5, 256);  // entries, from entry 0
    h[7] = 24;               // bits per entry
  }
  store_le16(h + 12, f.width);
  store_le16(h + 14, f.height);
  h[16] = static_cast<uint8_t>(f.bits);
  h[17] = static_cast<uint8_t>((f.top_first ? 0x20 : 0) | f.alpha_bits);
  if (std::fwrite(h, 1, sizeof h, out) != sizeof h) return nullptr;
  if (indexed && std::fwrite(f.palette->data(), 1, f.palette->size(), out) != f.palette->size())
    return nullptr;
  return std::unique_ptr<TgaWriter>(new TgaWriter(out, f.height,
                                                  static_cast<size_t>(f.width) * (f.bits / 8),
                                                  sizeof h + (indexed ? f.palette->size() : 0)));
}

TgaWriter::~TgaWriter() {
  if (map_) munmap(map_, map_bytes_);
}

void TgaWriter::map_rows() {
  if (map_ || rows_done_ > 0 || failed_) return;
  const int fd = fileno(out_);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (std::fflush(out_) != 0) return;  // the header, through the stream
  // Only a file this picture starts, not one it is appended to.
  // A mapping to write through needs a stream open for reading too.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_APPEND) || (flags & O_ACCMODE) != O_RDWR) return;
  if (lseek(fd, 0, SEEK_CUR) != static_cast<off_t>(header_bytes_)) return;
  const size_t bytes = header_bytes_ + row_bytes_ * height_;
  // Setting the space aside first is what makes the mapping safe: a full
  // disk shows here as a refusal, never later as a fault while filling.
  if (fallocate(fd, 0, 0, static_cast<off_t>(bytes)) != 0) return;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return;
  map_ = static_cast<uint8_t*>(p);
  map_bytes_ = bytes;
}

uint8_t* TgaWriter::rows_at(int first, int count) const {
  if (!map_ || first < 0 || count < 0 || first > height_ - count) return nullptr;
  return map_ + header_bytes_ + row_bytes_ * first;
}

bool TgaWriter::write_rows(const uint8_t* rows, size_t stride, int count) {
  if (failed_ || count < 0 || count > height_ - rows_done_) return failed_ = true, false;
  if (map_) {
    uint8_t* to = rows_at(rows_done_, count);
    for (int y = 0; y < count; ++y, to += row_bytes_)
      if (rows + stride * y != to) std::memmove(to, rows + stride * y, row_bytes_);
    // Pages wholly written are let go of the mapping (the file keeps them),
    // so that the process holds about a band of the picture, not all of it.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t written = (header_bytes_ + row_bytes_ * (rows_done_ + count)) / page * page;
    if (written > released_) {
      (void)madvise(map_ + released_, written - released_, MADV_DONTNEED);
      released_ = written;
    }
  } else if (stride == row_bytes_) {
    const size_t n = row_bytes_ * count;
    if (std::fwrite(rows, 1, n, out_) != n) return failed_ = true, false;
  } else {
    for (int y = 0; y < count; ++y)
      if (std::fwrite(rows + stride * y, 1, row_bytes_, out_) != row_bytes_)
        return failed_ = true, false;
  }
  rows_done_ += count;
  return true;
}

TgaFormat saved_bitmap_format(int depth, int width, int height,
                              const std::array<uint8_t, 768>* palette) {
  TgaFormat f;
  f.width = width;
  f.height = height;
  f.bits = depth == 15 ? 16 : depth;
  f.palette = depth == 8 ? palette : nullptr;
  return f;
}

std::array<uint8_t, 768> tga_palette(const RGB* palette) {
  std::array<uint8_t, 768> out{};
  for (int i = 0; i < 256; ++i) {
    const RGB& e = palette[i];
    out[3 * i] = static_cast<uint8_t>(_rgb_scale_6[e.b & 63]);
    out[3 * i + 1] = static_cast<uint8_t>(_rgb_scale_6[e.g & 63]);
    out[3 * i + 2] = static_cast<uint8_t>(_rgb_scale_6[e.r & 63]);
  }
  return out;
}

SavedBitmapRows::SavedBitmapRows(int depth) : depth_(depth), as_stored_(depth == 8) {
  // With the usual channel shifts, a little-endian machine keeps a 24- or
  // 32-bit pixel's bytes in the order the file wants them.
  constexpr bool little_endian = std::endian::native == std::endian::little;
  if (depth == 15 || depth == 16) {
    // Each colour read back as save_tga reads it, and its top five bits of
    // red, green and blue kept.
    table16_ = std::make_unique<uint16_t[]>(65536);
    for (int c = 0; c < 65536; ++c) {
      const int r = depth == 15 ? getr15(c) : getr16(c);
      const int g = depth == 15 ? getg15(c) : getg16(c);
      const int b = depth == 15 ? getb15(c) : getb16(c);
      table16_[c] = static_cast<uint16_t>(((r << 7) & 0x7C00) | ((g << 2) & 0x3E0) | (b >> 3));
    }
  } else if (depth == 24) {
    shifts_[0] = _rgb_b_shift_24;
    shifts_[1] = _rgb_g_shift_24;
    shifts_[2] = _rgb_r_shift_24;
    as_stored_ = little_endian && shifts_[0] == 0 && shifts_[1] == 8 && shifts_[2] == 16;
  } else if (depth == 32) {
    shifts_[0] = _rgb_b_shift_32;
    shifts_[1] = _rgb_g_shift_32;
    shifts_[2] = _rgb_r_shift_32;
    shifts_[3] = _rgb_a_shift_32;
    as_stored_ =
        little_endian && shifts_[0] == 0 && shifts_[1] == 8 && shifts_[2] == 16 && shifts_[3] == 24;
  }
}

const uint8_t* SavedBitmapRows::row(BITMAP* bitmap, int y, int width, uint8_t* scratch) const {
  const uint8_t* line = bitmap->line[y];
  if (as_stored_) return line;
  if (table16_) {
    for (int x = 0; x < width; ++x) {
      uint16_t v;
      std::memcpy(&v, line + 2 * x, 2);
      store_le16(scratch + 2 * x, table16_[v]);
    }
    return scratch;
  }
  // Each pixel's bytes gathered into one word by the channel shifts, then
  // stored 4 (or 3) bytes at once.
  const int s0 = shifts_[0], s1 = shifts_[1], s2 = shifts_[2], s3 = shifts_[3];
  const auto gathered = [=](uint32_t v) {
    return (v >> s0 & 0xFF) | (v >> s1 & 0xFF) << 8 | (v >> s2 & 0xFF) << 16 |
           (v >> s3 & 0xFF) << 24;
  };
  if (depth_ == 32) {
    for (int x = 0; x < width; ++x) {
      uint32_t v;
      std::memcpy(&v, line + 4 * x, 4);
      const uint32_t w = gathered(v);
      std::memcpy(scratch + 4 * x, &w, 4);
    }
    return scratch;
  }
  for (int x = 0; x < width; ++x) {
    const uint8_t* p = line + 3 * x;
    uint32_t v;
    if constexpr (std::endian::native == std::endian::little) {
      v = p[0] | p[1] << 8 | uint32_t{p[2]} << 16;
    } else {
      v = uint32_t{p[0]} << 16 | p[1] << 8 | p[2];
    }
    const uint32_t w = gathered(v);
    scratch[3 * x] = static_cast<uint8_t>(w);
    scratch[3 * x + 1] = static_cast<uint8_t>(w >> 8);
    scratch[3 * x + 2] = static_cast<uint8_t>(w >> 16);
  }
  return scratch;
}
