/*
 * Runs the import as one modal sequence on the calling thread: choose a file, load it, ask for the
 * mode, take over the palette, cut, report, wait for a click. The picture is loaded before the
 * questions, so a cancelled or failed choice returns with the project's graphics untouched. Every
 * early return still leads back to the entry function, which clears the screen and redraws the
 * block editor's parts.
 */
#include "blocks/import_screen.h"

#include <allegro.h>

#include "ui/gui_colours.h"
#include "ui/ui_draw.h"
#include "blocks/import_cut.h"
#include "ui/strips.h"
#include "model/project.h"
#include "platform/bitmap.h"
#include "platform/platform.h"

namespace {

constexpr char kSelectorTitle[] = "Import block graphics";
constexpr char kPictureTypes[] = "BMP;PCX;TGA;LBM;PNG";

// The second question is asked just when the first is not answered with button 1. There is no way
// to cancel here: two refusals mean append.
ImportMode ask_mode() {
  if (platform::alert("Make all imported graphics", "into NEW block structures?", nullptr, "&Yes",
                      "&No", 'y', 'n') == 1)
    return ImportMode::kNewBlocks;
  if (platform::alert("Replace existing graphics?", "(Make sure you've backed up)",
                      "See readme.txt for full info", "&Yes", "&No", 'y', 'n') == 1)
    return ImportMode::kReplace;
  return ImportMode::kAppend;
}

// Passed to cut_picture as its callback. Refilling the box each time wipes the old digits;
// rectfill includes both corners, so it covers 200 x 38 pixels.
void draw_progress(int imported, int skipped) {
  const int cx = project.screen_width / 2, cy = project.screen_height / 2;
  ScreenAcquire hold;
  rectfill(screen, cx - 100, cy - 14, cx + 99, cy + 23, project.ui_paper_colour);
  draw_text(cx - 80, cy - 8, import_count_message(kImportedMessage, imported).data());
  draw_text(cx - 80, cy, import_count_message(kSkippedMessage, skipped).data());
}

// When the store or the block table filled up, says so with the count that
// made it in.
void report_stop(const ImportResult& result) {
  // Stays null for kFinished and kNoProject, which show no alert.
  const char* const* lines = nullptr;
  if (result.stop == ImportStop::kStoreFull) lines = kImportStoreFullAlert;
  if (result.stop == ImportStop::kBlockTableFull) lines = kImportBlocksFullAlert;
  if (!lines) return;
  const ImportMessage count = import_count_message(kImportedMessage, result.imported);
  platform::alert(lines[0], lines[1], count.data(), "&OK", nullptr, 'o', 0);
}

void import_picture() {
  if (!platform::file_select_ex(kSelectorTitle, project.import_file_name, kPictureTypes,
                                sizeof project.import_file_name))
    return;
  PALETTE palette;
  const BitmapPtr picture = load_import_picture(project.import_file_name, palette);
  if (!picture) {
    platform::alert(kImportFailedAlert[0], kImportFailedAlert[1], kImportFailedAlert[2], "&OK",
                    nullptr, 'o', 0);
    return;
  }
  const ImportMode mode = ask_mode();
  // Done before the cut, so the progress box already appears in the new colours.
  if (apply_import_palette(palette)) {
    set_palette(project.palette);
    set_gui_colours();
  }
  const ImportResult result = cut_picture(picture.get(), palette, mode, draw_progress);
  report_stop(result);
  {
    ScreenAcquire hold;
    // Row +10 lies inside the progress box, below the two count lines.
    draw_text(project.screen_width / 2 - 72, project.screen_height / 2 + 10, "Press mouse button");
  }
  platform::wait_mouse_press();
  platform::wait_mouse_release();
}

}  // namespace

void import_graphics() {
  // Without a store, a block table and a block size there is nothing to
  // import into; the block editor never opens without them.
  if (screen && project.graphics && project.blocks && graphic_size() > 0) import_picture();
  if (!screen) return;
  {
    ScreenAcquire hold;
    clear_bitmap(screen);
  }
  draw_block_strip(project.block_height + 2);
  draw_block_buttons();
  draw_block_top_bar();
}
