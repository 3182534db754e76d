// The one cache of composed block pictures, shared by everything that draws
// many cells at once: the map view, the whole-layer picture, the running
// anims and the overview. A picture is a block structure's background drawn
// opaque with its foregrounds masked over it, in the pixel format of one
// colour depth: since the background covers the whole block, copying the
// picture leaves exactly the pixels that drawing the structure there would
// (draw_block_structure).
//
// Beside each picture the cache keeps what is made from it: the picture
// zoomed out (averaged down to the cell size of a zoom level, box_filter.h),
// each of those dimmed halfway to the paper colour (for the layers shown
// below the current one), and the picture's average colour.
//
// One rule for a structure whose background draws nothing (an offset outside
// the store, a depth that converts nothing): it has no picture, and the
// caller draws the structure itself over what the block's place holds
// (draw_without_picture, which at a zoom or dimmed composes it over colour 0
// first).
//
// Pictures are kept from one use to the next, up to one memory budget, and
// are made again after blocks_or_graphics_changed (model/project.h), which
// every change of the block table or the graphics store calls, and after the
// block size, the project's depth, the pictures' depth, the screen's channel
// order or (where a picture goes through it) the palette changed; what is
// made from them also after the paper colour or, at 8 bits, the palette
// changed. Past the budget, pictures that the running use has not needed
// make room; when every kept picture is in use, the rest of the cells have
// none. The budget counts full-size pictures; the zoomed ones add at most a
// third of it, and the dimmed ones, made only while the layers below are
// shown, as much again as the rest.
#pragma once

#include <allegro.h>

#include <cstddef>
#include <cstdint>

#include "draw/box_filter.h"
#include "draw/view_geometry.h"
#include "model/project.h"

// Bytes of picture pixels kept at most.
inline constexpr size_t kBlockPictureBudget = size_t{32} << 20;

// The largest picture BlockPictures::small_cells holds whole, in bytes.
inline constexpr int kSmallCellBytes = 8;

// Every cell value's picture whole, by the value as uint16, for a variant
// whose pictures are kSmallCellBytes or fewer: the picture's bytes, its
// lines one after the other from the lowest byte; in the narrowest of the
// three tables that holds them (the others null).
struct SmallCells {
  const uint16_t* bytes2 = nullptr;  // pictures of 1 or 2 bytes
  const uint32_t* bytes4 = nullptr;  // of 3 or 4
  const uint64_t* bytes8 = nullptr;  // of 5 to 8
  bool empty() const { return !bytes2 && !bytes4 && !bytes8; }
};

// Which block a cell value shows.
enum class CellBlock {
  kStill,    // as the map view shows it: an anim cell shows its reference block
  kShowing,  // as the running anims show it: an anim cell shows its frame now
};

// Which pictures a use hands out: at a zoom level (kZoomLevels of
// view_geometry.h), and dimmed halfway to the paper colour or not.
struct PictureVariant {
  int zoom_level = 0;
  bool dimmed = false;
};

// One use of the pictures (one map view redraw, one band of the layer
// picture, one tick of the anims), in `depth`, for the current block size.
// Pictures handed out stay valid and unchanged until the use ends. Uses may
// nest; a nested use of another depth gets no pictures.
class BlockPictures {
 public:
  BlockPictures(int depth, CellBlock rule, PictureVariant variant = {});
  ~BlockPictures();
  BlockPictures(const BlockPictures&) = delete;
  BlockPictures& operator=(const BlockPictures&) = delete;

  // The picture of what cell value v shows, or nullptr: then the caller
  // draws the cell with draw_without_picture. A picture is a memory bitmap
  // of its own, of the variant's cell size (zoomed_size of the block size),
  // its lines one after the other in memory.
  BITMAP* of_cell(int16_t v) {
    const Known& k = known_[static_cast<uint16_t>(v)];
    return k.use == use_ ? k.picture : look_up(v);
  }

  // For drawing from several threads at once: the first line of the
  // picture of every cell value (indexed by the value as uint16) that a use
  // of the still rule in this variant has found since nothing the pictures
  // come from changed, null for the rest. The threads only read it; of_cell,
  // from one thread once they are done, finds the rest (and fills them in).
  // Pictures are lines of the variant's cell size, one after the other. Null
  // for the running anims' rule, for a use without pictures, or without
  // memory for the table (65,536 pointers a variant, made when first asked
  // for).
  const uint8_t* const* known_lines() const;
  // For the same drawing, in a variant whose pictures are kSmallCellBytes
  // or fewer (cells of a pixel or two, zoomed out): every cell value's
  // picture, a value whose structure has none holding what
  // draw_without_picture draws. Made from this thread for all 65,536 values
  // when first asked for, and kept while nothing the pictures come from
  // changes. Empty for other variants and as known_lines is null.
  SmallCells small_cells();

  // Draws what cell value v shows in this use's variant at (x, y) of `dest`
  // without a picture, for a cell of_cell gave none: at block size and not
  // dimmed the structure itself (draw_block_structure_held, over what the
  // place holds); otherwise the structure composed over colour 0 at block
  // size, then averaged down and dimmed as the variant says. For callers
  // that hold `screen`.
  void draw_without_picture(int16_t v, BITMAP* dest, int x, int y);

  // The average colour of every pixel of what cell value v shows at block
  // size (composed over colour 0 when its background draws nothing),
  // halfway to the paper colour in a dimmed use.
  Rgb average_of_cell(int16_t v);

  // What one cell value gave in which use: a use's answers, kept where the
  // next cell with that value finds them at once, and where the next use
  // looks first (`entry`, the picture's place in the cache, checked before
  // it is trusted).
  struct Known {
    uint64_t use;
    BITMAP* picture;
    int32_t entry;
  };

 private:
  BITMAP* look_up(int16_t v);

  BlockRecord block_of(int16_t v) const;

  Known* known_;
  uint64_t use_;
  CellBlock rule_;
  PictureVariant variant_;
  int depth_;
  bool usable_;
};

// Frees every picture; the next use makes them again. Call it before Allegro
// is shut down. Does nothing while a use is running.
void release_block_pictures();
