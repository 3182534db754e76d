#include "files/picture_check.h"

#include <cstring>
#include <vector>

namespace files {
namespace {

constexpr const char* kEndsEarly = "the file ends before its pixels do";
constexpr const char* kRunPastRow = "run-length data that runs past the end of a row";

// A reading position in the file's bytes that never leaves them: every read
// says whether the bytes were there.
class Cursor {
 public:
  Cursor(const uint8_t* bytes, size_t size, size_t at) : bytes_(bytes), size_(size), at_(at) {}

  size_t at() const { return at_; }
  bool at_end() const { return at_ >= size_; }
  bool skip(uint64_t n) {
    if (at_ > size_ || n > size_ - at_) return false;
    at_ += static_cast<size_t>(n);
    return true;
  }
  bool byte(uint32_t& v) {
    if (at_ >= size_) return false;
    v = bytes_[at_++];
    return true;
  }
  bool bytes(uint8_t* out, size_t n) {
    if (at_ > size_ || n > size_ - at_) return false;
    std::memcpy(out, bytes_ + at_, n);
    at_ += n;
    return true;
  }
  bool be32(uint32_t& v) {
    uint8_t b[4];
    if (!bytes(b, 4)) return false;
    v = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
    return true;
  }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t at_;
};

uint32_t le16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }
uint32_t be16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }
uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }

// What a format's header says, and where the reading of its body begins.
struct Header {
  int64_t width = 0, height = 0;
  // The rest is each format's own.
  uint32_t bits = 0, compression = 0, planes = 0, row_bytes = 0;
  size_t data = 0;
  bool flag = false;  // BMP: bitfields; TGA: top row first; LBM: PBM (chunky)
};

bool fail(std::string* problem, std::string text) {
  *problem = std::move(text);
  return false;
}

// --- PNG: the size from IHDR, which must come first ----------------------

bool png_header(const uint8_t* b, size_t size, Header& h, std::string* problem) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(b, kSignature, 8) != 0) return fail(problem, "not a PNG picture");
  if (size < 33) return fail(problem, kEndsEarly);
  if (be32(b + 8) != 13 || std::memcmp(b + 12, "IHDR", 4) != 0)
    return fail(problem, "damaged PNG picture: no IHDR chunk first");
  h.width = be32(b + 16);
  h.height = be32(b + 20);
  return true;
}

bool png_body(const uint8_t*, size_t, const Header&, std::string*) { return true; }

// --- BMP -----------------------------------------------------------------

constexpr uint32_t kBmpRgb = 0, kBmpRle8 = 1, kBmpRle4 = 2, kBmpBitfields = 3;

// The palette bytes the loader skips or reads before the pixels: the header's
// pixel offset less the headers, taken as a 32-bit int (nothing when it
// comes out negative).
uint64_t bmp_palette_bytes(uint32_t pixel_offset, uint32_t headers) {
  const auto bytes = static_cast<int32_t>(pixel_offset - headers);
  return bytes > 0 ? static_cast<uint64_t>(bytes) : 0;
}

bool bmp_header(const uint8_t* b, size_t size, Header& h, std::string* problem) {
  if (size < 2 || b[0] != 'B' || b[1] != 'M') return fail(problem, "not a BMP picture");
  if (size < 18) return fail(problem, kEndsEarly);
  const uint32_t pixel_offset = le32(b + 10);
  const uint32_t info_size = le32(b + 14);
  if (info_size == 40) {
    if (size < 54) return fail(problem, kEndsEarly);
    const uint32_t height = le32(b + 22);
    h.width = le32(b + 18);
    h.height = height;
    h.bits = le16(b + 28);
    h.compression = le32(b + 30);
    if (height >= 0x80000000u)
      return fail(problem, "a BMP stored top row first (negative height) is not read");
    h.data = 54;
    if (h.compression == kBmpBitfields) {
      if (size < 66) return fail(problem, kEndsEarly);
      const uint32_t red = le32(b + 54), blue = le32(b + 62);
      // The masks Allegro's loader knows: 5-5-5, 5-6-5 and 8-8-8.
      if (blue == 0x1F && red == 0x7C00 && h.bits == 16)
        h.planes = 2;
      else if (blue == 0x1F && red == 0xF800 && h.bits == 16)
        h.planes = 2;
      else if (blue == 0xFF && red == 0xFF0000 && h.bits == 32)
        h.planes = 4;
      else
        return fail(problem, "BMP bit fields of a layout that is not read");
      h.flag = true;
      h.data = 66;
    } else {
      h.data = 54 + bmp_palette_bytes(pixel_offset, 54);
    }
  } else if (info_size == 12) {
    if (size < 26) return fail(problem, kEndsEarly);
    h.width = le16(b + 18);
    h.height = le16(b + 20);
    h.bits = le16(b + 24);
    h.compression = kBmpRgb;
    h.data = 26 + bmp_palette_bytes(pixel_offset, 26);
  } else {
    return fail(problem, "a BMP header of " + std::to_string(info_size) +
                             " bytes is not read (only 12 and 40)");
  }
  switch (h.bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return fail(problem, "BMP of " + std::to_string(h.bits) + " bits a pixel is not read");
  }
  if ((h.compression == kBmpRle8 && h.bits != 8) || (h.compression == kBmpRle4 && h.bits != 4) ||
      h.compression > kBmpBitfields)
    return fail(problem, "BMP compression " + std::to_string(h.compression) + " at " +
                             std::to_string(h.bits) + " bits a pixel is not read");
  return true;
}

// The bytes the loader reads for one row of an uncompressed BMP.
uint64_t bmp_row_bytes(const Header& h) {
  const uint64_t w = static_cast<uint64_t>(h.width);
  const auto up4 = [](uint64_t n) { return (n + 3) / 4 * 4; };
  if (h.flag) return up4(w * h.planes);
  switch (h.bits) {
    case 1:
      return 4 * ((w + 31) / 32);
    case 4:
      return 4 * ((w + 7) / 8);
    case 8:
      return 4 * ((w + 3) / 4);
    case 16:
      return up4(2 * w);
    case 24:
      return up4(3 * w);
    default:
      return 4 * w;
  }
}

// Reads run-length data (RLE8, or RLE4 two pixels a byte): rows from the
// bottom, each ended by its end-of-line code, moves by a delta, absolute
// runs padded to 16 bits, until the end-of-picture code or the top row's
// end. A run may cover the row's padding to 4 bytes, which some writers
// encode too (its pixels are left out), but no further; a move may not
// leave the picture, and no read may pass the file's end. With `rows`, the
// indices are written there as an uncompressed BMP stores them: a row of
// `stride` bytes each, the bottom one first; what no run covers is left.
bool bmp_rle(const uint8_t* b, size_t size, const Header& h, std::string* problem,
             uint8_t* rows = nullptr, size_t stride = 0) {
  const bool four = h.compression == kBmpRle4;
  const int64_t w = h.width;
  const int64_t padded = four ? 2 * (((w + 1) / 2 + 3) / 4 * 4) : (w + 3) / 4 * 4;
  Cursor in(b, size, h.data);
  int64_t line = h.height - 1, pos = 0;
  const auto room = [&](int64_t n) { return pos + n <= padded; };
  const auto put = [&](uint32_t v) {
    if (rows && pos < w)
      rows[static_cast<size_t>(h.height - 1 - line) * stride + static_cast<size_t>(pos)] =
          static_cast<uint8_t>(v);
    ++pos;
  };
  while (line >= 0) {
    uint32_t count, value;
    if (!in.byte(count) || !in.byte(value)) return fail(problem, kEndsEarly);
    if (count > 0) {
      if (!room(count)) return fail(problem, kRunPastRow);
      for (uint32_t j = 0; j < count; ++j) put(four ? (j % 2 ? value & 15 : value >> 4) : value);
    } else if (value == 0) {
      --line;
      pos = 0;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      uint32_t dx, dy;
      if (!in.byte(dx) || !in.byte(dy)) return fail(problem, kEndsEarly);
      pos += dx;
      line -= dy;
      if (line < 0 || pos > padded) return fail(problem, "a run-length move out of the picture");
    } else {
      if (!room(value)) return fail(problem, kRunPastRow);
      uint8_t run[256];
      // RLE4 packs two pixels a byte, RLE8 one; either is padded to 16 bits.
      const size_t bytes = four ? 2 * ((value + 3) / 4) : value + (value % 2);
      if (!in.bytes(run, bytes)) return fail(problem, kEndsEarly);
      for (uint32_t j = 0; j < value; ++j)
        put(four ? (j % 2 ? run[j / 2] & 15 : run[j / 2] >> 4) : run[j]);
    }
  }
  return true;
}

bool bmp_body(const uint8_t* b, size_t size, const Header& h, std::string* problem) {
  if (h.compression == kBmpRle8 || h.compression == kBmpRle4) return bmp_rle(b, size, h, problem);
  const uint64_t body = bmp_row_bytes(h) * static_cast<uint64_t>(h.height);
  if (h.data > size || body > size - h.data) return fail(problem, kEndsEarly);
  return true;
}

// --- PCX -----------------------------------------------------------------

bool pcx_header(const uint8_t* b, size_t size, Header& h, std::string* problem) {
  if (size < 1 || b[0] != 10) return fail(problem, "not a PCX picture");
  if (size < 128) return fail(problem, kEndsEarly);
  if (b[3] != 8)
    return fail(problem, "PCX of " + std::to_string(b[3]) + " bits a plane is not read");
  h.width = int64_t{le16(b + 8)} - le16(b + 4) + 1;
  h.height = int64_t{le16(b + 10)} - le16(b + 6) + 1;
  h.planes = b[65];
  h.row_bytes = le16(b + 66);
  if (h.planes != 1 && h.planes != 3)
    return fail(problem, "PCX of " + std::to_string(h.planes) + " planes is not read");
  h.data = 128;
  return true;
}

bool pcx_body(const uint8_t* b, size_t size, const Header& h, std::string* problem) {
  // Fewer bytes a row than pixels would leave pixels unread; more than a
  // few over (rows are padded to an even length) is no picture a program
  // writes, and only costs time.
  if (h.row_bytes < h.width || h.row_bytes > h.width + 8)
    return fail(problem, "PCX rows of " + std::to_string(h.row_bytes) + " bytes for " +
                             std::to_string(h.width) + " pixels");
  const uint64_t row = uint64_t{h.row_bytes} * h.planes;
  Cursor in(b, size, h.data);
  for (int64_t y = 0; y < h.height; ++y)
    for (uint64_t x = 0; x < row;) {
      uint32_t c;
      if (!in.byte(c)) return fail(problem, kEndsEarly);
      if ((c & 0xC0) == 0xC0) {
        x += c & 0x3F;
        if (!in.skip(1)) return fail(problem, kEndsEarly);
      } else {
        ++x;
      }
    }
  return true;
}

// --- TGA -----------------------------------------------------------------

bool tga_header(const uint8_t* b, size_t size, Header& h, std::string* problem) {
  if (size < 18) return fail(problem, kEndsEarly);
  const uint32_t id_length = b[0], palette_type = b[1], image_type = b[2];
  const uint32_t colours = le16(b + 5), entry_bits = b[7];
  h.width = le16(b + 12);
  h.height = le16(b + 14);
  h.bits = b[16];
  h.flag = (b[17] & 0x20) != 0;
  h.compression = image_type & 8;
  if (palette_type > 1) return fail(problem, "not a TGA picture");
  uint32_t entry_bytes = 0;
  if (palette_type == 1) {
    if (colours > 256)
      return fail(problem,
                  "a TGA palette of " + std::to_string(colours) + " colours (at most 256)");
    if (entry_bits != 16 && entry_bits != 24 && entry_bits != 32)
      return fail(problem,
                  "TGA palette entries of " + std::to_string(entry_bits) + " bits are not read");
    entry_bytes = entry_bits / 8;
  }
  const uint32_t kind = image_type & ~8u;
  const bool fits = (kind == 1 && palette_type == 1 && h.bits == 8) ||
                    (kind == 2 && palette_type == 0 &&
                     (h.bits == 15 || h.bits == 16 || h.bits == 24 || h.bits == 32)) ||
                    (kind == 3 && palette_type == 0 && h.bits == 8);
  if (!fits)
    return fail(problem, "TGA of image type " + std::to_string(image_type) + " at " +
                             std::to_string(h.bits) + " bits a pixel is not read");
  h.planes = (h.bits + 7) / 8;  // bytes a pixel
  h.data = 18 + id_length + size_t{colours} * entry_bytes * palette_type;
  return true;
}

bool tga_body(const uint8_t* b, size_t size, const Header& h, std::string* problem) {
  const uint64_t w = static_cast<uint64_t>(h.width), px = h.planes;
  if (!h.compression) {
    const uint64_t body = w * static_cast<uint64_t>(h.height) * px;
    if (h.data > size || body > size - h.data) return fail(problem, kEndsEarly);
    return true;
  }
  Cursor in(b, size, h.data);
  for (int64_t y = 0; y < h.height; ++y)
    for (uint64_t x = 0; x < w;) {
      uint32_t packet;
      if (!in.byte(packet)) return fail(problem, kEndsEarly);
      const uint64_t n = (packet & 0x7F) + 1;
      if (x + n > w) return fail(problem, kRunPastRow);
      if (!in.skip(packet & 0x80 ? px : n * px)) return fail(problem, kEndsEarly);
      x += n;
    }
  return true;
}

// --- LBM (IFF ILBM and PBM) ----------------------------------------------

// The FORM and every chunk in it lie within the file.
bool iff_structure_complete(const uint8_t* b, size_t size) {
  if (size < 12 || std::memcmp(b, "FORM", 4) != 0) return false;
  const uint64_t form_end = 8 + uint64_t{be32(b + 4)};
  if (form_end > size) return false;
  uint64_t pos = 12;
  while (pos + 8 <= form_end) {
    const uint64_t chunk_end = pos + 8 + be32(b + pos + 4);
    if (chunk_end > form_end) return false;
    pos = chunk_end + (chunk_end & 1);
  }
  return true;
}

bool lbm_header(const uint8_t* b, size_t size, Header& h, std::string* problem) {
  if (size < 4 || std::memcmp(b, "FORM", 4) != 0) return fail(problem, "not an LBM picture");
  if (!iff_structure_complete(b, size)) return fail(problem, kEndsEarly);
  const bool pbm = std::memcmp(b + 8, "PBM ", 4) == 0;
  if (!pbm && std::memcmp(b + 8, "ILBM", 4) != 0) return fail(problem, "not an LBM picture");
  if (size < 40 || std::memcmp(b + 12, "BMHD", 4) != 0 || be32(b + 16) != 20)
    return fail(problem, "damaged LBM picture: no bitmap header first");
  h.width = be16(b + 20);
  h.height = be16(b + 22);
  h.planes = b[28];
  h.compression = b[30];
  h.flag = pbm;
  if (h.planes < 1 || h.planes > 8)
    return fail(problem, "LBM of " + std::to_string(h.planes) + " planes is not read");
  if (h.compression > 1)
    return fail(problem, "LBM compression " + std::to_string(h.compression) + " is not read");
  h.data = 40;
  return true;
}

// One row of one plane as the loader reads it, into `row`.
bool lbm_row(Cursor& in, bool packed, std::vector<uint8_t>& row, std::string* problem) {
  const size_t n = row.size();
  if (!packed) return in.bytes(row.data(), n) || fail(problem, kEndsEarly);
  for (size_t i = 0; i < n;) {
    uint32_t c;
    if (!in.byte(c)) return fail(problem, kEndsEarly);
    if (c < 128) {
      if (c + 1 > n - i) return fail(problem, kRunPastRow);
      if (!in.bytes(row.data() + i, c + 1)) return fail(problem, kEndsEarly);
      i += c + 1;
    } else if (c > 128) {
      uint32_t v;
      if (257 - c > n - i) return fail(problem, kRunPastRow);
      if (!in.byte(v)) return fail(problem, kEndsEarly);
      std::memset(row.data() + i, static_cast<int>(v), 257 - c);
      i += 257 - c;
    }
  }
  return true;
}

// Whether a plane's row sets no pixel at or past the width: the loader
// writes each set bit of its whole even-length row (the last partial byte
// by the width's remainder), whatever the width says.
bool ilbm_bits_inside(const std::vector<uint8_t>& row, int64_t w) {
  const size_t bpl = row.size();
  const int rest = static_cast<int>(w & 7);
  const size_t whole = rest ? bpl - 1 : bpl;
  for (size_t x = 0; x < whole; ++x)
    for (int k = 0; k < 8; ++k)
      if ((row[x] & (0x80 >> k)) && static_cast<int64_t>(x * 8 + k) >= w) return false;
  if (rest) {
    const size_t x = bpl - 1;
    for (int k = 0; k < 8; ++k)
      if ((row[x] & (0x80 >> k)) && (k == 0 || k < rest) && static_cast<int64_t>(x * 8 + k) >= w)
        return false;
  }
  return true;
}

bool lbm_bitmap(Cursor& in, const Header& h, std::string* problem) {
  const bool pbm = h.flag;
  // A PBM row is copied whole, padded to an even length, into a row of the
  // picture's width.
  if (pbm && (h.width & 1)) return fail(problem, "a PBM of odd width is not read");
  size_t bpl = static_cast<size_t>(pbm ? h.width : (h.width + 7) / 8);
  bpl += bpl & 1;
  std::vector<uint8_t> row(bpl);
  const uint32_t planes = pbm ? 1 : h.planes;
  for (int64_t y = 0; y < h.height; ++y)
    for (uint32_t p = 0; p < planes; ++p) {
      if (!lbm_row(in, h.compression == 1, row, problem)) return false;
      if (!pbm && !ilbm_bits_inside(row, h.width))
        return fail(problem, "an LBM row with pixels past its width");
    }
  return true;
}

// The chunks after the header, walked as the loader walks them: it reads a
// colour map's entries and nothing more, skips other chunks by their
// length, and stops once it has the colour map and the bitmap.
bool lbm_body(const uint8_t* b, size_t size, const Header& h, std::string* problem) {
  Cursor in(b, size, h.data);
  bool colours = false, bitmap = false;
  do {
    uint8_t id[4];
    uint32_t length;
    if (!in.bytes(id, 4)) return fail(problem, kEndsEarly);
    if (std::memcmp(id, "CMAP", 4) == 0) {
      if (!in.be32(length)) return fail(problem, kEndsEarly);
      if (length / 3 > 256)
        return fail(problem, "an LBM colour map of " + std::to_string(length / 3) +
                                 " colours (at most 256)");
      if (!in.skip(length / 3 * 3)) return fail(problem, kEndsEarly);
      colours = true;
    } else if (std::memcmp(id, "BODY", 4) == 0) {
      // The loader makes a bitmap for each BODY and keeps only the last.
      if (bitmap) return fail(problem, "an LBM picture with two BODY chunks");
      if (!in.skip(4)) return fail(problem, kEndsEarly);
      if (!lbm_bitmap(in, h, problem)) return false;
      bitmap = true;
    } else {
      if (!in.be32(length)) return fail(problem, kEndsEarly);
      if (!in.skip(uint64_t{length} + (length & 1))) return fail(problem, kEndsEarly);
    }
  } while (!(colours && bitmap) && !in.at_end());
  if (!bitmap) return fail(problem, "an LBM picture without a BODY chunk");
  if (!colours) return fail(problem, "an LBM picture without a colour map");
  return true;
}

// --- the formats ---------------------------------------------------------

struct PictureRule {
  PictureType type;
  const char* name;
  bool (*header)(const uint8_t*, size_t, Header&, std::string*);
  bool (*body)(const uint8_t*, size_t, const Header&, std::string*);
};

constexpr PictureRule kRules[] = {
    {PictureType::kPng, "PNG", png_header, png_body},
    {PictureType::kBmp, "BMP", bmp_header, bmp_body},
    {PictureType::kPcx, "PCX", pcx_header, pcx_body},
    {PictureType::kTga, "TGA", tga_header, tga_body},
    {PictureType::kLbm, "LBM", lbm_header, lbm_body},
};

const PictureRule& rule_of(PictureType type) {
  for (const PictureRule& r : kRules)
    if (r.type == type) return r;
  return kRules[0];
}

}  // namespace

const char* picture_type_name(PictureType type) { return rule_of(type).name; }

namespace {

// Reads the header and weighs its size against the limits.
bool check_header(const PictureRule& rule, const uint8_t* bytes, size_t size,
                  const PictureLimits& limits, Header& h, int* width, int* height,
                  std::string* problem) {
  *width = *height = 0;
  if (!bytes || !rule.header(bytes, size, h, problem)) return false;
  // Sides past the limit are shown at the limit's next value, so that they
  // fit an int whatever the header held.
  const auto shown = [&](int64_t side) {
    return static_cast<int>(side > limits.max_side ? int64_t{limits.max_side} + 1 : side);
  };
  *width = shown(h.width);
  *height = shown(h.height);
  const std::string size_text = std::to_string(h.width) + " x " + std::to_string(h.height);
  if (h.width < 1 || h.height < 1)
    return fail(problem, std::string("an empty ") + rule.name + " picture (" + size_text + ")");
  if (h.width > limits.max_side || h.height > limits.max_side ||
      h.width * h.height > limits.max_pixels)
    return fail(problem, "a picture of " + size_text + " pixels is too large: at most " +
                             std::to_string(limits.max_side) + " a side and " +
                             std::to_string(limits.max_pixels) + " pixels");
  return true;
}

}  // namespace

bool expand_bmp_runs(const uint8_t* bytes, size_t size, const PictureLimits& limits,
                     std::vector<uint8_t>* plain) {
  Header h;
  int width, height;
  std::string problem;
  if (!check_header(rule_of(PictureType::kBmp), bytes, size, limits, h, &width, &height,
                    &problem) ||
      (h.compression != kBmpRle8 && h.compression != kBmpRle4))
    return false;
  // The headers and the palette as they stand, then the rows bottom first,
  // each padded to 4 bytes.
  const size_t row_bytes = (static_cast<size_t>(h.width) + 3) / 4 * 4;
  std::vector<uint8_t> out(bytes, bytes + h.data);
  out.resize(h.data + row_bytes * static_cast<size_t>(h.height), 0);
  if (!bmp_rle(bytes, size, h, &problem, out.data() + h.data, row_bytes)) return false;
  const auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(2, static_cast<uint32_t>(out.size()));
  out[28] = 8;
  out[29] = 0;
  put32(30, kBmpRgb);
  plain->swap(out);
  return true;
}

bool check_picture_size(PictureType type, const uint8_t* bytes, size_t size,
                        const PictureLimits& limits, int* width, int* height,
                        std::string* problem) {
  Header h;
  return check_header(rule_of(type), bytes, size, limits, h, width, height, problem);
}

bool check_picture(PictureType type, const uint8_t* bytes, size_t size, const PictureLimits& limits,
                   int* width, int* height, std::string* problem) {
  const PictureRule& rule = rule_of(type);
  Header h;
  return check_header(rule, bytes, size, limits, h, width, height, problem) &&
         rule.body(bytes, size, h, problem);
}

}  // namespace files
