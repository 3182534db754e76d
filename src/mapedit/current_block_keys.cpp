/*
 * Picks, shows and steps the current block or anim, all through the shared project state. An anim
 * number of 0 or more takes precedence over current_block, and -1 hands the choice back to the
 * block. Stepping changes whichever number is in force, then show_current_block draws it and waits
 * for the key's release before restoring the screen.
 */
#include "mapedit/current_block_keys.h"

#include <allegro.h>

#include <algorithm>

#include "ui/ui_draw.h"
#include "draw/tile_draw.h"
#include "draw/view_geometry.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"
#include "platform/platform.h"

namespace {

// The shown area: the block with a line of text under it, wide enough for
// the marker and the four digits whatever the block size.
constexpr int kShowX = 8;
constexpr int kShowY = 8;
constexpr int kShowMinWidth = 40;
constexpr int kShowTextRise = 10;

bool brush_selected() { return project.current_brush >= 1 && project.current_brush <= kBrushSlots; }

}  // namespace

// The brush is dropped before the position is tested, so a press on the panel or outside the map
// still deselects it while block and anim stay as they were.
void pick_block_under_pointer(int x, int y) {
  if (!project.current_cells()) return;
  project.current_brush = 0;
  const ViewGeometry view = current_view();
  // The panel, and the partial row of cells just above it, are not map.
  if (!view.on_whole_row(x, y)) return;
  const int map_x = view.map_x_at(x);
  const int map_y = view.map_y_at(y);
  if (map_x < 0 || map_y < 0 || map_x >= project.map_width || map_y >= project.map_height) return;

  // Cells lie row by row: with a map 300 wide, column 5 of row 2 is index 605.
  const int16_t v = project.current_cells()[static_cast<size_t>(map_y) * project.map_width + map_x];
  if (cell_is_anim(v)) {
    project.current_anim = static_cast<int16_t>(cell_anim_number(v));
  } else {
    // Without this reset an earlier anim would keep hiding the picked block.
    project.current_anim = -1;
    project.current_block = static_cast<int16_t>(cell_block_number(v));
  }
}

void show_current_block(int scancode) {
  if (brush_selected() || !screen) return;
  const int bw = project.block_width, bh = project.block_height;
  const int w = std::max<int>(bw, kShowMinWidth), h = bh + kShowTextRise;

  // The pointer must be off the screen here, or the saved copy would include it; both ways out
  // below turn it back on.
  show_mouse(nullptr);
  BitmapPtr saved(create_bitmap_ex(bitmap_color_depth(screen), w, h));
  if (!saved) {
    show_mouse(screen);
    return;
  }
  {
    ScreenAcquire hold;
    blit(screen, saved.get(), kShowX, kShowY, 0, 0, w, h);
  }

  const bool anim = project.current_anim >= 0;
  const BlockRecord shown = anim ? cell_static_block(anim_cell(project.current_anim))
                                 : block_record(project.current_block);
  draw_block_structure(shown, screen, kShowX, kShowY);
  {
    ScreenAcquire hold;
    draw_text_highlighted(kShowX, bh + kShowY, anim ? "A" : " ");
    draw_text(kShowX + 8, bh + kShowY,
              four_digits(anim ? project.current_anim : project.current_block).data());
  }

  platform::wait_key_release(scancode);

  {
    ScreenAcquire hold;
    blit(saved.get(), screen, 0, 0, kShowX, kShowY, w, h);
  }
  show_mouse(screen);
}

void previous_block_or_anim() {
  if (brush_selected()) return;
  if (project.current_anim == -1) {
    if (project.current_block > 0) --project.current_block;
  } else if (project.current_anim > 0) {
    // Stops at 0, since -1 would switch to blocks.
    --project.current_anim;
  }
  show_current_block(KEY_COMMA);
}

void next_block_or_anim() {
  if (brush_selected()) return;
  if (project.current_anim == -1) {
    if (project.current_block < project.block_count - 1) ++project.current_block;
  } else if (project.current_anim < project.anim_count - 1) {
    ++project.current_anim;
  }
  show_current_block(KEY_STOP);
}
