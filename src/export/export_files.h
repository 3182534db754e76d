// The side files a game loads instead of the map file: the colour map (CMA),
// the anim and block data (ABD), the raw graphics (GFX) and the current
// layer's cells (MAR), each a plain copy of the model's bytes with no header
// beyond ABD's length word, named from one generic name, and written as one
// set with the picture sheet of export/graphics_sheet.h. No dialogs here, so
// any front end can write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Size of the name buffer, the added ".EXT" and the terminating zero included.
inline constexpr int kExportNameSize = 256;

// The generic name of a chosen path: its folders as given, then its file
// name up to the file name's first "." (the search starts at the file
// name's second character, so a leading "." stays), or the whole path when
// the file name has none: "games/maps.old/level.map" gives
// "games/maps.old/level". Then "." and `ext` are appended. Returns false,
// leaving `out` empty, for an empty path or when the name would not fit.
bool export_file_name(const char* chosen, const char* ext, char (&out)[kExportNameSize]);

// Each writer puts its file at the name only once the whole file is written
// and closed, and returns true only then; on a failure the name keeps what it
// held before, and no partial or empty file is left. CMA fails without a colour map, GFX
// without a graphics store, MAR without a current layer.
bool write_cma(const char* path);
// Counts the anims afresh into anim_count first. With anims: a 32-bit
// length S, the last S bytes of the anim area from the lowest reference entry
// up, then the block records; without, the block records alone.
bool write_abd(const char* path);
bool write_gfx(const char* path);
bool write_mar(const char* path);

struct ExportChoice {
  bool cma = false, abd = false, gfx = false, mar = false;
  bool tga = false;  // the graphics sheet (export/graphics_sheet.h)
  int per_row = 20;  // graphics to a row of the sheet
};

// What an export did, file by file.
struct ExportResult {
  struct Problem {
    std::string file, reason;
  };
  std::vector<std::string> written;  // the files now at their names, in order
  // Chosen files the project cannot make (no colour map, a sheet too large
  // for a TGA file): left out, the others written all the same.
  std::vector<Problem> left_out;
  // The file that could not be written (a missing folder, a full disk), or
  // a name too long for the side files; then no file was written.
  std::optional<Problem> failed;
  // The files that were complete but kept from their names by that failure.
  std::vector<std::string> held_back;

  bool all_written() const { return left_out.empty() && !failed; }
};

// Writes the chosen files in the order CMA, ABD, GFX, MAR, TGA, each named
// from `chosen`, together: all go to temporary files, and only when every
// one is complete do they take their names, so that a failure at any one
// (a missing folder, a full disk) writes none of them and the files of an
// earlier export keep their bytes, still a matching set. A file the project
// cannot make is left out and the others are written.
ExportResult export_chosen_files(const ExportChoice& choice, const char* chosen);
// The same, true when every chosen file was written; a name that does not
// fit writes nothing.
bool export_side_files(const ExportChoice& choice, const char* chosen);

// "Blocks per row" for the graphics sheet: one to four decimal digits with a
// value of at least 1; anything else gives 0, and the sheet is then not made.
int parse_blocks_per_row(const char* text);

struct SheetSize {
  int width = 0, height = 0;  // in pixels
};
// The graphics sheet: per_row graphics wide and graphic_count / per_row + 1
// rows high. Zero size for per_row below 1 or a project without block size.
SheetSize graphics_sheet_size(int per_row);

// The warning shown when something chosen was not written.
inline constexpr const char* kExportWarning = "WARNING: Not everything exported";
