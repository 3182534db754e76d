// The block picker: a full-screen chooser of the block structure or anim to
// paint with, opened by the map editor's right mouse button.
#pragma once

// Page one lists every block structure, page two (reached with the right
// button, when the project has anims) every anim. A left click on an item
// picks it, makes it the current block or anim and goes back to painting
// single blocks; the right button on the last page leaves without a pick.
// Returns with the pointer hidden and the picker's last picture on the
// screen; the right button may still be down (the caller waits for its
// release and redraws its own screen).
void run_block_picker();
