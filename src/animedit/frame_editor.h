// The frame editor: the current anim's type, delay, reference block and
// frames. Frames are inserted by picking blocks from the block strip and
// deleted by clicking them twice.
#pragma once

// Runs the screen for current_anim until the user leaves it; true then, and
// the caller redraws its own screen. False, with nothing shown or changed,
// while there are no anims.
bool run_frame_editor();
