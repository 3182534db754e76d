// The BRUSHES screen: pick a brush slot with the panel's numbers, then drag a
// rectangle over the map view to copy those cells of the current layer into
// the slot. "Done" goes back to the map editor, which redraws its screen.
#pragma once

#include <cstddef>

#include "model/project.h"

// Allocates a brush buffer of `values` int16 values (width, height and the
// cells), contents undefined; empty when memory runs out. Tests hand in one
// that fails.
using BrushAllocator = BrushBuffer (*)(size_t values);
BrushBuffer allocate_brush(size_t values);

// Runs the screen until "Done" is clicked. On return current_brush is the
// slot grabbed into last, or, when nothing was grabbed, the brush that was
// current on entry; never an empty slot (0 then). The grab is limited to
// cells inside the map, and a press on a cell beyond the map's edge grabs
// nothing. When a brush cannot be allocated the grab ends with its slot empty.
void run_brush_screen();
// The same with the allocator brushes come from.
void run_brush_screen(BrushAllocator alloc);
