// Choosing the screen mode: resolution (and, for a new project, colour depth)
// through Allegro's mode selector, and the SCREEN button's guarded change.
#pragma once

#include <allegro.h>

#include "model/screen_size.h"  // kMinScreenWidth, kMinScreenHeight, panel_height_for_width
#include "platform/screen_fit.h"

// Offers the mode selector preset to the project's screen size and depth
// until the user picks at least 320 x 200 or cancels. On a pick: stores the
// size (and, with take_depth, the depth as screen_depth and map_depth), sets
// the mode through the fallback chain (ending the program with "Can't set
// screen" when nothing works), restores the palette and the editor and
// dialog colours, and returns true; the screen's contents are lost and the
// caller redraws. On cancel nothing changes and it returns false.
bool select_screen_mode(bool take_depth);

// The project's screen_width, screen_height and panel_height become those of
// the mode in force (`screen`'s size), which the selector's preset need not
// be: start-up without a file opens 640 x 480 but offers 320 x 200. Nothing
// changes without a screen.
void use_screen_in_force();

// The SCREEN button: a warning to save first; on OK a new resolution with the
// project's own depth.
void change_screen_mode();

// Sets a w x h graphics mode on `card` at `depth`, else at 16 bits, else at
// 15 bits. 0 when one of them worked, -1 when none did. The project's depth
// fields stay as they are: drawing converts stored pixels to whatever depth
// is set.
int set_mode_with_fallback(int depth, int w, int h, int card = GFX_AUTODETECT);

// "Can't set screen" in a message (and on standard error), then the
// program ends with status -1.
[[noreturn]] void no_screen_exit();

// The screen a map's stored size opens on: that size when its window fits
// the desktop at 1 x 1, else the largest size the mode selector offers there.
platform::ScreenSize screen_for_desktop(platform::ScreenSize stored, platform::ScreenSize desktop);

// A loaded project's mode: its screen size made one that fits the desktop
// (with the panel of the new width, when it changes), then set with the
// fallback chain; when no depth works at that size, the largest size that
// fits the desktop is tried the same way before "Can't set screen" ends the
// program with status -1.
void set_loaded_screen_mode();

// The project's own mode (screen_depth, screen_width x screen_height) with
// the fallback; when no mode can be set, says "Can't set screen" and ends the
// program with status -1.
void set_project_screen_mode(int card = GFX_AUTODETECT);
