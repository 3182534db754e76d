// The program's window at an integer scale, for the Allegro backend: where a
// frame reaches the window. While a mode is scaled, Allegro's `screen` is the
// frame (a memory bitmap of the screen's size), so that every screen and
// every one of Allegro's dialogs draws in screen pixels; SCREEN_W and
// SCREEN_H read the screen's size, so that Allegro centres its dialogs on
// it; the pointer reads in screen pixels (the window's divided by the
// scale), in the screens and in Allegro's GUI alike; and the desktop's own
// pointer stands for Allegro's, which would be drawn into the frame at the
// window's coordinates. The frame reaches the window when a poll finds it
// changed (at most once every few milliseconds), and before every vsync.
#pragma once

namespace platform {

// Takes over the mode just set, whose window is `scale` (2 to 4) times the
// screen each way. False, changing nothing, when the frame cannot be had.
bool begin_scaled_screen(int scale);
// Gives Allegro back its own `screen` and pointer: before any mode is set
// and before Allegro shuts down. Nothing happens when no mode is scaled.
void end_scaled_screen();

// The scale of the mode in force: 1 when it is not scaled.
int screen_scale();

// Reads the mouse (Allegro's polled mode: then only a poll changes mouse_x,
// mouse_y and mouse_b) and, while a mode is scaled, leaves mouse_x, mouse_y
// and mouse_pos in screen pixels.
void poll_scaled_pointer();

// Brings what changed in the frame to the window: when due (some
// milliseconds after the last look), or at once.
void present_when_due();
void present_now();

}  // namespace platform
