// The selections a map file stores (the current block, the strip positions)
// and the ones the editor keeps beside them (the current anim and brush),
// brought into range for the project as it stands, so that painting with the
// stored selection always writes cells the map file can hold. Draws nothing.
#pragma once

// After a load: `current_block` becomes a block structure below block_count
// (0 without any), `current_anim` an anim below anim_count or -1, and
// `current_brush` a slot that holds a brush or 0; `block_strip_first`,
// `graphic_strip_first` and `anim_strip_first` come within 0 to their
// list's count, as the strips use them. A value in range is left as it is.
void bring_selections_into_range();
