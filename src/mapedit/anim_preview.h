// The animation preview: the visible part of the current layer with every
// anim running, until ESC.
#pragma once

// Runs the preview. The anims are put into their starting state before and
// after it; `preview_speed` (retraces per tick, less one) is the only other
// thing it changes.
void run_anim_preview();
