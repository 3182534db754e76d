// The empty project a new map starts from: what the new-project dialog, the
// conversion from other map formats and the map builder make before anything
// is drawn or placed. Draws nothing and puts no palette in force.
#pragma once

#include <cstddef>
#include <functional>

#include "model/project.h"

// Where a new project's buffers come from. Each source gives a zeroed buffer
// of that many elements, or nullptr when memory has run out.
struct ProjectMemory {
  std::function<ByteBuffer(size_t bytes)> bytes;
  std::function<CellBuffer(size_t cells)> cells;
};
ProjectMemory system_memory();

// Creates the empty project for the map and block sizes already in `project`
// (which the caller has reset): the colour map, black with a white last
// entry, made into project.palette (which the caller puts in force); the
// graphics store, the block array, the anim area with only its end marker,
// and layer 0, all zeroed, layer 0 current; one graphic and one block
// structure, selected, with the strips at their start. 0 on success; -1 with
// error_code 4 when a buffer cannot be had, leaving no layer open.
int create_empty_project(const ProjectMemory& memory = system_memory());
