// The anim editor: the current anim's reference block and frames along the
// top, all anims as a strip of their reference blocks, and the list's
// buttons along the bottom.
#pragma once

// Runs the screen until the user leaves. Creates the anim area when the
// project has none. On return current_anim names an anim, or is -1 when the
// list is empty. The caller discards its undo copy: cells may have been
// renumbered.
void run_anim_editor();
