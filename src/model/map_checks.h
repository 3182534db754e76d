// The consistency rules a loaded project must meet before the editor may use
// it. Every screen indexes buffers with the numbers these rules cover (cells,
// frame entries, graphic offsets, frame positions), so a file that breaks one
// is refused instead of being trusted.
//
// Each rule can also say what it found: given a problem list, it goes on past
// the first fault and adds one line per fault, so that a checker can report
// them all. Without a list it stops at the first fault, which is what the
// reader needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using MapProblems = std::vector<std::string>;
// Lines that say where a loaded project differs from what its file stores
// (a screen the editor cannot open replaced, for one): no faults.
using MapNotes = std::vector<std::string>;

// MPHD's fields: sizes the editor can draw and counts that fit the buffers.
bool map_header_is_sound(MapProblems* problems = nullptr);

// Every cell names a block structure below block_count (a multiple of 32) or
// an anim below anim_count (a multiple of 16, below 0).
bool cells_are_valid(const int16_t* cells, size_t count, int block_count, int anim_count);

// The same rule over a grid `width` cells wide, adding one line for the grid
// (`what`, e.g. "layer 2") with the number of bad cells and the first one.
bool grid_is_valid(const char* what, const int16_t* cells, size_t count, int width,
                   int block_count, int anim_count, MapProblems* problems);

// The anim area as ANDT left it, `chunk_size` bytes at its end: an end marker
// inside the chunk after at most kMaxAnims records, and every anim's frame
// list inside the chunk, below the marker, not overlapping another list.
bool anim_area_is_sound(int chunk_size, MapProblems* problems = nullptr);

// Every reference and frame entry names a block structure below block_count.
bool frame_entries_are_valid(int block_count, MapProblems* problems = nullptr);

// Each of the first block_count records names graphics below graphic_count.
bool block_records_are_valid(MapProblems* problems = nullptr);

// Every brush cell is 0 or a valid cell.
bool brushes_are_valid(MapProblems* problems = nullptr);

// Reads the map file at `path` with every rule load_map applies and lists
// each fault found, going on past the first wherever the file's structure
// allows (a chunk that breaks a rule is skipped whole). Empty exactly when
// load_map would accept the file. Leaves what was read in the project. With
// `changes`, fills it with what the reader changes of the stored values.
MapProblems list_map_problems(const char* path, MapNotes* changes = nullptr);
