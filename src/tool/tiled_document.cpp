/*
 * Reads a Tiled map, XML or JSON, into one document structure and hands out a tile layer's GIDs
 * when asked. TiledSource::open reads the whole file, picks the reader by the first character that
 * is not white space, and the reader fills in the map's fields, its tilesets (embedded or in files
 * of their own) and a flat list of tile layers. The cells come later through layer_gids, from what
 * the reader kept in data_, whose entries stand at the same index as doc_.layers. Failures travel
 * as false or null with a text in `problem`; a DocumentError thrown deep inside is caught at open,
 * at read_tileset_file or at the XML layer_gids. The base64, zlib, zstd and CSV decoders at the
 * end know nothing of layers, so their callers add the layer's name to the message.
 */
#include "tool/tiled_document.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "files/input_file.h"
#include "files/picture_check.h"

namespace {

using nlohmann::json;

// Groups inside groups are read by recursion; deeper nesting than this is
// refused rather than risking the stack.
constexpr int kMaxGroupDepth = 64;
// The number is spelled out in the text, so it has to change together with kMaxGroupDepth.
constexpr const char* kTooDeep = "layer groups nested more than 64 deep";
// JSON values nested deeper than the layer groups allow (with what a layer
// holds) are refused while they are parsed: printing or copying a value is
// recursive.
constexpr int kMaxJsonDepth = 2 * kMaxGroupDepth + 16;
// 144 is kMaxJsonDepth worked out (2 * 64 + 16); a change to either constant above has to be
// carried over here.
constexpr const char* kJsonTooDeep = "JSON nested more than 144 deep";

// The most a document may take: an 8000 x 8000 map of 8 layers written as
// CSV fits in a map file; a tileset file is far smaller.
constexpr size_t kMaxMapBytes = size_t{1} << 30;
constexpr size_t kMaxTilesetBytes = size_t{64} << 20;

// The GIDs' low 28 bits name the tile; the top four are flags.
constexpr int64_t kMaxTileNumber = (int64_t{1} << 28) - 1;
// The default range of xml_int and json_int: a number that passed it fits in 32 bits, so their
// cast to int loses nothing.
constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();

// What makes a document unreadable, met deep inside the reading (a number
// that does not fit, JSON nested too deep): thrown there and turned into
// the reader's problem before it leaves this file.
struct DocumentError {
  // Says what is wrong but not in which file or layer; the catching function puts that in front
  // where it knows it.
  std::string reason;
};
// Marked noreturn because callers such as checked_number carry on after the test as if the value
// were good.
[[noreturn]] void document_error(std::string reason) { throw DocumentError{std::move(reason)}; }

// Parses JSON text, refusing values nested past kMaxJsonDepth as they come.
json parse_json(const std::string& text) {
  // `depth` counts the arrays and objects already open, so the outermost value comes with 0 and
  // 144 levels pass before the next is refused. DocumentError is no json::exception, so it passes
  // the handlers for the library's own errors and reaches those for DocumentError.
  return json::parse(text, [](int depth, json::parse_event_t event, json&) {
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        depth >= kMaxJsonDepth)
      document_error(kJsonTooDeep);
    return true;
  });
}

// A whole number written as text (Tiled's XML attributes): decimal, with an
// optional sign and white space around it, within [lo, hi].
int64_t checked_number(const std::string& where, const char* text, int64_t lo, int64_t hi) {
  // The white space is trimmed by moving two pointers, because std::from_chars skips none and
  // would stop at it.
  const char* begin = text;
  const char* end = text + std::strlen(text);
  while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
  // std::from_chars knows a minus sign but no plus sign.
  if (begin < end && *begin == '+') ++begin;
  int64_t v = 0;
  const auto [stop, error] = std::from_chars(begin, end, v);
  // Range comes before form, so a number too long even for 64 bits is reported as outside the
  // range and not as malformed.
  if (error == std::errc::result_out_of_range ||
      (error == std::errc() && stop == end && (v < lo || v > hi)))
    document_error(where + " " + std::string(text) + " is outside " + std::to_string(lo) + ".." +
                   std::to_string(hi));
  // The whole text must be used up: "12.5" stops at the point and is refused, as is an attribute
  // that is empty or blank.
  if (error != std::errc() || stop != end || begin == end)
    document_error(where + " \"" + std::string(text) + "\" is not a whole number");
  return v;
}

// --- shared helpers ------------------------------------------------------

std::string folder_of(const std::string& path) {
  // The slash stays on, so that a name can be appended directly: "maps/a.tmx" gives "maps/", and
  // "a.tmx" gives "", which leaves the name relative to the working directory.
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// A path written in a Tiled file, relative to that file's folder.
std::string resolve(const std::string& from_file, const std::string& path) {
  // An empty path stays empty, so that a missing image does not turn into the name of a folder.
  if (path.empty() || path[0] == '/') return path;
  return folder_of(from_file) + path;
}

// A document from outside, whole: only a regular file, and at most
// `max_bytes` of it.
bool read_document(const std::string& path, size_t max_bytes, std::string& text,
                   std::string& problem) {
  std::vector<uint8_t> bytes;
  if (!files::read_regular_file(path, max_bytes, &bytes, &problem)) return false;
  text.assign(bytes.begin(), bytes.end());
  return true;
}

// Tiled's JSON files are objects, so the first character after white space decides. Whatever does
// not start with a brace, an empty file included, goes to the XML reader, which then reports it.
bool looks_like_json(const std::string& text) {
  for (const char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c == '{';
  return false;
}

std::string quoted_name(const std::string& name) { return "\"" + name + "\""; }

// "#rrggbb" or "rrggbb" (also with alpha first, "#aarrggbb") as 0xRRGGBB.
bool parse_colour(std::string text, uint32_t& rgb) {
  // `rgb` is written on success alone. An empty text, which is what a missing attribute gives,
  // fails the length test and so means no transparent colour.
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
  // With eight digits the alpha has ended up in the top byte and is masked off: "#80ff0010" gives
  // 0xFF0010.
  rgb = v & 0xFFFFFF;
  return true;
}

// How many cells a layer's data must hold; false when that is absurd.
bool cell_count(const TiledLayerInfo& layer, size_t& count, std::string& problem) {
  if (layer.width <= 0 || layer.height <= 0) {
    problem = "layer " + quoted_name(layer.name) + " has no cells";
    return false;
  }
  // Both sides are known to be positive here and are widened before multiplying, since the product
  // of two ints can overflow an int.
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
  if (compression == "zlib" || compression == "gzip" || compression == "zstd") {
    std::vector<uint8_t> raw;
    // `count * 4` bounds what is unpacked, so the size of the output follows from the layer's size
    // and not from what the compressed data claims or expands to.
    if (!(compression == "zstd" ? unzstd_bytes(bytes, count * 4, raw)
                                : inflate_bytes(bytes, count * 4, raw)))
      return problem = what + "damaged " + compression + " data", false;
    // From here on unpacked and uncompressed data are treated alike.
    bytes.swap(raw);
  } else if (!compression.empty()) {
    return problem = what + compression + " compression is not read (zlib, gzip, zstd or none)",
           false;
  }
  // Uncompressed data of a wrong length is caught here, and so is a compressed stream that ends
  // properly but too early, which the unpackers accept.
  if (bytes.size() != count * 4) {
    problem = what + std::to_string(bytes.size() / 4) + " cells of data, the layer has " +
              std::to_string(count);
    return false;
  }
  gids.resize(count);
  // Put together by shifts, so the byte order of the machine does not matter: 01 00 00 80 becomes
  // 0x80000001, tile number 1 with the top flag set.
  for (size_t i = 0; i < count; ++i)
    gids[i] = uint32_t{bytes[4 * i]} | uint32_t{bytes[4 * i + 1]} << 8 |
              uint32_t{bytes[4 * i + 2]} << 16 | uint32_t{bytes[4 * i + 3]} << 24;
  return true;
}

// --- TMX -----------------------------------------------------------------

// An attribute as a whole number in [lo, hi]; `fallback` where there is none.
int64_t xml_number(pugi::xml_node node, const char* name, int64_t fallback, int64_t lo,
                   int64_t hi) {
  // The fallback is returned as it is, without the range test. An attribute that is present but
  // empty is an error, not a missing one.
  const pugi::xml_attribute a = node.attribute(name);
  if (!a) return fallback;
  return checked_number(std::string("<") + node.name() + "> " + name, a.value(), lo, hi);
}
int xml_int(pugi::xml_node node, const char* name, int fallback, int64_t lo = kIntMin,
            int64_t hi = kIntMax) {
  return static_cast<int>(xml_number(node, name, fallback, lo, hi));
}

// Without a <properties> child pugixml gives a null node, whose children are an empty range, so
// the result is simply empty. A property with no type counts as "string".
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
  // Limiting tile sizes, margin and spacing to the largest picture side refuses absurd values at
  // once. A tile count of -1 means that the file gives none.
  constexpr int64_t kSide = files::kMaxPictureSide;
  set.name = node.attribute("name").value();
  set.tile_width = xml_int(node, "tilewidth", 0, 0, kSide);
  set.tile_height = xml_int(node, "tileheight", 0, 0, kSide);
  set.tile_count = xml_int(node, "tilecount", -1, -1, kIntMax);
  set.margin = xml_int(node, "margin", 0, 0, kSide);
  set.spacing = xml_int(node, "spacing", 0, 0, kSide);
  // The transparent colour belongs to the <image> element, so it is looked for only when the set
  // has one picture for the whole of it. Sets made of single pictures name them in their <tile>
  // elements below.
  if (pugi::xml_node image = node.child("image")) {
    set.image = resolve(file, image.attribute("source").value());
    set.has_transparent = parse_colour(image.attribute("trans").value(), set.transparent);
  }
  for (pugi::xml_node t : node.children("tile")) {
    TiledTileInfo& tile = set.tiles[xml_int(t, "id", 0, 0, kMaxTileNumber)];
    tile.properties = xml_properties(t);
    for (pugi::xml_node f : t.child("animation").children("frame"))
      tile.animation.push_back({xml_int(f, "tileid", 0), xml_int(f, "duration", 0)});
    if (pugi::xml_node image = t.child("image"))
      tile.image = resolve(file, image.attribute("source").value());
  }
}

// A tileset in a file of its own: .tsx (XML) or JSON.
bool read_tileset_file(const std::string& path, TiledTilesetInfo& set, std::string& problem);

// Keeps the parsed XML for as long as the source lives: the nodes in data_ point into xml_, and
// xml_ points into text_. None of the three may be changed after load, since layer_gids reads the
// cells from them later. Nothing is used up by that, so a layer can be read more than once.
class TmxSource : public TiledSource {
 public:
  // Parses `text` in place; it is kept, since the document points into it.
  bool load(const std::string& path, std::string text, std::string& problem) {
    // The text has to be in its final place before parsing: the parser writes into this buffer and
    // the document keeps pointers to it, which a later move of the string could break.
    text_ = std::move(text);
    const pugi::xml_parse_result parsed = xml_.load_buffer_inplace(text_.data(), text_.size());
    if (!parsed) {
      problem = std::string("not a Tiled map: ") + parsed.description() + " at byte " +
                std::to_string(parsed.offset);
      return false;
    }
    pugi::xml_node map = xml_.child("map");
    if (!map) return problem = "not a Tiled map: no <map> element", false;
    doc_.orientation = map.attribute("orientation").as_string("orthogonal");
    doc_.width = xml_int(map, "width", 0);
    doc_.height = xml_int(map, "height", 0);
    doc_.tile_width = xml_int(map, "tilewidth", 0);
    doc_.tile_height = xml_int(map, "tileheight", 0);
    doc_.infinite = xml_int(map, "infinite", 0) != 0;
    doc_.properties = xml_properties(map);
    for (pugi::xml_node t : map.children("tileset")) {
      TiledTilesetInfo set;
      // The first GID belongs to the map and not to the tileset, so it is read here for external
      // sets too; the tileset readers leave it alone.
      set.first_gid = static_cast<uint32_t>(xml_number(t, "firstgid", 1, 1, kMaxTileNumber));
      // pugixml gives an empty string and not null for a missing attribute, so the first character
      // tells an external set from an embedded one.
      if (const char* source = t.attribute("source").value(); *source) {
        if (!read_tileset_file(resolve(path, source), set, problem)) return false;
      } else {
        read_xml_tileset(t, path, set);
        set.where = "tileset " + quoted_name(set.name);
      }
      doc_.tilesets.push_back(std::move(set));
    }
    // Comes after the map's width and height are read, because a layer that states no size of its
    // own takes them.
    if (!add_layers(map, 0)) return problem = kTooDeep, false;
    return true;
  }

  // The numbers in a layer are checked only now, long after open and its handler have returned, so
  // a DocumentError has to be caught here as well.
  bool layer_gids(size_t i, std::vector<uint32_t>& gids, std::string& problem) override {
    try {
      return xml_layer_gids(i, gids, problem);
    } catch (const DocumentError& e) {
      problem = "layer " + quoted_name(doc_.layers.at(i).name) + ": " + e.reason;
      return false;
    }
  }

 private:
  // The encoding attribute picks the form: CSV, base64, or none at all for one <tile> element per
  // cell. A layer without <data> has a null node here, which reads as no encoding and no cells and
  // so fails the count.
  bool xml_layer_gids(size_t i, std::vector<uint32_t>& gids, std::string& problem) {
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
    // A <tile> without a gid is an empty cell, GID 0. The range is the full 32 bits because the
    // flags in the top bits are still part of the number.
    for (pugi::xml_node t : data.children("tile"))
      gids.push_back(static_cast<uint32_t>(xml_number(t, "gid", 0, 0, 0xFFFFFFFF)));
    if (gids.size() != count) {
      problem = "layer " + quoted_name(layer.name) + ": " + std::to_string(gids.size()) +
                " cells of data, the layer has " + std::to_string(count);
      return false;
    }
    return true;
  }

  // Flattens the groups: tile layers are listed in document order, and the offsets of the groups
  // around them are added up. A layer at offsetx 1 in a group at 10 inside a group at 5 ends up at
  // 16. False means just one thing, groups nested too deep, and the callers word it so.
  bool add_layers(pugi::xml_node parent, int depth, double offset_x = 0, double offset_y = 0) {
    // The map itself is depth 0, so 64 groups inside one another pass and the 65th is refused.
    if (depth > kMaxGroupDepth) return false;
    for (pugi::xml_node n : parent.children()) {
      const std::string kind = n.name();
      const std::string name = n.attribute("name").value();
      const double x = offset_x + n.attribute("offsetx").as_double(0);
      const double y = offset_y + n.attribute("offsety").as_double(0);
      if (kind == "layer") {
        doc_.layers.push_back(
            {name, xml_int(n, "width", doc_.width), xml_int(n, "height", doc_.height), x, y});
        // Pushed together with the layer, with or without a <data> child, so that one index serves
        // both lists.
        data_.push_back(n.child("data"));
      } else if (kind == "group") {
        if (!add_layers(n, depth + 1, x, y)) return false;
      } else if (kind == "objectgroup") {
        // Layers without tiles do not fail the map; their names are noted so that the caller can
        // tell what was not read.
        doc_.left_out.push_back("object layer " + quoted_name(name));
      } else if (kind == "imagelayer") {
        doc_.left_out.push_back("image layer " + quoted_name(name));
      }
    }
    return true;
  }

  std::string text_;  // the file, which the document is parsed in
  pugi::xml_document xml_;
  std::vector<pugi::xml_node> data_;  // each tile layer's <data>
};

// --- JSON ----------------------------------------------------------------

std::string json_text(const json& v) {
  // Taken out as it is, since dump() would put quotes around a string and escape its contents.
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
  return v.dump();
}

// A member as a whole number in [lo, hi]: `fallback` where there is none
// (or it is null); a number with a fraction, text or anything else is no
// whole number.
int64_t json_number(const json& j, const char* key, int64_t fallback, int64_t lo, int64_t hi) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  const std::string where = std::string("\"") + key + "\"";
  bool fits = true;
  int64_t v = 0;
  // Asked first, because the library's is_number_integer is true for unsigned values too, and a
  // large one read as int64_t would turn negative. The cast of `hi` relies on callers passing an
  // upper limit that is not negative.
  if (it->is_number_unsigned()) {
    const uint64_t u = it->get<uint64_t>();
    fits = u <= static_cast<uint64_t>(hi);
    v = fits ? static_cast<int64_t>(u) : 0;
  } else if (it->is_number_integer()) {
    v = it->get<int64_t>();
  } else if (it->is_number_float()) {
    const double d = it->get<double>();
    // A float counts when it has no fraction: 3.0 is taken as 3, while 3.5 is refused.
    if (!std::isfinite(d) || d != std::trunc(d))
      document_error(where + " " + it->dump() + " is not a whole number");
    // The range is tested while the value is still a double, since converting one that does not
    // fit int64_t is undefined.
    fits = d >= static_cast<double>(lo) && d <= static_cast<double>(hi);
    v = fits ? static_cast<int64_t>(d) : 0;
  } else {
    document_error(where + " " + it->dump() + " is not a whole number");
  }
  if (!fits || v < lo || v > hi)
    document_error(where + " " + it->dump() + " is outside " + std::to_string(lo) + ".." +
                   std::to_string(hi));
  return v;
}
int json_int(const json& j, const char* key, int fallback, int64_t lo = kIntMin,
             int64_t hi = kIntMax) {
  return static_cast<int>(json_number(j, key, fallback, lo, hi));
}

// A member that is missing and one that is no string both come out empty, so callers need just one
// test for "not given".
std::string json_string(const json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Properties as Tiled writes them since 1.2 (a list of name, type, value),
// or as older versions did (an object of values and one of types).
std::vector<TiledValue> json_properties(const json& owner) {
  // `owner` must be an object, because the value() call further down throws for anything else; the
  // callers have checked this.
  std::vector<TiledValue> out;
  const auto it = owner.find("properties");
  if (it == owner.end()) return out;
  // Members are indexed only after contains() has found them: on a const object the library leaves
  // indexing by a missing key undefined.
  if (it->is_array()) {
    for (const json& p : *it)
      if (p.is_object())
        out.push_back({json_string(p, "name"),
                       p.contains("type") ? json_string(p, "type") : "string",
                       p.contains("value") ? json_text(p["value"]) : ""});
  } else if (it->is_object()) {
    // The types stand in an object beside the values, under the same names; a name without a type
    // there counts as "string".
    const json types = owner.value("propertytypes", json::object());
    for (const auto& [name, value] : it->items())
      out.push_back({name,
                     types.is_object() && types.contains(name) ? json_text(types[name]) : "string",
                     json_text(value)});
  }
  return out;
}

// The JSON twin of read_xml_tileset; the two must fill the same fields. Here the transparent
// colour is a member of the tileset itself and is read whether or not there is an image.
void read_json_tileset(const json& j, const std::string& file, TiledTilesetInfo& set) {
  constexpr int64_t kSide = files::kMaxPictureSide;
  set.name = json_string(j, "name");
  set.tile_width = json_int(j, "tilewidth", 0, 0, kSide);
  set.tile_height = json_int(j, "tileheight", 0, 0, kSide);
  set.tile_count = json_int(j, "tilecount", -1, -1, kIntMax);
  set.margin = json_int(j, "margin", 0, 0, kSide);
  set.spacing = json_int(j, "spacing", 0, 0, kSide);
  if (const std::string image = json_string(j, "image"); !image.empty())
    set.image = resolve(file, image);
  set.has_transparent = parse_colour(json_string(j, "transparentcolor"), set.transparent);
  const auto tiles = j.find("tiles");
  if (tiles == j.end() || !tiles->is_array()) return;
  for (const json& t : *tiles) {
    if (!t.is_object()) continue;
    // A tile without an id gets the key -1, which lies outside the range that a stated id can
    // have.
    TiledTileInfo& tile = set.tiles[json_int(t, "id", -1, 0, kMaxTileNumber)];
    tile.properties = json_properties(t);
    if (const auto anim = t.find("animation"); anim != t.end() && anim->is_array())
      for (const json& f : *anim)
        if (f.is_object())
          tile.animation.push_back({json_int(f, "tileid", -1), json_int(f, "duration", 0)});
    if (const std::string image = json_string(t, "image"); !image.empty())
      tile.image = resolve(file, image);
  }
}

// Builds the document from a JSON tree that is gone once load_tree returns. The number arrays of
// the layers never enter that tree: the parser callback moves them into side_, add_layers notes in
// data_ which vector belongs to which layer, and layer_gids hands that vector over. Such a layer
// can therefore be read once, while base64 layers keep their text.
class JsonSource : public TiledSource {
 public:
  // Turns the library's own errors, from parsing and from access by the wrong type, into a problem
  // text. A DocumentError passes through to open.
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
    // The tree holds its own copies, so the text, which may be as large as kMaxMapBytes, is
    // released before the tilesets and layers are built.
    text.clear();
    text.shrink_to_fit();
    // Maps of Tiled before 1.2 have no "type"; they are told from a tileset
    // by their layers.
    if (!j.is_object() || (j.contains("type") ? json_string(j, "type") != "map"
                                              : !j.contains("layers")))
      return problem = "not a Tiled map: no \"type\": \"map\"", false;
    doc_.orientation = j.contains("orientation") ? json_string(j, "orientation") : "orthogonal";
    doc_.width = json_int(j, "width", 0);
    doc_.height = json_int(j, "height", 0);
    doc_.tile_width = json_int(j, "tilewidth", 0);
    doc_.tile_height = json_int(j, "tileheight", 0);
    // Both comparisons are needed, because a JSON number never equals a JSON boolean: 0 differs
    // from false but equals 0, and false differs from 0 but equals false, so either one gives a
    // finite map.
    doc_.infinite = j.contains("infinite") && j["infinite"] != false && j["infinite"] != 0;
    doc_.properties = json_properties(j);
    if (const auto sets = j.find("tilesets"); sets != j.end() && sets->is_array())
      for (const json& t : *sets) {
        if (!t.is_object()) continue;
        TiledTilesetInfo set;
        set.first_gid = static_cast<uint32_t>(json_number(t, "firstgid", 1, 1, kMaxTileNumber));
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
    // Looked at before the encoding, so a layer whose data was an array of numbers is read the
    // same way whatever its encoding member says.
    if (d.side >= 0) {
      // Hands the vector over without copying what may be millions of cells.
      gids.swap(side_[d.side]);
      // After the first swap this slot holds the caller's old vector; swapping with a temporary
      // frees its memory, which clear() would keep.
      std::vector<uint32_t>().swap(side_[d.side]);
      // Tested before the count: a refused cell was not stored, so the vector may be short as
      // well, and this is the more exact message.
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
  // What is left of a layer's data member: either the index of a vector in side_, or the text
  // together with how it is encoded.
  struct Data {
    int side = -1;  // index of the GIDs read aside, or -1
    std::string encoding, compression, text;
  };

  // Layer data can run to millions of numbers: they go straight into
  // vectors of their own instead of the document tree, where each would
  // take a whole JSON value. The array left in the tree becomes an object
  // naming its vector.
  json::parser_callback_t divert_layer_data() {
    // The library reports a key and the value that follows it at the same depth, and an array's
    // elements one deeper. In {"layers":[{"data":[1,2]}]} the key "data" and its array come at
    // depth 3, the numbers 1 and 2 at depth 4, and the end of the array at 3 again.
    return [this](int depth, json::parse_event_t event, json& parsed) {
      using E = json::parse_event_t;
      if ((event == E::object_start || event == E::array_start) && depth >= kMaxJsonDepth)
        document_error(kJsonTooDeep);
      switch (event) {
        case E::key:
          // Remembers a "data" key for just one event: an array that starts right after it at the
          // same depth is taken aside, and whatever else follows sets this back to -1.
          data_key_depth_ = parsed == "data" ? depth : -1;
          return true;
        case E::array_start:
          // While one array is being taken aside no second one starts, so side_.back() is the open
          // one until its end.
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
          // The parser stores whole numbers without a minus sign as unsigned, so -1, 1.0, text and
          // null all mark the array as bad. The error is raised in layer_gids and not here, so the
          // rest of the map can still be read.
          if (parsed.is_number_unsigned() && parsed.get<uint64_t>() <= 0xFFFFFFFFu) {
            side_.back().push_back(parsed.get<uint32_t>());
          } else {
            bad_side_.back() = true;
          }
          // False tells the parser to drop the value, which is what keeps the numbers out of the
          // tree.
          return false;
        case E::array_end:
          // Matches only the end of the array that was taken aside, not that of an array nested in
          // it.
          if (depth == diverting_) {
            diverting_ = -1;
            // A binary value stands for the vector: JSON text cannot hold
            // one, so no document can name a vector of its own choosing.
            parsed = json::binary({}, side_.size() - 1);
          }
          return true;
        default:
          data_key_depth_ = -1;
          return true;
      }
    };
  }

  // The same walk as for TMX, with the same depth limit and the same sum of offsets. Entries that
  // are no objects, a `layers` member that is no array and offsets that are no numbers are passed
  // over without an error.
  bool add_layers(const json& layers, int depth, double offset_x = 0, double offset_y = 0) {
    if (depth > kMaxGroupDepth) return false;
    if (!layers.is_array()) return true;
    const auto offset = [](const json& l, const char* key) {
      const auto it = l.find(key);
      return it != l.end() && it->is_number() ? it->get<double>() : 0.0;
    };
    for (const json& l : layers) {
      if (!l.is_object()) continue;
      const std::string type = json_string(l, "type");
      const std::string name = json_string(l, "name");
      const double x = offset_x + offset(l, "offsetx"), y = offset_y + offset(l, "offsety");
      if (type == "tilelayer") {
        doc_.layers.push_back({name, json_int(l, "width", doc_.width),
                               json_int(l, "height", doc_.height), x, y});
        Data d;
        d.encoding = json_string(l, "encoding");
        d.compression = json_string(l, "compression");
        if (const auto data = l.find("data"); data != l.end()) {
          // The binary value left by divert_layer_data carries the vector's index as its subtype;
          // the comparison with side_.size() keeps a wrong one from being used as an index.
          if (data->is_binary() && data->get_binary().has_subtype() &&
              data->get_binary().subtype() < side_.size())
            d.side = static_cast<int>(data->get_binary().subtype());
          else if (data->is_string())
            d.text = data->get<std::string>();
        }
        // Pushed even when nothing was found, to keep data_ in step with doc_.layers; layer_gids
        // then reports the layer as having no data.
        data_.push_back(std::move(d));
      } else if (type == "group") {
        if (const auto inner = l.find("layers");
            inner != l.end() && !add_layers(*inner, depth + 1, x, y))
          return false;
      } else if (type == "objectgroup") {
        doc_.left_out.push_back("object layer " + quoted_name(name));
      } else if (type == "imagelayer") {
        doc_.left_out.push_back("image layer " + quoted_name(name));
      }
    }
    return true;
  }

  // Depth of a "data" key whose value comes next, or -1.
  int data_key_depth_ = -1;
  // Depth of the array now being taken aside, or -1 when there is none.
  int diverting_ = -1;
  // One vector for each array taken aside, in the order met. That need not be the order of the
  // layers, since the callback goes by the key alone; Data::side makes the link.
  std::vector<std::vector<uint32_t>> side_;
  // Grows together with side_: whether that array held something that is no GID.
  std::vector<bool> bad_side_;
  std::vector<Data> data_;  // each tile layer's data
};

// Fills `set` from the text of a tileset file. The text is not const because the XML parser works
// inside it, and the parsed document ends with this function, so what is kept must have been
// copied into `set`.
bool read_tileset_text(const std::string& path, std::string& text, TiledTilesetInfo& set,
                       std::string& problem) {
  set.where = "tileset " + path;
  if (looks_like_json(text)) {
    try {
      const json j = parse_json(text);
      if (!j.is_object()) return problem = path + ": not a Tiled tileset", false;
      read_json_tileset(j, path, set);
    } catch (const json::exception& e) {
      problem = path + ": not a Tiled tileset: " + e.what();
      return false;
    }
  } else {
    pugi::xml_document xml;
    const pugi::xml_parse_result parsed = xml.load_buffer_inplace(text.data(), text.size());
    if (!parsed || !xml.child("tileset")) {
      problem = path + ": not a Tiled tileset" +
                (parsed ? std::string(": no <tileset> element")
                        : std::string(": ") + parsed.description());
      return false;
    }
    read_xml_tileset(xml.child("tileset"), path, set);
  }
  // Can be written only now that the name is known. `source` is set here and not for embedded
  // sets.
  set.where = "tileset " + quoted_name(set.name) + " (" + path + ")";
  set.source = path;
  return true;
}

// Has its own handler for DocumentError so that the message names the tileset file; caught in
// open, it would read as if the map were at fault. The tileset readers follow no further tileset
// files, so one file cannot lead back to itself.
bool read_tileset_file(const std::string& path, TiledTilesetInfo& set, std::string& problem) {
  std::string text;
  std::string why;
  if (!read_document(path, kMaxTilesetBytes, text, why)) return problem = path + ": " + why, false;
  try {
    return read_tileset_text(path, text, set, problem);
  } catch (const DocumentError& e) {
    problem = path + ": " + e.reason;
    return false;
  }
}

}  // namespace

// Returns null with `problem` set on failure. The TMX reader takes the text over because its
// document points into it, while the JSON reader gets a reference and empties the string itself
// once it is parsed.
std::unique_ptr<TiledSource> TiledSource::open(const std::string& path, std::string& problem) {
  std::string text;
  if (!read_document(path, kMaxMapBytes, text, problem)) return nullptr;
  try {
    if (looks_like_json(text)) {
      auto source = std::make_unique<JsonSource>();
      if (!source->load(path, text, problem)) return nullptr;
      return source;
    }
    auto source = std::make_unique<TmxSource>();
    if (!source->load(path, std::move(text), problem)) return nullptr;
    return source;
  } catch (const DocumentError& e) {
    problem = e.reason;
    return nullptr;
  }
}

// Picks the set with the highest first GID not above `gid`, so the list need not be sorted; with
// sets at 1 and 101, GID 150 belongs to the second. The flag bits must be cleared beforehand, or
// the number lies above every first GID and the last range wins. Whether the set really has that
// many tiles is not checked. The pointer is into doc.tilesets and is good only while that stays
// unchanged.
const TiledTilesetInfo* tileset_of(const TiledDocument& doc, uint32_t gid) {
  const TiledTilesetInfo* found = nullptr;
  if (gid == 0) return nullptr;
  for (const TiledTilesetInfo& set : doc.tilesets)
    if (set.first_gid <= gid && (!found || set.first_gid > found->first_gid)) found = &set;
  return found;
}

// Takes the letters six bits at a time and skips white space, which files put around the data.
// Missing padding is accepted, and bits left over that make no whole byte are dropped.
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
    // `bits` counts those not yet given out. For "AQ" the values 0 and 16 make 12 bits, so 16 >> 4
    // gives the byte 1 and 4 bits stay. Bits already used remain higher up in acc, where the cast
    // to uint8_t cuts them off.
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  return true;
}

// True when the stream is whole, passes its own checksum and has nothing after it. A result
// shorter than `expected` is still true, so the caller has to compare the size.
bool inflate_bytes(const std::vector<uint8_t>& in, size_t expected, std::vector<uint8_t>& out) {
  z_stream z{};
  // 32 added to the window bits: a zlib or a gzip header, whichever it is.
  if (inflateInit2(&z, 15 + 32) != Z_OK) return false;
  out.assign(expected + 1, 0);  // one byte more shows data that runs on
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // The loop ends at the stream's end, at an error (zlib reports one when the input runs out) or
  // with the buffer full. For 400 expected bytes the buffer has 401: a stream of 500 fills it
  // while the status is still Z_OK, and so fails below.
  int status = Z_OK;
  while (status == Z_OK && z.avail_out > 0) status = inflate(&z, Z_NO_FLUSH);
  const size_t produced = out.size() - z.avail_out;
  const bool trailing = z.avail_in > 0;  // bytes after the end of the compressed stream
  inflateEnd(&z);
  out.resize(produced);
  return status == Z_STREAM_END && !trailing;
}

bool unzstd_bytes(const std::vector<uint8_t>& in, size_t expected, std::vector<uint8_t>& out) {
  // Owned by a unique_ptr with the library's own free function, so that the early returns below
  // release it too.
  const std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> z(ZSTD_createDCtx(), ZSTD_freeDCtx);
  if (!z) return false;
  out.assign(expected + 1, 0);  // one byte more shows data that runs on
  ZSTD_inBuffer src{in.data(), in.size(), 0};
  ZSTD_outBuffer dst{out.data(), out.size(), 0};
  // One frame, decoded into the fixed buffer whatever its header claims.
  size_t left = 1;
  while (left != 0 && dst.pos < dst.size) {
    // With input cut short the decoder keeps asking for more without moving either position;
    // without this comparison the loop would not end.
    const size_t before_in = src.pos, before_out = dst.pos;
    left = ZSTD_decompressStream(z.get(), &dst, &src);
    if (ZSTD_isError(left)) return false;
    if (left != 0 && src.pos == before_in && dst.pos == before_out) return false;  // cut short
  }
  out.resize(dst.pos);
  // Zero means that the frame is complete. Input left after it, a second frame included, is
  // refused, and so is a frame that filled the buffer before its end.
  return left == 0 && src.pos == src.size;
}

// `text` must end in a zero byte, which is what stops the loops. Line breaks count as white space,
// so rows need no care of their own: "1,2,\n3,4" is four cells. Blank text is no cells and fails
// the count at the end.
bool parse_csv_gids(const char* text, size_t count, std::vector<uint32_t>& gids,
                    std::string& problem) {
  gids.clear();
  gids.reserve(count);
  const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
  const char* p = text;
  while (blank(*p)) ++p;
  // Numbers, each with white space around it, one between every two commas.
  while (*p != '\0') {
    // A field must begin with a digit, so signs are refused here, and a second comma in a row gets
    // a message of its own.
    if (*p < '0' || *p > '9') {
      if (*p == ',')
        return problem = "an empty CSV field after " + std::to_string(gids.size()) + " cells",
               false;
      return problem = std::string("CSV data holds '") + *p + "'", false;
    }
    uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
      value = value * 10 + static_cast<uint64_t>(*p - '0');
      // Tested after each digit, so the value is at most 0xFFFFFFFF before the next multiplication
      // and cannot overflow 64 bits however long the number is.
      if (value > 0xFFFFFFFFu) return problem = "a CSV number larger than any GID", false;
    }
    gids.push_back(static_cast<uint32_t>(value));
    while (blank(*p)) ++p;
    if (*p == '\0') break;
    if (*p != ',') return problem = std::string("CSV data holds '") + *p + "'", false;
    ++p;
    while (blank(*p)) ++p;
    // A comma promises another number: "1,2," is refused as an empty field after 2 cells.
    if (*p == '\0')
      return problem = "an empty CSV field after " + std::to_string(gids.size()) + " cells", false;
  }
  if (gids.size() != count) {
    problem =
        std::to_string(gids.size()) + " cells of CSV data, the layer has " + std::to_string(count);
    return false;
  }
  return true;
}
