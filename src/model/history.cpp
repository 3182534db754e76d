#include "model/history.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <utility>
#include <variant>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/records.h"

namespace history_detail {

// Old (while done) or new (while undone) cells of a rectangle of one layer,
// row by row in Step::values from `at`.
struct CellPatch {
  int layer;
  CellArea area;
  size_t at;
};

// A whole layer: exchanged with the layer's grid. Absent while the layer is
// present when the step made it (or, undone, deleted it).
struct LayerSwap {
  int layer;
  CellBuffer other;
};

// A resize: how the grids were placed, and the old cells the placement
// dropped, layer by layer and row by row. The rest of each side follows from
// the other: the new grids hold the kept cells and zeros.
struct ResizeChange {
  GridPlacement placement;
  std::array<bool, kLayerCount> present{};
  std::vector<int16_t> dropped;
};

// The region a fill rewrote: which cells of its bounds (a bit each, rows
// padded to whole words), and the one value they all held. What they hold
// after the fill (one value for them all, as a plain fill leaves, or each
// cell's own) is known at the end of the step when nothing follows the fill
// in it, and otherwise read at the first undo.
struct RegionChange {
  int layer;
  CellArea area;
  int16_t old_value;
  std::vector<uint64_t> bits;
  enum class After { kUnread, kOneValue, kEachCell } after = After::kUnread;
  int16_t new_value = 0;
  std::vector<int16_t> new_values;  // in row order, for kEachCell
  bool new_value_is_one = false;    // seen at the end of the step, for its size

  size_t words_per_row() const { return (static_cast<size_t>(area.width) + 63) / 64; }
};

using Change = std::variant<CellPatch, LayerSwap, std::unique_ptr<ResizeChange>,
                            std::unique_ptr<RegionChange>>;

// The fixed-size tables a kTables step compares.
struct Table {
  ByteBuffer Document::*buffer;
  size_t size;
  bool pictures;  // block pictures are made from it
  bool anims;     // anim_count is counted from it
};
constexpr Table kTables[] = {
    {&Document::graphics, kGraphicsStoreSize, true, false},
    {&Document::blocks, kBlockArraySize, true, false},
    {&Document::anim_area, kAnimAreaSize, false, true},
    {&Document::colour_map, kColourMapSize, true, false},
};
constexpr int kTableCount = static_cast<int>(std::size(kTables));

struct ByteRange {
  size_t at;
  size_t length;
  size_t stored;  // where in TableChange::bytes
};

// One table's change: ranges of its bytes, or the whole buffer when the step
// made or released it.
struct TableChange {
  int table;
  bool whole = false;
  ByteBuffer other;
  std::vector<ByteRange> ranges;
  std::vector<uint8_t> bytes;
};

struct BrushChange {
  int slot;
  BrushBuffer other;
};

// The map header and the editor settings on both sides of a step.
struct Settings {
  MapHeader header_before, header_after;
  EditorState editor_before, editor_after;
};

struct Step {
  std::vector<Change> changes;  // in the order they were made
  std::vector<int16_t> values;
  std::vector<TableChange> tables;
  std::vector<BrushChange> brushes;
  std::unique_ptr<AuthorInfo> author;  // the other side's text
  std::unique_ptr<Settings> settings;
  int16_t layer_before = 0;
  int16_t layer_after = 0;
  int changed_layer = -1;  // -1 none, kSeveralLayers
  CellArea changed_area;
  size_t bytes = 0;
};

// What the document held when the step opened.
struct Snapshot {
  MapHeader header;
  EditorState editor;
  AuthorInfo author;
  bool tables = false;  // the rest was taken
  std::array<ByteBuffer, kTableCount> table;
  std::array<BrushBuffer, kBrushSlots + 1> brushes;
};

}  // namespace history_detail

namespace {

using namespace history_detail;

constexpr int kSeveralLayers = -2;
constexpr size_t kMegabyte = size_t{1} << 20;
// Differing bytes this close together are kept as one range.
constexpr size_t kJoinBytes = 32;

constexpr int16_t MapHeader::*kHeaderFields[] = {
    &MapHeader::map_width,    &MapHeader::map_height,    &MapHeader::block_width,
    &MapHeader::block_height, &MapHeader::map_depth,     &MapHeader::block_record_size,
    &MapHeader::block_count,  &MapHeader::graphic_count,
};
constexpr int16_t EditorState::*kEditorShortFields[] = {
    &EditorState::view_x,
    &EditorState::view_y,
    &EditorState::screen_width,
    &EditorState::screen_height,
    &EditorState::block_strip_first,
    &EditorState::graphic_strip_first,
    &EditorState::current_block,
    &EditorState::current_anim,
    &EditorState::preview_speed,
    &EditorState::panel_height,
    &EditorState::brush_count,
};
constexpr int32_t EditorState::*kEditorLongFields[] = {
    &EditorState::ui_paper_colour,
    &EditorState::ui_ink_colour,
};

// Each field that differs between `before` and `after` set from `from`.
template <class S, class T, size_t N>
void set_changed_fields(S& target, const S& before, const S& after, const S& from,
                        T S::*const (&fields)[N]) {
  for (T S::*field : fields)
    if (before.*field != after.*field) target.*field = from.*field;
}

template <class T>
std::unique_ptr<T[]> copy_of(const std::unique_ptr<T[]>& from, size_t count) {
  if (!from) return nullptr;
  std::unique_ptr<T[]> to(new T[count]);
  std::copy_n(from.get(), count, to.get());
  return to;
}

CellArea whole_map() { return {0, 0, project.map_width, project.map_height}; }

CellArea clipped_to_map(CellArea a) {
  const int x1 = std::max(a.x, 0), y1 = std::max(a.y, 0);
  const int x2 = std::min(a.x + a.width, static_cast<int>(project.map_width));
  const int y2 = std::min(a.y + a.height, static_cast<int>(project.map_height));
  if (x2 <= x1 || y2 <= y1) return {};
  return {x1, y1, x2 - x1, y2 - y1};
}

CellArea bounds_of(const CellArea& a, const CellArea& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int x1 = std::min(a.x, b.x), y1 = std::min(a.y, b.y);
  const int x2 = std::max(a.x + a.width, b.x + b.width);
  const int y2 = std::max(a.y + a.height, b.y + b.height);
  return {x1, y1, x2 - x1, y2 - y1};
}

bool layer_valid(int layer) { return layer >= 0 && layer < kLayerCount; }

int16_t* layer_row(int layer, int y) {
  return project.layers[layer].get() + static_cast<size_t>(y) * project.map_width;
}

// True when the patch's area lies on the present layer of the map as it is.
bool patch_fits(const CellPatch& p) {
  return layer_valid(p.layer) && project.layers[p.layer] && !p.area.empty() && p.area.x >= 0 &&
         p.area.y >= 0 && p.area.x + p.area.width <= project.map_width &&
         p.area.y + p.area.height <= project.map_height;
}

void exchange_patch(const CellPatch& p, std::vector<int16_t>& values) {
  if (!patch_fits(p)) return;
  const size_t w = static_cast<size_t>(p.area.width);
  for (int r = 0; r < p.area.height; ++r) {
    int16_t* row = layer_row(p.layer, p.area.y + r) + p.area.x;
    std::swap_ranges(row, row + w, values.data() + p.at + r * w);
  }
}

bool patch_unchanged(const CellPatch& p, const std::vector<int16_t>& values) {
  if (!patch_fits(p)) return true;
  const size_t w = static_cast<size_t>(p.area.width);
  for (int r = 0; r < p.area.height; ++r) {
    const int16_t* row = layer_row(p.layer, p.area.y + r) + p.area.x;
    if (!std::equal(row, row + w, values.data() + p.at + r * w)) return false;
  }
  return true;
}

// Calls f(cells, count) for each run of the region's cells, row by row from
// the left; nothing when the region's layer or area no longer fits the map.
template <class F>
void for_region_runs(const RegionChange& r, F&& f) {
  const CellPatch where{r.layer, r.area, 0};
  if (!patch_fits(where)) return;
  const size_t words = r.words_per_row();
  for (int y = 0; y < r.area.height; ++y) {
    int16_t* row = layer_row(r.layer, r.area.y + y) + r.area.x;
    const uint64_t* bits = r.bits.data() + static_cast<size_t>(y) * words;
    for (size_t k = 0; k < words; ++k) {
      uint64_t w = bits[k];
      int16_t* cells = row + 64 * k;
      if (w == ~uint64_t{0}) {
        f(cells, size_t{64});
        continue;
      }
      while (w) {
        const int start = std::countr_zero(w);
        const int length = std::countr_one(w >> start);
        f(cells + start, static_cast<size_t>(length));
        if (start + length >= 64) break;
        w &= ~uint64_t{0} << (start + length);
      }
    }
  }
}

// A bit for each of n cells that holds `mark`, the first cell's lowest.
uint64_t marks_of(const int16_t* cells, size_t n, int16_t mark) {
  uint64_t w = 0;
  for (size_t j = 0; j < n; ++j) w |= static_cast<uint64_t>(cells[j] == mark) << j;
  return w;
}

// The same for 64 cells, sixteen compared at a time where the processor can.
uint64_t marks_of_64(const int16_t* cells, int16_t mark) {
#if defined(__SSE2__)
  const __m128i m = _mm_set1_epi16(mark);
  uint64_t w = 0;
  for (int q = 0; q < 4; ++q) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 16 * q));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 16 * q + 8));
    const __m128i equal = _mm_packs_epi16(_mm_cmpeq_epi16(a, m), _mm_cmpeq_epi16(b, m));
    w |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(equal))) << (16 * q);
  }
  return w;
#else
  return marks_of(cells, 64, mark);
#endif
}

// The region's bits: the cells of its area that hold `mark`.
void mark_bits(RegionChange& r, int16_t mark) {
  const size_t words = r.words_per_row();
  r.bits.assign(words * static_cast<size_t>(r.area.height), 0);
  for (int y = 0; y < r.area.height; ++y) {
    const int16_t* row = layer_row(r.layer, r.area.y + y) + r.area.x;
    uint64_t* bits = r.bits.data() + static_cast<size_t>(y) * words;
    for (size_t k = 0; k < words; ++k) {
      const size_t first = 64 * k;
      const size_t n = std::min<size_t>(64, static_cast<size_t>(r.area.width) - first);
      bits[k] = n == 64 ? marks_of_64(row + first, mark) : marks_of(row + first, n, mark);
    }
  }
}

// Each cell of the region holds v.
bool region_holds(const RegionChange& r, int16_t v) {
  bool all = true;
  for_region_runs(r, [&](const int16_t* cells, size_t n) {
    all = all && std::all_of(cells, cells + n, [v](int16_t c) { return c == v; });
  });
  return all;
}

// What the region's first cell holds now (its old value when it has none).
int16_t first_region_value(const RegionChange& r) {
  int16_t first = r.old_value;
  bool found = false;
  for_region_runs(r, [&](const int16_t* cells, size_t) {
    if (!found) first = cells[0];
    found = true;
  });
  return first;
}

// True when every cell of the region holds the same value now.
bool region_holds_one_value(const RegionChange& r) {
  return region_holds(r, first_region_value(r));
}

size_t region_cells(const RegionChange& r) {
  size_t n = 0;
  for (uint64_t w : r.bits) n += static_cast<size_t>(std::popcount(w));
  return n;
}

// Takes the fill back (undo) or makes it again. What the region holds after
// the fill is read the first time it is taken back, unless it is known.
void exchange_region(RegionChange& r, bool undo) {
  using After = RegionChange::After;
  if (undo && r.after == After::kUnread) {
    if (region_holds_one_value(r)) {
      r.after = After::kOneValue;
      r.new_value = first_region_value(r);
    } else {
      r.after = After::kEachCell;
      r.new_values.reserve(region_cells(r));
      for_region_runs(r, [&](const int16_t* cells, size_t n) {
        r.new_values.insert(r.new_values.end(), cells, cells + n);
      });
    }
  }
  if (undo || r.after == After::kOneValue) {
    const int16_t v = undo ? r.old_value : r.new_value;
    for_region_runs(r, [v](int16_t* cells, size_t n) { std::fill_n(cells, n, v); });
    return;
  }
  size_t at = 0;
  for_region_runs(r, [&](int16_t* cells, size_t n) {
    std::copy_n(r.new_values.data() + at, n, cells);
    at += n;
  });
}

// Calls f(x, width) for the runs of old row y that the placement drops.
template <class F>
void for_dropped_runs(const GridPlacement& p, int y, F&& f) {
  if (y < p.sy || y >= p.sy + p.copy_height()) {
    f(0, p.old_width);
    return;
  }
  if (p.sx > 0) f(0, p.sx);
  const int right = p.sx + p.copy_width();
  if (right < p.old_width) f(right, p.old_width - right);
}

// The grids a resize exchanges the layers for, made before anything changes.
using Grids = std::array<CellBuffer, kLayerCount>;

bool make_grids(const ResizeChange& r, bool undo, Grids& grids, History::GridAllocator alloc) {
  const GridPlacement& p = r.placement;
  // The grids there are must be of the size the resize left (or, redone,
  // found): nothing is read from a grid of another size.
  const int width = undo ? p.new_width : p.old_width;
  const int height = undo ? p.new_height : p.old_height;
  if (project.map_width != width || project.map_height != height) return false;
  const size_t cells = undo ? static_cast<size_t>(p.old_width) * p.old_height
                            : static_cast<size_t>(p.new_width) * p.new_height;
  for (int n = 0; n < kLayerCount; ++n) {
    if (!r.present[n] || !project.layers[n]) continue;
    grids[n] = alloc ? alloc(cells) : CellBuffer(new (std::nothrow) int16_t[cells]);
    if (!grids[n]) return false;
  }
  return true;
}

void apply_resize(ResizeChange& r, bool undo, Grids& grids) {
  const GridPlacement& p = r.placement;
  const auto layers = static_cast<size_t>(std::count(r.present.begin(), r.present.end(), true));
  const size_t per_layer = layers ? r.dropped.size() / layers : 0;
  size_t kept = 0;  // layers of the resize passed so far
  for (int n = 0; n < kLayerCount; ++n) {
    if (!r.present[n]) continue;
    const int16_t* dropped = r.dropped.data() + per_layer * kept++;
    if (!grids[n]) continue;
    if (undo) {
      place_cells(project.layers[n].get(), grids[n].get(), p.reversed());
      for (int y = 0; y < p.old_height; ++y)
        for_dropped_runs(p, y, [&](int x, int width) {
          std::copy_n(dropped, width, grids[n].get() + static_cast<size_t>(y) * p.old_width + x);
          dropped += width;
        });
    } else {
      place_cells(project.layers[n].get(), grids[n].get(), p);
    }
    project.layers[n] = std::move(grids[n]);
  }
  project.map_width = static_cast<int16_t>(undo ? p.old_width : p.new_width);
  project.map_height = static_cast<int16_t>(undo ? p.old_height : p.new_height);
}

// Ranges of bytes where `now` differs from `then`, with the bytes of `then`.
void diff_bytes(const uint8_t* then, const uint8_t* now, size_t size, TableChange& change) {
  constexpr size_t kBlock = 256;
  size_t i = 0;
  while (i < size) {
    // Whole equal blocks are passed over with memcmp.
    if (i % kBlock == 0 && i + kBlock <= size && std::memcmp(then + i, now + i, kBlock) == 0) {
      i += kBlock;
      continue;
    }
    if (then[i] == now[i]) {
      ++i;
      continue;
    }
    const size_t start = i;
    size_t end = i + 1;  // one past the last differing byte
    for (size_t j = end; j < size && j - end <= kJoinBytes; ++j)
      if (then[j] != now[j]) end = j + 1;
    change.ranges.push_back({start, end - start, change.bytes.size()});
    change.bytes.insert(change.bytes.end(), then + start, then + end);
    i = end;
  }
}

size_t change_bytes(const Change& c) {
  if (const auto* swap = std::get_if<LayerSwap>(&c)) {
    (void)swap;
    return layer_cell_count() * sizeof(int16_t);
  }
  if (const auto* resize = std::get_if<std::unique_ptr<ResizeChange>>(&c))
    return sizeof(ResizeChange) + (*resize)->dropped.capacity() * sizeof(int16_t);
  if (const auto* region = std::get_if<std::unique_ptr<RegionChange>>(&c)) {
    const RegionChange& r = **region;
    // Room for each cell's value after the fill, unless they all hold one.
    const bool one_value = r.after == RegionChange::After::kOneValue ||
                           (r.after == RegionChange::After::kUnread && r.new_value_is_one);
    return sizeof(RegionChange) + r.bits.capacity() * sizeof(uint64_t) +
           (one_value ? 0 : std::max(r.new_values.capacity(), region_cells(r)) * sizeof(int16_t));
  }
  return 0;
}

size_t step_bytes(const Step& s) {
  size_t n =
      sizeof(Step) + s.changes.capacity() * sizeof(Change) + s.values.capacity() * sizeof(int16_t);
  for (const Change& c : s.changes) n += change_bytes(c);
  n += s.tables.capacity() * sizeof(TableChange);
  for (const TableChange& t : s.tables)
    n += t.whole ? kTables[t.table].size
                 : t.ranges.capacity() * sizeof(ByteRange) + t.bytes.capacity();
  n += s.brushes.capacity() * sizeof(BrushChange);
  for (const BrushChange& b : s.brushes) n += brush_values(b.other) * sizeof(int16_t);
  if (s.author) n += sizeof(AuthorInfo);
  if (s.settings) n += sizeof(Settings);
  return n;
}

void count_anims() {
  int count = 0;
  while (!anim_slot_is_marker(count)) ++count;
  project.anim_count = static_cast<int16_t>(count);
}

}  // namespace

size_t history_budget_from_text(const char* text) {
  if (!text || !*text) return kDefaultHistoryMegabytes * kMegabyte;
  size_t megabytes = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return kDefaultHistoryMegabytes * kMegabyte;
    megabytes = std::min(megabytes * 10 + static_cast<size_t>(*p - '0'), kMostHistoryMegabytes);
  }
  return megabytes * kMegabyte;
}

History::History() : budget_(kDefaultHistoryMegabytes * kMegabyte) {}
History::~History() = default;

History& history() {
  static History the_history;
  return the_history;
}

void History::set_budget(size_t bytes) {
  budget_ = bytes;
  make_room(0);
}

void History::clear() {
  steps_.clear();
  done_ = 0;
  bytes_ = 0;
  first_ = 0;
  saved_ = 0;
  depth_ = 0;
  open_.reset();
  snapshot_.reset();
  open_bytes_ = 0;
  open_touched_ = false;
  open_failed_ = StepEnd::kKept;
}

bool History::recording() const { return depth_ > 0 && open_ != nullptr; }

Step& History::open_step() { return *open_; }

void History::begin_step(StepScope scope) {
  const bool wants_tables = scope == StepScope::kTables;
  if (depth_++ == 0) {
    open_touched_ = false;
    open_failed_ = StepEnd::kKept;
    open_bytes_ = 0;
    // With the history off the snapshot still tells whether the step changed
    // the document.
    snapshot_ = std::make_unique<Snapshot>();
    snapshot_->header = project;
    snapshot_->editor = project;
    snapshot_->author = project;
    if (budget_ > 0) {
      open_ = std::make_unique<Step>();
      open_->layer_before = project.current_layer;
    }
  }
  if (!snapshot_ || !wants_tables || snapshot_->tables) return;
  try {
    for (int t = 0; t < kTableCount; ++t)
      snapshot_->table[t] = copy_of(project.*kTables[t].buffer, kTables[t].size);
    for (int k = 1; k <= kBrushSlots; ++k)
      snapshot_->brushes[k] = copy_of(project.brushes[k], brush_values(project.brushes[k]));
    snapshot_->tables = true;
  } catch (const std::bad_alloc&) {
    give_up_open_step(StepEnd::kNoMemory);
  }
}

void History::give_up_open_step(StepEnd why) {
  // A step given up counts as a change: what it did is not known in full.
  open_touched_ = true;
  open_failed_ = why;
  open_.reset();
  snapshot_.reset();
  open_bytes_ = 0;
}

void History::grow_open_step(size_t bytes) {
  open_bytes_ += bytes;
  if (open_bytes_ > budget_) {
    give_up_open_step(StepEnd::kTooLarge);
    return;
  }
  make_room(open_bytes_);
}

void History::make_room(size_t bytes) {
  if (bytes_ + bytes > budget_) drop_redo_steps();
  // The newest step is dropped last; the steps that remain stay within the budget.
  while (bytes_ + bytes > budget_ && !steps_.empty()) drop_oldest_step();
}

void History::drop_redo_steps() {
  while (steps_.size() > done_) {
    bytes_ -= steps_.back()->bytes;
    steps_.pop_back();
  }
  // The state last saved lay among them: it can be reached no more.
  if (saved_ != kNever && saved_ > first_ + done_) saved_ = kNever;
}

void History::drop_oldest_step() {
  bytes_ -= steps_.front()->bytes;
  steps_.pop_front();
  ++first_;
  --done_;
}

void History::note_cells(int layer, CellArea area) {
  if (depth_ == 0 || !layer_valid(layer) || !project.layers[layer]) return;
  area = clipped_to_map(area);
  if (area.empty()) return;
  open_touched_ = true;
  if (!recording()) return;
  try {
    Step& s = open_step();
    if (area == whole_map()) {
      const size_t cells = layer_cell_count();
      grow_open_step(cells * sizeof(int16_t));
      if (!recording()) return;
      CellBuffer copy(new int16_t[cells]);
      std::copy_n(project.layers[layer].get(), cells, copy.get());
      s.changes.emplace_back(LayerSwap{layer, std::move(copy)});
      return;
    }
    const size_t cells = static_cast<size_t>(area.width) * area.height;
    grow_open_step(cells * sizeof(int16_t) + sizeof(Change));
    if (!recording()) return;
    // A cell right after the last one noted, on the same row, joins its patch.
    CellPatch* last = s.changes.empty() ? nullptr : std::get_if<CellPatch>(&s.changes.back());
    const bool joins = last && last->layer == layer && last->area.height == 1 && area.height == 1 &&
                       last->area.y == area.y && last->area.x + last->area.width == area.x &&
                       last->at + static_cast<size_t>(last->area.width) == s.values.size();
    if (joins)
      last->area.width += area.width;
    else
      s.changes.emplace_back(CellPatch{layer, area, s.values.size()});
    for (int r = 0; r < area.height; ++r) {
      const int16_t* row = layer_row(layer, area.y + r) + area.x;
      s.values.insert(s.values.end(), row, row + area.width);
    }
  } catch (const std::bad_alloc&) {
    give_up_open_step(StepEnd::kNoMemory);
  }
}

void History::note_marked_cells(int layer, CellArea area, int16_t mark, int16_t old_value) {
  if (depth_ == 0 || !layer_valid(layer) || !project.layers[layer]) return;
  area = clipped_to_map(area);
  if (area.empty()) return;
  open_touched_ = true;
  if (!recording()) return;
  try {
    auto r = std::make_unique<RegionChange>();
    r->layer = layer;
    r->area = area;
    r->old_value = old_value;
    grow_open_step(r->words_per_row() * area.height * sizeof(uint64_t) + sizeof(RegionChange) +
                   sizeof(Change));
    if (!recording()) return;
    mark_bits(*r, mark);
    open_step().changes.emplace_back(std::move(r));
  } catch (const std::bad_alloc&) {
    give_up_open_step(StepEnd::kNoMemory);
  }
}

void History::note_cell_run(int layer, size_t first, size_t count) {
  const size_t width = project.map_width > 0 ? static_cast<size_t>(project.map_width) : 0;
  if (width == 0 || count == 0) return;
  const size_t last = first + count - 1;
  const int y1 = static_cast<int>(first / width), y2 = static_cast<int>(last / width);
  const int x1 = static_cast<int>(first % width), x2 = static_cast<int>(last % width);
  const int w = static_cast<int>(width);
  if (y1 == y2) {
    note_cells(layer, {x1, y1, x2 - x1 + 1, 1});
    return;
  }
  note_cells(layer, {x1, y1, w - x1, 1});
  if (y2 > y1 + 1) note_cells(layer, {0, y1 + 1, w, y2 - y1 - 1});
  note_cells(layer, {0, y2, x2 + 1, 1});
}

void History::note_layer_made(int layer) {
  if (depth_ == 0 || !layer_valid(layer)) return;
  open_touched_ = true;
  if (!recording()) return;
  try {
    grow_open_step(layer_cell_count() * sizeof(int16_t) + sizeof(Change));
    if (recording()) open_step().changes.emplace_back(LayerSwap{layer, nullptr});
  } catch (const std::bad_alloc&) {
    give_up_open_step(StepEnd::kNoMemory);
  }
}

void History::note_layer_deleted(int layer) {
  if (depth_ == 0 || !layer_valid(layer) || !project.layers[layer]) return;
  open_touched_ = true;
  if (!recording()) return;
  try {
    grow_open_step(layer_cell_count() * sizeof(int16_t) + sizeof(Change));
    if (!recording()) return;
    Step& s = open_step();
    s.changes.reserve(s.changes.size() + 1);
    s.changes.emplace_back(LayerSwap{layer, std::move(project.layers[layer])});
  } catch (const std::bad_alloc&) {
    give_up_open_step(StepEnd::kNoMemory);
  }
}

void History::note_resize(const GridPlacement& p) {
  if (depth_ == 0) return;
  open_touched_ = true;
  if (!recording()) return;
  try {
    auto r = std::make_unique<ResizeChange>();
    r->placement = p;
    size_t dropped = 0;
    for (int y = 0; y < p.old_height; ++y)
      for_dropped_runs(p, y, [&](int, int width) { dropped += static_cast<size_t>(width); });
    for (int n = 0; n < kLayerCount; ++n) r->present[n] = project.layers[n] != nullptr;
    const auto layers = static_cast<size_t>(std::count(r->present.begin(), r->present.end(), true));
    grow_open_step(dropped * layers * sizeof(int16_t) + sizeof(ResizeChange) + sizeof(Change));
    if (!recording()) return;
    r->dropped.reserve(dropped * layers);
    for (int n = 0; n < kLayerCount; ++n) {
      if (!r->present[n]) continue;
      const int16_t* cells = project.layers[n].get();
      for (int y = 0; y < p.old_height; ++y)
        for_dropped_runs(p, y, [&](int x, int width) {
          const int16_t* from = cells + static_cast<size_t>(y) * p.old_width + x;
          r->dropped.insert(r->dropped.end(), from, from + width);
        });
    }
    open_step().changes.emplace_back(std::move(r));
  } catch (const std::bad_alloc&) {
    give_up_open_step(StepEnd::kNoMemory);
  }
}

// Whether the header or the author text differ from the snapshot, and, when
// it holds them, the tables and the brushes.
bool History::differs_from_snapshot() const {
  const Snapshot& then = *snapshot_;
  if (!(then.header == static_cast<const MapHeader&>(project)) ||
      !same_author(then.author, project))
    return true;
  if (!then.tables) return false;
  for (int t = 0; t < kTableCount; ++t) {
    const ByteBuffer& now = project.*kTables[t].buffer;
    const ByteBuffer& old = then.table[t];
    if (!now != !old || (now && std::memcmp(now.get(), old.get(), kTables[t].size) != 0))
      return true;
  }
  for (int k = 1; k <= kBrushSlots; ++k)
    if (!same_brush(then.brushes[k], project.brushes[k])) return true;
  return false;
}

// Completes the open step from the snapshot: what else the document now holds
// differently, where the cells changed, and its size. False when the step
// changed nothing.
bool History::finish_open_step() {
  Step& s = *open_;
  Snapshot& then = *snapshot_;
  s.layer_after = project.current_layer;
  bool changed = false;
  for (const Change& c : s.changes) {
    if (const auto* p = std::get_if<CellPatch>(&c))
      changed = changed || !patch_unchanged(*p, s.values);
    else if (const auto* l = std::get_if<LayerSwap>(&c))
      changed = changed || !l->other || !project.layers[l->layer] ||
                !std::equal(l->other.get(), l->other.get() + layer_cell_count(),
                            project.layers[l->layer].get());
    else if (const auto* r = std::get_if<std::unique_ptr<RegionChange>>(&c))
      changed = changed || !region_holds(**r, (*r)->old_value);
    else
      changed = true;
  }
  const MapHeader& header_now = project;
  const EditorState& editor_now = project;
  // The editor settings alone (the view, the current block) make no step;
  // with one they are taken back and made again as well.
  if (!(then.header == header_now) || !(then.editor == editor_now)) {
    s.settings =
        std::make_unique<Settings>(Settings{then.header, header_now, then.editor, editor_now});
    changed = changed || !(then.header == header_now);
  }
  if (!same_author(then.author, project)) {
    s.author = std::make_unique<AuthorInfo>(then.author);
    changed = true;
  }
  if (then.tables) {
    for (int t = 0; t < kTableCount; ++t) {
      const ByteBuffer& now = project.*kTables[t].buffer;
      ByteBuffer& old = then.table[t];
      TableChange change;
      change.table = t;
      if (!now != !old) {
        change.whole = true;
        change.other = std::move(old);
      } else if (now) {
        diff_bytes(old.get(), now.get(), kTables[t].size, change);
        if (change.ranges.empty()) continue;
        change.ranges.shrink_to_fit();
        change.bytes.shrink_to_fit();
      } else {
        continue;
      }
      s.tables.push_back(std::move(change));
    }
    for (int k = 1; k <= kBrushSlots; ++k)
      if (!same_brush(then.brushes[k], project.brushes[k]))
        s.brushes.push_back({k, std::move(then.brushes[k])});
    changed = changed || !s.tables.empty() || !s.brushes.empty();
  }
  for (const Change& c : s.changes) {
    int layer = kSeveralLayers;
    CellArea area;
    if (const auto* p = std::get_if<CellPatch>(&c)) {
      layer = p->layer;
      area = p->area;
    } else if (const auto* l = std::get_if<LayerSwap>(&c)) {
      layer = l->layer;
      area = whole_map();
    } else if (const auto* r = std::get_if<std::unique_ptr<RegionChange>>(&c)) {
      RegionChange& region = **r;
      layer = region.layer;
      area = region.area;
      region.new_value_is_one = region_holds_one_value(region);
      // Nothing after it in the step: the region holds what the fill left,
      // and one value is known now rather than read again at the first undo.
      if (region.new_value_is_one && &c == &s.changes.back()) {
        region.after = RegionChange::After::kOneValue;
        region.new_value = first_region_value(region);
      }
    }
    if (s.changed_layer == -1 || s.changed_layer == layer) {
      s.changed_layer = layer;
      s.changed_area = bounds_of(s.changed_area, area);
    } else {
      s.changed_layer = kSeveralLayers;
    }
  }
  s.changes.shrink_to_fit();
  s.values.shrink_to_fit();
  s.bytes = step_bytes(s);
  return changed;
}

StepEnd History::end_step() {
  if (depth_ == 0) return StepEnd::kNotRecorded;
  if (--depth_ > 0) return StepEnd::kNotRecorded;

  bool changed = open_touched_;
  try {
    if (open_) {
      changed = finish_open_step();
      if (changed && open_->bytes > budget_) give_up_open_step(StepEnd::kTooLarge);
    } else if (snapshot_ && !changed) {
      changed = differs_from_snapshot();
    }
  } catch (const std::bad_alloc&) {
    give_up_open_step(StepEnd::kNoMemory);
    changed = true;
  }

  StepEnd result;
  if (!changed) {
    result = StepEnd::kUnchanged;
  } else if (!open_) {
    // Changed, and not kept: no step before this one can be applied to the
    // document any more.
    result = open_failed_ == StepEnd::kKept ? StepEnd::kNotRecorded : open_failed_;
    steps_.clear();
    done_ = 0;
    bytes_ = 0;
    first_ = 0;
    saved_ = kNever;
  } else {
    drop_redo_steps();
    bytes_ += open_->bytes;
    steps_.push_back(std::move(open_));
    ++done_;
    make_room(0);
    result = StepEnd::kKept;
  }
  open_.reset();
  snapshot_.reset();
  open_bytes_ = 0;
  open_touched_ = false;
  open_failed_ = StepEnd::kKept;
  return result;
}

StepMove History::undo() { return move(true); }
StepMove History::redo() { return move(false); }

StepMove History::move(bool undo) {
  StepMove report;
  if (open() || (undo ? !can_undo() : !can_redo())) return report;
  Step& s = *steps_[undo ? done_ - 1 : done_];

  // Everything a resize needs is had before anything changes.
  std::vector<std::pair<size_t, Grids>> grids;
  for (size_t i = 0; i < s.changes.size(); ++i)
    if (const auto* r = std::get_if<std::unique_ptr<ResizeChange>>(&s.changes[i])) {
      grids.emplace_back(i, Grids{});
      if (!make_grids(**r, undo, grids.back().second, grid_allocator_)) {
        report.result = StepMove::Result::kNoMemory;
        return report;
      }
    }
  const auto apply = [&](size_t i) {
    Change& c = s.changes[i];
    if (auto* p = std::get_if<CellPatch>(&c)) {
      exchange_patch(*p, s.values);
    } else if (auto* l = std::get_if<LayerSwap>(&c)) {
      std::swap(project.layers[l->layer], l->other);
    } else if (auto* r = std::get_if<std::unique_ptr<RegionChange>>(&c)) {
      exchange_region(**r, undo);
    } else {
      for (auto& [at, made] : grids)
        if (at == i) apply_resize(*std::get<std::unique_ptr<ResizeChange>>(c), undo, made);
    }
  };
  // Taken back last first; made again first first.
  if (undo)
    for (size_t i = s.changes.size(); i-- > 0;) apply(i);
  else
    for (size_t i = 0; i < s.changes.size(); ++i) apply(i);

  bool anims = false;
  for (TableChange& t : s.tables) {
    ByteBuffer& buffer = project.*kTables[t.table].buffer;
    if (t.whole) {
      std::swap(buffer, t.other);
    } else if (buffer) {
      for (const ByteRange& r : t.ranges)
        std::swap_ranges(buffer.get() + r.at, buffer.get() + r.at + r.length,
                         t.bytes.data() + r.stored);
    }
    report.pictures = report.pictures || kTables[t.table].pictures;
    anims = anims || kTables[t.table].anims;
  }
  for (BrushChange& b : s.brushes) std::swap(project.brushes[b.slot], b.other);
  // No empty slot stays selected: painting would have no brush.
  if (project.current_brush >= 1 && project.current_brush <= kBrushSlots &&
      !project.brushes[project.current_brush])
    project.current_brush = 0;
  if (s.author) std::swap(static_cast<AuthorInfo&>(project), *s.author);
  if (s.settings) {
    const Settings& k = *s.settings;
    set_changed_fields<MapHeader>(project, k.header_before, k.header_after,
                                  undo ? k.header_before : k.header_after, kHeaderFields);
    const EditorState& from = undo ? k.editor_before : k.editor_after;
    set_changed_fields<EditorState>(project, k.editor_before, k.editor_after, from,
                                    kEditorShortFields);
    set_changed_fields<EditorState>(project, k.editor_before, k.editor_after, from,
                                    kEditorLongFields);
  }
  if (report.pictures) blocks_or_graphics_changed();
  if (anims) count_anims();

  // The layer the step changed becomes current, if it is there.
  int layer = s.changed_layer >= 0 ? s.changed_layer : project.current_layer;
  if (!layer_valid(layer) || !project.layers[layer]) layer = undo ? s.layer_before : s.layer_after;
  if (!layer_valid(layer)) layer = 0;
  while (layer > 0 && !project.layers[layer]) --layer;
  project.current_layer = static_cast<int16_t>(layer);
  if (s.changed_layer >= 0 && project.layers[s.changed_layer]) {
    report.layer = s.changed_layer;
    report.area = s.changed_area;
  }

  done_ = undo ? done_ - 1 : done_ + 1;
  report.result = StepMove::Result::kMoved;
  return report;
}

void History::mark_saved() {
  saved_ = first_ + done_;
}

bool History::unsaved_changes() const { return saved_ != first_ + done_; }
