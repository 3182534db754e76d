// Small picture files put together byte by byte, for the tests of what the
// picture check lets through and what Allegro's loaders and libpng then make
// of it: headers that say what a test wants (garbage sizes, palettes past 256
// colours, run-length packets past a row) in front of whatever body it gives.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace crafted {

using Bytes = std::vector<uint8_t>;

inline void le16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void le32(Bytes& b, uint32_t v) {
  le16(b, v & 0xFFFF);
  le16(b, v >> 16);
}
inline void be16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
inline void be32(Bytes& b, uint32_t v) {
  be16(b, v >> 16);
  be16(b, v & 0xFFFF);
}
inline void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
inline void append(Bytes& b, const std::string& text) {
  b.insert(b.end(), text.begin(), text.end());
}

// --- BMP ------------------------------------------------------------------

struct Bmp {
  uint32_t width = 4, height = 2;
  uint32_t bits = 8;
  uint32_t compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
  uint32_t colours = 0;      // palette entries (4 bytes each) before the pixels
  Bytes body;                // the pixels (or the masks and pixels, with bit fields)
};

// A Windows BMP: the 14-byte file header, the 40-byte info header, the
// palette and the body, the pixel offset pointing past the palette.
inline Bytes bmp(const Bmp& s) {
  Bytes b{'B', 'M'};
  const uint32_t offset = 54 + 4 * s.colours;
  le32(b, offset + static_cast<uint32_t>(s.body.size()));
  le32(b, 0);
  le32(b, offset);
  le32(b, 40);
  le32(b, s.width);
  le32(b, s.height);
  le16(b, 1);
  le16(b, s.bits);
  le32(b, s.compression);
  for (int i = 0; i < 5; ++i) le32(b, 0);
  for (uint32_t i = 0; i < s.colours; ++i) le32(b, i * 0x010101u);
  append(b, s.body);
  return b;
}

// --- PCX ------------------------------------------------------------------

struct Pcx {
  uint32_t xmin = 0, ymin = 0, xmax = 3, ymax = 1;
  uint32_t planes = 1;
  uint32_t row_bytes = 4;
  Bytes body;  // run-length data
};

inline Bytes pcx(const Pcx& s) {
  Bytes b{10, 5, 1, 8};
  for (const uint32_t v : {s.xmin, s.ymin, s.xmax, s.ymax}) le16(b, v);
  le16(b, 72);
  le16(b, 72);
  b.resize(65, 0);
  b.push_back(static_cast<uint8_t>(s.planes));
  le16(b, s.row_bytes);
  le16(b, 1);
  b.resize(128, 0);
  append(b, s.body);
  return b;
}

// --- TGA ------------------------------------------------------------------

struct Tga {
  uint32_t image_type = 2;  // 1 paletted, 2 true colour, 3 grey; +8 run-length
  uint32_t width = 2, height = 2;
  uint32_t bits = 24;
  uint32_t colours = 0;  // palette entries; a palette when not 0
  uint32_t entry_bits = 24;
  uint32_t descriptor = 0x20;  // top row first
  Bytes body;
};

inline Bytes tga(const Tga& s) {
  Bytes b{0, static_cast<uint8_t>(s.colours ? 1 : 0), static_cast<uint8_t>(s.image_type)};
  le16(b, 0);
  le16(b, s.colours);
  b.push_back(static_cast<uint8_t>(s.colours ? s.entry_bits : 0));
  le16(b, 0);
  le16(b, 0);
  le16(b, s.width);
  le16(b, s.height);
  b.push_back(static_cast<uint8_t>(s.bits));
  b.push_back(static_cast<uint8_t>(s.descriptor));
  b.resize(b.size() + size_t{s.colours} * (s.entry_bits / 8), 0x40);
  append(b, s.body);
  return b;
}

// --- LBM ------------------------------------------------------------------

struct Lbm {
  bool pbm = false;  // chunky (one byte a pixel) instead of bit planes
  uint32_t width = 16, height = 1;
  uint32_t planes = 1;
  uint32_t compression = 0;  // 0 none, 1 run-length
  uint32_t colours = 2;      // CMAP entries, 3 bytes each
  Bytes body;
};

inline void iff_chunk(Bytes& b, const char* id, const Bytes& data) {
  append(b, std::string(id, 4));
  be32(b, static_cast<uint32_t>(data.size()));
  append(b, data);
  if (data.size() & 1) b.push_back(0);
}

// FORM ILBM (or PBM) with BMHD, CMAP and BODY, in that order.
inline Bytes lbm(const Lbm& s) {
  Bytes header;
  be16(header, s.width);
  be16(header, s.height);
  be32(header, 0);
  header.push_back(static_cast<uint8_t>(s.planes));
  header.push_back(0);
  header.push_back(static_cast<uint8_t>(s.compression));
  header.push_back(0);
  be16(header, 0);
  header.push_back(1);
  header.push_back(1);
  be16(header, s.width);
  be16(header, s.height);
  Bytes inside;
  append(inside, std::string(s.pbm ? "PBM " : "ILBM"));
  iff_chunk(inside, "BMHD", header);
  iff_chunk(inside, "CMAP", Bytes(3 * size_t{s.colours}, 0x80));
  iff_chunk(inside, "BODY", s.body);
  Bytes b;
  append(b, std::string("FORM"));
  be32(b, static_cast<uint32_t>(inside.size()));
  append(b, inside);
  return b;
}

// --- PNG ------------------------------------------------------------------

inline void png_chunk(Bytes& b, const char* type, const Bytes& data,
                      uint32_t claimed_length = 0xFFFFFFFF) {
  be32(b, claimed_length == 0xFFFFFFFF ? static_cast<uint32_t>(data.size()) : claimed_length);
  const size_t start = b.size();
  append(b, std::string(type, 4));
  append(b, data);
  be32(b, static_cast<uint32_t>(crc32(0, b.data() + start, static_cast<uInt>(b.size() - start))));
}

// A grey 8-bit PNG of `width` x `height` (all rows black, when they fit in
// memory here), with `before_data` chunks put between IHDR and IDAT.
inline Bytes png(uint32_t width, uint32_t height, const Bytes& before_data = {}) {
  Bytes b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  be32(ihdr, width);
  be32(ihdr, height);
  for (const uint8_t v : {8, 0, 0, 0, 0}) ihdr.push_back(v);
  png_chunk(b, "IHDR", ihdr);
  append(b, before_data);
  const uint64_t raw_size = (uint64_t{width} + 1) * height;
  Bytes raw(raw_size <= (1u << 20) ? static_cast<size_t>(raw_size) : 0, 0);
  Bytes packed(compressBound(static_cast<uLong>(raw.size())));
  uLongf packed_size = static_cast<uLongf>(packed.size());
  compress(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(packed_size);
  png_chunk(b, "IDAT", packed);
  png_chunk(b, "IEND", {});
  return b;
}

}  // namespace crafted
