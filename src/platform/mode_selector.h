// The graphics mode selector of the program: Allegro's own dialog, laid out
// and behaving as Allegro's gfx_mode_select_ex does (cards, resolutions and
// colour depths, the choice kept across a change of card or resolution),
// but offering the sizes that suit the desktop (screen_fit.h): Allegro's
// list cut to the desktop, the wide sizes that fit and the desktop's own
// size. A card with a mode list of its own offers those of its modes that
// fit the desktop.
#pragma once

#include "platform/screen_fit.h"

namespace platform {

// Shows the selector, the card, size and depth preset where the lists hold
// them (the first entry of a list otherwise; 0 or -1 asks for the first).
// On OK stores the choice and returns TRUE (-1, as Allegro's does); on
// Cancel or ESC changes nothing and returns 0.
int select_gfx_mode(int* card, int* w, int* h, int* color_depth, ScreenSize desktop);

}  // namespace platform
