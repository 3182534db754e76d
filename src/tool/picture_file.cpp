#include "tool/picture_file.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <future>
#include <new>
#include <system_error>
#include <vector>

#include "draw/band_pipeline.h"
#include "draw/tga_writer.h"

namespace {

void store_be32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// One piece of the picture's zlib stream: a run of filtered rows deflated on
// its own, primed with the 32 KB of filtered rows before it so that it
// loses next to nothing against one stream, and ended on a byte boundary
// (an empty stored block) so that the pieces join; the last one ends the
// deflate stream.
// Bytes left uninitialised until written: filtered rows and
// deflate fill them.
struct RowBytes {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
};

struct Piece {
  RowBytes deflated;
  uLong adler = 1;
  size_t input = 0;
  bool ok = false;
};

struct DeflateStream {
  z_stream z{};
  bool started = false;
  ~DeflateStream() {
    if (started) deflateEnd(&z);
  }
};

Piece deflate_piece(RowBytes input, std::vector<uint8_t> history, bool last, int level) try {
  Piece piece;
  piece.input = input.size;
  piece.adler = adler32(1, input.data.get(), static_cast<uInt>(input.size));
  DeflateStream s;
  z_stream& z = s.z;
  s.started = deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  if (!s.started) return piece;
  if (!history.empty() &&
      deflateSetDictionary(&z, history.data(), static_cast<uInt>(history.size())) != Z_OK)
    return piece;
  const size_t room = deflateBound(&z, input.size) + 16;
  piece.deflated.data.reset(new uint8_t[room]);
  z.next_in = input.data.get();
  z.avail_in = static_cast<uInt>(input.size);
  z.next_out = piece.deflated.data.get();
  z.avail_out = static_cast<uInt>(room);
  const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  piece.ok = z.avail_in == 0 && (last ? result == Z_STREAM_END : result == Z_OK);
  piece.deflated.size = room - z.avail_out;
  return piece;
} catch (const std::bad_alloc&) {
  return Piece{};
}

// PNG of 8-bit RGB or RGBA. Rows are filtered with Up (tile maps repeat
// their rows' patterns from one row to the next), gathered into pieces of
// about a megabyte, and each piece is deflated at level 3 on a thread of
// its own while the next rows are drawn; the pieces go out in order, each as
// an IDAT chunk. The bytes do not depend on the number of threads.
class PngWriter : public PictureWriter {
 public:
  PngWriter(OutputFile out, int width, int height, bool alpha)
      : PictureWriter(ChannelOrder::kRgb, alpha),
        out_(std::move(out)),
        width_(width),
        height_(height),
        row_bytes_(size_t(width) * channels()),
        previous_(row_bytes_, 0),
        threads_(picture_threads()) {
    rows_per_piece_ = std::max<size_t>(1, kPieceBytes / (row_bytes_ + 1));
  }

  ~PngWriter() override {
    for (auto& f : pending_)
      if (f.valid()) f.wait();
  }

  bool start() {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t ihdr[13];
    store_be32(ihdr, static_cast<uint32_t>(width_));
    store_be32(ihdr + 4, static_cast<uint32_t>(height_));
    ihdr[8] = 8;                        // bits per channel
    ihdr[9] = channels() == 4 ? 6 : 2;  // RGBA or RGB
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    return put(kSignature, sizeof kSignature) && chunk("IHDR", ihdr, sizeof ihdr);
  }

  bool write_rows(const uint8_t* rows, size_t stride, int count) override {
    if (failed_ || count < 0 || rows_done_ + count > height_) return failed_ = true, false;
    for (int y = 0; y < count; ++y) {
      const uint8_t* row = rows + stride * y;
      if (!filtered_.data) filtered_.data.reset(new uint8_t[rows_per_piece_ * (row_bytes_ + 1)]);
      up_filter(row, filtered_.data.get() + (row_bytes_ + 1) * rows_in_piece_);
      std::memcpy(previous_.data(), row, row_bytes_);
      ++rows_done_;
      if (++rows_in_piece_ == rows_per_piece_ || rows_done_ == height_)
        if (!send_piece()) return failed_ = true, false;
    }
    return true;
  }

  bool finish() override {
    if (failed_ || rows_done_ != height_) return false;
    while (!pending_.empty())
      if (!write_oldest()) return false;
    uint8_t adler[4];
    store_be32(adler, static_cast<uint32_t>(adler_));
    return chunk("IDAT", adler, 4) && chunk("IEND", nullptr, 0) && out_.close();
  }

 private:
  static constexpr size_t kPieceBytes = 1 << 20;
  static constexpr size_t kWindow = 32768;
  static constexpr int kLevel = 3;

  // Filter type Up: each byte less the one above it.
  void up_filter(const uint8_t* __restrict row, uint8_t* __restrict out) const {
    const uint8_t* __restrict above = previous_.data();
    out[0] = 2;
    for (size_t i = 0; i < row_bytes_; ++i) out[1 + i] = static_cast<uint8_t>(row[i] - above[i]);
  }

  bool put(const void* p, size_t n) { return out_.write(p, n); }

  bool chunk(const char* type, const uint8_t* data, size_t n) {
    uint8_t head[8];
    store_be32(head, static_cast<uint32_t>(n));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (n) crc = crc32(crc, data, static_cast<uInt>(n));
    uint8_t tail[4];
    store_be32(tail, static_cast<uint32_t>(crc));
    return put(head, 8) && put(data, n) && put(tail, 4);
  }

  // Hands the gathered rows to a thread (or deflates them here when there
  // is one processor), keeping the last 32 KB as the next piece's history.
  bool send_piece() {
    const bool last = rows_done_ == height_;
    RowBytes input{std::move(filtered_.data), (row_bytes_ + 1) * rows_in_piece_};
    const uint8_t* begin = input.data.get();
    const uint8_t* end = begin + input.size;
    std::vector<uint8_t> history = history_;
    // The window the next piece may look back into: the end of this one,
    // topped up from the history when this one is short.
    if (input.size >= kWindow) {
      history_.assign(end - kWindow, end);
    } else {
      history_.insert(history_.end(), begin, end);
      if (history_.size() > kWindow) history_.erase(history_.begin(), history_.end() - kWindow);
    }
    rows_in_piece_ = 0;
    if (threads_ > 1) {
      try {
        pending_.push_back(std::async(std::launch::async, deflate_piece, std::move(input),
                                      std::move(history), last, kLevel));
      } catch (const std::system_error&) {
        // No thread to be had: this piece is deflated here, in order.
        while (!pending_.empty())
          if (!write_oldest()) return false;
        return write_piece(deflate_piece(std::move(input), std::move(history), last, kLevel));
      }
      // Room for every thread to work while the oldest piece is awaited.
      while (pending_.size() > static_cast<size_t>(2 * threads_))
        if (!write_oldest()) return false;
      return true;
    }
    return write_piece(deflate_piece(std::move(input), std::move(history), last, kLevel));
  }

  bool write_oldest() {
    Piece piece = pending_.front().get();
    pending_.pop_front();
    return write_piece(piece);
  }

  bool write_piece(const Piece& piece) {
    if (!piece.ok) return false;
    adler_ = adler32_combine(adler_, piece.adler, static_cast<z_off_t>(piece.input));
    if (!wrote_header_) {
      // The zlib header: deflate, 32 KB window, level 2..5, no dictionary.
      std::vector<uint8_t> first{0x78, 0x5E};
      first.insert(first.end(), piece.deflated.data.get(),
                   piece.deflated.data.get() + piece.deflated.size);
      wrote_header_ = true;
      return chunk("IDAT", first.data(), first.size());
    }
    return chunk("IDAT", piece.deflated.data.get(), piece.deflated.size);
  }

  OutputFile out_;
  int width_, height_;
  size_t row_bytes_;
  size_t rows_per_piece_ = 1;
  size_t rows_in_piece_ = 0;
  std::vector<uint8_t> previous_;
  RowBytes filtered_;  // the rows of the piece being gathered
  std::vector<uint8_t> history_;
  std::deque<std::future<Piece>> pending_;
  int threads_;
  uLong adler_ = 1;
  bool wrote_header_ = false;
  int rows_done_ = 0;
  bool failed_ = false;
};

// TGA of 8-bit BGR or BGRA, top row first, through the TGA writer the map
// dump uses too.
class TgaPicture : public PictureWriter {
 public:
  TgaPicture(OutputFile out, bool alpha)
      : PictureWriter(ChannelOrder::kBgr, alpha), out_(std::move(out)) {}

  bool start(int width, int height) {
    TgaFormat format;
    format.width = width;
    format.height = height;
    format.bits = 8 * channels();
    format.alpha_bits = channels() == 4 ? 8 : 0;
    format.top_first = true;
    tga_ = TgaWriter::start(out_.get(), format);
    if (tga_ && !out_.is_standard_output()) tga_->map_rows();
    return tga_ != nullptr;
  }

  uint8_t* rows_in_place(int first, int count) override { return tga_->rows_at(first, count); }

  bool write_rows(const uint8_t* rows, size_t stride, int count) override {
    return tga_->write_rows(rows, stride, count);
  }

  bool finish() override { return tga_->complete() && out_.close(); }

 private:
  OutputFile out_;
  std::unique_ptr<TgaWriter> tga_;
};

uint32_t pack(ChannelOrder order, int r, int g, int b, int a) {
  if (order == ChannelOrder::kBgr) std::swap(r, b);
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
         static_cast<uint32_t>(a) << 24;
}

}  // namespace

PictureFormat picture_format_of(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
    return PictureFormat::kNone;
  return picture_format_named(path.substr(dot + 1));
}

PictureFormat picture_format_named(const std::string& name) {
  std::string ext = name;
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "png") return PictureFormat::kPng;
  if (ext == "tga") return PictureFormat::kTga;
  return PictureFormat::kNone;
}

std::unique_ptr<PictureWriter> PictureWriter::create(OutputFile out, PictureFormat format,
                                                     int width, int height, bool alpha) {
  // TGA stores its size in 16 bits; PNG allows far more than any map.
  if (!out || width <= 0 || height <= 0) return nullptr;
  if (format == PictureFormat::kTga && (width > kTgaMaxSide || height > kTgaMaxSide))
    return nullptr;
  if (format == PictureFormat::kPng) {
    auto w = std::make_unique<PngWriter>(std::move(out), width, height, alpha);
    if (w->start()) return w;
  } else if (format == PictureFormat::kTga) {
    auto w = std::make_unique<TgaPicture>(std::move(out), alpha);
    if (w->start(width, height)) return w;
  }
  return nullptr;
}

PixelRows::PixelRows(int depth, ChannelOrder order, bool alpha)
    : depth_(depth), channels_(alpha ? 4 : 3), alpha_(alpha), order_(order) {
  const auto entry = [&](int r, int g, int b, bool clear) {
    return clear && alpha ? pack(order, 0, 0, 0, 0) : pack(order, r, g, b, 255);
  };
  if (depth == 8) {
    table_ = std::make_unique<uint32_t[]>(256);
    for (int i = 0; i < 256; ++i) {
      const RGB& e = _current_palette[i];
      table_[i] = entry(_rgb_scale_6[e.r & 63], _rgb_scale_6[e.g & 63], _rgb_scale_6[e.b & 63],
                        i == MASK_COLOR_8);
    }
  } else if (depth == 15 || depth == 16) {
    const int rs = depth == 15 ? _rgb_r_shift_15 : _rgb_r_shift_16;
    const int gs = depth == 15 ? _rgb_g_shift_15 : _rgb_g_shift_16;
    const int bs = depth == 15 ? _rgb_b_shift_15 : _rgb_b_shift_16;
    const int green_bits = depth == 15 ? 5 : 6;
    const int mask = depth == 15 ? MASK_COLOR_15 : MASK_COLOR_16;
    table_ = std::make_unique<uint32_t[]>(65536);
    for (int v = 0; v < 65536; ++v)
      table_[v] =
          entry((v >> rs & 31) << 3, (v >> gs & ((1 << green_bits) - 1)) << (8 - green_bits),
                (v >> bs & 31) << 3, v == mask);
  } else {
    shifts_[0] = depth == 24 ? _rgb_r_shift_24 : _rgb_r_shift_32;
    shifts_[1] = depth == 24 ? _rgb_g_shift_24 : _rgb_g_shift_32;
    shifts_[2] = depth == 24 ? _rgb_b_shift_24 : _rgb_b_shift_32;
    mask_ = depth == 24 ? MASK_COLOR_24 : MASK_COLOR_32;
  }
}

namespace {

// Every pixel's 4 output bytes, of which the row keeps `ch`: all but the
// last are stored 4 bytes wide, each over the next one's start, and the last
// one exactly, so that nothing past the row is touched.
template <typename Word>
void put_pixels(uint8_t* out, int ch, int width, Word word) {
  int x = 0;
  for (; x + 1 < width; ++x) {
    const uint32_t w = word(x);
    std::memcpy(out + ch * x, &w, 4);
  }
  if (x < width) {
    const uint32_t w = word(x);
    std::memcpy(out + ch * x, &w, static_cast<size_t>(ch));
  }
}

}  // namespace

void PixelRows::convert(BITMAP* bitmap, int y, int width, uint8_t* out) const {
  const uint8_t* line = bitmap->line[y];
  const uint32_t* table = table_.get();
  if (depth_ == 8) {
    put_pixels(out, channels_, width, [=](int x) { return table[line[x]]; });
  } else if (depth_ == 15 || depth_ == 16) {
    put_pixels(out, channels_, width, [=](int x) {
      uint16_t v;
      std::memcpy(&v, line + 2 * x, 2);
      return table[v];
    });
  } else {
    const int step = depth_ == 24 ? 3 : 4;
    const int rs = shifts_[0], gs = shifts_[1], bs = shifts_[2];
    const bool bgr = order_ == ChannelOrder::kBgr, alpha = alpha_;
    const uint32_t mask = mask_;
    put_pixels(out, channels_, width, [=](int x) {
      uint32_t v = 0;
      std::memcpy(&v, line + step * x, 3);
      if (step == 4) std::memcpy(&v, line + step * x, 4);
      const uint32_t r = v >> rs & 0xFF, g = v >> gs & 0xFF, b = v >> bs & 0xFF;
      uint32_t word = bgr ? (b | g << 8 | r << 16) : (r | g << 8 | b << 16);
      if (alpha) word = (v & 0xFFFFFF) == mask ? 0 : word | 0xFF000000u;
      return word;
    });
  }
}

bool save_picture(const std::string& path, BITMAP* picture) {
  return save_picture(OutputFile::open(path), picture_format_of(path), picture);
}

bool save_picture(OutputFile out, PictureFormat format, BITMAP* picture) {
  if (format == PictureFormat::kNone) return false;
  auto writer = PictureWriter::create(std::move(out), format, picture->w, picture->h, false);
  if (!writer) return false;
  const PixelRows pixels(bitmap_color_depth(picture), writer->order(), false);
  std::vector<uint8_t> row(size_t(picture->w) * 3);
  for (int y = 0; y < picture->h; ++y) {
    pixels.convert(picture, y, picture->w, row.data());
    if (!writer->write_rows(row.data(), 0, 1)) return false;
  }
  return writer->finish();
}
