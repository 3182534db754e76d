// The block editor: the full-screen page on which the table of block
// structures is managed (stepping through it, editing a block's properties,
// inserting, cutting, copying and pasting blocks).
#pragma once

// Runs the page until ESC, 1 or the "MAP" button. Selects single-block
// painting of the still block current_block and empties the anim clipboard on
// entry. Every insertion and removal renumbers the cells, brushes and anim
// frames that name the blocks behind it, but not the map editor's undo copy,
// which the caller discards on return (and then redraws its screen).
void run_block_editor();
