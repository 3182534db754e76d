// The consistency rules a loaded project must meet before the editor may use
// it. Every screen indexes buffers with the numbers these rules cover (cells,
// frame entries, graphic offsets, frame positions), so a file that breaks one
// is refused instead of being trusted.
#pragma once

#include <cstddef>
#include <cstdint>

// MPHD's fields: sizes the editor can draw and counts that fit the buffers.
bool map_header_is_sound();

// Every cell names a block structure below block_count (a multiple of 32) or
// an anim below anim_count (a multiple of 16, below 0).
bool cells_are_valid(const int16_t* cells, size_t count, int block_count, int anim_count);

// The anim area as ANDT left it, `chunk_size` bytes at its end: an end marker
// inside the chunk after at most kMaxAnims records, and every anim's frame
// list inside the chunk, below the marker, not overlapping another list.
bool anim_area_is_sound(int chunk_size);

// Every reference and frame entry names a block structure below block_count.
bool frame_entries_are_valid(int block_count);

// Each of the first block_count records names graphics below graphic_count.
bool block_records_are_valid();

// Every brush cell is 0 or a valid cell.
bool brushes_are_valid();
