/*
 * Turns typed sizes into a rebuilt map in two stages. Reading the request checks both texts and
 * yields numbers; rebuilding checks the numbers again, so it can also be called directly. Both
 * stages share the same range checks, in which kResized means "no objection". The project is
 * written only after all new grids exist, so a refusal at any point leaves the map untouched.
 */
#include "mapedit/resize_ops.h"

#include <algorithm>
#include <array>

#include "model/grid_placement.h"
#include "model/history.h"
#include "model/records.h"

namespace {

struct OutcomeText {
  ResizeOutcome outcome;
  const char* text;
};

// kResized and kNoMap have no row here, which is why resize_outcome_message gives nullptr for
// them.
constexpr OutcomeText kOutcomeTexts[] = {
    {ResizeOutcome::kWidthNotNumber, "Map width must be a number"},
    {ResizeOutcome::kHeightNotNumber, "Map height must be a number"},
    {ResizeOutcome::kWidthTooSmall, "Map width too small (min 16)"},
    {ResizeOutcome::kHeightTooSmall, "Map height too small (min 8)"},
    {ResizeOutcome::kWidthTooLarge, "Map width too large (max 9999)"},
    {ResizeOutcome::kHeightTooLarge, "Map height too large (max 9999)"},
    {ResizeOutcome::kNoMemory, "Not enough memory to do this"},
};

ResizeOutcome check_width(int width) {
  if (width < kMinResizeWidth) return ResizeOutcome::kWidthTooSmall;
  if (width > kMaxResizeSide) return ResizeOutcome::kWidthTooLarge;
  return ResizeOutcome::kResized;
}

ResizeOutcome check_height(int height) {
  if (height < kMinResizeHeight) return ResizeOutcome::kHeightTooSmall;
  if (height > kMaxResizeSide) return ResizeOutcome::kHeightTooLarge;
  return ResizeOutcome::kResized;
}

ResizeOutcome check_size(int width, int height) {
  const ResizeOutcome outcome = check_width(width);
  return outcome != ResizeOutcome::kResized ? outcome : check_height(height);
}

// One axis of the anchor table: place 0 = left/top, 1 = centre, 2 = right/bottom.
void axis_offsets(int place, int old_size, int new_size, int& dest, int& skip) {
  // At most one of the two becomes non-zero: growing shifts the old cells in the new grid,
  // shrinking drops cells from the start of the old one.
  dest = skip = 0;
  if (place == 1) {
    // From 16 to 21 cells the half is 2, so dest = 2 and the odd cell falls on the far side. From
    // 21 to 16 it is -2, so skip = 2 and three cells are lost at the far side.
    const int half = (new_size - old_size) / 2;  // truncates toward zero
    if (half >= 0)
      dest = half;
    else
      skip = -half;
  } else if (place == 2) {
    dest = std::max(new_size - old_size, 0);
    skip = std::max(old_size - new_size, 0);
  }
}

}  // namespace

const char* resize_outcome_message(ResizeOutcome outcome) {
  for (const OutcomeText& t : kOutcomeTexts)
    if (t.outcome == outcome) return t.text;
  return nullptr;
}

void write_size_text(int size, char (&text)[5]) {
  size = std::clamp(size, 0, kMaxResizeSide);
  // Digits are filled from the last place backwards; the clamp above guarantees that four are
  // enough.
  for (int i = 3; i >= 0; --i) {
    text[i] = static_cast<char>('0' + size % 10);
    size /= 10;
  }
  text[4] = '\0';
}

// A minus sign counts as a non-digit, so -1 can only mean "not a number". An empty text passes the
// loop.
int read_size_text(const char* text) {
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return -1;
  return parse_decimal(text);
}

ResizeOutcome read_resize_request(const char* width_text, const char* height_text, int& width,
                                  int& height) {
  // The width is judged completely before the height, so that the user hears
  // about the first field first.
  const int w = read_size_text(width_text);
  if (w < 0) return ResizeOutcome::kWidthNotNumber;
  if (const ResizeOutcome o = check_width(w); o != ResizeOutcome::kResized) return o;
  const int h = read_size_text(height_text);
  if (h < 0) return ResizeOutcome::kHeightNotNumber;
  if (const ResizeOutcome o = check_height(h); o != ResizeOutcome::kResized) return o;
  // Stored only once both fields have passed, so a refusal leaves the caller's values alone.
  width = w;
  height = h;
  return ResizeOutcome::kResized;
}

int toggle_anchor(int anchor, int chosen) { return chosen == anchor ? kCentreAnchor : chosen; }

ResizeOffsets resize_offsets(int anchor, int old_width, int old_height, int new_width,
                             int new_height) {
  if (anchor < 1 || anchor > 9) anchor = kCentreAnchor;
  ResizeOffsets o;
  // The remainder gives the column and the quotient the row. Anchor 6 is column 2, row 1: going
  // from 20 x 10 to 30 x 8 gives dx = 10 and sy = 1, the other two staying 0.
  axis_offsets((anchor - 1) % 3, old_width, new_width, o.dx, o.sx);
  axis_offsets((anchor - 1) / 3, old_height, new_height, o.dy, o.sy);
  return o;
}

ResizeOutcome resize_map_layers(int width, int height, int anchor, GridAllocator alloc) {
  const int old_width = project.map_width;
  const int old_height = project.map_height;
  if (!project.current_cells() || old_width <= 0 || old_height <= 0 || project.current_layer < 0 ||
      project.current_layer >= kLayerCount)
    return ResizeOutcome::kNoMap;
  const ResizeOutcome outcome = check_size(width, height);
  if (outcome != ResizeOutcome::kResized) return outcome;

  const size_t new_count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::array<CellBuffer, kLayerCount> fresh;
  for (int n = 0; n < kLayerCount; ++n) {
    // A missing layer stays null in fresh, and the later loops use that to skip it.
    if (!project.layers[n]) continue;
    fresh[n] = alloc(new_count);
    if (!fresh[n]) return ResizeOutcome::kNoMemory;  // the grids made so far are released
  }

  const ResizeOffsets o = resize_offsets(anchor, old_width, old_height, width, height);
  const GridPlacement placement{old_width, old_height, width, height, o.dx, o.dy, o.sx, o.sy};
  for (int n = 0; n < kLayerCount; ++n)
    if (fresh[n]) place_cells(project.layers[n].get(), fresh[n].get(), placement);
  // Must come before the swap below, while project.layers and the map size still describe the old
  // map.
  history().note_resize(placement);
  for (int n = 0; n < kLayerCount; ++n)
    if (fresh[n]) project.layers[n] = std::move(fresh[n]);

  // The casts lose nothing, as check_size has limited both sides to 9999.
  project.map_width = static_cast<int16_t>(width);
  project.map_height = static_cast<int16_t>(height);
  project.view_x = 0;
  project.view_y = 0;
  project.undo_cells.reset();
  return ResizeOutcome::kResized;
}
