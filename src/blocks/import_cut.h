// Graphics import without the screen: loading a picture file, taking over its
// palette at depth 8, and cutting it into block-sized graphics appended to
// (or replacing) the graphics store, optionally with one new block structure
// per graphic. The import screen asks the questions, shows the progress and
// waits for the mouse; these functions do the model's part.
#pragma once

#include <allegro.h>

#include <array>
#include <functional>

#include "platform/bitmap.h"

enum class ImportMode {
  kNewBlocks,  // append graphics, one new block structure each
  kReplace,    // overwrite the graphics from graphic 1 on
  kAppend,     // append graphics only
};

enum class ImportStop {
  kFinished,        // every block of the picture was looked at
  kStoreFull,       // the next graphic did not fit in the graphics store
  kBlockTableFull,  // the next block structure did not fit in the table
  kNoProject,       // no graphics store (or block table), or no block size
};

struct ImportResult {
  int imported = 0;
  int skipped = 0;
  ImportStop stop = ImportStop::kFinished;
};

// Loads a BMP, PCX, TGA, LBM or PNG file (chosen by its extension) in the
// current colour depth, with its palette in `palette` (256 entries; those the
// picture does not define are black, so the brightest entry is one it
// defines). A PNG's fully transparent pixels come back in the depth's
// transparent colour (blocks/png_picture.h). Returns nullptr for a file that
// cannot be read, is not a picture of those kinds, or ends before its
// picture does.
BitmapPtr load_import_picture(const char* path, RGB* palette);

// At depth 8, when the project has a colour map: the picture's palette
// becomes the colour map and project.palette, and its brightest entry (the
// first of equals; none for an all-black palette) the paper colour. Returns
// whether it did; the caller then puts project.palette on the screen and sets
// the dialog colours again (set_palette, set_gui_colours).
bool apply_import_palette(const RGB* palette);

// Called after each block of the picture with the counts so far.
using ImportProgress = std::function<void(int imported, int skipped)>;

// Cuts the picture into block_width x block_height blocks, top row first and
// each row left to right, and stores every block that is not all zero
// (palette index 0, or black) as a graphic. Pixels beyond the picture's right
// or bottom edge are stored as -1 (all bits set). A picture in another depth
// than the project's is converted pixel by pixel; `palette` gives the colours
// of an 8-bit picture. Stops at the first graphic or block structure that
// would not fit, leaving what was imported so far.
ImportResult cut_picture(BITMAP* picture, const RGB* palette, ImportMode mode,
                         const ImportProgress& progress = {});

// The two progress lines; the counts go in as four upper-case hex digits.
inline constexpr char kImportedMessage[] = "Imported XXXX blocks";
inline constexpr char kSkippedMessage[] = "Skipped  XXXX blocks";
using ImportMessage = std::array<char, sizeof kImportedMessage>;
// One of the two lines above with `count` in it (counts past FFFF show FFFF).
ImportMessage import_count_message(const char* line, int count);

inline constexpr const char* kImportFailedAlert[3] = {"Can't import that file!", "Sorry about that",
                                                      nullptr};
inline constexpr const char* kImportStoreFullAlert[3] = {
    "The graphics store is full:", "the import stopped there.", nullptr};
inline constexpr const char* kImportBlocksFullAlert[3] = {
    "The block table is full:", "the import stopped there.", nullptr};
