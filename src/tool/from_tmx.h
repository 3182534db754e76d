// zorwick-tool from-tmx: an orthogonal map of the Tiled editor (TMX or
// JSON) as a map file, written by the editor's own writer (the file OUT was
// is kept under its backup name, as when the editor saves).
//
// A map that to-tmx or to-json wrote (its "blocks" tileset names each
// block's graphics, and its "graphics" tileset holds the raw graphics) comes
// back as the same map: header, editor settings, colour map, graphics, block
// structures, anims, layers, brushes and author text. Anything else becomes
// a new map:
//   - GID 0 is block 0, an empty block on the empty graphic 0;
//   - each distinct tile a layer uses (a flipped or rotated tile counts as a
//     tile of its own, its picture flipped as Tiled draws it) becomes a
//     block structure in order of first use: an opaque tile as its
//     background, a tile with transparent pixels (alpha below 128, or
//     Tiled's transparent colour) as foreground 1 over the empty graphic,
//     so that it draws as Tiled draws it on black and keeps its holes;
//   - a tile with an animation becomes an anim, LOOPF, its frames' blocks
//     in order, each repeated so that every frame lasts its duration in
//     ticks of 1/60 s (the delay is the largest step, at most 100 ticks,
//     that divides them all), its reference block the first frame's;
//   - tile properties user1..user7 and flags fill the block's fields;
//   - tile layers become layers 0..7 in drawing order, or by their names
//     when all are called "layer N" (N 0..7, one of them 0);
//   - map properties author, info1, info2 and info3 become the author text;
//     other properties fill the fields those names leave, as "name: value".
// Graphics are made at `depth` (8, 15, 16, 24 or 32; 16 when 0); at depth 8
// the colour map holds the tiles' colours (median cut when they are more
// than 255). A map that to-tmx wrote is converted at its own depth.
//
// Refused, with the reason and exit status 1 and nothing written: a map
// that is not orthogonal, infinite, larger than 8000 x 8000, with tiles
// outside 8..128 pixels or a used tileset of other tile sizes, more than 8
// tile layers, more distinct tiles than 1,024 blocks (block 0 among them) or
// 2,048 anims, more graphics than the 4 MB store holds, animations beyond
// the 64 KB anim area, rotated tiles that are not square, a user field
// beyond its width, a GID of no tileset, layer data that cannot be read,
// and tileset pictures that are not PNG or BMP. So is a document that could
// not be read safely: a map, tileset or picture that is not a regular file
// (a folder, pipe or device), larger than its kind can be (1 GB for a map,
// 64 MB for a tileset file), JSON nested more than 144 deep, a number that
// does not fit where it goes (it is never cut down to fit), a margin or
// spacing past 16384, animations longer than the anim area holds, CSV data
// with an empty field, bytes after the end of compressed data, and a
// picture whose header the picture check refuses.
#pragma once

#include <string>
#include <vector>

inline constexpr int kDefaultFromTmxDepth = 16;

int run_from_tmx(const std::string& in, const std::string& out, int depth);

// The conversion alone: builds the map in the project from the Tiled map
// `in` and writes nothing. False with `problem` (the reason run_from_tmx
// shows); `notes` gets what was left out or cut. Given `out`, the map file
// to be written, a conversion whose inputs include that file stops before
// building anything (the refusal already told) and sets *outputs_clash.
bool convert_tiled_map(const std::string& in, int depth, std::vector<std::string>& notes,
                       std::string& problem, const std::string* out = nullptr,
                       bool* outputs_clash = nullptr);
