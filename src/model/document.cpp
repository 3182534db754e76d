// The document as a value: copied whole and compared by content.
#include <algorithm>
#include <cstring>
#include <memory>

#include "model/project.h"
#include "model/records.h"

namespace {

template <typename T>
std::unique_ptr<T[]> copy_of(const std::unique_ptr<T[]>& from, size_t count) {
  if (!from) return nullptr;
  // Left uninitialised because the copy below fills every element.
  auto to = std::make_unique_for_overwrite<T[]>(count);
  std::copy_n(from.get(), count, to.get());
  return to;
}

// Absent equals only absent; present buffers compare their first `count`.
template <typename T>
bool same_contents(const std::unique_ptr<T[]>& a, const std::unique_ptr<T[]>& b, size_t count) {
  if (!a || !b) return !a && !b;
  // Reads `count` elements from both sides, so the caller must know that both are at least that
  // long.
  return std::equal(a.get(), a.get() + count, b.get());
}

}  // namespace

static bool same_text(const char* a, const char* b) {
  // strncmp stops at the first terminator, so bytes left over behind it don't make two texts
  // differ.
  return std::strncmp(a, b, kAuthorFieldLen + 1) == 0;
}

bool same_author(const AuthorInfo& a, const AuthorInfo& b) {
  return same_text(a.author_name, b.author_name) && same_text(a.project_info_1, b.project_info_1) &&
         same_text(a.project_info_2, b.project_info_2) &&
         same_text(a.project_info_3, b.project_info_3);
}

bool same_brush(const BrushBuffer& a, const BrushBuffer& b) {
  if (!a || !b) return !a && !b;
  // A brush gives its own length. The lengths are compared first, so that one count then holds for
  // both buffers and neither is read past its end.
  return brush_values(a) == brush_values(b) && same_contents(a, b, brush_values(a));
}

Document clone_document(const Document& d) {
  Document c;
  // The three bases are assigned as slices; the buffers below have single owners, so the clone
  // needs copies of its own.
  static_cast<MapHeader&>(c) = d;
  static_cast<EditorState&>(c) = d;
  static_cast<AuthorInfo&>(c) = d;
  c.graphics = copy_of(d.graphics, kGraphicsStoreSize);
  c.blocks = copy_of(d.blocks, kBlockArraySize);
  c.anim_area = copy_of(d.anim_area, kAnimAreaSize);
  c.colour_map = copy_of(d.colour_map, kColourMapSize);
  // One count serves all the layers, as they share the map's size; an absent layer stays null in
  // the clone.
  const size_t cells = layer_cell_count(d);
  for (int k = 0; k < kLayerCount; ++k) c.layers[k] = copy_of(d.layers[k], cells);
  for (size_t k = 0; k < d.brushes.size(); ++k)
    c.brushes[k] = copy_of(d.brushes[k], brush_values(d.brushes[k]));
  return c;
}

bool Document::operator==(const Document& b) const {
  const Document& a = *this;
  // Going through the base makes != compare just that part; on a whole Document it would come back
  // to this operator.
  const auto header = [](const Document& d) -> const MapHeader& { return d; };
  const auto editor = [](const Document& d) -> const EditorState& { return d; };
  // Equal headers mean equal map sizes, which lets the cell count taken from `a` below serve for
  // b's layers too.
  if (header(a) != header(b) || editor(a) != editor(b) || !same_author(a, b)) return false;
  if (!same_contents(a.graphics, b.graphics, kGraphicsStoreSize) ||
      !same_contents(a.blocks, b.blocks, kBlockArraySize) ||
      !same_contents(a.anim_area, b.anim_area, kAnimAreaSize) ||
      !same_contents(a.colour_map, b.colour_map, kColourMapSize))
    return false;
  const size_t cells = layer_cell_count(a);
  for (int k = 0; k < kLayerCount; ++k)
    if (!same_contents(a.layers[k], b.layers[k], cells)) return false;
  for (size_t k = 0; k < a.brushes.size(); ++k)
    if (!same_brush(a.brushes[k], b.brushes[k])) return false;
  return true;
}
