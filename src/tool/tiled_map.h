// zorwick-tool to-tmx and to-json: the open project as an orthogonal map of
// the Tiled editor (format 1.8), in its XML (TMX) or JSON form.
//
// One embedded tileset holds a tile per block structure, drawn as the editor
// draws it (background, then each foreground masked), tile id = block
// number, so a still cell's GID is its block number + 1. Each anim adds one
// tile after the blocks (id block_count + anim number) whose picture is the
// anim's reference block, the picture the editor shows wherever anims do not
// run, and whose animation plays the anim's frames; an anim cell's GID is
// that tile's id + 1. Its animation opens with the reference block for one
// millisecond, then plays the frames: renderers that do not animate (such
// as Tiled's tmxrasterizer) show a tile's first frame, and so show the
// reference block as the editor and `render` do. Both files show the map as
// `render` pictures it; a tile per anim rather than the reference block's own
// tile keeps two anims with one reference block apart, and keeps still cells
// still.
//
// What the pictures cannot hold goes along, so that from-tmx can make the
// same map of the file again: each block tile names its graphics (`bg`,
// `fg1`..`fg3`, graphic numbers; 0 is none for a foreground), each anim tile
// its type, delay, user byte, reference block and frames in stored order;
// a second tileset, "graphics", shows every raw graphic (in the map's own
// colours: at depth 8 a paletted PNG of the colour map, else true colour
// that gives the stored bytes back), and the map's properties hold the
// editor's settings, the colour map and the brushes. No layer uses the
// second tileset, so Tiled draws the map exactly as before.
//
// The layers' cells are written as they are read, a row at a time, so that
// a huge map costs no more memory than the map itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/file_set.h"

// Anim ticks per second assumed for frame durations: one tick per refresh
// of a 60 Hz display, the preview's fastest speed.
inline constexpr int kAnimTicksPerSecond = 60;

struct TiledProperty {
  std::string name;
  std::string type;  // "int" or "string"
  int64_t int_value = 0;
  std::string string_value;  // as the project holds it: bytes read as Latin-1
};

struct TiledFrame {
  int tile_id;
  int duration_ms;
};

struct TiledTile {
  int id;
  std::vector<TiledProperty> properties;
  std::vector<TiledFrame> animation;
};

struct TiledLayer {
  int index;  // the map layer, 0..7, whose cells the layer shows
  std::string name;
};

struct TiledTileset {
  int first_gid = 1;
  std::string name;
  int tile_count = 0, columns = 0;
  std::string image;  // the picture's name, relative to the map file
  int image_width = 0, image_height = 0;
  std::vector<TiledTile> tiles;  // only tiles with properties or an animation
};

struct TiledMap {
  int width = 0, height = 0, tile_width = 0, tile_height = 0;
  // "blocks", the tileset the layers use; then "graphics", the raw graphics.
  std::vector<TiledTileset> tilesets;
  std::vector<TiledLayer> layers;
  std::vector<TiledProperty> properties;
  bool block0_empty = false;  // cells of block 0 as GID 0, nothing drawn
};

// Milliseconds one frame of an anim with this delay lasts.
int anim_frame_duration_ms(int delay);

// The order Tiled plays an anim's frames in, one loop of it: LOOPF and the
// one-shot types forward, LOOPR backward, the ping-pongs there and back
// without repeating the turning frames. Empty for NONE or no frames.
std::vector<int> anim_frame_order(uint8_t type, const std::vector<int>& frames);

// The whole map as Tiled sees it, its pictures named after `beside`'s file
// name ("maps/level.tmx": "level-tiles.png" and "level-graphics.png").
TiledMap make_tiled_map(const std::string& beside, bool block0_empty = false);

// The tileset pictures' paths beside `out`: "maps/level.tmx" ->
// "maps/level-tiles.png", and the raw graphics' "maps/level-graphics.png".
std::string tileset_image_path(const std::string& out);
std::string graphics_image_path(const std::string& out);

// Every file `to-tmx PATH OUT` (or to-json) writes: OUT and the two tileset
// pictures beside it, or with OUT "-" standard output and the pictures in
// the current folder, named after PATH.
std::vector<std::string> tiled_outputs(const std::string& path, const std::string& out);

// Writes the map file as a member of `set` (it takes its name at the set's
// commit), or standard output when `out` is "-", the cells of each layer
// straight from the project. True when it was wholly written.
bool write_tmx(const TiledMap& map, const std::string& out, files::FileSet& set);
bool write_tiled_json(const TiledMap& map, const std::string& out, files::FileSet& set);

// The subcommands: load, write the tileset pictures and the map, as one set
// of files that take their names together once all are complete. OUT "-"
// writes the map to standard output and the picture into the current folder,
// named after FILE ("maps/level.fmp" -> "level-tiles.png"). With
// `block0_empty` the cells of block 0 are GID 0, empty to Tiled, so that
// stacked layers show through them (block 0 stays tile 0 of the tileset).
int run_to_tmx(const std::string& path, const std::string& out, bool block0_empty = false);
int run_to_json(const std::string& path, const std::string& out, bool block0_empty = false);
