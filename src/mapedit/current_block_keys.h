// The map editor's keys for the current block: P takes the block under the
// pointer, "/" shows the current block in the top-left corner while held,
// and "," and "." step to the previous or next block structure (or anim,
// while an anim is current) and show it the same way.
#pragma once

// P: makes the block or anim in the map cell under the pointer current and
// goes back to painting single blocks. The caller waits for P's release.
void pick_block_under_pointer(int x, int y);

// Shows the current block structure, or the current anim's still picture, at
// the top-left corner until the key `scancode` is released, then puts back
// what was there. Does nothing while a brush is selected.
void show_current_block(int scancode);

// ",": one block structure (or anim) back, then shown until "," is released.
void previous_block_or_anim();
// ".": one forward, then shown until "." is released.
void next_block_or_anim();
