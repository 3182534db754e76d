// Reading maps of the Tiled editor: TMX (XML) and JSON (.json, .tmj), told
// apart by their first character, with tilesets embedded or in files of
// their own (.tsx, or JSON). What is read is what a conversion needs: the
// map's geometry and properties, each tileset's tiles (image, margin,
// spacing, transparent colour, tile properties and animations) and the tile
// layers in the order Tiled draws them (the layers of groups in place). A
// layer's cells are decoded when asked for, one layer at a time, from CSV,
// base64, base64 with zlib, gzip or zstd, or XML tile elements (TMX) or a number
// array (JSON).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A custom property, its value as text (UTF-8; numbers in decimal, booleans
// as "true" and "false").
struct TiledValue {
  std::string name, type, value;
};

struct TiledAnimFrame {
  int tile_id;
  int duration_ms;
};

struct TiledTileInfo {
  std::vector<TiledValue> properties;
  std::vector<TiledAnimFrame> animation;
  std::string image;  // the tile's own picture (an image-collection tileset)
};

struct TiledTilesetInfo {
  uint32_t first_gid = 1;
  std::string name;
  std::string where;  // how messages name it: tileset "NAME" (in FILE)
  std::string source;  // the file it was read from, for one of its own; empty when embedded
  int tile_width = 0, tile_height = 0;
  int tile_count = -1;  // -1 when the file does not say
  int margin = 0, spacing = 0;
  std::string image;  // path of the tileset picture; empty for an image collection
  bool has_transparent = false;
  uint32_t transparent = 0;  // 0xRRGGBB drawn as nothing
  std::map<int, TiledTileInfo> tiles;
};

struct TiledLayerInfo {
  std::string name;
  int width = 0, height = 0;
  // Where Tiled draws it, in pixels right and down, its groups' offsets
  // added in (as written: maybe fractional, maybe not finite).
  double offset_x = 0, offset_y = 0;
};

struct TiledDocument {
  std::string orientation = "orthogonal";
  int width = 0, height = 0, tile_width = 0, tile_height = 0;
  bool infinite = false;
  std::vector<TiledValue> properties;
  std::vector<TiledTilesetInfo> tilesets;  // in rising first_gid
  std::vector<TiledLayerInfo> layers;      // tile layers, bottom first
  std::vector<std::string> left_out;       // the other layers, e.g. "object layer \"coins\""
};

class TiledSource {
 public:
  virtual ~TiledSource() = default;
  // Opens a TMX or JSON map and every external tileset it names. nullptr
  // with `problem` naming what is wrong.
  static std::unique_ptr<TiledSource> open(const std::string& path, std::string& problem);

  const TiledDocument& document() const { return doc_; }
  // Tile layer i's GIDs, row by row, their flip flags included: exactly
  // width x height of them, or false with `problem`.
  virtual bool layer_gids(size_t i, std::vector<uint32_t>& gids, std::string& problem) = 0;

 protected:
  TiledDocument doc_;
};

// The tileset a GID (flags removed) belongs to: the one with the highest
// first GID not above it; nullptr for GID 0 or below every first GID.
const TiledTilesetInfo* tileset_of(const TiledDocument& doc, uint32_t gid);

// Decoders of layer data, for the reader and its tests: base64 (white space
// ignored), zlib or gzip inflation, zstd, and CSV numbers.
bool decode_base64(const std::string& text, std::vector<uint8_t>& bytes);
bool inflate_bytes(const std::vector<uint8_t>& in, size_t expected, std::vector<uint8_t>& out);
// The same for one zstd frame: exactly `expected` bytes, nothing after it.
bool unzstd_bytes(const std::vector<uint8_t>& in, size_t expected, std::vector<uint8_t>& out);
bool parse_csv_gids(const char* text, size_t count, std::vector<uint32_t>& gids,
                    std::string& problem);
