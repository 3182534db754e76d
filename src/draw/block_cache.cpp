#include "draw/block_cache.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "draw/box_filter.h"
#include "draw/tile_draw.h"
#include "draw/view_geometry.h"
#include "model/project.h"
#include "platform/bitmap.h"

// Pictures are found by what they are made of (the four graphic offsets of
// a structure), so that structures alike share one, and each use remembers
// per cell value which picture it gave (BlockPictures::Known), so that the
// thousands of cells of a redraw cost one table read each. Dimmed uses keep
// their answers in a table of their own, so that a redraw that shows some
// cells plain and some dimmed keeps both.
//
// What is made from a picture (its variants: zoomed out, dimmed, both) is
// made when first asked for and kept with the picture, until the picture is
// made again or the paper colour or the palette it went through changed.

namespace {

constexpr int kCellValues = 65536;

// A picture's variants by number: the zoom level, plus kZoomLevels when
// dimmed. Variant 0 is the picture itself.
constexpr int kVariants = 2 * kZoomLevels;

int variant_number(PictureVariant v) {
  const int level = std::clamp(v.zoom_level, 0, kZoomLevels - 1);
  return level + (v.dimmed ? kZoomLevels : 0);
}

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

// What the variants depend on besides the picture: the paper colour they
// are dimmed towards and, at 8 bits, the palette that their averages and
// dims are matched to.
struct Derived {
  int paper = -1;
  std::array<uint8_t, 3 * PAL_SIZE> palette{};

  static Derived now(int depth) {
    Derived d;
    d.paper = project.ui_paper_colour;
    if (depth == 8) {
      for (int i = 0; i < PAL_SIZE; ++i) {
        d.palette[3 * i] = _current_palette[i].r;
        d.palette[3 * i + 1] = _current_palette[i].g;
        d.palette[3 * i + 2] = _current_palette[i].b;
      }
    }
    return d;
  }
  bool operator==(const Derived&) const = default;
};

// The structure at block size over colour 0, in `depth`; empty without
// memory.
BitmapPtr composed_over_colour_0(const BlockRecord& b, int depth) {
  BitmapPtr full(create_bitmap_ex(depth, project.block_width, project.block_height));
  if (!full) return full;
  clear_to_color(full.get(), 0);
  draw_block_structure_held(b, full.get(), 0, 0);
  return full;
}

class PictureStore {
  static constexpr int32_t kNoPicture = -1;
  // In Entry::made beside the variants' bits: the average is known.
  static constexpr uint32_t kAveraged = 1u << kVariants;

  struct Entry {
    BlockKey key;
    bool keyed;
    uint64_t last_use;
    BitmapPtr picture;
    // The variants made from the picture (made says which are up to date);
    // [0] stays empty, the picture itself is variant 0.
    std::array<BitmapPtr, kVariants> variants;
    uint32_t made = 0;
    Rgb average;
  };

 public:
  PictureStore() {
    for (auto& table : known_) table.assign(kCellValues, BlockPictures::Known{0, nullptr, -1});
  }
  PictureStore(const PictureStore&) = delete;
  PictureStore& operator=(const PictureStore&) = delete;
  // Allegro cannot destroy a bitmap once it has been shut down, so pictures
  // still held then are left to the end of the process.
  ~PictureStore() {
    if (system_driver) return;
    for (Entry& e : entries_) {
      static_cast<void>(e.picture.release());
      for (BitmapPtr& v : e.variants) static_cast<void>(v.release());
    }
  }

  BlockPictures::Known* known(bool dimmed) { return known_[dimmed ? 1 : 0].data(); }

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
      const Derived d = Derived::now(depth);
      if (!(d == derived_)) {
        for (Entry& e : entries_) e.made = 0;
        composed_averages_.clear();
        clear_tables();
        derived_ = d;
        match_.reset(depth == 8 ? new PaletteMatch(_current_palette) : nullptr);
        paper_ = pixel_rgb(depth, d.paper);
      }
      forget_lines_if_cells_name_other_blocks();
    } else {
      usable = capacity_ > 0 && f == format_;
    }
    ++running_;
    return use;
  }
  void end() { --running_; }

  // The line table of a variant (made on first use), or nullptr when there
  // is no memory for it.
  const uint8_t** lines(int variant) {
    std::vector<const uint8_t*>& t = tables_[static_cast<size_t>(variant)];
    if (t.empty()) {
      try {
        t.assign(kCellValues, nullptr);
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
    }
    return t.data();
  }
  // The small-cell tables of a variant, and whether they hold every value.
  struct SmallTable {
    std::vector<uint16_t> bytes2;
    std::vector<uint32_t> bytes4;
    std::vector<uint64_t> bytes8;
    bool complete = false;
  };
  SmallTable& small(int variant) { return small_[static_cast<size_t>(variant)]; }

  void remember_lines(int variant, int16_t v, BITMAP* picture) {
    std::vector<const uint8_t*>& t = tables_[static_cast<size_t>(variant)];
    if (!t.empty()) t[static_cast<uint16_t>(v)] = picture ? picture->line[0] : nullptr;
  }

  // Forgets the lines kept, which may point into a picture about to be
  // made again; the small cells' copies stay good.
  void clear_lines() {
    for (auto& t : tables_) std::fill(t.begin(), t.end(), nullptr);
  }

  // The picture of a structure for use `use` in one variant, or nullptr.
  // `entry` is where it was last found for the same cell value, and is set
  // to where it is now (or kNoPicture).
  BITMAP* picture(const BlockRecord& b, uint64_t use, int32_t& entry, int variant) {
    if (!full_picture(b, use, entry)) return nullptr;
    return variant_of(entries_[static_cast<size_t>(entry)], variant);
  }

  // The average colour of a structure's picture, of the structure over
  // colour 0 when it has none, dimmed or not.
  Rgb average(const BlockRecord& b, uint64_t use, bool dimmed) {
    int32_t entry = kNoPicture;
    Rgb c;
    if (full_picture(b, use, entry)) {
      Entry& e = entries_[static_cast<size_t>(entry)];
      if (!(e.made & kAveraged)) {
        e.average = average_colour(e.picture.get());
        e.made |= kAveraged;
      }
      c = e.average;
    } else {
      // Kept, so that the many cell values naming such a structure compose
      // it once.
      const BlockKey key{{b.bg_offset, b.fg1_offset, b.fg2_offset, b.fg3_offset}};
      const auto [at, added] = composed_averages_.try_emplace(key);
      if (added) {
        if (const BitmapPtr full = composed_over_colour_0(b, format_.depth))
          at->second = average_colour(full.get());
      }
      c = at->second;
    }
    return dimmed ? halfway(c, paper_) : c;
  }

  // Draws a structure in a variant other than 0 without keeping a picture:
  // composed over colour 0, averaged down and dimmed in bitmaps of its own.
  void draw_composed(const BlockRecord& b, int depth, int variant, BITMAP* dest, int x, int y) {
    const int level = variant % kZoomLevels;
    const bool dimmed = variant >= kZoomLevels;
    const BitmapPtr full = composed_over_colour_0(b, depth);
    if (!full) return;
    BitmapPtr reduced, dim;
    std::unique_ptr<PaletteMatch> own;
    PaletteMatch* match = match_.get();
    if (depth == 8 && (!match || depth != format_.depth)) {
      own = std::make_unique<PaletteMatch>(_current_palette);
      match = own.get();
    }
    BITMAP* shown = full.get();
    if (level > 0) {
      reduced.reset(create_bitmap_ex(depth, zoomed_size(project.block_width, level),
                                     zoomed_size(project.block_height, level)));
      if (!reduced) return;
      reduce_picture(shown, reduced.get(), match);
      shown = reduced.get();
    }
    if (dimmed) {
      dim.reset(create_bitmap_ex(depth, shown->w, shown->h));
      if (!dim) return;
      dim_picture(shown, dim.get(), pixel_rgb(depth, project.ui_paper_colour), match);
      shown = dim.get();
    }
    blit(shown, dest, 0, 0, x, y, shown->w, shown->h);
  }

 private:
  // The full-size picture of a structure, found or made; its place in
  // entry.
  BITMAP* full_picture(const BlockRecord& b, uint64_t use, int32_t& entry) {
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
    e.made = 0;
    e.last_use = use;
    at->second = n;
    entry = n;
    return e.picture.get();
  }

  // Variant `variant` of an entry's picture, made when first asked for.
  BITMAP* variant_of(Entry& e, int variant) {
    if (variant == 0) return e.picture.get();
    const uint32_t bit = 1u << variant;
    if (e.made & bit) return e.variants[variant].get();
    const int level = variant % kZoomLevels;
    const bool dimmed = variant >= kZoomLevels;
    // A dimmed variant is the plain one of its level dimmed.
    BITMAP* from = dimmed ? variant_of(e, level) : e.picture.get();
    if (!from) return nullptr;
    BitmapPtr& out = e.variants[variant];
    if (!out)
      out.reset(create_bitmap_ex(format_.depth, zoomed_size(format_.block_width, level),
                                 zoomed_size(format_.block_height, level)));
    if (!out) return nullptr;
    if (dimmed)
      dim_picture(from, out.get(), paper_, match_.get());
    else
      reduce_picture(from, out.get(), match_.get());
    e.made |= bit;
    return out.get();
  }

 public:
  void release() {
    if (running_ == 0) clear();
  }

 private:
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
        entries_.push_back({{}, false, 0, std::move(b), {}, 0, {}});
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
        clear_lines();  // they may point into this picture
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
    derived_ = Derived{};
    match_.reset();
    composed_averages_.clear();
    clear_tables();
  }

  void clear_tables() {
    clear_lines();
    for (SmallTable& t : small_) t.complete = false;
  }

  // Which structure a cell value names comes from the block table and the
  // anim area, which change without a word to the cache (the block
  // properties, the anim editor, the running anims): the lines kept by cell
  // value hold only while both stay as they were.
  void forget_lines_if_cells_name_other_blocks() {
    const bool blocks_same = same_as_seen(project.blocks.get(), kBlockArraySize, blocks_seen_);
    const bool anims_same = same_as_seen(project.anim_area.get(), kAnimAreaSize, anims_seen_);
    if (!blocks_same || !anims_same) clear_tables();
  }
  // Whether `bytes` (n of them, or none) are those kept in `seen`, which
  // then keeps them.
  static bool same_as_seen(const uint8_t* bytes, size_t n, std::vector<uint8_t>& seen) {
    const bool same =
        bytes ? seen.size() == n && std::equal(seen.begin(), seen.end(), bytes) : seen.empty();
    if (!same) {
      if (bytes)
        seen.assign(bytes, bytes + n);
      else
        seen.clear();
    }
    return same;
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
    composed_averages_.clear();
    clear_tables();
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
  // By cell value as uint16: the answers of plain uses, then of dimmed ones.
  std::array<std::vector<BlockPictures::Known>, 2> known_;
  Derived derived_;
  std::unique_ptr<PaletteMatch> match_;  // at 8 bits
  Rgb paper_;
  // The averages of structures without a picture, composed over colour 0.
  std::unordered_map<BlockKey, Rgb, BlockKeyHash> composed_averages_;
  // By variant, the first line of the picture of each cell value (as
  // uint16) that still uses have found, kept from one use to the next while
  // nothing they came from changed; null where none was found yet.
  std::array<std::vector<const uint8_t*>, kVariants> tables_;
  // By variant, for pictures of kSmallCellBytes or fewer: every cell
  // value's picture's bytes.
  std::array<SmallTable, kVariants> small_;
  // The block table and anim area the lines hold for.
  std::vector<uint8_t> blocks_seen_, anims_seen_;
};

PictureStore& store() {
  static PictureStore s;
  return s;
}

}  // namespace

BlockPictures::BlockPictures(int depth, CellBlock rule, PictureVariant variant)
    : known_(store().known(variant.dimmed)), rule_(rule), variant_(variant), depth_(depth) {
  use_ = store().begin(depth, usable_);
}

BlockPictures::~BlockPictures() { store().end(); }

BlockRecord BlockPictures::block_of(int16_t v) const {
  return rule_ == CellBlock::kStill ? cell_static_block(v) : cell_animated_block(v);
}

BITMAP* BlockPictures::look_up(int16_t v) {
  Known& k = known_[static_cast<uint16_t>(v)];
  k.use = use_;
  k.picture = nullptr;
  if (usable_) {
    const int variant = variant_number(variant_);
    k.picture = store().picture(block_of(v), use_, k.entry, variant);
    if (rule_ == CellBlock::kStill) store().remember_lines(variant, v, k.picture);
  }
  return k.picture;
}

const uint8_t* const* BlockPictures::known_lines() const {
  if (!usable_ || rule_ != CellBlock::kStill) return nullptr;
  return store().lines(variant_number(variant_));
}

SmallCells BlockPictures::small_cells() {
  const int w = zoomed_size(project.block_width, variant_.zoom_level);
  const int h = zoomed_size(project.block_height, variant_.zoom_level);
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) *
                       static_cast<size_t>(bytes_per_pixel(depth_));
  if (!usable_ || rule_ != CellBlock::kStill || bytes == 0 || bytes > kSmallCellBytes) return {};
  auto& t = store().small(variant_number(variant_));
  if (!t.complete) {
    try {
      if (bytes <= 2)
        t.bytes2.resize(kCellValues);
      else if (bytes <= 4)
        t.bytes4.resize(kCellValues);
      else
        t.bytes8.resize(kCellValues);
    } catch (const std::bad_alloc&) {
      return {};
    }
    // Where a structure has no picture, what drawing it without one leaves.
    const BitmapPtr drawn(create_bitmap_ex(depth_, w, h));
    if (!drawn) return {};
    for (int i = 0; i < kCellValues; ++i) {
      const auto v = static_cast<int16_t>(static_cast<uint16_t>(i));
      BITMAP* picture = of_cell(v);
      if (!picture) {
        clear_to_color(drawn.get(), 0);
        draw_without_picture(v, drawn.get(), 0, 0);
        picture = drawn.get();
      }
      uint64_t b = 0;
      std::memcpy(&b, picture->line[0], bytes);  // a memory bitmap's lines follow each other
      const auto at = static_cast<size_t>(i);
      if (bytes <= 2)
        t.bytes2[at] = static_cast<uint16_t>(b);
      else if (bytes <= 4)
        t.bytes4[at] = static_cast<uint32_t>(b);
      else
        t.bytes8[at] = b;
    }
    t.complete = true;
  }
  if (bytes <= 2) return {t.bytes2.data(), nullptr, nullptr};
  if (bytes <= 4) return {nullptr, t.bytes4.data(), nullptr};
  return {nullptr, nullptr, t.bytes8.data()};
}

void BlockPictures::draw_without_picture(int16_t v, BITMAP* dest, int x, int y) {
  const int variant = variant_number(variant_);
  if (variant == 0)
    draw_block_structure_held(block_of(v), dest, x, y);
  else
    store().draw_composed(block_of(v), depth_, variant, dest, x, y);
}

Rgb BlockPictures::average_of_cell(int16_t v) {
  if (usable_) return store().average(block_of(v), use_, variant_.dimmed);
  Rgb c;
  if (const BitmapPtr full = composed_over_colour_0(block_of(v), depth_))
    c = average_colour(full.get());
  return variant_.dimmed ? halfway(c, pixel_rgb(depth_, project.ui_paper_colour)) : c;
}

void release_block_pictures() { store().release(); }
