// The animation preview: the visible part of the current layer with every
// anim running, until ESC.
#pragma once

// Runs the preview. The anims are put into their starting state before and
// after it; `preview_speed` (retraces per tick, less one) is the only other
// thing it changes. Without anims it returns at once. What it drew stays
// on the screen, and the pointer stays hidden: the caller redraws its own
// screen and shows the pointer again.
void run_anim_preview();
