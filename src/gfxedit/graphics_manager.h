// The graphics manager: every graphic of the store as a sheet of
// block-sized cells, with an Edit mode (a press opens the graphic in the
// graphic editor), a Delete mode (a press removes it, block structures
// renumbered) and "New", which appends a copy of any graphic. Opened from the
// block editor, whose screen it draws again on leaving.
#pragma once

// Runs the page until "Done" or ESC; on return the block editor's top bar,
// strip and button bar are on the screen.
void run_graphics_manager();
