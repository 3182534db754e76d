/*
 * Converts single pixels between 8-bit colour and the stored bytes of each depth, and builds a
 * 256-entry colour map for depth 8. The pixel functions share one byte layout, high byte first at
 * 15 and 16 bits, and one bright pink that means transparent. For a colour map, add() gathers
 * colour counts, make() reduces them by median cut, and index_of() then looks colours up in the
 * result, so the calls must come in that order.
 */
#include "tool/stored_pixels.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr Rgb8 kWhite{255, 255, 255};
constexpr int kFreeEntries = 254;  // 1..254; 0 and 255 are fixed

// Rounds to the nearest level by adding half a step before the shift, for fewer than 8 bits. At 5
// bits, 11 gives 1 and 12 gives 2; 255 would give 32, hence the limit to 31. A field shifted up by
// stored_colour() comes back unchanged, as 248 gives 31.
uint8_t to_bits(uint8_t v, int bits) {
  const int max = (1 << bits) - 1;
  return static_cast<uint8_t>(std::min(max, (v + (1 << (7 - bits))) >> (8 - bits)));
}

void put_hi_lo(uint16_t v, uint8_t* px) {
  px[0] = static_cast<uint8_t>(v >> 8);
  px[1] = static_cast<uint8_t>(v);
}

// A set of colours median cut splits, with each colour's pixel count.
struct Box {
  std::vector<std::pair<Rgb8, uint64_t>> colours;
  // Zero for a single colour; two distinct colours differ in at least one channel, so make() can
  // always split them.
  int channel_range(int ch) const {
    int lo = 255, hi = 0;
    for (const auto& [c, n] : colours) {
      const int v = ch == 0 ? c.r : ch == 1 ? c.g : c.b;
      lo = std::min(lo, v), hi = std::max(hi, v);
    }
    return hi - lo;
  }
  // Mean weighted by pixel count, rounded to nearest: red 10 on three pixels and 20 on one gives
  // (50 + 2) / 4 = 13. An empty box gives black instead of dividing by zero.
  Rgb8 mean() const {
    uint64_t sum[3] = {}, total = 0;
    for (const auto& [c, n] : colours) {
      sum[0] += uint64_t{c.r} * n, sum[1] += uint64_t{c.g} * n, sum[2] += uint64_t{c.b} * n;
      total += n;
    }
    if (total == 0) return {};
    return {static_cast<uint8_t>((sum[0] + total / 2) / total),
            static_cast<uint8_t>((sum[1] + total / 2) / total),
            static_cast<uint8_t>((sum[2] + total / 2) / total)};
  }
};

// Squared distance; its largest value, 3 x 255 x 255, fits an int, and comparing needs no root.
int distance(Rgb8 a, Rgb8 b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

Rgb8 stored_colour(int depth, const uint8_t* px) {
  switch (depth) {
    case 15: {
      const int v = px[0] << 8 | px[1];
      return {static_cast<uint8_t>((v >> 10 & 31) << 3), static_cast<uint8_t>((v >> 5 & 31) << 3),
              static_cast<uint8_t>((v & 31) << 3)};
    }
    case 16: {
      const int v = px[0] << 8 | px[1];
      return {static_cast<uint8_t>((v >> 11 & 31) << 3), static_cast<uint8_t>((v >> 5 & 63) << 2),
              static_cast<uint8_t>((v & 31) << 3)};
    }
    case 24:
      return {px[0], px[1], px[2]};
    case 32:
      return {px[1], px[2], px[3]};
    default:
      return {};
  }
}

void store_colour(int depth, Rgb8 c, uint8_t* px) {
  switch (depth) {
    case 15:
      put_hi_lo(
          static_cast<uint16_t>(to_bits(c.r, 5) << 10 | to_bits(c.g, 5) << 5 | to_bits(c.b, 5)),
          px);
      break;
    case 16:
      put_hi_lo(
          static_cast<uint16_t>(to_bits(c.r, 5) << 11 | to_bits(c.g, 6) << 5 | to_bits(c.b, 5)),
          px);
      break;
    case 24:
      px[0] = c.r, px[1] = c.g, px[2] = c.b;
      break;
    case 32:
      px[0] = 0, px[1] = c.r, px[2] = c.g, px[3] = c.b;
      break;
    default:
      break;
  }
}

void store_opaque_colour(int depth, Rgb8 c, uint8_t* px) {
  store_colour(depth, c, px);
  // Tested after storing, because rounding can turn other colours into the transparent one: at
  // depth 15, (252, 3, 252) also becomes 0x7C1F. The low byte is then 0x1F, so taking one off
  // changes blue alone.
  if (!stored_is_transparent(depth, px)) return;
  if (depth == 15 || depth == 16)
    --px[1];  // blue 31 -> 30
  else if (depth == 24)
    px[2] = 0xFE;
  else if (depth == 32)
    px[3] = 0xFE;
}

void store_transparent(int depth, uint8_t* px) {
  switch (depth) {
    case 8:
      px[0] = 0;
      break;
    case 15:
      put_hi_lo(0x7C1F, px);
      break;
    case 16:
      put_hi_lo(0xF81F, px);
      break;
    case 24:
      px[0] = 0xFF, px[1] = 0, px[2] = 0xFF;
      break;
    case 32:
      px[0] = 0, px[1] = 0xFF, px[2] = 0, px[3] = 0xFF;
      break;
    default:
      break;
  }
}

bool stored_is_transparent(int depth, const uint8_t* px) {
  switch (depth) {
    case 8:
      return px[0] == 0;
    case 15:
      return ((px[0] << 8 | px[1]) & 0x7FFF) == 0x7C1F;
    case 16:
      return px[0] == 0xF8 && px[1] == 0x1F;
    case 24:
      return px[0] == 0xFF && px[1] == 0 && px[2] == 0xFF;
    case 32:
      return px[1] == 0xFF && px[2] == 0 && px[3] == 0xFF;
    default:
      return false;
  }
}

void PaletteMaker::add(Rgb8 c, uint64_t pixels) { counts_[c] += pixels; }

void PaletteMaker::make(uint8_t* colour_map) {
  Box all;
  // White has its fixed entry 255 and would waste a free one. Black stays in, since entry 0 means
  // transparent and opaque black needs an entry of its own.
  for (const auto& entry : counts_)
    if (entry.first != kWhite) all.colours.push_back(entry);
  std::vector<Box> boxes;
  if (!all.colours.empty()) boxes.push_back(std::move(all));
  // Split the box with the widest channel at its weighted median until
  // there are as many boxes as free entries, or every box is one colour.
  while (boxes.size() < kFreeEntries) {
    int best = -1, best_range = 0, best_channel = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].colours.size() < 2) continue;
      for (int ch = 0; ch < 3; ++ch)
        if (const int r = boxes[i].channel_range(ch); r > best_range)
          best = static_cast<int>(i), best_range = r, best_channel = ch;
    }
    if (best < 0) break;
    auto& cs = boxes[best].colours;
    const auto key = [ch = best_channel](const std::pair<Rgb8, uint64_t>& e) {
      return ch == 0 ? e.first.r : ch == 1 ? e.first.g : e.first.b;
    };
    std::sort(cs.begin(), cs.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    uint64_t total = 0, run = 0;
    for (const auto& e : cs) total += e.second;
    // The cut falls after the colour where the running count reaches half: counts 5, 1, 1 cut
    // after the first, counts 1, 1, 6 after the second. It stays between 1 and size - 1, so
    // neither half is empty and each round adds a box.
    size_t cut = 1;
    for (size_t i = 0; i + 1 < cs.size(); ++i) {
      run += cs[i].second;
      cut = i + 1;
      if (run * 2 >= total) break;
    }
    Box upper;
    upper.colours.assign(cs.begin() + static_cast<long>(cut), cs.end());
    cs.resize(cut);
    // Adding a box may move the others in memory, so `cs` must not be used after this.
    boxes.push_back(std::move(upper));
  }
  entries_.clear();
  for (const Box& b : boxes)
    entries_.push_back(b.colours.size() == 1 ? b.colours[0].first : b.mean());
  // Padding with black keeps white at position 254, which is entry 255, however few colours there
  // were.
  entries_.resize(kFreeEntries, Rgb8{});
  entries_.push_back(kWhite);
  // Remembered indexes belong to the previous colour map.
  chosen_.clear();
  std::memset(colour_map, 0, 3);
  for (size_t i = 0; i < entries_.size(); ++i) {
    colour_map[3 * (i + 1)] = entries_[i].r;
    colour_map[3 * (i + 1) + 1] = entries_[i].g;
    colour_map[3 * (i + 1) + 2] = entries_[i].b;
  }
}

// Needs make() to have run, as the search starts from the last entry. Position i is returned as i
// + 1, so the result is never the transparent 0. A tie stays with white, otherwise with the lowest
// entry, and each answer is kept for the next pixel of that colour.
uint8_t PaletteMaker::index_of(Rgb8 c) {
  if (const auto it = chosen_.find(c); it != chosen_.end()) return it->second;
  size_t best = entries_.size() - 1;  // white
  int best_distance = distance(c, entries_[best]);
  for (size_t i = 0; i < entries_.size() && best_distance > 0; ++i)
    if (const int d = distance(c, entries_[i]); d < best_distance) best = i, best_distance = d;
  const uint8_t index = static_cast<uint8_t>(best + 1);
  chosen_[c] = index;
  return index;
}
