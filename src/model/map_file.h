// The map file: reading and writing the whole project.
#pragma once

#include <string>

#include "model/project.h"

// Replaces the open project by the file named by project.map_file_name.
// 0 on success, -1 with project.error_code set (1, 3, 4 or 5).
int load_map();

// Writes the open project to project.map_file_name. The previous file is
// kept under its backup name and the name never holds a partial file: the
// new file is written beside it under a temporary name, then the previous
// file moves to the backup name (the backup before it is deleted once the
// new file is in place), then the new file takes the name.
//
// 0 when written, or when there was too little to save (after telling the
// user). -1 with error_code set, and the map and its backup on disk as they
// were, with no temporary file left:
//   5  the file cannot be created (a missing or read-only folder, a folder at
//      the map's name, a name that does not fit map_file_name);
//   6  a write failed (a full disk; a failed flush or close counts);
//   8  the backup name cannot take the previous file (a folder stands there,
//      no right to replace the old backup): nothing is saved.
int save_map();

// save_map to `chosen`, the name picked in the file selector, given whole.
// A name that does not fit map_file_name is refused with error 7, never
// shortened. On success map_file_name becomes `chosen`; on failure (and
// when there was too little to save) it keeps the name it had, so that the
// editor goes on as before the save.
int save_map_as(const char* chosen);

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
