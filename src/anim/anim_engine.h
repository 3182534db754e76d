// Stepping of the anims: every call is one animation tick. The anims' run-time
// fields (delay_counter, current_frame and the run-time values of type) change
// only here and in reset_anims (model/project.h), which puts them back into
// their starting state.
#pragma once

// Advances every anim by one tick; does nothing without an anim area.
void step_anims();
