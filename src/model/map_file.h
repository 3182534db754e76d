// The map file: reading and writing the whole project.
#pragma once

#include <string>

// Replaces the open project by the file named by project.map_file_name.
// 0 on success, -1 with project.error_code set (1, 3, 4 or 5).
int load_map();

// Writes the open project to project.map_file_name after renaming the old
// file to its backup name. 0 when written (or when there was too little to
// save, after telling the user), -1 with error_code 5 or 6.
int save_map();

// The name the previous file is kept under while saving: the extension after
// the last "." of the path becomes "BAK" ("maps/level.fmp" -> "maps/level.BAK"),
// or ".BAK" is appended when there is no "." after the first character.
std::string backup_file_name(const char* map_file_name);
