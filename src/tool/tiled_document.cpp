#include "tool/tiled_document.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

namespace {

using nlohmann::json;

// Groups inside groups are read by recursion; deeper nesting than this is
// refused rather than risking the stack.
constexpr int kMaxGroupDepth = 64;
constexpr const char* kTooDeep = "layer groups nested more than 64 deep";

// --- shared helpers ------------------------------------------------------

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// A path written in a Tiled file, relative to that file's folder.
std::string resolve(const std::string& from_file, const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  return folder_of(from_file) + path;
}

bool read_whole_file(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

bool looks_like_json(const std::string& text) {
  for (const char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c == '{';
  return false;
}

std::string quoted_name(const std::string& name) { return "\"" + name + "\""; }

// "#rrggbb" or "rrggbb" (also with alpha first, "#aarrggbb") as 0xRRGGBB.
bool parse_colour(std::string text, uint32_t& rgb) {
  if (!text.empty() && text[0] == '#') text.erase(0, 1);
  if (text.size() != 6 && text.size() != 8) return false;
  uint32_t v = 0;
  for (const char c : text) {
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  rgb = v & 0xFFFFFF;
  return true;
}

// How many cells a layer's data must hold; false when that is absurd.
bool cell_count(const TiledLayerInfo& layer, size_t& count, std::string& problem) {
  if (layer.width <= 0 || layer.height <= 0) {
    problem = "layer " + quoted_name(layer.name) + " has no cells";
    return false;
  }
  count = static_cast<size_t>(layer.width) * static_cast<size_t>(layer.height);
  return true;
}

// Base64 data, optionally compressed, as `count` little-endian GIDs.
bool decode_binary_layer(const TiledLayerInfo& layer, const std::string& text,
                         const std::string& compression, size_t count, std::vector<uint32_t>& gids,
                         std::string& problem) {
  const std::string what = "layer " + quoted_name(layer.name) + ": ";
  std::vector<uint8_t> bytes;
  if (!decode_base64(text, bytes)) return problem = what + "damaged base64 data", false;
  if (compression == "zlib" || compression == "gzip") {
    std::vector<uint8_t> raw;
    if (!inflate_bytes(bytes, count * 4, raw))
      return problem = what + "damaged " + compression + " data", false;
    bytes.swap(raw);
  } else if (!compression.empty()) {
    return problem = what + compression + " compression is not read (zlib, gzip or none)", false;
  }
  if (bytes.size() != count * 4) {
    problem = what + std::to_string(bytes.size() / 4) + " cells of data, the layer has " +
              std::to_string(count);
    return false;
  }
  gids.resize(count);
  for (size_t i = 0; i < count; ++i)
    gids[i] = uint32_t{bytes[4 * i]} | uint32_t{bytes[4 * i + 1]} << 8 |
              uint32_t{bytes[4 * i + 2]} << 16 | uint32_t{bytes[4 * i + 3]} << 24;
  return true;
}

// --- TMX -----------------------------------------------------------------

std::vector<TiledValue> xml_properties(pugi::xml_node parent) {
  std::vector<TiledValue> out;
  for (pugi::xml_node p : parent.child("properties").children("property")) {
    TiledValue v{p.attribute("name").value(), p.attribute("type").as_string("string"), {}};
    // A many-line string is the element's text instead of an attribute.
    v.value = p.attribute("value") ? p.attribute("value").value() : p.text().get();
    out.push_back(std::move(v));
  }
  return out;
}

// What a <tileset> element holds, embedded or the root of a .tsx file;
// `file` is the file it is in, for its relative paths.
void read_xml_tileset(pugi::xml_node node, const std::string& file, TiledTilesetInfo& set) {
  set.name = node.attribute("name").value();
  set.tile_width = node.attribute("tilewidth").as_int();
  set.tile_height = node.attribute("tileheight").as_int();
  set.tile_count = node.attribute("tilecount").as_int(-1);
  set.margin = node.attribute("margin").as_int();
  set.spacing = node.attribute("spacing").as_int();
  if (pugi::xml_node image = node.child("image")) {
    set.image = resolve(file, image.attribute("source").value());
    set.has_transparent = parse_colour(image.attribute("trans").value(), set.transparent);
  }
  for (pugi::xml_node t : node.children("tile")) {
    TiledTileInfo& tile = set.tiles[t.attribute("id").as_int()];
    tile.properties = xml_properties(t);
    for (pugi::xml_node f : t.child("animation").children("frame"))
      tile.animation.push_back({f.attribute("tileid").as_int(), f.attribute("duration").as_int()});
    if (pugi::xml_node image = t.child("image"))
      tile.image = resolve(file, image.attribute("source").value());
  }
}

// A tileset in a file of its own: .tsx (XML) or JSON.
bool read_tileset_file(const std::string& path, TiledTilesetInfo& set, std::string& problem);

class TmxSource : public TiledSource {
 public:
  bool load(const std::string& path, std::string& problem) {
    const pugi::xml_parse_result parsed = xml_.load_file(path.c_str());
    if (!parsed) {
      problem = std::string("not a Tiled map: ") + parsed.description() + " at byte " +
                std::to_string(parsed.offset);
      return false;
    }
    pugi::xml_node map = xml_.child("map");
    if (!map) return problem = "not a Tiled map: no <map> element", false;
    doc_.orientation = map.attribute("orientation").as_string("orthogonal");
    doc_.width = map.attribute("width").as_int();
    doc_.height = map.attribute("height").as_int();
    doc_.tile_width = map.attribute("tilewidth").as_int();
    doc_.tile_height = map.attribute("tileheight").as_int();
    doc_.infinite = map.attribute("infinite").as_int() != 0;
    doc_.properties = xml_properties(map);
    for (pugi::xml_node t : map.children("tileset")) {
      TiledTilesetInfo set;
      set.first_gid = t.attribute("firstgid").as_uint(1);
      if (const char* source = t.attribute("source").value(); *source) {
        if (!read_tileset_file(resolve(path, source), set, problem)) return false;
      } else {
        read_xml_tileset(t, path, set);
        set.where = "tileset " + quoted_name(set.name);
      }
      doc_.tilesets.push_back(std::move(set));
    }
    if (!add_layers(map, 0)) return problem = kTooDeep, false;
    return true;
  }

  bool layer_gids(size_t i, std::vector<uint32_t>& gids, std::string& problem) override {
    const TiledLayerInfo& layer = doc_.layers.at(i);
    size_t count = 0;
    if (!cell_count(layer, count, problem)) return false;
    const pugi::xml_node data = data_[i];
    const std::string encoding = data.attribute("encoding").value();
    if (encoding == "csv") {
      if (parse_csv_gids(data.text().get(), count, gids, problem)) return true;
      problem = "layer " + quoted_name(layer.name) + ": " + problem;
      return false;
    }
    if (encoding == "base64")
      return decode_binary_layer(layer, data.text().get(), data.attribute("compression").value(),
                                 count, gids, problem);
    if (!encoding.empty()) {
      problem = "layer " + quoted_name(layer.name) + ": encoding " + encoding + " is not read";
      return false;
    }
    gids.clear();
    gids.reserve(count);
    for (pugi::xml_node t : data.children("tile")) gids.push_back(t.attribute("gid").as_uint());
    if (gids.size() != count) {
      problem = "layer " + quoted_name(layer.name) + ": " + std::to_string(gids.size()) +
                " cells of data, the layer has " + std::to_string(count);
      return false;
    }
    return true;
  }

 private:
  bool add_layers(pugi::xml_node parent, int depth) {
    if (depth > kMaxGroupDepth) return false;
    for (pugi::xml_node n : parent.children()) {
      const std::string kind = n.name();
      const std::string name = n.attribute("name").value();
      if (kind == "layer") {
        doc_.layers.push_back({name, n.attribute("width").as_int(doc_.width),
                               n.attribute("height").as_int(doc_.height)});
        data_.push_back(n.child("data"));
      } else if (kind == "group") {
        if (!add_layers(n, depth + 1)) return false;
      } else if (kind == "objectgroup") {
        doc_.left_out.push_back("object layer " + quoted_name(name));
      } else if (kind == "imagelayer") {
        doc_.left_out.push_back("image layer " + quoted_name(name));
      }
    }
    return true;
  }

  pugi::xml_document xml_;
  std::vector<pugi::xml_node> data_;  // each tile layer's <data>
};

// --- JSON ----------------------------------------------------------------

std::string json_text(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
  return v.dump();
}

int json_int(const json& j, const char* key, int fallback) {
  const auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

std::string json_string(const json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Properties as Tiled writes them since 1.2 (a list of name, type, value),
// or as older versions did (an object of values and one of types).
std::vector<TiledValue> json_properties(const json& owner) {
  std::vector<TiledValue> out;
  const auto it = owner.find("properties");
  if (it == owner.end()) return out;
  if (it->is_array()) {
    for (const json& p : *it)
      if (p.is_object())
        out.push_back({json_string(p, "name"),
                       p.contains("type") ? json_string(p, "type") : "string",
                       p.contains("value") ? json_text(p["value"]) : ""});
  } else if (it->is_object()) {
    const json types = owner.value("propertytypes", json::object());
    for (const auto& [name, value] : it->items())
      out.push_back({name,
                     types.is_object() && types.contains(name) ? json_text(types[name]) : "string",
                     json_text(value)});
  }
  return out;
}

void read_json_tileset(const json& j, const std::string& file, TiledTilesetInfo& set) {
  set.name = json_string(j, "name");
  set.tile_width = json_int(j, "tilewidth", 0);
  set.tile_height = json_int(j, "tileheight", 0);
  set.tile_count = json_int(j, "tilecount", -1);
  set.margin = json_int(j, "margin", 0);
  set.spacing = json_int(j, "spacing", 0);
  if (const std::string image = json_string(j, "image"); !image.empty())
    set.image = resolve(file, image);
  set.has_transparent = parse_colour(json_string(j, "transparentcolor"), set.transparent);
  const auto tiles = j.find("tiles");
  if (tiles == j.end() || !tiles->is_array()) return;
  for (const json& t : *tiles) {
    if (!t.is_object()) continue;
    TiledTileInfo& tile = set.tiles[json_int(t, "id", -1)];
    tile.properties = json_properties(t);
    if (const auto anim = t.find("animation"); anim != t.end() && anim->is_array())
      for (const json& f : *anim)
        if (f.is_object())
          tile.animation.push_back({json_int(f, "tileid", -1), json_int(f, "duration", 0)});
    if (const std::string image = json_string(t, "image"); !image.empty())
      tile.image = resolve(file, image);
  }
}

class JsonSource : public TiledSource {
 public:
  bool load(const std::string& path, std::string& text, std::string& problem) {
    try {
      return load_tree(path, text, problem);
    } catch (const json::exception& e) {
      problem = std::string("not a Tiled map: ") + e.what();
      return false;
    }
  }

  bool load_tree(const std::string& path, std::string& text, std::string& problem) {
    json j = json::parse(text, divert_layer_data());
    text.clear();
    text.shrink_to_fit();
    if (!j.is_object() || json_string(j, "type") != "map")
      return problem = "not a Tiled map: no \"type\": \"map\"", false;
    doc_.orientation = j.contains("orientation") ? json_string(j, "orientation") : "orthogonal";
    doc_.width = json_int(j, "width", 0);
    doc_.height = json_int(j, "height", 0);
    doc_.tile_width = json_int(j, "tilewidth", 0);
    doc_.tile_height = json_int(j, "tileheight", 0);
    doc_.infinite = j.contains("infinite") && j["infinite"] != false && j["infinite"] != 0;
    doc_.properties = json_properties(j);
    if (const auto sets = j.find("tilesets"); sets != j.end() && sets->is_array())
      for (const json& t : *sets) {
        if (!t.is_object()) continue;
        TiledTilesetInfo set;
        set.first_gid = static_cast<uint32_t>(json_int(t, "firstgid", 1));
        if (const std::string source = json_string(t, "source"); !source.empty()) {
          if (!read_tileset_file(resolve(path, source), set, problem)) return false;
        } else {
          read_json_tileset(t, path, set);
          set.where = "tileset " + quoted_name(set.name);
        }
        doc_.tilesets.push_back(std::move(set));
      }
    if (const auto layers = j.find("layers"); layers != j.end() && !add_layers(*layers, 0))
      return problem = kTooDeep, false;
    return true;
  }

  bool layer_gids(size_t i, std::vector<uint32_t>& gids, std::string& problem) override {
    const TiledLayerInfo& layer = doc_.layers.at(i);
    size_t count = 0;
    if (!cell_count(layer, count, problem)) return false;
    const Data& d = data_[i];
    if (d.side >= 0) {
      gids.swap(side_[d.side]);
      std::vector<uint32_t>().swap(side_[d.side]);
      if (bad_side_[d.side]) {
        problem = "layer " + quoted_name(layer.name) + ": a cell that is no GID";
        return false;
      }
      if (gids.size() != count) {
        problem = "layer " + quoted_name(layer.name) + ": " + std::to_string(gids.size()) +
                  " cells of data, the layer has " + std::to_string(count);
        return false;
      }
      return true;
    }
    if (d.encoding == "base64")
      return decode_binary_layer(layer, d.text, d.compression, count, gids, problem);
    if (d.text.empty() && d.encoding.empty()) {
      problem = "layer " + quoted_name(layer.name) + ": no data";
      return false;
    }
    problem = "layer " + quoted_name(layer.name) + ": encoding " + d.encoding + " is not read";
    return false;
  }

 private:
  struct Data {
    int side = -1;  // index of the GIDs read aside, or -1
    std::string encoding, compression, text;
  };

  // Layer data can run to millions of numbers: they go straight into
  // vectors of their own instead of the document tree, where each would
  // take a whole JSON value. The array left in the tree becomes an object
  // naming its vector.
  json::parser_callback_t divert_layer_data() {
    return [this](int depth, json::parse_event_t event, json& parsed) {
      using E = json::parse_event_t;
      switch (event) {
        case E::key:
          data_key_depth_ = parsed == "data" ? depth : -1;
          return true;
        case E::array_start:
          if (depth == data_key_depth_ && diverting_ < 0) {
            diverting_ = depth;
            side_.emplace_back();
            bad_side_.push_back(false);
          }
          data_key_depth_ = -1;
          return true;
        case E::value:
          data_key_depth_ = -1;
          if (diverting_ < 0 || depth != diverting_ + 1) return true;
          if (parsed.is_number_unsigned() && parsed.get<uint64_t>() <= 0xFFFFFFFFu) {
            side_.back().push_back(parsed.get<uint32_t>());
          } else {
            bad_side_.back() = true;
          }
          return false;
        case E::array_end:
          if (depth == diverting_) {
            diverting_ = -1;
            parsed = json{{"zorwick side data", side_.size() - 1}};
          }
          return true;
        default:
          data_key_depth_ = -1;
          return true;
      }
    };
  }

  bool add_layers(const json& layers, int depth) {
    if (depth > kMaxGroupDepth) return false;
    if (!layers.is_array()) return true;
    for (const json& l : layers) {
      if (!l.is_object()) continue;
      const std::string type = json_string(l, "type");
      const std::string name = json_string(l, "name");
      if (type == "tilelayer") {
        doc_.layers.push_back(
            {name, json_int(l, "width", doc_.width), json_int(l, "height", doc_.height)});
        Data d;
        d.encoding = json_string(l, "encoding");
        d.compression = json_string(l, "compression");
        if (const auto data = l.find("data"); data != l.end()) {
          if (data->is_object() && data->contains("zorwick side data"))
            d.side = (*data)["zorwick side data"].get<int>();
          else if (data->is_string())
            d.text = data->get<std::string>();
        }
        data_.push_back(std::move(d));
      } else if (type == "group") {
        if (const auto inner = l.find("layers"); inner != l.end() && !add_layers(*inner, depth + 1))
          return false;
      } else if (type == "objectgroup") {
        doc_.left_out.push_back("object layer " + quoted_name(name));
      } else if (type == "imagelayer") {
        doc_.left_out.push_back("image layer " + quoted_name(name));
      }
    }
    return true;
  }

  int data_key_depth_ = -1;
  int diverting_ = -1;
  std::vector<std::vector<uint32_t>> side_;
  std::vector<bool> bad_side_;
  std::vector<Data> data_;  // each tile layer's data
};

bool read_tileset_file(const std::string& path, TiledTilesetInfo& set, std::string& problem) {
  std::string text;
  if (!read_whole_file(path, text)) return problem = path + ": cannot be opened", false;
  set.where = "tileset " + path;
  if (looks_like_json(text)) {
    try {
      const json j = json::parse(text);
      if (!j.is_object()) return problem = path + ": not a Tiled tileset", false;
      read_json_tileset(j, path, set);
    } catch (const json::exception& e) {
      problem = path + ": not a Tiled tileset: " + e.what();
      return false;
    }
  } else {
    pugi::xml_document xml;
    const pugi::xml_parse_result parsed = xml.load_buffer(text.data(), text.size());
    if (!parsed || !xml.child("tileset")) {
      problem = path + ": not a Tiled tileset" +
                (parsed ? std::string(": no <tileset> element")
                        : std::string(": ") + parsed.description());
      return false;
    }
    read_xml_tileset(xml.child("tileset"), path, set);
  }
  set.where = "tileset " + quoted_name(set.name) + " (" + path + ")";
  set.source = path;
  return true;
}

}  // namespace

std::unique_ptr<TiledSource> TiledSource::open(const std::string& path, std::string& problem) {
  std::string text;
  if (!read_whole_file(path, text)) {
    problem = "cannot be opened";
    return nullptr;
  }
  if (looks_like_json(text)) {
    auto source = std::make_unique<JsonSource>();
    if (!source->load(path, text, problem)) return nullptr;
    return source;
  }
  text.clear();
  text.shrink_to_fit();
  auto source = std::make_unique<TmxSource>();
  if (!source->load(path, problem)) return nullptr;
  return source;
}

const TiledTilesetInfo* tileset_of(const TiledDocument& doc, uint32_t gid) {
  const TiledTilesetInfo* found = nullptr;
  if (gid == 0) return nullptr;
  for (const TiledTilesetInfo& set : doc.tilesets)
    if (set.first_gid <= gid && (!found || set.first_gid > found->first_gid)) found = &set;
  return found;
}

bool decode_base64(const std::string& text, std::vector<uint8_t>& bytes) {
  bytes.clear();
  bytes.reserve(text.size() / 4 * 3);
  uint32_t acc = 0;
  int bits = 0;
  bool padding = false;
  for (const char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else if (c == '=') {
      padding = true;
      continue;
    } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
      continue;
    else
      return false;
    if (padding) return false;  // nothing follows the padding
    acc = acc << 6 | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  return true;
}

bool inflate_bytes(const std::vector<uint8_t>& in, size_t expected, std::vector<uint8_t>& out) {
  z_stream z{};
  // 32 added to the window bits: a zlib or a gzip header, whichever it is.
  if (inflateInit2(&z, 15 + 32) != Z_OK) return false;
  out.assign(expected + 1, 0);  // one byte more shows data that runs on
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int status = Z_OK;
  while (status == Z_OK && z.avail_out > 0) status = inflate(&z, Z_NO_FLUSH);
  const size_t produced = out.size() - z.avail_out;
  inflateEnd(&z);
  out.resize(produced);
  return status == Z_STREAM_END;
}

bool parse_csv_gids(const char* text, size_t count, std::vector<uint32_t>& gids,
                    std::string& problem) {
  gids.clear();
  gids.reserve(count);
  uint64_t value = 0;
  bool in_number = false;
  for (const char* p = text;; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<uint64_t>(c - '0');
      if (value > 0xFFFFFFFFu) return problem = "a CSV number larger than any GID", false;
      in_number = true;
      continue;
    }
    if (in_number) {
      gids.push_back(static_cast<uint32_t>(value));
      value = 0;
      in_number = false;
    }
    if (c == '\0') break;
    if (c != ',' && c != ' ' && c != '\n' && c != '\r' && c != '\t') {
      problem = std::string("CSV data holds '") + c + "'";
      return false;
    }
  }
  if (gids.size() != count) {
    problem =
        std::to_string(gids.size()) + " cells of CSV data, the layer has " + std::to_string(count);
    return false;
  }
  return true;
}
