#include "mapedit/anim_draw.h"

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "draw/block_cache.h"
#include "draw/view_geometry.h"
#include "model/project.h"
#include "model/records.h"
#include "platform/bitmap.h"
#include "ui/ui_draw.h"

// A preview tick redraws every anim cell of the view, often thousands of
// cells showing a few hundred distinct block structures. Each block shown
// gets its composed picture from the shared cache, and runs of neighbouring
// cells that have one are put together in one row bitmap in the screen's
// format and go to the screen in one blit. A block without a picture (its
// background draws nothing, or the cache is full) is drawn on the cell
// directly. Which frame an anim shows is asked afresh on every call.

namespace {

// Block rows are short (64 bytes for 16 pixels at 32 bits); copied in
// fixed 16-byte pieces they stay inline instead of each calling memcpy.
void copy_row(uint8_t* to, const uint8_t* from, int bytes) {
  if (bytes % 16 != 0) {
    std::memcpy(to, from, static_cast<size_t>(bytes));
    return;
  }
  for (int i = 0; i < bytes; i += 16) std::memcpy(to + i, from + i, 16);
}

// One row of the view's cells, kept between calls so that a tick allocates
// nothing once the pictures are made.
class RunBitmap {
 public:
  RunBitmap() = default;
  RunBitmap(const RunBitmap&) = delete;
  RunBitmap& operator=(const RunBitmap&) = delete;
  // Allegro cannot destroy a bitmap once it has been shut down, so one still
  // held then is left to the end of the process.
  ~RunBitmap() {
    if (!system_driver) static_cast<void>(run_.release());
  }

  // A row of `cells` blocks of bw x bh in `depth`; false when it cannot be
  // made (then every block is drawn on its cell).
  bool fit(int bw, int bh, int depth, int cells) {
    if (run_ && bw == bw_ && bh == bh_ && depth == depth_ && cells == cells_) return true;
    run_.reset(cells > 0 ? create_bitmap_ex(depth, cells * bw, bh) : nullptr);
    bw_ = bw;
    bh_ = bh;
    depth_ = depth;
    cells_ = cells;
    return run_ != nullptr;
  }

  void release() { run_.reset(); }

  // Cell k of the run from `picture`. Both are memory bitmaps of the same
  // depth, so their lines are plain memory.
  void add(const BITMAP* picture, int k) {
    const int row_bytes = bw_ * bytes_per_pixel(depth_);
    for (int y = 0; y < bh_; ++y)
      copy_row(run_->line[y] + k * row_bytes, picture->line[y], row_bytes);
  }
  void blit_to_screen(int cells, int x, int y) const {
    blit(run_.get(), screen, 0, 0, x, y, cells * bw_, bh_);
  }

 private:
  BitmapPtr run_;
  int bw_ = 0, bh_ = 0, depth_ = 0, cells_ = 0;
};

RunBitmap& run_bitmap() {
  static RunBitmap run;
  return run;
}

}  // namespace

void draw_anims() {
  const int16_t* cells = project.current_cells();
  if (!cells || !project.anim_area || !screen) return;
  const ViewGeometry view = current_view();
  if (!view.usable()) return;

  // The map view's whole cells; map positions beyond the map's edge are not
  // read.
  const int bw = view.cell_width, bh = view.cell_height;
  const int columns = view.columns, rows = view.rows;
  const int map_w = project.map_width, map_h = project.map_height;

  const int depth = bitmap_color_depth(screen);
  RunBitmap& run = run_bitmap();
  const bool runs = run.fit(bw, bh, depth, columns);
  BlockPictures pictures(depth, CellBlock::kShowing, {project.zoom_level, false});
  ScreenAcquire hold;
  for (int j = 0; j < rows; ++j) {
    const int my = view.map_y(j);
    if (my < 0 || my >= map_h) continue;
    const int16_t* row = cells + static_cast<size_t>(my) * static_cast<size_t>(map_w);
    int run_start = 0, run_length = 0;
    const auto end_run = [&] {
      if (run_length > 0)
        run.blit_to_screen(run_length, view.cell_left(run_start), view.cell_top(j));
      run_length = 0;
    };
    for (int i = 0; i < columns; ++i) {
      const int mx = view.map_x(i);
      const int16_t v = mx >= 0 && mx < map_w ? row[mx] : 0;
      if (v >= 0) {
        end_run();
        continue;
      }
      BITMAP* picture = runs ? pictures.of_cell(v) : nullptr;
      if (picture) {
        if (run_length == 0) run_start = i;
        run.add(picture, run_length++);
        continue;
      }
      end_run();
      pictures.draw_without_picture(v, screen, view.cell_left(i), view.cell_top(j));
    }
    end_run();
  }
}

void release_anim_draw_cache() { run_bitmap().release(); }
