// Graphics pixels as the graphics store keeps them at each depth, to and
// from 8-bit red, green and blue, for the tool's Tiled conversions: the raw
// graphics go out as a picture and come back byte for byte, and the
// pictures of a Tiled map's tiles become graphics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

struct Rgb8 {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb8&) const = default;
  auto operator<=>(const Rgb8&) const = default;
};

// A stored true-colour pixel (depth 15, 16, 24 or 32) as red, green, blue:
// each field shifted up to 8 bits as drawing does (5 bits << 3, 6 bits << 2),
// so that store_colour gives the same bytes back. What takes no part in the
// colour (bit 15 at depth 15, the first byte at 32) is left out.
Rgb8 stored_colour(int depth, const uint8_t* px);

// The stored bytes nearest to a colour (depth 32: first byte 0).
void store_colour(int depth, Rgb8 c, uint8_t* px);

// The same, but never the transparent colour: an opaque pixel that would
// come out as it (bright pink) gets the next blue down instead, so that it
// stays opaque in a foreground.
void store_opaque_colour(int depth, Rgb8 c, uint8_t* px);

// The transparent colour's stored bytes, and whether a pixel is it
// (depth 15 without bit 15, depth 32 whatever its first byte).
void store_transparent(int depth, uint8_t* px);
bool stored_is_transparent(int depth, const uint8_t* px);

// A colour map for depth-8 graphics made of pictures: entry 0 black (the
// transparent index, and the colour of the empty graphic), entry 255 white
// (the editor's paper), entries 1..254 the pictures' colours; when they have
// more, median cut picks 254 that stand for them, weighted by how many
// pixels use each.
class PaletteMaker {
 public:
  void add(Rgb8 c, uint64_t pixels = 1);
  // Builds the colour map (768 bytes, red, green, blue per entry).
  void make(uint8_t* colour_map);
  // The index of an opaque colour, 1..255: its own entry, or the nearest.
  uint8_t index_of(Rgb8 c);
  // Distinct colours added.
  size_t colours() const { return counts_.size(); }

 private:
  std::map<Rgb8, uint64_t> counts_;
  std::vector<Rgb8> entries_;  // entries 1..255
  std::map<Rgb8, uint8_t> chosen_;
};
