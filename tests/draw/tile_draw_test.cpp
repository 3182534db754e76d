/*
 * Checks that graphics and layered blocks drawn from the project's store give the same pixels as a
 * slow reference that converts one pixel at a time. Most tests call `use` first, which rebuilds
 * the global project, the colour depth in force and the global `screen`; they then write stored
 * bytes into a graphic, draw it by its byte offset and compare bitmaps or single pixels. The
 * reference reads the same store and project fields, so the bytes and the depth must be set before
 * either side draws. The remaining tests compare with colours worked out by hand, or change global
 * state between two draws.
 */
#include "draw/tile_draw.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mapkit/map_builder.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"

namespace {

constexpr int kDepths[] = {8, 15, 16, 24, 32};

// Stored form of a transparent pixel, first byte first; at 32 bits with a
// spare first byte that is not 0, since it carries no colour.
std::vector<uint8_t> stored_transparent(int depth) {
  return map_builder::stored_transparent_pixel(depth, 0x5A);
}

// A project with a zeroed graphics store, its pixels in `depth`, and `screen`
// a memory bitmap of `screen_depth` bits (the colour depth in force).
class TileDraw : public ::testing::Test {
 protected:
  // May be called many times within one test, each call starting from an empty project. The colour
  // depth is set before `create_bitmap`, which makes its bitmap at the depth in force. The palette
  // has a fixed seed, so each run sees the same colours, and its components stay below 64 because
  // Allegro palettes hold 6 bits each.
  void use(int depth, int screen_depth, int bw = 16, int bh = 12) {
    reset_project();
    project.block_width = static_cast<int16_t>(bw);
    project.block_height = static_cast<int16_t>(bh);
    project.map_depth = project.screen_depth = static_cast<int16_t>(depth);
    project.graphics = std::make_unique<uint8_t[]>(kGraphicsStoreSize);
    set_color_depth(screen_depth);
    screen_bmp_.reset(create_bitmap(40, 30));
    ASSERT_TRUE(screen_bmp_);
    screen = screen_bmp_.get();
    PALETTE pal;
    std::mt19937 rng(7);
    for (RGB& e : pal)
      e = {static_cast<unsigned char>(rng() % 64), static_cast<unsigned char>(rng() % 64),
           static_cast<unsigned char>(rng() % 64), 0};
    set_palette(pal);
  }
  void TearDown() override {
    // The global is cleared before the bitmap it points at is released.
    screen = nullptr;
    screen_bmp_.reset();
    reset_project();
  }

  int gsize() const { return graphic_size(); }
  // Gives the address of graphic n for writing its bytes; the drawing functions take the byte
  // offset n * gsize() instead.
  uint8_t* graphic(int n) { return project.graphics.get() + n * gsize(); }

  // Random pixels with about one in five transparent.
  void fill_random(int n, unsigned seed) {
    std::mt19937 rng(seed);
    const auto pink = stored_transparent(project.map_depth);
    const int bpp = bytes_per_pixel(project.map_depth);
    uint8_t* p = graphic(n);
    // Works a whole pixel at a time, so that a transparent one gets its complete stored pattern.
    // Random bytes may form that pattern by chance as well, which does no harm since the reference
    // reads the same bytes.
    for (int i = 0; i < gsize() / bpp; ++i, p += bpp) {
      if (rng() % 5 == 0)
        std::memcpy(p, pink.data(), bpp);
      else
        for (int b = 0; b < bpp; ++b) p[b] = static_cast<uint8_t>(rng());
    }
  }
  // Repeats `px` over the graphic. It must hold exactly one stored pixel at the current depth, or
  // the pattern would not start afresh at each pixel.
  void fill_pixel(int n, const std::vector<uint8_t>& px) {
    for (int i = 0; i < gsize(); ++i) graphic(n)[i] = px[i % px.size()];
  }

  // Owns the bitmap that the global `screen` points at during a test.
  BitmapPtr screen_bmp_;
};

// The plain method: every pixel converted on its own into a fresh bitmap of
// the colour depth in force (putpixel of makecol, or the index straight into
// the line at depth 8), then blit or masked_blit. An 8-bit project on a
// true-colour screen shows each index in its palette colour with index 0 left
// out by masked drawing.
void reference_draw(const uint8_t* src, BITMAP* dest, int x, int y, bool masked) {
  const int bw = project.block_width, bh = project.block_height;
  BITMAP* tmp = create_bitmap(bw, bh);
  // Clipping can be off because px and py stay within the block's own size; the final blit does
  // the cutting at the edges of `dest`.
  set_clip_state(tmp, FALSE);
  const bool wide = bitmap_color_depth(tmp) >= 24;
  for (int py = 0; py < bh; ++py) {
    for (int px = 0; px < bw; ++px) {
      const int hi = src[0];
      // At depth 8 a pixel is one byte, so src[1] is not read: after the last pixel it would lie
      // beyond the graphic.
      const int lo = project.screen_depth == 8 ? 0 : src[1];
      switch (project.screen_depth) {
        case 8:
          // On an 8-bit bitmap index 0 is itself the mask colour, so `masked_blit` leaves it out
          // without a special case.
          if (bitmap_color_depth(tmp) == 8)
            tmp->line[py][px] = src[0];
          else
            putpixel(tmp, px, py,
                     masked && src[0] == 0 ? bitmap_mask_color(tmp)
                                           : makecol(getr8(src[0]), getg8(src[0]), getb8(src[0])));
          src += 1;
          break;
        // The stored transparent pixel stays transparent on a 24- or 32-bit
        // bitmap too, where its 5-bit pink is not that depth's mask colour.
        // (An 8-bit bitmap shows the nearest palette colour of any pixel.)
        case 15:
          // Red is the five bits below the top one, green spans both bytes and blue is the low
          // five bits. The bytes 03 E0 give green (3 << 3 | 7) << 3 = 248 and no red or blue.
          putpixel(tmp, px, py,
                   masked && wide && hi == 0x7C && lo == 0x1F
                       ? bitmap_mask_color(tmp)
                       : makecol((hi & 0xFC) * 2, (((hi & 0x03) << 3) | (lo >> 5)) << 3,
                                 (lo & 0x1F) << 3));
          src += 2;
          break;
        case 16:
          // Green has six bits here, so its shift is 2: the bytes 07 E0 give (7 << 3 | 7) << 2 =
          // 252.
          putpixel(tmp, px, py,
                   masked && wide && hi == 0xF8 && lo == 0x1F
                       ? bitmap_mask_color(tmp)
                       : makecol(hi & 0xF8, (((hi & 0x07) << 3) | (lo >> 5)) << 2,
                                 (lo & 0x1F) << 3));
          src += 2;
          break;
        case 24:
          putpixel(tmp, px, py, makecol(src[0], src[1], src[2]));
          src += 3;
          break;
        case 32:
          // The first byte is the spare one and is skipped; the colour starts at src[1].
          putpixel(tmp, px, py, makecol(src[1], src[2], src[3]));
          src += 4;
          break;
      }
    }
  }
  // This copy also obeys the clipping rectangle of `dest`, so clipped placements need no code of
  // their own here.
  if (masked)
    masked_blit(tmp, dest, 0, 0, x, y, bw, bh);
  else
    blit(tmp, dest, 0, 0, x, y, bw, bh);
  destroy_bitmap(tmp);
}

// A noisy background makes a pixel that was wrongly written, or wrongly left alone, very likely to
// show. The seed is fixed, so repeated fills at one depth and size agree.
void fill_background(BITMAP* b) {
  std::mt19937 rng(99);
  for (int y = 0; y < b->h; ++y)
    for (int x = 0; x < b->w; ++x)
      putpixel(b, x, y, makecol(rng() % 256, rng() % 256, rng() % 256));
}

// Index of the first differing pixel as "x,y", or "" when equal.
std::string first_difference(BITMAP* a, BITMAP* b) {
  // Compares raw pixel values over the whole of `a`, including what lies outside a clipping
  // rectangle. Both bitmaps must therefore have the same depth and size.
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x)
      if (getpixel(a, x, y) != getpixel(b, x, y))
        return std::to_string(x) + "," + std::to_string(y);
  return "";
}

// Copies the pixels but not the clipping rectangle; a caller that needs one sets it again on the
// copy.
BitmapPtr copy_of(BITMAP* b) {
  BitmapPtr c(create_bitmap_ex(bitmap_color_depth(b), b->w, b->h));
  blit(b, c.get(), 0, 0, 0, 0, b->w, b->h);
  return c;
}

using DrawFn = void (*)(int32_t, BITMAP*, int, int);
struct Variant {
  const char* name;
  DrawFn draw;
  bool masked;
};
// `masked` selects the reference to compare with, so a held function must give the same pixels as
// its counterpart without the suffix.
constexpr Variant kVariants[] = {
    {"draw_graphic", draw_graphic, false},
    {"draw_graphic_masked", draw_graphic_masked, true},
    {"draw_graphic_held", draw_graphic_held, false},
    {"draw_graphic_masked_held", draw_graphic_masked_held, true},
};

// Inside, over the top-left corner, over the bottom-right corner, wholly
// outside; each also inside a clipping rectangle narrower than the bitmap.
struct Placement {
  int x, y;
  bool clipped;
};
// Traced for a 16 x 12 graphic on the 40 x 30 screen: at 30,25 ten columns and five rows remain.
// Within the rectangle 2,3 to 33,24, the one at 28,20 keeps six columns and five rows, and the one
// at -3,4 loses its first five columns.
constexpr Placement kPlacements[] = {
    {5, 7, false}, {-5, -3, false}, {30, 25, false}, {-20, -20, false},
    {1, 1, true},  {28, 20, true},  {-3, 4, true},
};

TEST_F(TileDraw, EveryDepthOnEveryScreenDepthMatchesThePlainMethod) {
  struct Size {
    int w, h;
  };
  // The second size has an odd width and more rows than columns, so swapped dimensions or an
  // assumed even row length would show.
  for (Size size : {Size{16, 12}, Size{9, 13}}) {
    for (int depth : kDepths) {
      for (int sdepth : kDepths) {
        use(depth, sdepth, size.w, size.h);
        // The seed differs for each pair of depths. Graphic 3 is used so that the offset is not 0
        // and a draw that ignored it would find only zeroed bytes.
        fill_random(3, depth * 100 + sdepth);
        for (const Variant& v : kVariants) {
          for (const Placement& p : kPlacements) {
            SCOPED_TRACE(std::string(v.name) + " graphics " + std::to_string(depth) +
                         " on screen " + std::to_string(sdepth) + " at " + std::to_string(p.x) +
                         "," + std::to_string(p.y) + (p.clipped ? " clipped" : "") + " size " +
                         std::to_string(size.w) + "x" + std::to_string(size.h));
            fill_background(screen);
            if (p.clipped) set_clip_rect(screen, 2, 3, 33, 24);
            BitmapPtr expected = copy_of(screen);
            if (p.clipped) set_clip_rect(expected.get(), 2, 3, 33, 24);
            reference_draw(graphic(3), expected.get(), p.x, p.y, v.masked);
            v.draw(3 * gsize(), screen, p.x, p.y);
            EXPECT_EQ(first_difference(screen, expected.get()), "");
            // The rectangle must be opened again, or the next `fill_background` would leave the
            // pixels outside it as they were.
            set_clip_rect(screen, 0, 0, screen->w - 1, screen->h - 1);
          }
        }
      }
    }
  }
}

TEST_F(TileDraw, EveryStoredByteValueConvertsLikeThePlainMethod) {
  for (int sdepth : kDepths) {
    // Two-byte depths: all 65,536 pixel values, 16,384 to a 128 x 128 graphic.
    for (int depth : {15, 16}) {
      SCOPED_TRACE("graphics " + std::to_string(depth) + " on " + std::to_string(sdepth));
      use(depth, sdepth, 128, 128);
      for (int v = 0; v < 65536; ++v) {
        // Value 20000 goes to graphic 1, pixel 3616, byte 7232 of that graphic, stored high byte
        // first as 4E 20.
        uint8_t* p = graphic(v / 16384) + (v % 16384) * 2;
        p[0] = static_cast<uint8_t>(v >> 8);
        p[1] = static_cast<uint8_t>(v);
      }
      for (int n = 0; n < 4; ++n) {
        // The 40 x 30 screen is too small for these graphics. The new bitmaps need no clearing, as
        // an unmasked draw covers every pixel.
        BitmapPtr ours(create_bitmap(128, 128)), expected(create_bitmap(128, 128));
        draw_graphic(n * gsize(), ours.get(), 0, 0);
        reference_draw(graphic(n), expected.get(), 0, 0, false);
        EXPECT_EQ(first_difference(ours.get(), expected.get()), "") << "graphic " << n;
      }
    }
    // Three- and four-byte depths: every value in every colour byte.
    for (int depth : {24, 32}) {
      SCOPED_TRACE("graphics " + std::to_string(depth) + " on " + std::to_string(sdepth));
      use(depth, sdepth, 16, 16);
      const int bpp = bytes_per_pixel(depth);
      for (int v = 0; v < 256; ++v) {
        // A 16 x 16 graphic has one pixel for each of the 256 values. Adding bpp - 3 steps over
        // the spare byte at depth 32 and adds nothing at depth 24.
        uint8_t* p = graphic(1) + v * bpp + (bpp - 3);
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(255 - v);
        p[2] = static_cast<uint8_t>(v ^ 0x5A);
      }
      BitmapPtr ours(create_bitmap(16, 16)), expected(create_bitmap(16, 16));
      draw_graphic(gsize(), ours.get(), 0, 0);
      reference_draw(graphic(1), expected.get(), 0, 0, false);
      EXPECT_EQ(first_difference(ours.get(), expected.get()), "");
    }
  }
}

TEST_F(TileDraw, StoredPixelsConvertToTheirColour) {
  struct Case {
    int depth;
    std::vector<uint8_t> pixel;
    int r, g, b;
  };
  // Five-bit components top out at 31 << 3 = 248 and six-bit green at 63 << 2 = 252, so full
  // intensity is not 255 at the two-byte depths. The last two cases differ only in the spare byte
  // and must give one colour.
  const Case cases[] = {
      {15, {0x7F, 0xFF}, 248, 248, 248},
      {15, {0x00, 0x1F}, 0, 0, 248},
      {15, {0x03, 0xE0}, 0, 248, 0},
      {16, {0x07, 0xE0}, 0, 252, 0},
      {16, {0xF8, 0x00}, 248, 0, 0},
      {24, {0x12, 0x34, 0x56}, 0x12, 0x34, 0x56},
      {32, {0x00, 0x12, 0x34, 0x56}, 0x12, 0x34, 0x56},
      {32, {0xEE, 0x12, 0x34, 0x56}, 0x12, 0x34, 0x56},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("depth " + std::to_string(c.depth));
    use(c.depth, c.depth);
    fill_pixel(1, c.pixel);
    draw_graphic(gsize(), screen, 0, 0);
    EXPECT_EQ(getpixel(screen, 0, 0), makecol(c.r, c.g, c.b));
    // The last pixel of the 16 x 12 graphic, which shows that the draw reached its far corner.
    EXPECT_EQ(getpixel(screen, 15, 11), makecol(c.r, c.g, c.b));
  }

  use(8, 8);
  fill_pixel(1, {0x2A});
  draw_graphic(gsize(), screen, 0, 0);
  // At depth 8 on an 8-bit screen the index itself must arrive, without a trip through `makecol`.
  EXPECT_EQ(getpixel(screen, 3, 3), 0x2A);
}

TEST_F(TileDraw, TransparentPixelsAreLeftOutOnlyWhenMasked) {
  for (int depth : kDepths) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    use(depth, depth);
    fill_pixel(1, stored_transparent(depth));
    fill_background(screen);
    BitmapPtr before = copy_of(screen);

    // The whole graphic is transparent, so a masked draw must leave the screen exactly as it was.
    draw_graphic_masked(gsize(), screen, 4, 4);
    EXPECT_EQ(first_difference(screen, before.get()), "");

    draw_graphic(gsize(), screen, 4, 4);
    // Depth 8 marks transparency by index 0, the other depths by bright pink, and an unmasked draw
    // shows either as an ordinary colour.
    const int pink = depth == 8 ? 0 : makecol(255, 0, 255);
    EXPECT_EQ(transparent_colour(depth), pink);
    for (int y = 4; y < 16; ++y)
      for (int x = 4; x < 20; ++x) ASSERT_EQ(getpixel(screen, x, y), pink) << x << "," << y;
  }
}

TEST_F(TileDraw, ClippedGraphicIsCutNotWrapped) {
  use(24, 24);
  // Each pixel's colour names its own position.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      uint8_t* p = graphic(1) + (y * 16 + x) * 3;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      // Blue is 1 in the graphic and 200 in the background, so the two cannot be confused.
      p[2] = 1;
    }
  clear_to_color(screen, makecol(0, 0, 200));

  // The graphic's pixel 5,3 lands on 0,0 and its last pixel 15,11 on 10,8, so column 11 must keep
  // the background.
  draw_graphic(gsize(), screen, -5, -3);
  EXPECT_EQ(getpixel(screen, 0, 0), makecol(5, 3, 1));
  EXPECT_EQ(getpixel(screen, 10, 8), makecol(15, 11, 1));
  EXPECT_EQ(getpixel(screen, 11, 0), makecol(0, 0, 200));
  EXPECT_EQ(getpixel(screen, 39, 29), makecol(0, 0, 200));

  // Only five columns and four rows fit, which puts the graphic's pixel 4,3 in the corner. Columns
  // wrapped round would appear at the left edge and rows wrapped round at the top.
  draw_graphic_masked(gsize(), screen, 35, 26);
  EXPECT_EQ(getpixel(screen, 39, 29), makecol(4, 3, 1));
  EXPECT_EQ(getpixel(screen, 0, 29), makecol(0, 0, 200));
  EXPECT_EQ(getpixel(screen, 39, 0), makecol(0, 0, 200));
}

TEST_F(TileDraw, GraphicOutsideTheStoreDrawsNothing) {
  use(16, 16);
  // Every stored byte is nonzero, so a draw that took pixels from inside the store would change
  // the screen.
  for (int i = 0; i < kGraphicsStoreSize; ++i) project.graphics[i] = 0x55;
  // The last offset at which a whole graphic fits. One byte further must already be refused, and
  // at INT32_MAX adding the graphic's size would overflow 32 bits.
  const int last = kGraphicsStoreSize - gsize();
  const int32_t outside[] = {-1, -gsize(), last + 1, kGraphicsStoreSize, INT32_MAX, INT32_MIN};
  for (int32_t offset : outside) {
    for (const Variant& v : kVariants) {
      SCOPED_TRACE(std::string(v.name) + " at offset " + std::to_string(offset));
      clear_to_color(screen, makecol(1, 2, 3));
      BitmapPtr before = copy_of(screen);
      v.draw(offset, screen, 0, 0);
      EXPECT_EQ(first_difference(screen, before.get()), "");
    }
  }
  clear_to_color(screen, makecol(1, 2, 3));
  // The limit itself is valid: the last whole graphic in the store must still be drawn.
  draw_graphic(last, screen, 0, 0);
  EXPECT_NE(getpixel(screen, 0, 0), makecol(1, 2, 3));
}

TEST_F(TileDraw, NothingIsDrawnWithoutAStoreOrWithAnUnknownDepth) {
  use(16, 16);
  fill_pixel(1, {0x12, 0x34});
  clear_to_color(screen, makecol(1, 2, 3));
  BitmapPtr before = copy_of(screen);

  project.screen_depth = project.map_depth = 12;
  draw_graphic(0, screen, 0, 0);
  EXPECT_EQ(first_difference(screen, before.get()), "");

  // The depth is made valid again first, so the absent store is the only reason left for drawing
  // nothing.
  project.screen_depth = project.map_depth = 16;
  project.graphics.reset();
  draw_graphic(0, screen, 0, 0);
  EXPECT_EQ(first_difference(screen, before.get()), "");
}

TEST_F(TileDraw, OffScreenBitmapIsDrawnWhileThereIsNoScreen) {
  use(16, 16);
  fill_pixel(1, {0x12, 0x34});
  screen = nullptr;
  BitmapPtr image(create_bitmap(32, 32));
  clear_bitmap(image.get());
  // The two draws cover separate areas, from 16,16 and from 0,0, so each function is checked on
  // pixels of its own.
  draw_graphic(gsize(), image.get(), 16, 16);
  draw_graphic_masked(gsize(), image.get(), 0, 0);
  const uint8_t px[] = {0x12, 0x34};
  // The bytes 12 34 work out to red 16, green 68 and blue 160.
  const int want =
      makecol(px[0] & 0xF8, (((px[0] & 7) << 3) | (px[1] >> 5)) << 2, (px[1] & 0x1F) << 3);
  EXPECT_EQ(getpixel(image.get(), 16, 16), want);
  EXPECT_EQ(getpixel(image.get(), 0, 0), want);
}

TEST_F(TileDraw, BlockStructureLayersForegroundsOverTheBackground) {
  for (int depth : kDepths) {
    for (int sdepth : {depth, 16}) {
      SCOPED_TRACE("depth " + std::to_string(depth) + " on " + std::to_string(sdepth));
      use(depth, sdepth);
      for (int n = 0; n < 4; ++n) fill_random(n, 31 * n + depth);
      const int g = gsize();
      // The fields hold byte offsets. A background of 0 means graphic 0, while a foreground of 0
      // means no layer, so graphic 0 cannot serve as a foreground.
      const BlockRecord blocks[] = {
          {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},          // graphic 0 alone
          {g, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},          // foregrounds of 0 are none
          {0, g, 0, 3 * g, 0, 0, 0, 0, 0, 0, 0, 0},      // a gap in the middle
          {2 * g, g, 3 * g, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // two layers
      };
      for (const BlockRecord& b : blocks) {
        fill_background(screen);
        BitmapPtr expected = copy_of(screen);
        // The background goes down unmasked, transparent pixels included; the foregrounds then
        // follow masked in the order 1, 2, 3, each over the one before.
        reference_draw(graphic(b.bg_offset / g), expected.get(), -2, 3, false);
        for (int32_t fg : {b.fg1_offset, b.fg2_offset, b.fg3_offset})
          if (fg) reference_draw(graphic(fg / g), expected.get(), -2, 3, true);
        // Copied before the first draw, so that both functions start from the same background.
        BitmapPtr held = copy_of(screen);

        draw_block_structure(b, screen, -2, 3);
        EXPECT_EQ(first_difference(screen, expected.get()), "");
        draw_block_structure_held(b, held.get(), -2, 3);
        EXPECT_EQ(first_difference(held.get(), expected.get()), "");
      }
    }
  }
}

TEST_F(TileDraw, ConversionFollowsAChangeOfTheScreensChannelOrder) {
  use(24, 16);
  fill_pixel(1, {200, 100, 40});
  // This draw comes before the swap so that anything kept from it would be out of date for the
  // second one.
  draw_graphic(gsize(), screen, 0, 0);
  EXPECT_EQ(getpixel(screen, 0, 0), makecol(200, 100, 40));

  // Another graphics driver may pack red and blue the other way round.
  const int r = _rgb_r_shift_16, b = _rgb_b_shift_16;
  _rgb_r_shift_16 = b;
  _rgb_b_shift_16 = r;
  draw_graphic(gsize(), screen, 0, 0);
  const int swapped = makecol(200, 100, 40);
  // The shifts are global to Allegro, so they are put back before the checks; the swapped colour
  // was taken while they were still exchanged.
  _rgb_r_shift_16 = r;
  _rgb_b_shift_16 = b;
  EXPECT_NE(swapped, makecol(200, 100, 40));
  EXPECT_EQ(getpixel(screen, 0, 0), swapped);
}

TEST_F(TileDraw, ConversionFollowsChangesToTheStoreAndTheBlockSize) {
  use(24, 24);
  fill_pixel(1, {10, 20, 30});
  draw_graphic(gsize(), screen, 0, 0);
  EXPECT_EQ(getpixel(screen, 0, 0), makecol(10, 20, 30));
  // Same offset, new bytes: the second draw must read the store again and not show the first
  // colour.
  fill_pixel(1, {40, 50, 60});
  draw_graphic(gsize(), screen, 0, 0);
  EXPECT_EQ(getpixel(screen, 0, 0), makecol(40, 50, 60));

  // A larger block after a smaller one is drawn whole.
  project.block_width = project.block_height = 20;
  // The block size enters into `gsize()`, so graphic 1 now starts at a different offset and has to
  // be filled anew.
  fill_pixel(1, {70, 80, 90});
  clear_bitmap(screen);
  draw_graphic(gsize(), screen, 0, 0);
  EXPECT_EQ(getpixel(screen, 19, 19), makecol(70, 80, 90));
  // The first pixel diagonally past the 20 x 20 block keeps the cleared black, so the larger size
  // is not overrun there.
  EXPECT_EQ(getpixel(screen, 20, 20), 0);
}

}  // namespace
