/*
 * Turns an opened map project into a Tiled map, as TMX or JSON, together with PNG pictures for its
 * tilesets. The conversion opens the map, gathers the tilesets, properties and layer names into a
 * TiledMap, then runs three writers in order: block picture, graphics picture, map text. The
 * TiledMap holds no cells, so the writers also read the shared `project`, which has to stay loaded
 * and unchanged until the last of them is done. Tile ids tie the parts together: the pictures, the
 * tile lists and the GIDs in the layers all count blocks first and anims after them. The writers
 * put their files into one FileSet, and its commit comes last.
 */
#include "tool/tiled_map.h"

#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "draw/tile_draw.h"
#include "files/file_set.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"
#include "tool/picture_file.h"
#include "tool/stored_pixels.h"
#include "tool/text_encoding.h"
#include "tool/tiled_picture.h"
#include "tool/tool_map.h"

namespace {

// The widest a tileset picture gets; a tileset with fewer tiles than this has one column per tile.
constexpr int kTilesetColumns = 16;
constexpr int kReferenceFrameMs = 1;

// Anims follow the blocks in the first tileset: with 200 blocks, anim 0 is tile 200 and anim 3 is
// tile 203. draw_tileset and make_tiled_map rely on the same order.
int anim_tile_id(int anim) { return project.block_count + anim; }

// A GID is the tile id plus 1, because the blocks tileset starts at GID 1 and GID 0 means no tile.
// With 200 blocks, a cell of block 5 gives 6 and one of anim 3 gives 204. A cell of block 0 gives
// 0 when `block0_empty` is set, else 1.
uint32_t cell_gid(int16_t cell, bool block0_empty) {
  if (block0_empty && cell == 0) return 0;
  return static_cast<uint32_t>(
      (cell_is_anim(cell) ? anim_tile_id(cell_anim_number(cell)) : cell_block_number(cell)) + 1);
}

// The map file being written, or standard output for "-". A named file is a
// member of the conversion's set of files: it takes its name with the
// tileset pictures, once every one of them is on disk, so that a failed
// write leaves whatever the names held before and no file cut short.
// Standard output is a plain write.
class MapOut {
 public:
  // A failed open is not reported here: it leaves `ok_` false, and the first put or finish returns
  // that.
  MapOut(files::FileSet& set, const std::string& out) : file_(OutputFile::open_in(set, out)) {
    ok_ = static_cast<bool>(file_);
  }
  // A failure sticks: once `ok_` is false nothing more is written, so a caller may test each call
  // or just the last one.
  bool put(std::string_view s) {
    if (!ok_) return false;
    ok_ = file_.write(s.data(), s.size());
    return ok_;
  }
  // Has to be called after the last put, since a failing close also makes the output a failure and
  // shows up nowhere else.
  bool finish() {
    if (!ok_) return false;
    ok_ = file_.close();
    return ok_;
  }

 private:
  OutputFile file_;
  bool ok_ = false;
};

// A layer's GIDs, comma-separated, a map row to a line after `indent`; the
// rows are made and written one at a time.
bool put_layer_gids(MapOut& out, const TiledMap& map, const TiledLayer& layer,
                    std::string_view indent, bool comma_after_last) {
  // `layer.index` is the slot in `project.layers`, not the position in `map.layers`; the two
  // differ as soon as an empty slot has been skipped.
  const int16_t* cells = project.layers[layer.index].get();
  std::string row;
  // Room for five digits and a comma per cell. This saves reallocations and sets no limit: the
  // string grows if a row is longer.
  row.reserve(static_cast<size_t>(map.width) * 6 + indent.size() + 2);
  for (int y = 0; y < map.height; ++y) {
    row.assign(indent);
    for (int x = 0; x < map.width; ++x) {
      // A 32-bit number has at most 10 digits. to_chars writes no terminating zero, so the append
      // below goes by the end pointer it returns.
      char digits[12];
      const uint32_t gid =
          cell_gid(cells[static_cast<size_t>(y) * map.width + x], map.block0_empty);
      row.append(digits, std::to_chars(digits, digits + sizeof digits, gid).ptr);
      // The comma is left out after the very last cell alone, not at the end of each row: a 2 x 2
      // layer comes out as "1,2," and then "3,4".
      if (x + 1 < map.width || y + 1 < map.height || comma_after_last) row += ',';
    }
    row += '\n';
    if (!out.put(row)) return false;
  }
  return true;
}

// Collects a document in memory. pugixml may hand the text over in several pieces, so each one is
// appended.
struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, size_t size) override {
    text.append(static_cast<const char*>(data), size);
  }
};

TiledProperty int_property(const char* name, int64_t value) { return {name, "int", value, {}}; }
TiledProperty string_property(const char* name, const char* value) {
  return {name, "string", 0, value};
}

// Tiled keeps int properties in 32 bits: the two 32-bit user fields go in as
// the same bits read signed.
int64_t as_signed32(uint32_t v) { return static_cast<int32_t>(v); }

// Turns a byte offset into the graphics into a graphic's number: with 1024 bytes to a graphic,
// offset 3072 is graphic 3. A size of 0 gives 0 rather than a division by zero.
int graphic_number(int32_t offset) {
  const int size = graphic_size();
  return size > 0 ? offset / size : 0;
}

// The record's fields become properties of the tile whose id is the block number. The four graphic
// offsets are stored as graphic numbers, which are also the tile ids within the "graphics"
// tileset.
TiledTile block_tile(int n) {
  const BlockRecord r = block_record(n);
  return {n,
          {int_property("user1", as_signed32(r.user1)), int_property("user2", as_signed32(r.user2)),
           int_property("user3", r.user3), int_property("user4", r.user4),
           int_property("user5", r.user5), int_property("user6", r.user6),
           int_property("user7", r.user7), int_property("flags", r.flags),
           int_property("bg", graphic_number(r.bg_offset)),
           int_property("fg1", graphic_number(r.fg1_offset)),
           int_property("fg2", graphic_number(r.fg2_offset)),
           int_property("fg3", graphic_number(r.fg3_offset))},
          {}};
}

// The comma goes before every number but the first, so {4, 7} gives "4,7" and an empty list gives
// an empty string.
std::string number_list(const std::vector<int>& numbers) {
  std::string s;
  for (const int v : numbers) s += (s.empty() ? "" : ",") + std::to_string(v);
  return s;
}

// The tile's properties keep the anim as stored, its frames in stored order, while its animation
// holds the order in which they are played.
TiledTile anim_tile(int i) {
  const AnimRecord a = anim_record(i);
  std::vector<int> frames;
  // Entries are 4 bytes apart and `end_frame` is excluded: from 8 to 20 the entries at 8, 12 and
  // 16 are read. Each is a byte offset among the block records, so dividing by the record size
  // gives the block number.
  for (int32_t pos = a.first_frame; pos < a.end_frame; pos += 4)
    frames.push_back(frame_entry(pos) / kBlockRecordSize);
  // The entry just before the first frame is the reference block, which is not part of the frame
  // list.
  const int reference = frame_entry(a.first_frame - 4) / kBlockRecordSize;
  // The table has names for the stored types alone; a higher number is written out as text instead
  // of indexing past its end.
  const std::string type = a.type < kStoredAnimTypes ? std::string(anim_type_names[a.type])
                                                     : "type " + std::to_string(a.type);
  TiledTile tile{anim_tile_id(i),
                 {int_property("anim", i), string_property("anim_type", type.c_str()),
                  int_property("delay", a.delay), int_property("user_byte", a.user_byte),
                  int_property("reference", reference),
                  string_property("frames", number_list(frames).c_str())},
                 {}};
  // An anim of type none, or one without frames, keeps its properties but gets no animation.
  const std::vector<int> order = anim_frame_order(a.type, frames);
  if (order.empty()) return tile;
  // Renderers that do not play animations show a tile's first frame. Opening
  // with the reference block for a millisecond makes them show what the
  // editor shows where anims do not run, and a player passes over it.
  tile.animation.push_back({reference, kReferenceFrameMs});
  // Block numbers serve as tile ids here without conversion, because the blocks come first in the
  // tileset.
  for (int block : order) tile.animation.push_back({block, anim_frame_duration_ms(a.delay)});
  return tile;
}

// Every block structure, then every anim's reference block, on colour 0.
BitmapPtr draw_tileset(const TiledMap& map) {
  const TiledTileset& set = map.tilesets[0];
  BitmapPtr sheet(create_bitmap_ex(32, set.image_width, set.image_height));
  if (!sheet) return nullptr;
  clear_bitmap(sheet.get());
  // Ids run as in make_tiled_map: below `block_count` they are blocks, from there on anims, each
  // drawn as the block its cell shows when still.
  for (int id = 0; id < set.tile_count; ++id) {
    const BlockRecord r = id < project.block_count
                              ? block_record(id)
                              : cell_static_block(anim_cell(id - project.block_count));
    // Ids fill the sheet row by row: with 16 columns of 32 x 32 tiles, id 18 lands at x 64, y 32.
    draw_block_structure_held(r, sheet.get(), id % set.columns * map.tile_width,
                              id / set.columns * map.tile_height);
  }
  return sheet;
}

// The sheet is drawn before the file is opened. If the bitmap can't be made, the set gets no
// member for it, and convert has to name the failure from the step it stopped at.
bool write_tileset(const TiledMap& map, const std::string& out, files::FileSet& set) {
  BitmapPtr sheet = draw_tileset(map);
  const std::string path = tileset_image_path(out);
  return sheet &&
         save_picture(OutputFile::open_in(set, path), picture_format_of(path), sheet.get());
}

// Every raw graphic in its stored colours: indices of the colour map at
// depth 8 (a paletted PNG), else the colours drawing makes of the bytes,
// which give the same bytes back (see stored_pixels.h).
bool write_graphics_picture(const TiledMap& map, const std::string& out, files::FileSet& outputs) {
  // A map without graphics has just the blocks tileset. Having nothing to write counts as success,
  // else convert would stop before the map itself.
  if (map.tilesets.size() < 2) return true;
  const TiledTileset& set = map.tilesets[1];
  const int w = map.tile_width, h = map.tile_height, depth = project.map_depth;
  const int bpp = bytes_per_pixel(depth);
  const std::string path = graphics_image_path(out);
  // Where pixel (x, y) of graphic `g` lies in the sheet, counted in pixels.
  const auto place = [&](int g, int x, int y) {
    return std::pair{g % set.columns * w + x, g / set.columns * h + y};
  };
  if (depth == 8) {
    // Starting from index 0 settles what the picture shows where nothing is copied: graphics whose
    // pixels are null, and cells after the last graphic.
    std::vector<uint8_t> indices(size_t(set.image_width) * set.image_height, 0);
    for (int g = 0; g < set.tile_count; ++g) {
      // graphic_pixels takes a byte offset, not a number. The null test sits in the row loop's
      // condition, so a missing graphic is passed over and the rest still go in.
      const uint8_t* px = graphic_pixels(g * graphic_size());
      for (int y = 0; px && y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const auto [px_x, px_y] = place(g, x, y);
          indices[size_t(px_y) * set.image_width + px_x] = px[y * w + x];
        }
    }
    // Stands in as the palette when the project has no colour map.
    uint8_t black[kColourMapSize] = {};
    // The paletted writer opens its file by name: the member's temporary.
    files::ReplaceFile* member = outputs.reserve(path);
    if (!member) return false;
    // Cleared so that the errno handed to `outputs.fail` below comes from this write and not from
    // an earlier call.
    errno = 0;
    // On success the member just stays in the set; it gets its real name when convert commits.
    if (write_indexed_png(member->temp_path(), set.image_width, set.image_height, indices.data(),
                          project.colour_map ? project.colour_map.get() : black))
      return true;
    outputs.fail(member, errno);
    return false;
  }
  BitmapPtr sheet(create_bitmap_ex(32, set.image_width, set.image_height));
  if (!sheet) return false;
  clear_bitmap(sheet.get());
  for (int g = 0; g < set.tile_count; ++g) {
    const uint8_t* px = graphic_pixels(g * graphic_size());
    for (int y = 0; px && y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Rgb8 c = stored_colour(depth, px + (y * w + x) * bpp);
        const auto [px_x, px_y] = place(g, x, y);
        // _putpixel32 does no clipping, so the position must lie inside the sheet. It does because
        // make_tileset rounds the number of rows up to hold every graphic.
        _putpixel32(sheet.get(), px_x, px_y, makecol32(c.r, c.g, c.b));
      }
  }
  return save_picture(OutputFile::open_in(outputs, path), picture_format_of(path), sheet.get());
}

// Two lower-case digits a byte, the high half first: 0x3f becomes "3f".
std::string hex_bytes(const uint8_t* p, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += {kDigits[p[i] >> 4], kDigits[p[i] & 15]};
  return s;
}

// A brush as "WxH:" and its cells' GIDs, row by row.
std::string brush_text(const BrushBuffer& b) {
  const int w = brush_width(b), h = brush_height(b);
  std::string s = std::to_string(w) + "x" + std::to_string(h) + ":";
  const int16_t* cells = brush_cells(b);
  // Block 0 is always GID 1 in a brush, whatever `block0_empty` says for the layers: a 2 x 1 brush
  // of blocks 0 and 5 reads "2x1:1,6".
  for (int i = 0; i < w * h; ++i) s += (i ? "," : "") + std::to_string(cell_gid(cells[i], false));
  return s;
}

// Sizes the picture so that every tile has a cell. Rows are rounded up: 40 tiles take 16 columns
// and (40 + 15) / 16 = 3 rows, 5 tiles take 5 columns and 1 row. A count of 0 still gives one
// column and one row, so the picture never has zero cells and the division never has a zero
// divisor.
TiledTileset make_tileset(const char* name, int first_gid, int count, const std::string& image) {
  TiledTileset set;
  set.first_gid = first_gid;
  set.name = name;
  set.tile_count = count;
  set.columns = std::clamp(count, 1, kTilesetColumns);
  set.image = image;
  set.image_width = set.columns * project.block_width;
  set.image_height = std::max((count + set.columns - 1) / set.columns, 1) * project.block_height;
  return set;
}

// The map names its pictures without a folder, which works because they are written into the map's
// own folder.
std::string file_name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void add_xml_properties(pugi::xml_node parent, const std::vector<TiledProperty>& props) {
  // Without properties no element is written at all, whereas the JSON form gets an empty array.
  if (props.empty()) return;
  pugi::xml_node list = parent.append_child("properties");
  for (const TiledProperty& p : props) {
    pugi::xml_node node = list.append_child("property");
    node.append_attribute("name") = p.name.c_str();
    // An int carries its type; anything else goes without one, which Tiled reads as a string.
    if (p.type == "int") {
      node.append_attribute("type") = "int";
      node.append_attribute("value") = static_cast<long long>(p.int_value);
    } else {
      node.append_attribute("value") = xml_safe(latin1_to_utf8(p.string_value)).c_str();
    }
  }
}

nlohmann::json json_properties(const std::vector<TiledProperty>& props) {
  nlohmann::json list = nlohmann::json::array();
  for (const TiledProperty& p : props) {
    nlohmann::json j = {{"name", p.name}, {"type", p.type}};
    if (p.type == "int")
      j["value"] = p.int_value;
    else
      j["value"] = latin1_to_utf8(p.string_value);
    list.push_back(j);
  }
  return list;
}

// The name the tileset pictures are named after: the map file's, or, for a
// map on standard output, which has no place, the input's file name in the
// current folder.
std::string pictures_beside(const std::string& path, const std::string& out) {
  return out == "-" ? file_name_of(path) : out;
}

// The conversion's files, each as messages name it.
struct Output {
  // Compared with the set's failed target in convert, so it has to be spelled exactly like the
  // path the writer opens.
  std::string file;
  const char* what;
};

int convert(const std::string& path, const std::string& out, bool block0_empty,
            bool (*write)(const TiledMap&, const std::string&, files::FileSet&)) {
  if (!open_map(path)) return kExitBadInput;
  use_colour_depth(32);
  const std::string beside = pictures_beside(path, out);
  const TiledMap map = make_tiled_map(beside, block0_empty);
  // The pictures, then the map that names them, all into one set: the files
  // take their names together, so that a map written before never loses the
  // pictures that match it.
  files::FileSet set;
  // Runs parallel to `writers` below: entry i describes what writer i makes, so a step number can
  // be used to pick the message. Keep both in the same order.
  const Output outputs[] = {{tileset_image_path(beside), "tileset picture not written"},
                            {graphics_image_path(beside), "graphics picture not written"},
                            {out == "-" ? "standard output" : out, "not written"}};
  const std::function<bool()> writers[] = {[&] { return write_tileset(map, beside, set); },
                                           [&] { return write_graphics_picture(map, beside, set); },
                                           [&] { return write(map, out, set); }};
  // Counts the writers that succeeded. It stops at the one that gave up, or reaches 3 when all are
  // done; if the commit then fails, it is one past the last output and has to be limited before it
  // is used as an index.
  size_t step = 0;
  errno = 0;
  while (step < std::size(writers) && writers[step]()) ++step;
  // Saved at once, because the commit or finish below may change errno.
  const int err = errno;
  if (step == std::size(writers) && set.commit()) return kExitOk;
  // When a writer gave up: its member, if one failed, is now known. Nothing
  // is placed, and the temporaries go with the set.
  set.finish();
  // The member that failed, or else the step that gave up, with the
  // system's reason where one is known.
  const Output* failed = &outputs[std::min(step, std::size(outputs) - 1)];
  int reason = err;
  // What the set knows is more exact than the step: a commit can fail on a picture although the
  // step points to the map. If no output matches the target, the step's entry stays.
  if (!set.failed_target().empty()) {
    reason = set.error();
    for (const Output& o : outputs)
      if (o.file == set.failed_target()) failed = &o;
  }
  return input_problem(failed->file, std::string(failed->what) +
                                         (reason ? ": " + files::output_reason(reason) : ""));
}

}  // namespace

// A delay of n lasts n + 1 ticks, and a negative one counts as 0. Adding half the divisor rounds
// to the nearest millisecond: were there 60 ticks a second, a delay of 2 would give (3000 + 30) /
// 60 = 50 ms.
int anim_frame_duration_ms(int delay) {
  const int ticks = std::max(delay, 0) + 1;
  return (ticks * 1000 + kAnimTicksPerSecond / 2) / kAnimTicksPerSecond;
}

std::vector<int> anim_frame_order(uint8_t type, const std::vector<int>& frames) {
  std::vector<int> order;
  // Returning early on an empty list also keeps `there.size() - 1` below from wrapping round.
  if (type == kAnimNone || frames.empty()) return order;
  std::vector<int> back(frames.rbegin(), frames.rend());
  switch (type) {
    case kAnimLoopR:
      return back;
    case kAnimPpFwd:
    case kAnimPpRev: {
      // Frames {1, 2, 3} play as 1, 2, 3, 2 forwards first and as 3, 2, 1, 2 in reverse first.
      // Both ends are left out on the way back because the animation repeats, and they would
      // otherwise show twice in a row. One or two frames add nothing.
      const std::vector<int>& there = type == kAnimPpFwd ? frames : back;
      order = there;
      // Back again, without the turning frames at either end.
      for (size_t i = there.size() - 1; i-- > 1;) order.push_back(there[i]);
      return order;
    }
    // Every other type, unknown numbers included, plays the frames in stored order.
    default:
      return frames;
  }
}

namespace {
// Swaps the extension for the suffix: "maps/a.tmx" gives "maps/a-tiles.png". A dot counts only if
// it comes later than the first character after the last slash, so "v1.2/level" and "maps/.level"
// keep their whole name and the suffix is added to it.
std::string beside_path(const std::string& out, const char* suffix) {
  const size_t slash = out.rfind('/');
  const size_t dot = out.rfind('.');
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (has_ext ? out.substr(0, dot) : out) + suffix;
}
}  // namespace

std::string tileset_image_path(const std::string& out) { return beside_path(out, "-tiles.png"); }
std::string graphics_image_path(const std::string& out) {
  return beside_path(out, "-graphics.png");
}

// Must name the same paths as convert writes. The graphics picture is listed even for a map
// without graphics, where it isn't written.
std::vector<std::string> tiled_outputs(const std::string& path, const std::string& out) {
  const std::string beside = pictures_beside(path, out);
  return {out, tileset_image_path(beside), graphics_image_path(beside)};
}

// Needs the project to be open. The cells are not copied: each layer is noted by its slot number,
// and put_layer_gids reads it later.
TiledMap make_tiled_map(const std::string& beside, bool block0_empty) {
  TiledMap m;
  m.block0_empty = block0_empty;
  m.width = project.map_width;
  m.height = project.map_height;
  m.tile_width = project.block_width;
  m.tile_height = project.block_height;
  const int tiles = project.block_count + project.anim_count;
  m.tilesets.push_back(make_tileset("blocks", 1, tiles, file_name_of(tileset_image_path(beside))));
  // This reference points into `m.tilesets`, and adding the graphics tileset may move the
  // elements. The tiles are therefore filled in first, and `blocks` must not be used after that.
  TiledTileset& blocks = m.tilesets.back();
  for (int n = 0; n < project.block_count; ++n) blocks.tiles.push_back(block_tile(n));
  for (int i = 0; i < project.anim_count; ++i) blocks.tiles.push_back(anim_tile(i));
  // The graphics take the GIDs after the blocks and anims: with 200 blocks and 10 anims they start
  // at 211. The layers don't use them, as cell_gid yields blocks and anims alone.
  if (project.graphic_count > 0)
    m.tilesets.push_back(make_tileset("graphics", 1 + tiles, project.graphic_count,
                                      file_name_of(graphics_image_path(beside))));
  for (int k = 0; k < kLayerCount; ++k) {
    // An empty slot gives no layer, but the others keep their slot number in the name: with slot 1
    // empty, "layer 0" is followed by "layer 2".
    if (!project.layers[k]) continue;
    m.layers.push_back({k, "layer " + std::to_string(k)});
  }
  m.properties = {string_property("author", project.author_name),
                  string_property("info1", project.project_info_1),
                  string_property("info2", project.project_info_2),
                  string_property("info3", project.project_info_3),
                  int_property("depth", project.map_depth),
                  int_property("view_x", project.view_x),
                  int_property("view_y", project.view_y),
                  int_property("paper_colour", project.ui_paper_colour),
                  int_property("ink_colour", project.ui_ink_colour),
                  int_property("screen_width", project.screen_width),
                  int_property("screen_height", project.screen_height),
                  int_property("block_strip_first", project.block_strip_first),
                  int_property("graphic_strip_first", project.graphic_strip_first),
                  int_property("current_block", project.current_block),
                  int_property("preview_speed", project.preview_speed),
                  int_property("panel_height", project.panel_height),
                  // Tiled rounds a tileset's tile count up to its picture's
                  // cells when it saves the map: the real count goes along.
                  int_property("graphic_count", project.graphic_count)};
  if (project.colour_map)
    m.properties.push_back(
        string_property("colour_map", hex_bytes(project.colour_map.get(), kColourMapSize).c_str()));
  // Brush slots start at 1, and the names count the filled ones: brushes in slots 2 and 5 become
  // "brush1" and "brush2", so the slot itself is not kept.
  int brushes = 0;
  for (int k = 1; k <= kBrushSlots; ++k)
    if (project.brushes[k])
      m.properties.push_back(string_property(("brush" + std::to_string(++brushes)).c_str(),
                                             brush_text(project.brushes[k]).c_str()));
  return m;
}

// Builds the document without its layers, saves it to memory and cuts it before the closing tag;
// the layers are then written between the two parts.
bool write_tmx(const TiledMap& map, const std::string& out, files::FileSet& set) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = doc.append_child("map");
  root.append_attribute("version") = "1.8";
  root.append_attribute("orientation") = "orthogonal";
  root.append_attribute("renderorder") = "right-down";
  root.append_attribute("width") = map.width;
  root.append_attribute("height") = map.height;
  root.append_attribute("tilewidth") = map.tile_width;
  root.append_attribute("tileheight") = map.tile_height;
  root.append_attribute("infinite") = 0;
  // Layers get the ids 1 to n below, so the next free one is n + 1.
  root.append_attribute("nextlayerid") = static_cast<int>(map.layers.size()) + 1;
  root.append_attribute("nextobjectid") = 1;
  add_xml_properties(root, map.properties);

  for (const TiledTileset& ts : map.tilesets) {
    pugi::xml_node set = root.append_child("tileset");
    set.append_attribute("firstgid") = ts.first_gid;
    set.append_attribute("name") = ts.name.c_str();
    set.append_attribute("tilewidth") = map.tile_width;
    set.append_attribute("tileheight") = map.tile_height;
    set.append_attribute("tilecount") = ts.tile_count;
    set.append_attribute("columns") = ts.columns;
    pugi::xml_node image = set.append_child("image");
    image.append_attribute("source") = xml_safe(as_utf8(ts.image)).c_str();
    image.append_attribute("width") = ts.image_width;
    image.append_attribute("height") = ts.image_height;
    for (const TiledTile& t : ts.tiles) {
      pugi::xml_node tile = set.append_child("tile");
      tile.append_attribute("id") = t.id;
      add_xml_properties(tile, t.properties);
      if (t.animation.empty()) continue;
      pugi::xml_node anim = tile.append_child("animation");
      for (const TiledFrame& f : t.animation) {
        pugi::xml_node frame = anim.append_child("frame");
        frame.append_attribute("tileid") = f.tile_id;
        frame.append_attribute("duration") = f.duration_ms;
      }
    }
  }

  // Everything but the layers is small: pugixml writes it, and the layers
  // go in before the closing tag, their cells straight from the project.
  StringWriter head;
  doc.save(head, "  ");
  // The last match is the root's own closing tag, since pugixml escapes "<" inside values. The tag
  // exists because the root has child elements; an empty root would be written as a single
  // self-closing tag.
  const size_t close = head.text.rfind("</map>");
  if (close == std::string::npos) return false;
  MapOut file(set, out);
  if (!file.put(std::string_view(head.text).substr(0, close))) return false;
  for (size_t i = 0; i < map.layers.size(); ++i) {
    const TiledLayer& l = map.layers[i];
    // The name goes in unescaped, unlike what pugixml writes. Names from make_tiled_map, such as
    // "layer 0", hold nothing that needs it; any other source of names would have to escape them
    // first.
    const std::string start = "  <layer id=\"" + std::to_string(i + 1) + "\" name=\"" + l.name +
                              "\" width=\"" + std::to_string(map.width) + "\" height=\"" +
                              std::to_string(map.height) + "\">\n    <data encoding=\"csv\">\n";
    if (!file.put(start) || !put_layer_gids(file, map, l, "", false) ||
        !file.put("</data>\n  </layer>\n"))
      return false;
  }
  return file.put(std::string_view(head.text).substr(close)) && file.finish();
}

// Dumps the whole document with null for each layer's cells, then copies that text out and puts
// the number arrays in place of the nulls.
bool write_tiled_json(const TiledMap& map, const std::string& out, files::FileSet& set) {
  nlohmann::json tilesets = nlohmann::json::array();
  for (const TiledTileset& ts : map.tilesets) {
    nlohmann::json tiles = nlohmann::json::array();
    for (const TiledTile& t : ts.tiles) {
      nlohmann::json tile = {{"id", t.id}, {"properties", json_properties(t.properties)}};
      if (!t.animation.empty()) {
        tile["animation"] = nlohmann::json::array();
        for (const TiledFrame& f : t.animation)
          tile["animation"].push_back({{"tileid", f.tile_id}, {"duration", f.duration_ms}});
      }
      tiles.push_back(tile);
    }
    tilesets.push_back({{"firstgid", ts.first_gid},
                        {"name", ts.name},
                        {"tilewidth", map.tile_width},
                        {"tileheight", map.tile_height},
                        {"tilecount", ts.tile_count},
                        {"columns", ts.columns},
                        {"margin", 0},
                        {"spacing", 0},
                        {"image", as_utf8(ts.image)},
                        {"imagewidth", ts.image_width},
                        {"imageheight", ts.image_height},
                        {"tiles", tiles}});
  }
  nlohmann::json layers = nlohmann::json::array();
  for (size_t i = 0; i < map.layers.size(); ++i) {
    const TiledLayer& l = map.layers[i];
    layers.push_back({{"id", i + 1},
                      {"name", l.name},
                      {"type", "tilelayer"},
                      {"width", map.width},
                      {"height", map.height},
                      {"x", 0},
                      {"y", 0},
                      {"opacity", 1},
                      {"visible", true},
                      {"data", nullptr}});
  }
  // nlohmann::json sorts an object's keys, so the order here is not the order in the file.
  const nlohmann::json j = {
      {"type", "map"},
      {"version", "1.8"},
      {"orientation", "orthogonal"},
      {"renderorder", "right-down"},
      {"width", map.width},
      {"height", map.height},
      {"tilewidth", map.tile_width},
      {"tileheight", map.tile_height},
      {"infinite", false},
      {"compressionlevel", -1},
      {"nextlayerid", map.layers.size() + 1},
      {"nextobjectid", 1},
      {"properties", json_properties(map.properties)},
      {"tilesets", tilesets},
      {"layers", layers},
  };
  // Each layer's data is the only null in the document and the only key
  // "data" (a string's quotes come out escaped): the cells go in there, as
  // they are read.
  const std::string text = j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // Has to match the dump to the letter, including the space after the colon, which is written
  // because the dump is indented. A compact dump would leave this text nowhere to be found.
  constexpr std::string_view kData = "\"data\": null";
  MapOut file(set, out);
  size_t from = 0;
  // The dump keeps the order of the layers array, so the nth null belongs to the nth layer. Each
  // search starts where the last one ended.
  for (const TiledLayer& l : map.layers) {
    const size_t at = text.find(kData, from);
    if (at == std::string::npos) return false;
    if (!file.put(std::string_view(text).substr(from, at - from)) || !file.put("\"data\": [\n") ||
        !put_layer_gids(file, map, l, "   ", false) || !file.put("  ]"))
      return false;
    // Skips the key along with its null, as both have just been replaced by the array written
    // above.
    from = at + kData.size();
  }
  // Writes what follows the last layer, or the whole text if there are no layers.
  return file.put(std::string_view(text).substr(from)) && file.finish();
}

int run_to_tmx(const std::string& path, const std::string& out, bool block0_empty) {
  return convert(path, out, block0_empty, write_tmx);
}
int run_to_json(const std::string& path, const std::string& out, bool block0_empty) {
  return convert(path, out, block0_empty, write_tiled_json);
}
