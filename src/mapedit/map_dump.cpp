/*
 * Saves either the visible map area or the whole layer as a TGA, with the mouse hidden and the
 * palette read beforehand.
 */
#include "mapedit/map_dump.h"

#include <allegro.h>

#include "draw/layer_image.h"
#include "model/project.h"
#include "platform/bitmap.h"
#include "platform/platform.h"
#include "ui/ui_draw.h"

void dump_screen() {
  if (!screen) return;
  const int w = project.screen_width, h = project.screen_height - project.panel_height;
  if (w <= 0 || h <= 0) return;
  HiddenMouse hidden;
  PALETTE pal;
  get_palette(pal);
  ScreenAcquire hold;
  // A sub-bitmap shares the screen's pixels instead of copying them, so the screen stays acquired
  // until the file is written.
  BitmapPtr map_area(create_sub_bitmap(screen, 0, 0, w, h));
  if (map_area) save_tga(kDumpFileName, map_area.get(), pal);
}

void dump_map() {
  if (!screen) return;
  HiddenMouse hidden;
  PALETTE pal;
  get_palette(pal);
  {
    // The inner block releases the screen before the long save and any alert that follows.
    ScreenAcquire hold;
    draw_text(8, 8, "This may take a long time...");
  }
  switch (save_layer_tga(kDumpFileName, get_color_depth(), pal)) {
    case LayerSave::kWritten:
      break;
    case LayerSave::kTooHuge:
      platform::alert("Map too huge", nullptr, nullptr, "&OK", nullptr, 'o', 0);
      break;
    case LayerSave::kNotWritten:
      platform::alert(kDumpNotWritten, nullptr, nullptr, "&OK", nullptr, 'o', 0);
      break;
  }
}
