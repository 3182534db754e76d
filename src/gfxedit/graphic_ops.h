// The pixel operations of the graphic editor as plain functions over one
// graphic's bytes: storing and reading a colour value, clearing, flips, the
// quarter turn and the wrap-around shifts. No input, no drawing.
//
// A graphic is width x height pixels, row by row from the top, each row left
// to right, each pixel bytes_per_pixel bytes with the colour value's most
// significant byte first.
#pragma once

#include <cstdint>
#include <optional>

struct GraphicPixels {
  uint8_t* bytes;
  int width;
  int height;
  int bytes_per_pixel;

  uint8_t* pixel(int x, int y) const { return bytes + (y * width + x) * bytes_per_pixel; }
  int row_bytes() const { return width * bytes_per_pixel; }
  int size() const { return row_bytes() * height; }
};

// Graphic n of the project's store (0 .. graphic_count - 1), or nothing when
// there is no store, no block size, or n does not name a graphic lying wholly
// inside the store.
std::optional<GraphicPixels> project_graphic(int n);

// One pixel's bytes joined into a number, the first most significant, and
// the number's low bytes_per_pixel bytes written back in that order.
uint32_t load_pixel(const uint8_t* pixel, int bytes_per_pixel);
void store_pixel(uint8_t* pixel, int bytes_per_pixel, uint32_t value);

// A colour value of `depth` (a palette index at depth 8, else as makecol
// makes it) in the store's fixed layout, and back: 0RRRRRGGGGGBBBBB at 15,
// RRRRRGGGGGGBBBBB at 16, red, green, blue bytes at 24, and a zero byte
// before them at 32. It goes through the colour's components, so the store
// holds that layout whatever channel order the screen's pixels have.
uint32_t stored_value(int depth, int32_t colour);
int32_t colour_of_stored(int depth, uint32_t value);

// Every pixel set to the stored value.
void fill_graphic(const GraphicPixels& g, uint32_t value);

// Mirror images: columns x and width - 1 - x swap places (the middle column
// of an odd width stays), or rows y and height - 1 - y.
void flip_horizontal(const GraphicPixels& g);
void flip_vertical(const GraphicPixels& g);

// A quarter turn of a square graphic: the new pixel at (x, y) is the old one
// at (N - 1 - y, x), which shows on the screen as a turn anticlockwise.
// Returns false, changing nothing, when the graphic is not square.
bool rotate_quarter(const GraphicPixels& g);

// One pixel or one row along, the pixel or row pushed off one edge coming
// back in at the other. The vertical shifts need a buffer of one row; when it
// cannot be had they change nothing and return false.
void shift_left(const GraphicPixels& g);
void shift_right(const GraphicPixels& g);
bool shift_up(const GraphicPixels& g);
bool shift_down(const GraphicPixels& g);
