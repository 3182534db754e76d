#include "draw/block_cache.h"

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "draw/tile_draw.h"
#include "model/project.h"
#include "platform/bitmap.h"

// Pictures are found by what they are made of (the four graphic offsets of
// a structure), so that structures alike share one, and each use remembers
// per cell value which picture it gave (BlockPictures::Known), so that the
// thousands of cells of a redraw cost one table read each.

namespace {

constexpr int kCellValues = 65536;

struct BlockKey {
  int32_t offsets[4];
  bool operator==(const BlockKey&) const = default;
};

struct BlockKeyHash {
  size_t operator()(const BlockKey& k) const {
    uint64_t h = 14695981039346656037u;
    for (int32_t o : k.offsets) h = (h ^ static_cast<uint32_t>(o)) * 1099511628211u;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

std::array<int, 3> channel_shifts(int depth) {
  switch (depth) {
    case 15:
      return {_rgb_r_shift_15, _rgb_g_shift_15, _rgb_b_shift_15};
    case 16:
      return {_rgb_r_shift_16, _rgb_g_shift_16, _rgb_b_shift_16};
    case 24:
      return {_rgb_r_shift_24, _rgb_g_shift_24, _rgb_b_shift_24};
    case 32:
      return {_rgb_r_shift_32, _rgb_g_shift_32, _rgb_b_shift_32};
    default:
      return {0, 0, 0};
  }
}

// Everything a picture depends on besides its graphics' bytes. The palette
// counts only where the conversion goes through it: indices shown in true
// colour, or true colours matched to an 8-bit palette.
struct Format {
  uint32_t revision = 0;
  int depth = -1;  // as made, a format no use has
  int block_width = 0, block_height = 0;
  int screen_depth = 0, map_depth = 0;
  std::array<int, 3> shifts{};
  const RGB_MAP* colour_table = nullptr;
  std::array<uint8_t, 3 * PAL_SIZE> palette{};

  static Format now(int depth) {
    Format f;
    f.revision = blocks_and_graphics_revision();
    f.depth = depth;
    f.block_width = project.block_width;
    f.block_height = project.block_height;
    f.screen_depth = project.screen_depth;
    f.map_depth = project.map_depth;
    f.shifts = channel_shifts(depth);
    if ((project.screen_depth == 8) != (depth == 8)) {
      f.colour_table = rgb_map;
      for (int i = 0; i < PAL_SIZE; ++i) {
        f.palette[3 * i] = _current_palette[i].r;
        f.palette[3 * i + 1] = _current_palette[i].g;
        f.palette[3 * i + 2] = _current_palette[i].b;
      }
    }
    return f;
  }
  bool operator==(const Format&) const = default;
};

class PictureStore {
 public:
  PictureStore() : known_(kCellValues, BlockPictures::Known{0, nullptr, -1}) {}
  PictureStore(const PictureStore&) = delete;
  PictureStore& operator=(const PictureStore&) = delete;
  // Allegro cannot destroy a bitmap once it has been shut down, so pictures
  // still held then are left to the end of the process.
  ~PictureStore() {
    if (system_driver) return;
    for (Entry& e : entries_) static_cast<void>(e.picture.release());
  }

  BlockPictures::Known* known() { return known_.data(); }

  // Starts a use: its number, and whether it may have pictures.
  uint64_t begin(int depth, bool& usable) {
    const uint64_t use = ++uses_;
    const Format f = Format::now(depth);
    if (running_ == 0) {
      if (!(f == format_)) {
        forget(f);
        format_ = f;
        const int64_t bytes = int64_t{f.block_width} * f.block_height * bytes_per_pixel(depth);
        capacity_ = bytes > 0 ? static_cast<size_t>(std::min<int64_t>(
                                    kCellValues, static_cast<int64_t>(kBlockPictureBudget) / bytes))
                              : 0;
      }
      oldest_running_ = use;
      usable = capacity_ > 0;
    } else {
      usable = capacity_ > 0 && f == format_;
    }
    ++running_;
    return use;
  }
  void end() { --running_; }

  // The picture of a structure for use `use`, or nullptr. `entry` is where
  // it was last found for the same cell value, and is set to where it is
  // now (or kNoPicture).
  BITMAP* picture(const BlockRecord& b, uint64_t use, int32_t& entry) {
    const BlockKey key{{b.bg_offset, b.fg1_offset, b.fg2_offset, b.fg3_offset}};
    if (entry >= 0 && static_cast<size_t>(entry) < entries_.size()) {
      Entry& e = entries_[static_cast<size_t>(entry)];
      if (e.keyed && e.key == key) {
        e.last_use = use;
        return e.picture.get();
      }
    }
    entry = kNoPicture;
    const auto [at, added] = index_.try_emplace(key, kNoPicture);
    if (!added) {
      if (at->second == kNoPicture) return nullptr;
      entry = at->second;
      Entry& e = entries_[static_cast<size_t>(entry)];
      e.last_use = use;
      return e.picture.get();
    }
    const int32_t n = free_entry();
    if (n < 0) {
      index_.erase(at);  // no room now; a later use may have some
      return nullptr;
    }
    Entry& e = entries_[static_cast<size_t>(n)];
    if (!draw_block_structure_held(b, e.picture.get(), 0, 0)) {
      spare_.push_back(n);  // the background drew nothing: no picture, for good
      return nullptr;
    }
    e.key = key;
    e.keyed = true;
    e.last_use = use;
    at->second = n;
    entry = n;
    return e.picture.get();
  }

  void release() {
    if (running_ == 0) clear();
  }

 private:
  static constexpr int32_t kNoPicture = -1;

  struct Entry {
    BlockKey key;
    bool keyed;
    uint64_t last_use;
    BitmapPtr picture;
  };

  // An entry to draw a new picture into: a spare one, a new one while the
  // budget allows, or else the one least lately needed by no running use.
  int32_t free_entry() {
    if (!spare_.empty()) {
      const int32_t n = spare_.back();
      spare_.pop_back();
      return n;
    }
    if (entries_.size() < capacity_) {
      BitmapPtr b(create_bitmap_ex(format_.depth, format_.block_width, format_.block_height));
      if (b) {
        entries_.push_back({{}, false, 0, std::move(b)});
        return static_cast<int32_t>(entries_.size() - 1);
      }
      capacity_ = entries_.size();  // memory is short: make do with what there is
    }
    if (full_in_use_ == uses_) return -1;
    for (size_t tried = 0; tried < entries_.size(); ++tried) {
      const size_t n = hand_;
      hand_ = (hand_ + 1) % entries_.size();
      Entry& e = entries_[n];
      if (e.keyed && e.last_use < oldest_running_) {
        index_.erase(e.key);
        e.keyed = false;
        return static_cast<int32_t>(n);
      }
    }
    full_in_use_ = uses_;  // every picture is in use until a new use starts
    return -1;
  }

  void clear() {
    entries_.clear();
    spare_.clear();
    index_.clear();
    hand_ = 0;
    format_ = Format{};
    capacity_ = 0;
  }

  // Forgets every picture before pictures of format f are made. Bitmaps of
  // the same depth and size are kept to draw the new pictures into.
  void forget(const Format& f) {
    if (f.depth != format_.depth || f.block_width != format_.block_width ||
        f.block_height != format_.block_height) {
      clear();
      return;
    }
    index_.clear();
    spare_.clear();
    for (size_t n = 0; n < entries_.size(); ++n) {
      entries_[n].keyed = false;
      spare_.push_back(static_cast<int32_t>(n));
    }
  }

  Format format_;
  size_t capacity_ = 0;
  std::vector<Entry> entries_;
  std::vector<int32_t> spare_;  // entries holding no picture
  std::unordered_map<BlockKey, int32_t, BlockKeyHash> index_;
  size_t hand_ = 0;
  uint64_t uses_ = 0;
  uint64_t oldest_running_ = 0;
  uint64_t full_in_use_ = 0;
  int running_ = 0;
  std::vector<BlockPictures::Known> known_;  // by cell value as uint16
};

PictureStore& store() {
  static PictureStore s;
  return s;
}

}  // namespace

BlockPictures::BlockPictures(int depth, CellBlock rule) : known_(store().known()), rule_(rule) {
  use_ = store().begin(depth, usable_);
}

BlockPictures::~BlockPictures() { store().end(); }

BITMAP* BlockPictures::look_up(int16_t v) {
  Known& k = known_[static_cast<uint16_t>(v)];
  k.use = use_;
  k.picture = nullptr;
  if (usable_) {
    const BlockRecord b =
        rule_ == CellBlock::kStill ? cell_static_block(v) : cell_animated_block(v);
    k.picture = store().picture(b, use_, k.entry);
  }
  return k.picture;
}

void release_block_pictures() { store().release(); }
