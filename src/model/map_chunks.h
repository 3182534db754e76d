// Layout facts of the map file that its reader and writer share: the chunk
// identifiers, the fixed chunk sizes and the few size rules.
#pragma once

#include <cstdint>
#include <cstring>

#include "model/project.h"

inline constexpr char kFormId[] = "FORM";
inline constexpr char kFormType[] = "FMAP";
inline constexpr char kMapHeaderId[] = "MPHD";
inline constexpr char kEditorHeaderId[] = "EDHD";
inline constexpr char kAuthorId[] = "ATHR";
inline constexpr char kColourMapId[] = "CMAP";
inline constexpr char kBlockDataId[] = "BKDT";
inline constexpr char kAnimDataId[] = "ANDT";
inline constexpr char kGraphicsId[] = "BGFX";
inline constexpr char kBodyId[] = "BODY";
inline constexpr char kLayerIdPrefix[] = "LYR";  // + the layer's digit, 1..7

inline constexpr int kChunkHeaderSize = 8;  // identifier + big-endian size
inline constexpr int kMapHeaderSize = 24;
inline constexpr int kEditorHeaderSize = 32;  // the brushes follow it
inline constexpr uint8_t kFormatMajor = 0;
inline constexpr uint8_t kFormatMinor = 5;

inline bool chunk_id_is(const uint8_t* id, const char (&name)[5]) {
  return std::memcmp(id, name, 4) == 0;
}

// Bytes of one stored brush: width, height and its cells.
inline uint32_t brush_bytes(int width, int height) {
  return static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 2u + 4u;
}

// ATHR holds the four strings with their terminators, padded with 1 to 4
// zeros so that its size is a multiple of 4.
inline uint32_t author_chunk_size(const size_t (&lengths)[4]) {
  const size_t s = lengths[0] + lengths[1] + lengths[2] + lengths[3] + 4;
  return static_cast<uint32_t>(s / 4 * 4 + 4);
}
