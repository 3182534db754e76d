// The frame editor: the current anim's type, delay, reference block and
// frames. Frames are inserted by picking blocks from the block strip and
// deleted by clicking them twice.
#pragma once

// Runs the screen for current_anim and redraws the anim editor when the user
// leaves. Does nothing while there are no anims.
void run_frame_editor();
