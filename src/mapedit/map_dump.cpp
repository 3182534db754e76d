#include "mapedit/map_dump.h"

#include <allegro.h>

#include "app/ui_draw.h"
#include "model/project.h"
#include "platform/bitmap.h"

void dump_screen() {
  if (!screen) return;
  const int w = project.screen_width, h = project.screen_height - project.panel_height;
  if (w <= 0 || h <= 0) return;
  HiddenMouse hidden;
  PALETTE pal;
  get_palette(pal);
  ScreenAcquire hold;
  BitmapPtr map_area(create_sub_bitmap(screen, 0, 0, w, h));
  if (map_area) save_tga(kDumpFileName, map_area.get(), pal);
}
