// Allegro's text mode: the colour that textout and textprintf fill behind
// each string, or -1 to leave the background showing through.
#pragma once

#include <allegro.h>

// Sets the text mode and returns the one before it (so set_text_mode(-1)
// also reads it). Allegro 4 keeps text_mode only for compatibility and marks
// it deprecated; the screens set the paper colour once and draw many strings
// on it, so this is the one place that calls it, and the one place that
// silences the warning.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
inline int set_text_mode(int mode) { return text_mode(mode); }
#pragma GCC diagnostic pop
