// The map file: reading and writing the whole project.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/project.h"

// Replaces the open project by the file named by project.map_file_name.
// 0 on success, -1 with project.error_code set (1, 3, 4 or 5).
int load_map();

// A map file's chunks as stored, and which layers it holds.
struct MapOutline {
  struct Chunk {
    std::string id;  // the four identifier bytes, as they are
    uint32_t size;
  };
  std::vector<Chunk> chunks;  // in file order
  bool layers[kLayerCount] = {};
};

// Reads what describes the map file at `path` into the project, with the
// rules load_map applies to those chunks: MPHD, EDHD with its brushes, ATHR
// and ANDT (anim_count counts its anims). The colour map, the block
// structures, the graphics and the layers' cells are passed over unread, so
// that a map of any size is outlined as fast as a small one, and nothing
// checks what lies in them. The file must hold a sound MPHD. 0, or -1 with
// error_code set (1, 3, 4 or 5).
int read_map_outline(const char* path, MapOutline* outline);

// What a save did.
enum class SaveResult {
  kSaved,          // the file is written
  kNothingToSave,  // too little to save: no file was touched, error_code is 0
  kFailed,         // error_code says why
};

// Writes the open project to project.map_file_name. The previous file is
// kept under its backup name and the name never holds a partial file, nor
// nothing: the new file is written beside it under a temporary name and
// flushed to the disk, then the previous file is linked (or copied) to the
// backup name, the new file renamed onto the name and the folder flushed;
// the backup before is removed once the new file is in place. A save that
// stops at any point (a crash, a kill, a power cut) leaves the old map or the
// new one at the name; what it left beside it is removed by the next save.
//
// nothing_to_save, touching no file, without a colour map, a current layer,
// layer 0, the block array or the graphics store, or with no block structure
// or graphic: the caller tells the user (nothing_to_save_alert). failed with
// error_code set, and the map and its backup on disk as they were, with no
// temporary file left:
//   4  memory ran out on the way;
//   5  the file cannot be created (a missing or read-only folder, a folder at
//      the map's name, a name that does not fit map_file_name);
//   6  a write failed (a full disk; a failed flush or close counts);
//   8  the backup name cannot take the previous file (a folder stands there,
//      no right to replace the old backup): nothing is saved;
//   9  the folder cannot be written while the map there can: no backup could
//      be kept, so nothing is saved;
//  10  the backup name would be longer than a name in its folder may be (a
//      name of 255 characters without a "."): refused at the first save as
//      at every later one.
SaveResult save_map();

// save_map to `chosen`, the name picked in the file selector, given whole.
// A name that does not fit map_file_name is refused with error 7, never
// shortened. When saved, map_file_name becomes `chosen`; otherwise it keeps
// the name it had, so that the editor goes on as before the save.
SaveResult save_map_as(const char* chosen);

// What the user is told when a save found too little to save.
AlertLines nothing_to_save_alert();

// Makes `chosen` the map file name for a load: -1 with error 7, leaving
// map_file_name as it was, when it does not fit.
int use_map_file_name(const char* chosen);

// Room for a name picked in the file selector before it is checked: far more
// than map_file_name holds, so that a name too long to keep comes back whole
// and is refused rather than cut to fit by the selector.
inline constexpr int kChosenNameSize = 4096;

// The alert for the last failed save or load: error_code's message, laid out
// for alert().
AlertLines map_file_failure_alert();

// The name the previous file is kept under while saving: the extension after
// the last "." of the path becomes "BAK" ("maps/level.fmp" -> "maps/level.BAK"),
// or ".BAK" is appended when there is no "." after the first character.
std::string backup_file_name(const char* map_file_name);
