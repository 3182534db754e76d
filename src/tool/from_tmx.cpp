/*
 * Turns a Tiled map into the global project and, from run_from_tmx, saves it as a map file.
 * Converter::build does the work in a fixed order: check the sizes, set up the project, turn each
 * layer's GIDs into cell values while handing out block and anim numbers, then make the blocks and
 * anims those numbers stand for. A map that carries the "blocks" and "graphics" tilesets has its
 * graphics, blocks and anims restored under their old numbers first, and other tiles are numbered
 * after them. Whatever cannot be converted throws Refused, which convert_tiled_map turns into a
 * message. The project is overwritten along the way, and a later refusal does not bring the former
 * one back.
 */
#include "tool/from_tmx.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "anim/anim_frames.h"
#include "anim/anim_list.h"
#include "model/empty_project.h"
#include "model/map_file.h"
#include "model/project.h"
#include "model/records.h"
#include "model/screen_size.h"
#include "tool/output_check.h"
#include "tool/stored_pixels.h"
#include "tool/text_encoding.h"
#include "tool/tiled_document.h"
#include "tool/tiled_picture.h"
#include "tool/tool_map.h"

namespace {

constexpr int kMaxMapSide = 8000;
constexpr int kMinTileSide = 8;
constexpr int kMaxTileSide = 128;
constexpr int kMaxTileLayers = kLayerCount;
constexpr int kMaxDelayTicks = 100;  // the anim editor keeps delays in 0..99
constexpr int kNewMapScreenWidth = 640;
constexpr int kNewMapScreenHeight = 480;
constexpr uint8_t kOpaqueAlpha = 128;  // alpha from which a pixel counts as drawn
constexpr int64_t kMaxFrameEntries = kAnimAreaSize / 4;  // 4 bytes a frame, records aside

// A conversion that cannot go on, with the reason shown to the user.
struct Refused {
  std::string reason;
};
// Does not return, so code after a check such as "if (!v) refuse(...)" may use v freely.
// convert_tiled_map catches what it throws.
[[noreturn]] void refuse(std::string reason) { throw Refused{std::move(reason)}; }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Zero is not among them, so a map of ours without its depth property, read with a fallback of 0,
// is refused in start_project.
bool known_depth(int d) { return d == 8 || d == 15 || d == 16 || d == 24 || d == 32; }

// Returns the first property of that name, or null. The pointer goes into the given vector and is
// good for as long as that vector is unchanged.
const TiledValue* find_value(const std::vector<TiledValue>& props, const std::string& name) {
  for (const TiledValue& v : props)
    if (v.name == name) return &v;
  return nullptr;
}

// A whole number in decimal, or in hexadecimal after "0x".
bool parse_number(const std::string& text, int64_t& v) {
  // On failure v keeps its old value. The whole text must be digits after the optional minus and
  // prefix: "-0x10" gives -16, while "+5", " 5" and "5 " fail.
  if (text.empty()) return false;
  size_t at = 0;
  const bool negative = text[0] == '-';
  if (negative) ++at;
  int base = 10;
  // The prefix counts only with something after it: a bare "0x" stays in base 10 and fails at the
  // x.
  if (text.size() > at + 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X'))
    base = 16, at += 2;
  if (at >= text.size()) return false;
  int64_t value = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    const int d = c >= '0' && c <= '9'                 ? c - '0'
                  : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                       : -1;
    // Tested before the multiplication: a value of at most 2^40 times 16 plus 15 stays far inside
    // 64 bits. The result can still be well past 32 bits, so callers check their own range.
    if (d < 0 || value > (int64_t{1} << 40)) return false;
    value = value * base + d;
  }
  v = negative ? -value : value;
  return true;
}

// A block structure's user fields, by property name: where each lies in
// the record and how many bytes it takes. A value may be given unsigned or
// signed (Tiled's int properties are 32-bit signed).
struct UserField {
  const char* name;
  size_t offset;
  int bytes;
};
constexpr std::array<UserField, 8> kUserFields = {{{"user1", offsetof(BlockRecord, user1), 4},
                                                   {"user2", offsetof(BlockRecord, user2), 4},
                                                   {"user3", offsetof(BlockRecord, user3), 2},
                                                   {"user4", offsetof(BlockRecord, user4), 2},
                                                   {"user5", offsetof(BlockRecord, user5), 1},
                                                   {"user6", offsetof(BlockRecord, user6), 1},
                                                   {"user7", offsetof(BlockRecord, user7), 1},
                                                   {"flags", offsetof(BlockRecord, flags), 1}}};

// Sets the user fields a tile's properties name; true when it named any.
bool apply_user_fields(const std::vector<TiledValue>& props, const std::string& where,
                       BlockRecord& r) {
  // Fields that the properties do not name keep what the record already holds. The result tells
  // make_new_blocks_and_anims whether an animated tile needs a reference block of its own.
  bool any = false;
  for (const UserField& field : kUserFields) {
    const TiledValue* v = find_value(props, field.name);
    if (!v) continue;
    int64_t n = 0;
    const int bits = 8 * field.bytes;
    // The lower limit is that of the signed type, the upper that of the unsigned one. For 2 bytes
    // that is -32768..65535, and both -1 and 65535 store the bytes FF FF.
    const int64_t lo = -(int64_t{1} << (bits - 1)), hi = (int64_t{1} << bits) - 1;
    if (!parse_number(v->value, n) || n < lo || n > hi)
      refuse(where + ": " + v->name + " " + v->value + " is not a number of " +
             std::to_string(bits) + " bits");
    // The record is little-endian, as the file: the low bytes are the field.
    const uint32_t value = static_cast<uint32_t>(n);
    std::memcpy(reinterpret_cast<uint8_t*>(&r) + field.offset, &value, field.bytes);
    any = true;
  }
  return any;
}

// Layers moved out of the project while anims are made: inserting an anim
// renumbers the anim cells of every layer, and the converter's cells are
// already right (each new anim comes last).
class LayersAside {
 public:
  LayersAside() : held_(std::move(project.layers)) {
    // Leaves every layer slot of the project null while this object lives, so that the anim
    // operations find no cells to renumber.
    for (auto& l : project.layers) l.reset();
  }
  // Runs on a throw as well, so a refusal in the middle of add_anim still puts the layers back.
  ~LayersAside() { project.layers = std::move(held_); }

 private:
  std::array<CellBuffer, kLayerCount> held_;
};

// One new anim after the others, made with the anim editor's own
// operations, so that the area is laid out as the editor lays it out.
void add_anim(uint8_t type, int delay, uint8_t user_byte, int reference,
              const std::vector<int>& frames) {
  // Turns an editor result other than kDone into a refusal. Results without an alert text of their
  // own are reported as a damaged area.
  const auto done = [](AnimEditResult r) {
    if (r == AnimEditResult::kDone) return;
    const char* text = anim_edit_alert_text(r);
    refuse(std::string("the anims do not fit the map file: ") +
           (text ? text : "the anim area is damaged"));
  };
  // Must come first: the steps below address the anim through project.current_anim.
  done(new_anim());
  // The record is copied, changed and stored back, so the members not set here keep what new_anim
  // gave them. It is stored before the reference block and the frames are set through the editor's
  // operations.
  AnimRecord a = anim_record(project.current_anim);
  a.type = type;
  // The counter starts equal to the delay. Both callers pass a value that fits the signed byte: a
  // range-checked property, or a step of 1 to 100 less one.
  a.delay = a.delay_counter = static_cast<int8_t>(delay);
  a.user_byte = user_byte;
  store_anim_record(project.current_anim, a);
  done(set_reference_block(reference));
  // Put back for each anim, so that a position left by the one before has no effect on where its
  // frames go.
  project.frame_insert_pos = 0;
  for (const int block : frames) done(insert_frame(block));
}

// A Tiled tile as a cell shows it: the tileset's tile and the flips.
struct TileKey {
  // Points into the document's tilesets. Null when the GID belongs to no tileset, which cell_for
  // tests before it uses the key.
  const TiledTilesetInfo* set;
  int id;
  uint32_t flips;
};

// Made for a single build(): the number counters, the GID maps and the notes fill up as it runs
// and are not cleared. It keeps references to the source and its document, so the source must
// outlive it.
class Converter {
 public:
  Converter(TiledSource& source, int depth)
      : source_(source), doc_(source.document()), depth_arg_(depth) {}

  // Builds the whole map in the project, or throws Refused.
  void build() {
    // The order matters. check_geometry fills layer_at_ for convert_layers, and find_our_tilesets
    // sets ours_, which start_project reads. Old blocks and anims come back before new ones are
    // numbered after them. Blocks and anims are made after the layers, when the set of tiles in
    // use is known.
    check_geometry();
    find_our_tilesets();
    start_project();
    if (ours_) restore_ours();
    convert_layers();
    make_new_blocks_and_anims();
    if (ours_) restore_brushes();
    take_author_text();
  }

  const std::vector<std::string>& notes() const { return notes_; }

 private:
  // --- the map as a whole ---------------------------------------------

  void check_geometry() {
    if (doc_.orientation != "orthogonal")
      refuse("orientation " + doc_.orientation + ": only orthogonal maps convert");
    if (doc_.infinite) refuse("an infinite map: only maps of a fixed size convert");
    if (doc_.width < 1 || doc_.height < 1 || doc_.width > kMaxMapSide || doc_.height > kMaxMapSide)
      refuse("map of " + std::to_string(doc_.width) + " x " + std::to_string(doc_.height) +
             " tiles: at most 8000 x 8000");
    // Later code divides by the tile sides, so the lower limit also rules out a division by zero.
    if (doc_.tile_width < kMinTileSide || doc_.tile_width > kMaxTileSide ||
        doc_.tile_height < kMinTileSide || doc_.tile_height > kMaxTileSide)
      refuse("tiles of " + std::to_string(doc_.tile_width) + " x " +
             std::to_string(doc_.tile_height) + " pixels: blocks are 8 to 128 pixels each way");
    if (doc_.layers.empty()) refuse("no tile layer");
    if (doc_.layers.size() > kMaxTileLayers)
      refuse(std::to_string(doc_.layers.size()) + " tile layers: a map file holds at most 8");
    // A layer smaller than the map is padded with empty cells; one offset by
    // whole cells is moved by them. What would fall outside the map is
    // refused rather than cut off.
    for (const TiledLayerInfo& l : doc_.layers) {
      // Offsets are in pixels. With tiles 32 wide, an offset of 64 is 2 cells and passes, while 40
      // gives 1.25 and is refused.
      const double cx = l.offset_x / doc_.tile_width, cy = l.offset_y / doc_.tile_height;
      // The tests for finite values and for the size come before the conversion to int below,
      // which is undefined for a double that int cannot hold.
      if (!std::isfinite(cx) || !std::isfinite(cy) || cx != std::floor(cx) ||
          cy != std::floor(cy) || std::fabs(cx) > kMaxMapSide || std::fabs(cy) > kMaxMapSide)
        refuse("layer " + quoted(l.name) + " is offset by " + number_text(l.offset_x) + ", " +
               number_text(l.offset_y) + " pixels: only whole cells of " +
               std::to_string(doc_.tile_width) + " x " + std::to_string(doc_.tile_height) +
               " pixels convert");
      const int x = static_cast<int>(cx), y = static_cast<int>(cy);
      // Added in 64 bits, so a huge layer size from the document cannot wrap round and pass. A
      // negative offset is refused here even when the cells it would push out are empty.
      if (x < 0 || y < 0 || int64_t{x} + l.width > doc_.width ||
          int64_t{y} + l.height > doc_.height)
        refuse("layer " + quoted(l.name) + " is " + std::to_string(l.width) + " x " +
               std::to_string(l.height) + " tiles, the map " + std::to_string(doc_.width) + " x " +
               std::to_string(doc_.height) +
               (x || y ? " (the layer offset by " + std::to_string(x) + ", " + std::to_string(y) +
                             " cells)"
                       : std::string()));
      // One entry for each layer, in document order, so the same index serves doc_.layers and
      // layer_at_.
      layer_at_.push_back({x, y});
    }
    for (const std::string& other : doc_.left_out) notes_.push_back(other + " left out");
  }

  // A map to-tmx or to-json wrote: its first tileset "blocks" names each
  // block's graphics, and "graphics" shows them raw. Each is told by its own
  // tiles' properties, not by the tile count: Tiled, saving the map, rounds
  // that up to the picture's cells. Our tiles are the run of block tiles
  // (each with "bg") from tile 0, then the run of anim tiles (each with
  // "anim"); any tile after them is an ordinary tile of the picture.
  void find_our_tilesets() {
    // Pointers into doc_.tilesets, which is not changed here. "blocks" must also start at GID 1,
    // since restore_brushes takes a tile's id to be its GID less 1.
    const TiledTilesetInfo* blocks = nullptr;
    const TiledTilesetInfo* graphics = nullptr;
    for (const TiledTilesetInfo& s : doc_.tilesets) {
      if (s.name == "blocks" && s.first_gid == 1) blocks = &s;
      if (s.name == "graphics") graphics = &s;
    }
    // Without both tilesets and a "bg" on tile 0, ours_ stays false and the map is converted as an
    // ordinary Tiled map, whatever its tilesets are called.
    if (!blocks || !graphics || !blocks->tiles.count(0) ||
        !find_value(blocks->tiles.at(0).properties, "bg"))
      return;
    ours_ = true;
    blocks_set_ = blocks;
    graphics_set_ = graphics;
    // Counts ids in a row from `from` that have the property, and stops at the first gap or the
    // first tile without it. With "bg" on tiles 0 to 4 and "anim" on 5 and 6, the two calls give 5
    // and 2.
    const auto run_of = [&](int from, const char* property) {
      int n = from;
      for (auto it = blocks->tiles.find(from);
           it != blocks->tiles.end() && it->first == n && find_value(it->second.properties, property);
           ++it)
        ++n;
      return n - from;
    };
    our_blocks_ = run_of(0, "bg");
    if (our_blocks_ < 1 || our_blocks_ > kMaxBlocks || blocks->tile_count < our_blocks_)
      refuse(blocks->where + ": " + std::to_string(our_blocks_) + " block tiles");
    our_anims_ = run_of(our_blocks_, "anim");
    if (our_anims_ > kMaxAnims) refuse(blocks->where + ": more than 2,048 anim tiles");
    // The picture may have more tiles than these, but not fewer, or cell_for would refuse GIDs
    // that the runs count as ours.
    if (blocks->tile_count < our_blocks_ + our_anims_)
      refuse(blocks->where + ": tilecount " + std::to_string(blocks->tile_count) + " below its " +
             std::to_string(our_blocks_ + our_anims_) + " block and anim tiles");
  }

  // Reads an optional map property. One that is present but malformed or out of range is refused,
  // one that is absent gives the fallback. The fallback itself is not checked against lo and hi,
  // so a caller that passes a doubtful one tests the result.
  int map_int(const char* name, int lo, int hi, int fallback) {
    const TiledValue* v = find_value(doc_.properties, name);
    if (!v) return fallback;
    int64_t n = 0;
    if (!parse_number(v->value, n) || n < lo || n > hi)
      refuse(std::string("map property ") + name + " " + v->value + " outside " +
             std::to_string(lo) + ".." + std::to_string(hi));
    return static_cast<int>(n);
  }

  void start_project() {
    // A depth argument of 0 means that none was given.
    int depth = depth_arg_ ? depth_arg_ : kDefaultFromTmxDepth;
    if (ours_) {
      // The raw graphics and byte offsets of such a map belong to one depth, so its own depth
      // decides, and a different one asked for by the user is refused.
      const int own = map_int("depth", 0, 32, 0);
      if (!known_depth(own)) refuse("map property depth is not 8, 15, 16, 24 or 32");
      if (depth_arg_ && depth_arg_ != own)
        refuse("the map was made of a depth-" + std::to_string(own) +
               " map file, and converts back at that depth only (leave out --depth)");
      depth = own;
    }
    // Comes before the fields are set, so that nothing of an earlier project shows through. The
    // limits in check_geometry keep the sizes below within 16 bits.
    reset_project();
    project.map_width = static_cast<int16_t>(doc_.width);
    project.map_height = static_cast<int16_t>(doc_.height);
    project.block_width = static_cast<int16_t>(doc_.tile_width);
    project.block_height = static_cast<int16_t>(doc_.tile_height);
    project.map_depth = project.screen_depth = static_cast<int16_t>(depth);
    // Sets the colours that serve as fallbacks further down, when the map has no paper_colour or
    // ink_colour.
    set_ui_colours();
    project.screen_width = kNewMapScreenWidth;
    project.screen_height = kNewMapScreenHeight;
    project.panel_height = static_cast<int16_t>(panel_height_for_width(kNewMapScreenWidth));
    project.view_x = project.view_y = 0;
    project.preview_speed = 0;
    // Called once sizes, depth and screen are in place. Any result but 0 is reported as a lack of
    // memory.
    if (create_empty_project() != 0) refuse("not enough memory for the map");
    if (!ours_) return;

    // The limits are those of the 16-bit fields, so the casts below lose nothing.
    constexpr int kLo = INT16_MIN, kHi = INT16_MAX;
    project.view_x = static_cast<int16_t>(map_int("view_x", kLo, kHi, 0));
    project.view_y = static_cast<int16_t>(map_int("view_y", kLo, kHi, 0));
    project.ui_paper_colour =
        map_int("paper_colour", INT32_MIN, INT32_MAX, project.ui_paper_colour);
    project.ui_ink_colour = map_int("ink_colour", INT32_MIN, INT32_MAX, project.ui_ink_colour);
    project.screen_width =
        static_cast<int16_t>(map_int("screen_width", kLo, kHi, kNewMapScreenWidth));
    project.screen_height =
        static_cast<int16_t>(map_int("screen_height", kLo, kHi, kNewMapScreenHeight));
    project.block_strip_first = static_cast<int16_t>(map_int("block_strip_first", kLo, kHi, 0));
    project.graphic_strip_first = static_cast<int16_t>(map_int("graphic_strip_first", kLo, kHi, 0));
    project.current_block = static_cast<int16_t>(map_int("current_block", kLo, kHi, 0));
    project.preview_speed = static_cast<int16_t>(map_int("preview_speed", kLo, kHi, 0));
    // The fallback is the height worked out above for the default screen width of 640.
    project.panel_height =
        static_cast<int16_t>(map_int("panel_height", kLo, kHi, project.panel_height));
    if (const TiledValue* v = find_value(doc_.properties, "colour_map")) {
      // Two hexadecimal digits a byte, so the 768 bytes take 1,536 characters. The exact length is
      // needed for the substr calls below to find a full pair each time.
      if (v->value.size() != 2 * kColourMapSize)
        refuse("map property colour_map is not 768 bytes in hexadecimal");
      for (int i = 0; i < kColourMapSize; ++i) {
        int64_t byte = 0;
        // With "0x" put in front, the pair is read in base 16 and gives 0..255. A sign inside the
        // pair is no digit, and is refused.
        if (!parse_number("0x" + v->value.substr(2 * i, 2), byte))
          refuse("map property colour_map is not 768 bytes in hexadecimal");
        project.colour_map[i] = static_cast<uint8_t>(byte);
      }
    }
  }

  // --- a map of ours -------------------------------------------------

  // The raw graphics, byte for byte; the picture is let go once read.
  void restore_graphics() {
    const TiledTilesetInfo& gs = *graphics_set_;
    const RgbaPicture pic = decoded(gs, picture_path(gs));
    const int w = doc_.tile_width, h = doc_.tile_height;
    // The picture is read as a plain grid without margin or spacing, and its real width sets the
    // columns, not a number from the tileset.
    const int columns = pic.width / w;
    // The count to-tmx wrote; a map written before it said so has the
    // tileset's own.
    const int count = map_int("graphic_count", 1, INT16_MAX, gs.tile_count);
    if (gs.tile_count >= 0 && count > gs.tile_count)
      refuse("map property graphic_count " + std::to_string(count) + " is more than " + gs.where +
             "'s " + std::to_string(gs.tile_count) + " tiles");
    // Also catches the tileset's own count, which map_int returns unchecked when the property is
    // absent.
    if (count < 1 || count > graphics_capacity())
      refuse(gs.where + ": " + std::to_string(count) + " graphics; the store holds 1 to " +
             std::to_string(graphics_capacity()) + " of this size");
    // The test for a column comes first, to keep the division from dividing by zero. The rows are
    // rounded up: 10 graphics in 4 columns take (10 + 3) / 4 = 3 rows, 96 pixels at a tile height
    // of 32.
    if (columns < 1 || (count + columns - 1) / columns * h > pic.height)
      refuse(gs.where + ": the picture is too small for " + std::to_string(count) + " graphics");
    const int depth = project.map_depth, bpp = bytes_per_pixel(depth);
    for (int g = 0; g < count; ++g) {
      uint8_t* out = project.graphics.get() + static_cast<size_t>(g) * graphic_size();
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Grid position first, then the pixel within the tile. In a picture 128 wide with 32 x
          // 32 tiles, graphic 5 is in row 1, column 1, and starts at pixel 32 * 128 + 32 = 4128.
          const size_t at = size_t(g / columns * h + y) * pic.width + size_t(g % columns * w + x);
          // Palette indices are copied as they are, so two entries of the same colour stay
          // distinct. A picture without them is matched by colour, which needs the colour_map that
          // start_project has already read.
          if (depth == 8)
            out[y * w + x] =
                pic.indices.empty() ? colour_map_index(pic.pixels[at]) : pic.indices[at];
          else
            store_colour(depth, rgb_of(pic.pixels[at]), out + (y * w + x) * bpp);
        }
    }
    project.graphic_count = static_cast<int16_t>(count);
  }

  void restore_ours() {
    // Comes first because the number of graphics is the limit for the blocks' bg and fg properties
    // below.
    restore_graphics();
    const int count = project.graphic_count;

    // The block structures.
    const auto int_of = [&](const TiledTileInfo& t, const std::string& where, const char* name,
                            int lo, int hi) {
      // Unlike map_int there is no fallback: a block or anim tile that lacks one of these
      // properties is refused.
      const TiledValue* v = find_value(t.properties, name);
      int64_t n = 0;
      if (!v || !parse_number(v->value, n) || n < lo || n > hi)
        refuse(where + ": property " + name + " missing or outside " + std::to_string(lo) + ".." +
               std::to_string(hi));
      return static_cast<int>(n);
    };
    const TiledTilesetInfo& bs = *blocks_set_;
    // Stands in for an id without an entry, so that int_of refuses it by name. It is static
    // because tile_of returns a reference.
    static const TiledTileInfo kNoTile;
    const auto tile_of = [&](int id) -> const TiledTileInfo& {
      const auto it = bs.tiles.find(id);
      return it == bs.tiles.end() ? kNoTile : it->second;
    };
    for (int n = 0; n < our_blocks_; ++n) {
      const std::string where = bs.where + " tile " + std::to_string(n);
      const TiledTileInfo& t = tile_of(n);
      BlockRecord r{};
      const int size = graphic_size();
      // The property is a graphic's number, the record holds a byte offset. With graphics of 1,024
      // bytes, graphic 3 becomes 3,072.
      r.bg_offset = int_of(t, where, "bg", 0, count - 1) * size;
      r.fg1_offset = int_of(t, where, "fg1", 0, count - 1) * size;
      r.fg2_offset = int_of(t, where, "fg2", 0, count - 1) * size;
      r.fg3_offset = int_of(t, where, "fg3", 0, count - 1) * size;
      apply_user_fields(t.properties, where, r);
      store_block_record(n, r);
    }
    // Set before the anims are added, since their reference and frames name these blocks.
    project.block_count = static_cast<int16_t>(our_blocks_);

    // The anims, in their order.
    LayersAside aside;
    for (int i = 0; i < our_anims_; ++i) {
      const std::string where = bs.where + " tile " + std::to_string(our_blocks_ + i);
      const TiledTileInfo& t = tile_of(our_blocks_ + i);
      // Anims are appended one after another, so an anim's number is its place in the run. Cells
      // and brushes find it by that number, and a property that says otherwise means that the
      // tiles are out of order.
      if (int_of(t, where, "anim", 0, kMaxAnims - 1) != i)
        refuse(where + ": property anim is not " + std::to_string(i));
      const TiledValue* type_name = find_value(t.properties, "anim_type");
      if (!type_name) refuse(where + ": no property anim_type");
      // A name from anim_type_names is tried first, then the form "type N" for a number without a
      // name. N must be below kAnimEndMarker, so that a record's type is not taken for the end of
      // the list.
      int type = -1;
      for (int k = 0; k < kStoredAnimTypes; ++k)
        if (type_name->value == anim_type_names[k]) type = k;
      int64_t raw = 0;
      if (type < 0 && type_name->value.rfind("type ", 0) == 0 &&
          parse_number(type_name->value.substr(5), raw) && raw >= 0 && raw < kAnimEndMarker)
        type = static_cast<int>(raw);
      if (type < 0) refuse(where + ": anim_type " + type_name->value + " is no anim type");
      std::vector<int> frames;
      // An absent or empty property gives an anim without frames.
      if (const TiledValue* f = find_value(t.properties, "frames"); f && !f->value.empty()) {
        size_t from = 0;
        // The bound is inclusive, so that "3," comes round once more with an empty piece, which
        // parse_number refuses. For "3,4" the pieces start at 0 and 2, then from becomes 4, past
        // the size of 3, and the loop ends.
        while (from <= f->value.size()) {
          const size_t comma = std::min(f->value.find(',', from), f->value.size());
          int64_t block = 0;
          if (!parse_number(f->value.substr(from, comma - from), block) || block < 0 ||
              block >= our_blocks_)
            refuse(where + ": frames " + f->value + " name blocks outside 0.." +
                   std::to_string(our_blocks_ - 1));
          frames.push_back(static_cast<int>(block));
          from = comma + 1;
        }
      }
      add_anim(static_cast<uint8_t>(type), int_of(t, where, "delay", INT8_MIN, INT8_MAX),
               static_cast<uint8_t>(int_of(t, where, "user_byte", 0, 255)),
               int_of(t, where, "reference", 0, our_blocks_ - 1), frames);
    }
  }

  // The brushes, as our own tiles' GIDs.
  void restore_brushes() {
    // Slots are numbered from 1 here. A slot without a property is left as create_empty_project
    // made it.
    for (int k = 1; k <= kBrushSlots; ++k) {
      const TiledValue* v = find_value(doc_.properties, "brush" + std::to_string(k));
      if (!v) continue;
      const std::string& text = v->value;
      const std::string what = "map property brush" + std::to_string(k);
      // The text has the form "3x2:1,1,5,5,1,1": width, height, then the cells row by row as GIDs.
      const size_t x = text.find('x'), colon = text.find(':');
      int64_t w = 0, h = 0;
      if (x == std::string::npos || colon == std::string::npos || colon < x ||
          !parse_number(text.substr(0, x), w) ||
          !parse_number(text.substr(x + 1, colon - x - 1), h) || w < 1 || h < 1 ||
          w * h > kMaxMapSide * kMaxMapSide)
        refuse(what + " is not WxH:cells");
      // A cell is a number and a comma at least: a size the text cannot
      // hold is refused before a brush of that size is made.
      const int64_t given =
          std::count(text.begin() + static_cast<long>(colon), text.end(), ',') + 1;
      // Too few cells are refused, while numbers beyond w * h are not read.
      if (given < w * h) refuse(what + ": " + std::to_string(w * h) + " cells, and fewer given");
      // A brush is one array: width, height, then its cells from index 2, hence the two extra
      // entries.
      BrushBuffer b(new int16_t[static_cast<size_t>(w * h) + 2]());
      b[0] = static_cast<int16_t>(w);
      b[1] = static_cast<int16_t>(h);
      size_t from = colon + 1;
      for (int64_t i = 0; i < w * h; ++i) {
        const size_t comma = std::min(text.find(',', from), text.size());
        int64_t gid = 0;
        // The position is tested first, because substr throws when it starts beyond the end of the
        // text.
        if (from > text.size() || !parse_number(text.substr(from, comma - from), gid) || gid < 1 ||
            gid > our_blocks_ + our_anims_)
          refuse(what + ": cell " + std::to_string(i) + " names none of the map's blocks or anims");
        // GIDs start at 1, with the blocks first and the anims after them. With 5 blocks, GID 5 is
        // block 4 and GID 6 is anim 0.
        const int id = static_cast<int>(gid) - 1;
        b[2 + i] = id < our_blocks_ ? block_cell(id) : anim_cell(id - our_blocks_);
        from = comma + 1;
      }
      project.brushes[k] = std::move(b);
    }
  }

  // --- layers --------------------------------------------------------

  // Layer slots: by name when every layer is "layer N" with distinct N and
  // one of them 0 (as to-tmx names them), else in drawing order.
  std::vector<int> layer_slots() const {
    // Returns one slot for each layer, in document order. Layers named "layer 0" and "layer 2" get
    // slots 0 and 2. "layer 1" and "layer 2" without a 0 get 0 and 1, since slot 0 must be filled.
    std::vector<int> slots;
    bool by_name = true, has_zero = false;
    std::array<bool, kLayerCount> used{};
    for (const TiledLayerInfo& l : doc_.layers) {
      int n = -1;
      if (l.name.size() == 7 && l.name.rfind("layer ", 0) == 0 && l.name[6] >= '0' &&
          l.name[6] <= '7')
        n = l.name[6] - '0';
      // Tests n for a negative value before it indexes used. A single odd or repeated name turns
      // the naming off for the whole map.
      if (n < 0 || used[n]) by_name = false;
      if (n >= 0) used[n] = true, has_zero = has_zero || n == 0;
      slots.push_back(n);
    }
    if (by_name && has_zero) return slots;
    for (size_t i = 0; i < slots.size(); ++i) slots[i] = static_cast<int>(i);
    return slots;
  }

  void convert_layers() {
    // On an ordinary map, new blocks start at 1, as block 0 is the empty one. On a map of ours
    // they follow the restored ones. make_graphics_and_blocks works out the same base again, and
    // the two must agree.
    next_block_ = ours_ ? our_blocks_ : 1;
    next_anim_ = ours_ ? our_anims_ : 0;
    const std::vector<int> slots = layer_slots();
    const size_t cells = layer_cell_count();
    std::vector<uint32_t> gids;
    for (size_t i = 0; i < doc_.layers.size(); ++i) {
      std::string problem;
      if (!source_.layer_gids(i, gids, problem)) refuse(problem);
      place_in_map(doc_.layers[i], layer_at_[i], gids);
      const int slot = slots[i];
      // A slot that the empty project already filled is used as it is. New layers start as zeros,
      // and the nothrow form gives null on failure, which the next line turns into a refusal.
      if (!project.layers[slot]) project.layers[slot].reset(new (std::nothrow) int16_t[cells]());
      if (!project.layers[slot]) refuse("not enough memory for layer " + std::to_string(slot));
      int16_t* out = project.layers[slot].get();
      uint32_t last_gid = 0;
      int16_t last_cell = 0;
      for (size_t c = 0; c < cells; ++c) {
        // This flag has no meaning on an orthogonal map. Left in, it would make one tile look like
        // two and use up a second block.
        const uint32_t gid = gids[c] & ~kRotatedHex;
        // Neighbouring cells are often equal, so a run of the same GID costs a single lookup. The
        // test for c == 0 forces the first one, as last_gid does not yet stand for a cell.
        if (gid != last_gid || c == 0) {
          last_gid = gid;
          last_cell = cell_for(gid, doc_.layers[i], c);
        }
        out[c] = last_cell;
      }
    }
    // Swapping with an empty vector gives the memory back before pictures are decoded, where
    // clear() would keep it.
    std::vector<uint32_t>().swap(gids);
    project.current_layer = 0;
  }

  // A layer's GIDs (its own width x height) as the map's cells: at its
  // offset, empty around it.
  void place_in_map(const TiledLayerInfo& layer, std::pair<int, int> at,
                    std::vector<uint32_t>& gids) const {
    // A layer as large as the map can only be at offset 0, 0, since check_geometry refused any
    // that reach outside, so its GIDs are already in place.
    if (layer.width == doc_.width && layer.height == doc_.height) return;
    std::vector<uint32_t> cells(layer_cell_count(), 0);
    // Copies row by row into the larger grid. For an offset of 2, 1 on a map 10 wide, the layer's
    // first row lands at cell 1 * 10 + 2 = 12.
    for (int y = 0; y < layer.height; ++y)
      std::copy_n(gids.begin() + static_cast<ptrdiff_t>(y) * layer.width, layer.width,
                  cells.begin() + (static_cast<ptrdiff_t>(y) + at.second) * doc_.width + at.first);
    gids.swap(cells);
  }

  static std::string number_text(double v) {
    // "%g" drops needless zeros, so a message says 40.5 or 32, where std::to_string would say
    // 40.500000 or 32.000000.
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
  }

  TileKey key_of(uint32_t gid) const {
    // The tileset is looked up by the GID without its flag bits, which would otherwise make it far
    // larger than any tile's. Of the flags, the key keeps the flips alone.
    const uint32_t plain = gid & ~kGidFlags;
    const TiledTilesetInfo* set = tileset_of(doc_, plain);
    if (!set) return {nullptr, 0, 0};
    return {set, static_cast<int>(plain - set->first_gid), gid & kFlipFlags};
  }

  // The cell value for a GID of a layer, finding or making its block or
  // anim the first time it is met.
  int16_t cell_for(uint32_t gid, const TiledLayerInfo& layer, size_t at) {
    // Tile number 0 is an empty cell, even with flip bits set.
    if ((gid & ~kGidFlags) == 0) return 0;
    // The GID is taken with its flips, so a tile and its mirror image are two entries, with a
    // block or anim each.
    if (const auto it = cell_of_gid_.find(gid); it != cell_of_gid_.end()) return it->second;
    const std::string where = "layer " + quoted(layer.name) + ": GID " + std::to_string(gid) +
                              " at (" + std::to_string(at % doc_.width) + ", " +
                              std::to_string(at / doc_.width) + ")";
    const TileKey key = key_of(gid);
    // The test for null must come first, since tile_count uses the tileset. An id past the last
    // tile is refused here, and tile_picture relies on that.
    if (!key.set || key.id >= tile_count(*key.set)) refuse(where + " is no tile of any tileset");
    int16_t cell;
    // An unflipped tile of ours goes straight back to its old number. A flipped one has no such
    // block, so it takes the paths below and gets a new block or anim.
    if (ours_ && key.set == blocks_set_ && key.flips == 0 && key.id < our_blocks_ + our_anims_) {
      cell = key.id < our_blocks_ ? block_cell(key.id) : anim_cell(key.id - our_blocks_);
    } else if (animated(key)) {
      if (next_anim_ >= kMaxAnims)
        refuse("more than 2,048 animated tiles: cells name at most 2,048 anims");
      // Only the number is given out here. make_new_blocks_and_anims makes the anims in the order
      // of new_anims_, which is what makes this number come true.
      cell = anim_cell(next_anim_++);
      new_anims_.push_back(gid);
    } else {
      // Blocks for still tiles are numbered during the layers, those for animation frames not
      // until afterwards. Frames therefore take no numbers from the range that cells can name, and
      // this limit need not hold for them.
      const int block = block_for(gid, where);
      if (block > kMaxCellBlock)
        refuse(
            "more than 1,024 distinct tiles in the layers (block 0, the empty one, among "
            "them): cells name at most 1,024 blocks");
      cell = block_cell(block);
    }
    cell_of_gid_[gid] = cell;
    return cell;
  }

  bool animated(const TileKey& key) const {
    const auto it = key.set->tiles.find(key.id);
    return it != key.set->tiles.end() && !it->second.animation.empty();
  }

  // The block showing a tile (flips included), made the first time.
  int block_for(uint32_t gid, const std::string& where) {
    // Kept apart from cell_of_gid_ because an animated tile stands for an anim in a cell, yet can
    // also be a frame, often of its own animation, where it needs a still block.
    if (const auto it = block_of_gid_.find(gid); it != block_of_gid_.end()) return it->second;
    const TileKey key = key_of(gid);
    check_tile_size(*key.set);
    // A diagonal flip swaps width and height, so a tile that is not square would no longer fit its
    // block.
    if ((key.flips & kFlipDiagonal) && doc_.tile_width != doc_.tile_height)
      refuse(where + ": a rotated tile, which needs square tiles");
    // The number and the place in new_blocks_ go up together, which lets make_graphics_and_blocks
    // find the number again from the place.
    const int block = next_block_++;
    block_of_gid_[gid] = block;
    new_blocks_.push_back(gid);
    return block;
  }

  void check_tile_size(const TiledTilesetInfo& set) {
    if (set.tile_width != doc_.tile_width || set.tile_height != doc_.tile_height)
      refuse(set.where + ": tiles of " + std::to_string(set.tile_width) + " x " +
             std::to_string(set.tile_height) + " pixels, the map's are " +
             std::to_string(doc_.tile_width) + " x " + std::to_string(doc_.tile_height));
  }

  // --- tile pictures -------------------------------------------------

  // A tileset's picture (for an image collection, tile `tile`'s own).
  std::string picture_path(const TiledTilesetInfo& set, int tile = -1) const {
    // With one picture for the whole tileset the tile does not matter, which is why it may be left
    // out. An image collection needs it, and a tile missing from the collection is refused.
    if (!set.image.empty()) return set.image;
    const auto it = set.tiles.find(tile);
    const std::string path = it == set.tiles.end() ? std::string() : it->second.image;
    if (path.empty()) refuse(set.where + ": tile " + std::to_string(tile) + " has no picture");
    return path;
  }

  struct PictureSize {
    int width = 0, height = 0;
  };

  // A picture's size, from its header: counting a tileset's tiles needs no
  // pixels, and the pictures are decoded only to cut the tiles in use.
  PictureSize size_of(const TiledTilesetInfo& set, int tile = -1) {
    return size_at(set, picture_path(set, tile));
  }
  PictureSize size_at(const TiledTilesetInfo& set, const std::string& path) {
    // The entry is made first and filled in place. If the header cannot be read it is taken out
    // again, so that a size of 0 x 0 is not later returned as known.
    auto [it, fresh] = sizes_.try_emplace(path);
    if (fresh) {
      std::string problem;
      if (!read_picture_size(path, it->second.width, it->second.height, problem)) {
        sizes_.erase(it);
        refuse(set.where + ": " + path + ": " + problem);
      }
    }
    return it->second;
  }

  // A picture decoded whole, with the tileset's transparent colour applied;
  // the caller lets it go once its tiles are cut.
  RgbaPicture decoded(const TiledTilesetInfo& set, const std::string& path) {
    RgbaPicture pic;
    std::string problem;
    if (!read_picture(path, pic, problem)) refuse(set.where + ": " + path + ": " + problem);
    // Tile counts and positions come from the size kept in sizes_. Pixels of another size would
    // make the cuts fall in the wrong place or outside the picture, so a difference is refused.
    const PictureSize size = size_at(set, path);
    if (size.width != pic.width || size.height != pic.height)
      refuse(set.where + ": " + path + ": the picture changed while it was read");
    if (set.has_transparent) make_colour_transparent(pic, set.transparent);
    return pic;
  }

  int columns_of(const TiledTilesetInfo& set) {
    const PictureSize pic = size_of(set);
    // The last tile has no spacing after it, so one spacing is added before the division. Four
    // tiles of 32 with spacing 2 and margin 1 make a picture 136 wide: (136 - 2 + 2) / 34 = 4.
    const int step = set.tile_width + set.spacing;
    return step > 0 ? std::max(0, (pic.width - 2 * set.margin + set.spacing) / step) : 0;
  }

  int tile_count(const TiledTilesetInfo& set) {
    // The ids of an image collection may have gaps, so this is the highest id plus 1 and not the
    // number of pictures. An id in a gap is refused by picture_path.
    if (set.image.empty()) return set.tiles.empty() ? 0 : set.tiles.rbegin()->first + 1;
    const PictureSize pic = size_of(set);
    const int step = set.tile_height + set.spacing;
    const int rows = step > 0 ? std::max(0, (pic.height - 2 * set.margin + set.spacing) / step) : 0;
    return columns_of(set) * rows;
  }

  // The tile a key shows, cut out of `pic`, its tileset's picture (or for an
  // image collection the tile's own).
  std::vector<uint32_t> tile_picture(const RgbaPicture& pic, const TileKey& key) {
    const TiledTilesetInfo& set = *key.set;
    const int w = doc_.tile_width, h = doc_.tile_height;
    // In an image collection, pictures can differ in size, so each is checked against the map's
    // tiles itself.
    if (set.image.empty()) {
      if (pic.width != w || pic.height != h)
        refuse(set.where + ": tile " + std::to_string(key.id) + " is " + std::to_string(pic.width) +
               " x " + std::to_string(pic.height) + " pixels, the map's tiles " +
               std::to_string(w) + " x " + std::to_string(h));
      return cut_tile(pic, 0, 0, w, h, key.flips);
    }
    const int columns = columns_of(set);
    // Columns cannot be 0 here, since the id was checked to be below tile_count. The map's tile
    // size serves for the tileset's, which check_tile_size found equal. In 4 columns of 32 x 32
    // tiles with margin 1 and spacing 2, tile 5 starts at 1 + 1 * 34 = 35 both ways.
    const int x = set.margin + key.id % columns * (w + set.spacing);
    const int y = set.margin + key.id / columns * (h + set.spacing);
    return cut_tile(pic, x, y, w, h, key.flips);
  }

  // The pictures of the new blocks, in block order. Each picture is decoded
  // once, all its tiles cut, and let go before the next is decoded, so that
  // no more than one is held whole at a time.
  std::vector<std::vector<uint32_t>> new_block_pictures() {
    // Grouped by tileset as well as by path, because two tilesets can share a picture and differ
    // in their transparent colour. The lists hold places in new_blocks_, so the results return to
    // block order.
    std::map<std::pair<const TiledTilesetInfo*, std::string>, std::vector<size_t>> by_picture;
    for (size_t i = 0; i < new_blocks_.size(); ++i) {
      const TileKey key = key_of(new_blocks_[i]);
      by_picture[{key.set, picture_path(*key.set, key.id)}].push_back(i);
    }
    std::vector<std::vector<uint32_t>> pictures(new_blocks_.size());
    for (const auto& [which, blocks] : by_picture) {
      const RgbaPicture pic = decoded(*which.first, which.second);
      for (const size_t i : blocks) pictures[i] = tile_picture(pic, key_of(new_blocks_[i]));
    }
    return pictures;
  }

  static Rgb8 rgb_of(uint32_t p) {
    // Pixels are 0xAARRGGBB, and the casts keep the low byte of each shift.
    return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)};
  }
  static bool drawn(uint32_t p) { return (p >> 24) >= kOpaqueAlpha; }

  // The colour map entry of a colour (a depth-8 graphics picture that lost
  // its palette): the first exact one, else the nearest.
  uint8_t colour_map_index(uint32_t p) const {
    const Rgb8 c = rgb_of(p);
    // The distance is the sum of the squared differences. The strict comparison lets the lowest
    // entry win a tie, and a distance of 0 ends the loop.
    int best = 0, best_d = INT32_MAX;
    for (int i = 0; i < 256 && best_d > 0; ++i) {
      const uint8_t* e = project.colour_map.get() + 3 * i;
      const int d =
          (e[0] - c.r) * (e[0] - c.r) + (e[1] - c.g) * (e[1] - c.g) + (e[2] - c.b) * (e[2] - c.b);
      if (d < best_d) best = i, best_d = d;
    }
    return static_cast<uint8_t>(best);
  }

  // --- new blocks and anims ------------------------------------------

  void make_new_blocks_and_anims() {
    // Every animated tile's frames become blocks (flipped as the cell is).
    struct PendingAnim {
      // A block number: the first frame's, until a tile with user fields gets a block of its own.
      int reference;
      // One less than the ticks that a frame entry lasts.
      int delay;
      std::vector<int> frames;
      BlockRecord own_fields{};
      bool has_own_fields = false;
    };
    std::vector<PendingAnim> anims;
    int64_t frame_entries = 0;
    for (const uint32_t gid : new_anims_) {
      const TileKey key = key_of(gid);
      // The entry exists, since new_anims_ holds only GIDs that animated() has accepted.
      const TiledTileInfo& tile = key.set->tiles.at(key.id);
      const std::string where = key.set->where + " tile " + std::to_string(key.id);
      std::vector<int> ticks;
      std::vector<int> blocks;
      for (const TiledAnimFrame& f : tile.animation) {
        if (f.tile_id < 0 || f.tile_id >= tile_count(*key.set))
          refuse(where + ": animation frame tile " + std::to_string(f.tile_id) +
                 " is not in the tileset");
        const uint32_t frame_gid =
            (key.set->first_gid + static_cast<uint32_t>(f.tile_id)) | key.flips;
        // The GID is looked up again because a tileset can have more tiles than there are GIDs
        // before the next tileset starts. Such a frame would silently show a tile of the other
        // one.
        const TileKey frame = key_of(frame_gid);
        if (frame.set != key.set || frame.id != f.tile_id)
          refuse(where + ": animation frame tile " + std::to_string(f.tile_id) +
                 " has no GID of its own in the map");
        blocks.push_back(block_for(frame_gid, where));
        // Durations run to 2^31 ms (24 days): 60 ticks a second in 64 bits.
        const int64_t ms = std::max(f.duration_ms, 0);
        // Rounded to the nearest tick, but at least 1: 100 ms gives 6500 / 1000 = 6, and 1 ms
        // gives 0 and is raised to 1.
        ticks.push_back(static_cast<int>(std::max<int64_t>(1, (ms * 60 + 500) / 1000)));
      }
      // One step that divides every frame's ticks; each frame is repeated
      // for its share.
      int common = 0;
      // Starting from 0 works because gcd(0, t) is t. Frames of 100 and 250 ms are 6 and 15 ticks,
      // with 3 in common.
      for (const int t : ticks) common = std::gcd(common, t);
      int step = 1;
      // The largest divisor of up to 100, so that the delay stays within 99. For 3 the step is 3,
      // and the frames of 6 and 15 ticks are repeated 2 and 5 times. For 150 it is 75. The loop
      // ends at 1 at the latest.
      for (int d = std::min(common, kMaxDelayTicks); d >= 1; --d)
        if (common % d == 0) {
          step = d;
          break;
        }
      // Every step is one frame entry of 4 bytes in the 64 KB anim area:
      // more than it holds in all is refused before any is made.
      for (const int t : ticks) frame_entries += t / step;
      if (frame_entries > kMaxFrameEntries)
        refuse(std::string("the anims do not fit the map file: ") + kAnimAreaFullText + " (" +
               where + " and the animations before it take more than its " +
               std::to_string(kMaxFrameEntries) + " frame steps of 1/60 s)");
      // There is a first frame, as animated() requires one.
      PendingAnim a{blocks[0], step - 1, {}, {}, false};
      for (size_t i = 0; i < blocks.size(); ++i)
        a.frames.insert(a.frames.end(), static_cast<size_t>(ticks[i] / step), blocks[i]);
      a.has_own_fields = apply_user_fields(tile.properties, where, a.own_fields);
      anims.push_back(std::move(a));
    }
    // next_block_ already counts the old blocks, still tiles and frames. The reference blocks come
    // on top, and the sum is tested before any of them is stored.
    int needed = next_block_;
    for (const PendingAnim& a : anims) needed += a.has_own_fields;
    if (needed > kMaxBlocks)
      refuse(std::to_string(needed) + " block structures needed: a map holds at most 2,048");

    // Must run before the loop below, which reads the first frames' records and takes
    // project.block_count as the next free number.
    make_graphics_and_blocks();

    // An animated tile with user fields of its own gets a reference block
    // of its own: the first frame's graphics with those fields.
    for (PendingAnim& a : anims) {
      if (!a.has_own_fields) continue;
      BlockRecord r = block_record(a.reference);
      const BlockRecord& f = a.own_fields;
      // All eight fields are taken over, so one that the tile does not name becomes 0 and does not
      // keep the first frame's value. The graphics offsets stay those of the first frame.
      r.user1 = f.user1, r.user2 = f.user2, r.user3 = f.user3, r.user4 = f.user4;
      r.user5 = f.user5, r.user6 = f.user6, r.user7 = f.user7, r.flags = f.flags;
      store_block_record(project.block_count, r);
      a.reference = project.block_count++;
    }
    LayersAside aside;
    // A looping anim for each tile, added in the order in which cell_for numbered them.
    for (const PendingAnim& a : anims) add_anim(kAnimLoopF, a.delay, 0, a.reference, a.frames);
    project.current_anim = -1;
  }

  void make_graphics_and_blocks() {
    // With nothing to make, the block count and the colour map stay as they are.
    if (new_blocks_.empty()) return;
    const int depth = project.map_depth, bpp = bytes_per_pixel(depth);
    const int w = doc_.tile_width, h = doc_.tile_height;
    // Held for all new blocks at once because the pixels are gone through twice at depth 8: once
    // to collect the colours, once to store them.
    const std::vector<std::vector<uint32_t>> pictures = new_block_pictures();

    PaletteMaker palette;
    if (depth == 8) {
      // Pixels that count as holes add no colour, so they take no palette entries. Every drawn
      // colour has to be in before make, as index_of below answers from the finished palette.
      for (const auto& pic : pictures)
        for (const uint32_t p : pic)
          if (drawn(p)) palette.add(rgb_of(p));
      palette.make(project.colour_map.get());
      colour_map_to_palette(project.colour_map.get());
    }

    // Graphics with the same bytes are stored once; the empty graphic
    // (all zero) is the background of every tile with holes.
    std::unordered_map<std::string, int> graphic_of;
    const size_t size = static_cast<size_t>(graphic_size());
    // Graphics already in the store are entered first, so a new tile with the same bytes reuses
    // one. Of several equal ones, the lowest number is kept.
    for (int g = 0; g < project.graphic_count; ++g)
      graphic_of.try_emplace(
          std::string(reinterpret_cast<const char*>(project.graphics.get() + g * size), size), g);
    const std::string zeros(size, '\0');
    // Returns the number of the graphic with these bytes, adding it if it is new. The capacity is
    // tested only when a new one is needed, so a full store still serves repeats.
    const auto store = [&](const std::string& bytes) {
      if (const auto it = graphic_of.find(bytes); it != graphic_of.end()) return it->second;
      if (project.graphic_count >= graphics_capacity())
        refuse("more graphics than the store holds: at most " +
               std::to_string(graphics_capacity()) + " of " + std::to_string(w) + " x " +
               std::to_string(h) + " pixels at depth " + std::to_string(depth));
      const int g = project.graphic_count++;
      std::memcpy(project.graphics.get() + g * size, bytes.data(), size);
      graphic_of.emplace(bytes, g);
      return g;
    };

    std::string bytes(size, '\0');
    for (size_t i = 0; i < new_blocks_.size(); ++i) {
      const std::vector<uint32_t>& pic = pictures[i];
      const bool holes = std::any_of(pic.begin(), pic.end(), [](uint32_t p) { return !drawn(p); });
      for (int k = 0; k < w * h; ++k) {
        auto* px = reinterpret_cast<uint8_t*>(bytes.data()) + k * bpp;
        // In a tile with holes, a drawn pixel must stay distinct from a transparent one, hence the
        // separate call for opaque colours there. A tile without holes goes into the background
        // and takes the plain colour.
        if (!drawn(pic[k]))
          store_transparent(depth, px);
        else if (depth == 8)
          px[0] = palette.index_of(rgb_of(pic[k]));
        else if (holes)
          store_opaque_colour(depth, rgb_of(pic[k]), px);
        else
          store_colour(depth, rgb_of(pic[k]), px);
      }
      BlockRecord r{};
      const int g = store(bytes);
      // A full tile is a background alone. One with holes lies in the first foreground over the
      // empty graphic, so that layers beneath can show through.
      if (holes) {
        r.bg_offset = store(zeros) * static_cast<int32_t>(size);
        r.fg1_offset = g * static_cast<int32_t>(size);
      } else {
        r.bg_offset = g * static_cast<int32_t>(size);
      }
      const TileKey key = key_of(new_blocks_[i]);
      // Still tiles and frames take their user fields from the tile itself, whichever way it is
      // flipped.
      if (const auto it = key.set->tiles.find(key.id); it != key.set->tiles.end())
        apply_user_fields(it->second.properties, key.set->where + " tile " + std::to_string(key.id),
                          r);
      // The same number that block_for returned for this GID, and which cells and anims already
      // hold.
      const int block = (ours_ ? our_blocks_ : 1) + static_cast<int>(i);
      store_block_record(block, r);
    }
    project.block_count = static_cast<int16_t>((ours_ ? our_blocks_ : 1) + new_blocks_.size());
  }

  // --- author text ---------------------------------------------------

  void take_author_text() {
    static constexpr const char* kNames[] = {"author", "info1", "info2", "info3"};
    // In the same order as kNames: the index f ties name, text and field together.
    char* const fields[] = {project.author_name, project.project_info_1, project.project_info_2,
                            project.project_info_3};
    std::array<std::string, 4> texts;
    std::array<bool, 4> named{};
    for (int f = 0; f < 4; ++f)
      if (const TiledValue* v = find_value(doc_.properties, kNames[f])) {
        texts[f] = v->value;
        named[f] = true;
      }
    // On an ordinary map, other properties fill the fields still free, as "name: value", in
    // document order until the four are used. A map of ours has settings such as depth among its
    // properties, which are not text for the author.
    if (!ours_) {
      size_t next = 0;
      for (const TiledValue& v : doc_.properties) {
        if (std::find(std::begin(kNames), std::end(kNames), v.name) != std::end(kNames)) continue;
        while (next < 4 && named[next]) ++next;
        if (next == 4) break;
        texts[next] = v.name + ": " + v.value;
        named[next++] = true;
      }
    }
    for (int f = 0; f < 4; ++f) {
      // Converted before it is measured, because the limit is in bytes and Latin-1 takes one for
      // each character where UTF-8 may take more.
      std::string bytes = utf8_to_latin1(texts[f]);
      if (bytes.size() > kAuthorFieldLen) {
        notes_.push_back(std::string("author text ") + kNames[f] + " cut to 64 characters");
        bytes.resize(kAuthorFieldLen);
      }
      // Clears the terminator's byte too, so a text of full length still ends in a zero, and a
      // field without text becomes empty.
      std::memset(fields[f], 0, kAuthorFieldLen + 1);
      std::memcpy(fields[f], bytes.data(), bytes.size());
    }
  }

  TiledSource& source_;
  const TiledDocument& doc_;
  int depth_arg_;
  std::vector<std::string> notes_;

  bool ours_ = false;
  const TiledTilesetInfo* blocks_set_ = nullptr;
  const TiledTilesetInfo* graphics_set_ = nullptr;
  int our_blocks_ = 0, our_anims_ = 0;

  // The next free numbers. They run ahead of the project's own counts until
  // make_new_blocks_and_anims catches up.
  int next_block_ = 1, next_anim_ = 0;
  // Both maps are keyed by the GID with its flip bits.
  std::unordered_map<uint32_t, int16_t> cell_of_gid_;
  std::unordered_map<uint32_t, int> block_of_gid_;
  std::vector<uint32_t> new_blocks_;  // GIDs of blocks made of pictures, in block order
  std::vector<uint32_t> new_anims_;   // GIDs of animated tiles, in anim order
  std::map<std::string, PictureSize> sizes_;  // of each picture read, by its path
  std::vector<std::pair<int, int>> layer_at_;  // each layer's offset in cells
};

}  // namespace

// True when the project holds the converted map; notes is set only then. On false, problem gives
// the reason, except when the outputs clash: then outputs_clash, if given, is set. A null out
// skips that test.
bool convert_tiled_map(const std::string& in, int depth, std::vector<std::string>& notes,
                       std::string& problem, const std::string* out, bool* outputs_clash) {
  // Whatever a library throws on a hostile document (an exception of the
  // JSON reader, a stream, memory) becomes the refusal of that document.
  try {
    std::unique_ptr<TiledSource> source = TiledSource::open(in, problem);
    if (!source) return false;
    // Tested before the build, while the project is still untouched.
    if (out && !from_tmx_outputs_apart(in, source->document(), *out)) {
      if (outputs_clash) *outputs_clash = true;
      return false;
    }
    Converter converter(*source, depth);
    converter.build();
    notes = converter.notes();
    return true;
  } catch (const Refused& r) {
    problem = r.reason;
  } catch (const std::bad_alloc&) {
    problem = "out of memory";
  } catch (const std::exception& e) {
    problem = std::string("cannot be read: ") + e.what();
  } catch (...) {
    problem = "cannot be read";
  }
  return false;
}

int run_from_tmx(const std::string& in, const std::string& out, int depth) {
  // The name needs a byte for its terminator, so one as long as the field is refused. The strcpy
  // below depends on this.
  if (out.size() >= sizeof project.map_file_name) return input_problem(out, "file name too long");
  std::string problem;
  std::vector<std::string> notes;
  bool outputs_clash = false;
  // A clash leaves no reason in problem, so only the exit code is returned for it.
  if (!convert_tiled_map(in, depth, notes, problem, &out, &outputs_clash))
    return outputs_clash ? kExitBadInput : input_problem(in, problem);
  for (const std::string& note : notes) std::fprintf(stderr, "%s: %s\n", in.c_str(), note.c_str());
  // Set after the conversion, which resets the project, and before save_map.
  std::strcpy(project.map_file_name, out.c_str());
  switch (save_map()) {
    case SaveResult::kSaved:
      return kExitOk;
    case SaveResult::kNothingToSave:
      return input_problem(out, nothing_to_save_alert().text[0]);
    // Leaves the switch for the common ending below, which reports the project's error code.
    case SaveResult::kFailed:
      break;
  }
  return input_problem(out, error_message(project.error_code));
}
