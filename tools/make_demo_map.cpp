// Builds examples/demo.fmp, the map Zorwick opens when started without one:
// a 100 x 60 level of 16 x 16 blocks at 16 bits, drawn here pixel by pixel
// and written with our own map writer.
//
//   make_demo_map [output.fmp]
#include <allegro.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mapkit/map_builder.h"
#include "model/map_file.h"
#include "model/project.h"
#include "model/records.h"

namespace {

// Several pictures below use fixed centres and edges such as 7.5, 14 and 15, so they have to be
// redrawn if this changes.
constexpr int kSize = 16;
constexpr int kMapWidth = 100;
constexpr int kMapHeight = 60;

struct Rgb {
  int r, g, b;
};
constexpr Rgb kPink = {255, 0, 255};  // the transparent colour at 16 bits

// Goes from a at 0 percent to b at 100 in whole numbers: red 72 towards 168 at 25 percent is 72 +
// 96 * 25 / 100 = 96.
Rgb mix(Rgb a, Rgb b, int percent) {
  return {a.r + (b.r - a.r) * percent / 100, a.g + (b.g - a.g) * percent / 100,
          a.b + (b.b - a.b) * percent / 100};
}
// Clamping matters because store() shifts the channels together without masking them, and a value
// above 255 would spill into the neighbouring bits. For example, {184, 72, 40} darkened by 40
// becomes {144, 32, 0}.
Rgb shade(Rgb c, int delta) {
  auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  return {clamp(c.r + delta), clamp(c.g + delta), clamp(c.b + delta)};
}
// A fixed pseudo-random value per pixel, so that the map is the same on
// every run.
int noise(int x, int y, int seed) {
  // The arithmetic is unsigned so that overflow wraps in a defined way.
  unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u +
               static_cast<unsigned>(seed) * 2147483647u;
  h = (h ^ (h >> 13)) * 1274126177u;
  // The result is 0..255, so a test such as noise < 30 picks roughly 30 pixels in 256.
  return static_cast<int>((h ^ (h >> 16)) & 0xFF);
}

// A 16 x 16 picture, stored at depth 16: red 5, green 6, blue 5 bits, high
// byte first.
struct Picture {
  // Indexed by row first, then column, which is also the order in which store() writes the pixels.
  Rgb px[kSize][kSize];

  // Pixels that a drawing function leaves alone keep the fill. With the default pink they let the
  // block's background show through.
  explicit Picture(Rgb fill = kPink) {
    for (auto& row : px)
      for (Rgb& p : row) p = fill;
  }
  // Points outside the picture are dropped, so shapes may be drawn without checking their edges.
  void set(int x, int y, Rgb c) {
    if (x >= 0 && x < kSize && y >= 0 && y < kSize) px[y][x] = c;
  }
  // Both corners are included: 8, 11 to 9, 11 paints two pixels.
  void fill_rect(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) set(x, y, c);
  }
  // Adds the graphic to the store and returns its byte offset.
  int32_t store() const {
    int32_t offset;
    uint8_t* out = map_builder::add_graphic(&offset);
    for (const auto& row : px)
      for (const Rgb& p : row) {
        // Pink {255, 0, 255} packs to 31 << 11 | 0 << 5 | 31 = 0xF81F and is written as F8, 1F. At
        // two bytes a pixel the graphic takes 512 bytes, which relies on the project having been
        // started at depth 16.
        const int v = (p.r >> 3) << 11 | (p.g >> 2) << 5 | (p.b >> 3);
        *out++ = static_cast<uint8_t>(v >> 8);
        *out++ = static_cast<uint8_t>(v);
      }
    return offset;
  }
};

// The blue channel doubles as the noise seed. The five bands in build() have different blues, so
// their speckles differ as well.
Picture sky(Rgb c) {
  Picture p(c);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      if (noise(x, y, c.b) < 6) p.set(x, y, shade(c, 10));
  return p;
}

Picture dirt() {
  const Rgb brown = {136, 84, 40};
  Picture p(brown);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // One noise value decides both cases, so a pixel is darkened, lightened or left plain, never
      // two of these.
      const int n = noise(x, y, 7);
      if (n < 30)
        p.set(x, y, shade(brown, -36));
      else if (n > 235)
        p.set(x, y, shade(brown, 28));
    }
  return p;
}

// Starts from the dirt picture, so the rows under the turf have the same pixels as a plain dirt
// block.
Picture grass() {
  Picture p = dirt();
  const Rgb green = {72, 176, 56};
  for (int x = 0; x < kSize; ++x) {
    // The remainder is 0..2, so the turf is 4 to 6 rows deep and its dark edge falls on row 4, 5
    // or 6.
    const int depth = 4 + (noise(x, 0, 3) % 3);  // a ragged lower edge
    for (int y = 0; y < depth; ++y) p.set(x, y, y == 0 ? shade(green, 40) : green);
    p.set(x, depth, shade(green, -50));
  }
  return p;
}

Picture bricks() {
  const Rgb brick = {184, 72, 40};
  const Rgb mortar = {220, 200, 180};
  Picture p(brick);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Two courses of eight rows, with the upright joint at column 4 in the upper and 12 in the
      // lower, half a brick apart. The pattern repeats every 16 pixels, so neighbouring blocks
      // join up.
      const bool lower = y >= 8;
      const int joint = lower ? 12 : 4;
      // Mortar is tested first so that the upright joint also cuts through the light and dark rows
      // of the bricks.
      if (y == 0 || y == 8 || x == joint)
        p.set(x, y, mortar);
      else if (y == 1 || y == 9)
        p.set(x, y, shade(brick, 36));
      else if (y == 7 || y == 15)
        p.set(x, y, shade(brick, -40));
    }
  return p;
}

// A block face lit from the top left.
Picture bevel(Rgb face, int light) {
  Picture p(face);
  for (int i = 0; i < kSize; ++i) {
    p.set(i, 0, shade(face, light));
    p.set(0, i, shade(face, light));
    p.set(i, 15, shade(face, -light));
    p.set(15, i, shade(face, -light));
  }
  // These two corners belong to both a light and a dark edge. They get the plain face colour, so
  // the result does not depend on which edge was painted last.
  p.set(15, 0, face);
  p.set(0, 15, face);
  return p;
}

Picture stone() {
  Picture p = bevel({128, 132, 140}, 60);
  // The speckles stay within 2..13, clear of the bevel and of one plain row inside it.
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 14; ++x)
      if (noise(x, y, 11) < 25) p.set(x, y, {108, 112, 120});
  return p;
}

// The bonus block with its question mark; `glow` brightens the face.
Picture bonus(int glow) {
  // The glow is clamped per channel: at 32 the face {232, 160, 32} becomes {255, 192, 64}.
  Picture p = bevel(shade({232, 160, 32}, glow), 50);
  const char* mark[] = {"..XXXX..", ".XX..XX.", ".....XX.", "....XX..",
                        "...XX...", "...XX...", "........", "...XX..."};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (mark[y][x] == 'X') {
        p.set(4 + x, 4 + y, {96, 48, 16});
        p.set(5 + x, 4 + y, {255, 240, 200});
      }
  return p;
}

// A coin turning: `half_width` 6, 4, 1, 4 gives the four frames.
Picture coin(int half_width) {
  Picture p;
  const Rgb gold = {248, 200, 40};
  for (int y = 2; y < 14; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double dy = (y - 7.5) / 6.0;
      const double dx = half_width ? (x - 7.5) / (half_width + 0.5) : 2;
      // Squared distance from the centre, scaled so that 1.0 is the rim of the ellipse. The outer
      // part, above 0.6, is drawn dark, and inside it the left side is lit.
      const double r = dx * dx + dy * dy;
      if (r <= 1.0) p.set(x, y, r > 0.6 ? shade(gold, -60) : dx < -0.2 ? shade(gold, 50) : gold);
    }
  return p;
}

// Water; the surface frames move their crest by `phase` pixels.
Picture water(int phase, bool surface) {
  const Rgb deep = {32, 88, 200};
  Picture p(surface ? shade(deep, 20) : deep);
  for (int x = 0; x < kSize; ++x) {
    if (surface) {
      // 0.785 is about a quarter of pi, so a wave is 8 pixels long and two fit in a block, which
      // lets neighbours join. The sine term rounds to -1, 0 or 1, so the crest lies on rows 1 to
      // 3.
      const int crest = 2 + static_cast<int>(std::lround(1.5 * std::sin((x + phase) * 0.785)));
      for (int y = 0; y < crest; ++y) p.set(x, y, {136, 192, 248});
      p.set(x, crest, {232, 244, 255});
    }
    // On the surface the speckles begin at row 6, below the lowest crest. They use the same phase,
    // so they move along with the wave.
    for (int y = surface ? 6 : 0; y < kSize; ++y)
      if (noise(x + phase, y, 5) < 12) p.set(x, y, shade(deep, 30));
  }
  return p;
}

// Half of a cloud 32 pixels wide; `right` picks the right half.
Picture cloud(bool right) {
  Picture p;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Both halves are cut from one shape in 32-pixel coordinates: column 0 of the right half is
      // column 16 of the cloud, next to column 15 of the left half.
      const int gx = x + (right ? 16 : 0);
      const double a = (gx - 9.5) / 8.0, b = (y - 9.5) / 6.0;
      const double c = (gx - 21.5) / 9.0, d = (y - 8.5) / 7.0;
      const double e = (gx - 15.5) / 14.0, f = (y - 12.0) / 4.0;
      // The cloud is the union of three overlapping ellipses, two puffs and a wide flat base, with
      // the rows below 12 tinted.
      if (a * a + b * b <= 1 || c * c + d * d <= 1 || e * e + f * f <= 1)
        p.set(x, y, y > 12 ? Rgb{216, 228, 240} : Rgb{255, 255, 255});
    }
  return p;
}

Picture bush() {
  Picture p;
  const Rgb leaf = {40, 140, 48};
  for (int y = 4; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // The ellipse is centred low, at row 12 with a radius of 8, so the bottom of the picture
      // cuts it off and the bush seems to stand on the block below.
      const double a = (x - 7.5) / 8.0, b = (y - 12.0) / 8.0;
      if (a * a + b * b <= 1)
        p.set(x, y, noise(x, y, 9) < 40 ? shade(leaf, 40) : y > 13 ? shade(leaf, -30) : leaf);
    }
  return p;
}

// A flower opening: `stage` 0 bud, 1 half open, 2 open.
Picture flower(int stage) {
  Picture p;
  const Rgb stem = {40, 150, 40};
  for (int y = 7; y < kSize; ++y) p.set(7, y, stem);
  p.fill_rect(8, 11, 9, 11, stem);
  const Rgb petal = {240, 80, 120};
  const int r = 1 + stage;
  // The extra 1 fills out small circles. At stage 0 the radius is 1 and the limit 2, which takes
  // in the whole 3 x 3 square.
  for (int y = -r; y <= r; ++y)
    for (int x = -r; x <= r; ++x)
      if (x * x + y * y <= r * r + 1) p.set(7 + x, 5 + y, stage ? petal : stem);
  if (stage) p.set(7, 5, {255, 232, 80});
  return p;
}

// The top picture is opaque and carries its own sky, so the backdrop must match the sky band
// around it. The plain body ignores the backdrop.
Picture hill(bool top, Rgb backdrop) {
  Picture p(top ? backdrop : Rgb{120, 196, 120});
  if (top)
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (y >= 10 - static_cast<int>(6 * std::sin(x * 0.196))) p.set(x, y, {120, 196, 120});
  return p;
}

// Opaque pictures go in as the background. Those with pink pixels go in as the foreground over a
// sky graphic. Record fields not set here stay zero.
BlockRecord block(int32_t bg, int32_t fg = 0, uint8_t flags = 0, uint32_t user1 = 0) {
  BlockRecord r{};
  r.bg_offset = bg;
  r.fg1_offset = fg;
  r.flags = flags;
  r.user1 = user1;
  return r;
}

constexpr uint8_t kSolid = 0x0F;  // collision on all four quarters
// The water, coin and bonus flags are single bits clear of the four collision bits, so they can be
// combined: kSolid | kBonus is 0x4F.
constexpr uint8_t kWater = 0x10;
constexpr uint8_t kCoin = 0x20;
constexpr uint8_t kBonus = 0x40;

// Works in stages that feed each other: blocks need the byte offsets of stored graphics, anims
// need block numbers, and map cells need both block and anim numbers. start_project comes first
// because the rest fills in the project it sets up.
void build() {
  map_builder::start_project(kMapWidth, kMapHeight, kSize, kSize, 16);
  project.screen_width = 640;
  project.screen_height = 480;
  project.panel_height = 32;
  project.view_y = 30;  // the ground is in sight when the map opens
  std::strcpy(project.author_name, "Zorwick");
  std::strcpy(project.project_info_1, "Demo level: ground, bricks, water and coins");
  std::strcpy(project.project_info_2, "Layer 0 is the level, layer 1 the hills behind it");
  std::strcpy(project.project_info_3, "Anims: coin, waves, bonus block, flower");

  // Five bands of sky, darker towards the top.
  const Rgb sky_top = {72, 120, 216}, sky_low = {168, 208, 248};
  constexpr int kBands = 5;
  int32_t g_sky[kBands];
  // The step of 25 percent goes with five bands, from 0 at the top to 100 at the lowest. Band 1
  // comes out as {96, 142, 224}.
  for (int i = 0; i < kBands; ++i) g_sky[i] = sky(mix(sky_top, sky_low, 25 * i)).store();
  const int32_t g_grass = grass().store(), g_dirt = dirt().store();
  const int32_t g_bricks = bricks().store(), g_stone = stone().store();
  const int32_t g_bonus[3] = {bonus(0).store(), bonus(16).store(), bonus(32).store()};
  const int32_t g_coin[4] = {coin(6).store(), coin(4).store(), coin(0).store(), coin(4).store()};
  const int32_t g_wave[3] = {water(0, true).store(), water(3, true).store(),
                             water(6, true).store()};
  const int32_t g_deep = water(0, false).store();
  const int32_t g_cloud[2] = {cloud(false).store(), cloud(true).store()};
  const int32_t g_bush = bush().store();
  const int32_t g_flower[3] = {flower(0).store(), flower(1).store(), flower(2).store()};
  const int32_t g_hill_top = hill(true, sky_low).store(), g_hill = hill(false, sky_low).store();

  // Block structures; block 0 stays the blank one.
  int b_sky[kBands];
  for (int i = 0; i < kBands; ++i) b_sky[i] = map_builder::add_block(block(g_sky[i]));
  const int b_grass = map_builder::add_block(block(g_grass, 0, kSolid));
  const int b_dirt = map_builder::add_block(block(g_dirt, 0, kSolid));
  const int b_bricks = map_builder::add_block(block(g_bricks, 0, kSolid));
  const int b_stone = map_builder::add_block(block(g_stone, 0, kSolid));
  int b_bonus[3], b_coin[4], b_wave[3], b_flower[3];
  for (int i = 0; i < 3; ++i)
    b_bonus[i] = map_builder::add_block(block(g_bonus[i], 0, kSolid | kBonus, 1));
  // The lowest sky band is built into these blocks, so they blend in only from row 24 down, where
  // sky_for() gives that band. The coins placed below lie on rows 28 to 43.
  for (int i = 0; i < 4; ++i)
    b_coin[i] = map_builder::add_block(block(g_sky[kBands - 1], g_coin[i], kCoin, 100));
  for (int i = 0; i < 3; ++i) b_wave[i] = map_builder::add_block(block(g_wave[i], 0, kWater));
  const int b_deep = map_builder::add_block(block(g_deep, 0, kWater));
  // Clouds over the top band and over the lowest one.
  int b_cloud[2][2];
  for (int half = 0; half < 2; ++half)
    for (int low = 0; low < 2; ++low)
      b_cloud[low][half] =
          map_builder::add_block(block(g_sky[low ? kBands - 1 : 0], g_cloud[half]));
  const int b_bush = map_builder::add_block(block(g_sky[kBands - 1], g_bush));
  for (int i = 0; i < 3; ++i)
    b_flower[i] = map_builder::add_block(block(g_sky[kBands - 1], g_flower[i]));
  const int b_hill_top = map_builder::add_block(block(g_hill_top));
  const int b_hill = map_builder::add_block(block(g_hill));

  // These names are used as anim numbers, so their order must match the list given to set_anims.
  enum { kCoinAnim, kWaveAnim, kBonusAnim, kFlowerAnim };
  map_builder::set_anims({
      {kAnimLoopF, 5, b_coin[0], {b_coin[0], b_coin[1], b_coin[2], b_coin[3]}},
      {kAnimLoopR, 9, b_wave[0], {b_wave[0], b_wave[1], b_wave[2]}},
      {kAnimPpFwd, 6, b_bonus[0], {b_bonus[0], b_bonus[1], b_bonus[2]}},
      {kAnimOnceH, 12, b_flower[2], {b_flower[0], b_flower[1], b_flower[2]}},
  });

  int16_t* map = project.layers[0].get();
  // Cells are stored row by row, so (3, 2) is index 203. The index is not checked, and positions
  // must stay within 0..99 and 0..59.
  auto at = [&](int x, int y) -> int16_t& { return map[y * kMapWidth + x]; };
  // Blocks and anims share one cell array, so a number has to pass through block_cell or anim_cell
  // to say which of the two it means.
  auto put_block = [&](int x, int y, int b) { at(x, y) = block_cell(b); };
  auto put_anim = [&](int x, int y, int a) { at(x, y) = anim_cell(a); };
  // The upper four bands are six rows high, so row 23 is band 3. Row 24 and below all get the
  // lowest band.
  auto sky_for = [&](int y) { return b_sky[y < 24 ? y / 6 : kBands - 1]; };

  // Rolling ground, with two pools.
  auto ground_top = [](int x) {
    // The sine term rounds to -2..2, so the ground starts somewhere on rows 44 to 48.
    return 46 - static_cast<int>(std::lround(2 * std::sin(x * 0.12)));
  };
  auto in_pool = [](int x) { return (x >= 30 && x < 38) || (x >= 70 && x < 79); };
  // This pass fills the whole layer. The platforms, stairs, clouds and plants that follow
  // overwrite single cells, so they have to come after it.
  for (int x = 0; x < kMapWidth; ++x) {
    // A pool has one fixed surface row instead of the rolling height, which keeps the water level.
    const int top = in_pool(x) ? 47 : ground_top(x);
    for (int y = 0; y < kMapHeight; ++y) {
      if (y < top)
        put_block(x, y, sky_for(y));
      else if (in_pool(x))
        y == top ? put_anim(x, y, kWaveAnim) : put_block(x, y, b_deep);
      else
        put_block(x, y, y == top ? b_grass : b_dirt);
    }
    // Replaces the deepest water cell, giving the pool a bed on the last row.
    if (in_pool(x)) put_block(x, kMapHeight - 1, b_dirt);
  }
  // Brick platforms with bonus blocks, and coins above them.
  struct Platform {
    // bonus_at counts blocks from the left end of the platform. With -1 it matches no index and
    // the platform is plain brick.
    int x, y, length, bonus_at;
  };
  for (const Platform& p : {Platform{8, 38, 6, 2},
                            {20, 33, 5, -1},
                            {31, 39, 6, 3},
                            {45, 36, 8, 1},
                            {58, 30, 4, 2},
                            {72, 38, 7, 5},
                            {86, 34, 6, -1}}) {
    for (int i = 0; i < p.length; ++i) {
      if (i == p.bonus_at)
        put_anim(p.x + i, p.y, kBonusAnim);
      else
        put_block(p.x + i, p.y, b_bricks);
      // The two end blocks get no coin, and one row stays free below the coins: the platform at 8,
      // 38 with length 6 has coins at columns 9 to 12 on row 36.
      if (i > 0 && i < p.length - 1) put_anim(p.x + i, p.y - 2, kCoinAnim);
    }
  }
  // A stone staircase and a row of coins over the second pool.
  for (int step = 0; step < 5; ++step)
    for (int y = ground_top(60 + step) - 1 - step; y < ground_top(60 + step); ++y)
      put_block(60 + step, y, b_stone);
  // Puts coins at columns 71, 73, 75 and 77, four rows above the water surface on row 47.
  for (int x = 71; x < 78; x += 2) put_anim(x, 43, kCoinAnim);
  // Clouds, bushes and flowers.
  for (const int x : {4, 17, 33, 52, 66, 90})
    for (int half = 0; half < 2; ++half) put_block(x + half, 1 + (x % 3) * 2, b_cloud[0][half]);
  // Rows 25 to 27 lie in the lowest band, which matches the sky in the b_cloud[1] blocks.
  for (const int x : {11, 27, 40, 63, 80, 94})
    for (int half = 0; half < 2; ++half) put_block(x + half, 25 + x % 3, b_cloud[1][half]);
  // The row just above the turf. None of these columns, nor those of the flowers, is in a pool,
  // where ground_top() would not give the real surface.
  for (const int x : {3, 14, 26, 42, 55, 84, 95}) put_block(x, ground_top(x) - 1, b_bush);
  for (const int x : {6, 23, 48, 67, 91}) put_anim(x, ground_top(x) - 1, kFlowerAnim);

  // Layer 1: hills far behind the level.
  int16_t* hills = map_builder::add_layer(1);
  for (int x = 0; x < kMapWidth; ++x) {
    // The ridge stays on rows 30 to 38, inside the lowest sky band, which is the backdrop drawn
    // into the hill top block.
    const int top = 34 + static_cast<int>(std::lround(4 * std::sin(x * 0.08 + 1)));
    for (int y = 0; y < kMapHeight; ++y)
      hills[y * kMapWidth + x] = block_cell(y < top ? sky_for(y) : y == top ? b_hill_top : b_hill);
  }

  // Brush 1: a small brick arch; its 0 cells leave the map as it is.
  const int16_t brick = block_cell(b_bricks), none = 0;
  // The cells are listed row by row, four to a row: a full row of bricks, then two rows with a
  // brick at each end.
  map_builder::set_brush(
      1, 4, 3, {brick, brick, brick, brick, brick, none, none, brick, brick, none, none, brick});
  project.current_block = static_cast<int16_t>(b_grass);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [output.fmp]\n", argv[0]);
    return 2;
  }
  const std::string out = argc == 2 ? argv[1] : "examples/demo.fmp";
  // The length is checked before build() does its work, and before the strcpy further down, which
  // has no limit of its own.
  if (out.size() > kMapFileNameLen) {
    std::fprintf(stderr, "%s: name too long\n", out.c_str());
    return 2;
  }
  // SYSTEM_NONE starts Allegro without a display or input driver, which is enough for drawing in
  // memory. Passing atexit lets Allegro register its own shutdown.
  if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) return 1;
  build();
  // Without an old file there is no backup to leave behind.
  std::remove(out.c_str());
  // save_map() takes no arguments and finds its target in the project, so the name has to be set
  // first.
  std::strcpy(project.map_file_name, out.c_str());
  if (save_map() != SaveResult::kSaved) {
    std::fprintf(stderr, "%s: %s\n", out.c_str(), error_messages[project.error_code]);
    return 1;
  }
  reset_project();
  return 0;
}
