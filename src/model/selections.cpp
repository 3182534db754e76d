/*
 * Limits the project's stored selections and strip positions to the counts it now holds. The
 * counts themselves are limited first, so a negative or oversized one cannot widen a range.
 */
#include "model/selections.h"

#include <algorithm>

#include "model/project.h"
#include "model/records.h"

namespace {

// An empty list passes high = -1; raising it to low keeps std::clamp's bounds in order and gives
// 0.
int16_t clamped(int value, int low, int high) {
  return static_cast<int16_t>(std::clamp(value, low, std::max(low, high)));
}

bool brush_in_slot(int k) {
  if (k < 1 || k > kBrushSlots) return false;
  const BrushBuffer& b = project.brushes[k];
  return b && brush_width(b) > 0 && brush_height(b) > 0;
}

}  // namespace

void bring_selections_into_range() {
  const int blocks = std::clamp<int>(project.block_count, 0, kMaxBlocks);
  const int graphics = std::max<int>(project.graphic_count, 0);
  const int anims = project.anim_area ? std::clamp<int>(project.anim_count, 0, kMaxAnims) : 0;

  project.current_block = clamped(project.current_block, 0, blocks - 1);
  if (project.current_anim < -1 || project.current_anim >= anims) project.current_anim = -1;
  if (!brush_in_slot(project.current_brush)) project.current_brush = 0;

  // A strip may start at the count itself, one past the last entry.
  project.block_strip_first = clamped(project.block_strip_first, 0, blocks);
  project.graphic_strip_first = clamped(project.graphic_strip_first, 0, graphics);
  project.anim_strip_first = clamped(project.anim_strip_first, 0, anims);
}
