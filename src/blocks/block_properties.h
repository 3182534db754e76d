// The block properties dialog: edits block structure `current_block`, its
// background and three foreground graphics (chosen on a full-screen graphic
// picker), its four collision and four other flags and its seven user data
// fields, typed as hexadecimal.
#pragma once

// Runs the dialog until "Done" stores the edits or ESC leaves without
// storing. "<" and ">" store the edits and step to the previous or next
// block structure, so `current_block` may change. The caller redraws its
// whole screen afterwards (the graphic picker may have drawn over it).
void edit_block_properties();
