// Screen sizes against the desktop: which sizes the mode selector offers,
// whether a window of a screen size at a scale fits the desktop, and the
// largest scale and the largest offered size that do.
//
// A window larger than the desktop may be refused by the display, or lose
// the editor panel below the desktop's edge, so no size is offered, and no
// window opened, that does not fit.
//
// Nothing here draws or reads input.
#pragma once

#include <vector>

namespace platform {

struct ScreenSize {
  int w = 0;
  int h = 0;
  constexpr bool operator==(const ScreenSize&) const = default;
};

// The sizes Allegro's own mode selector lists for the autodetected cards, in
// its order: the usual sizes up to 1600 x 1200, then the odd ones of old
// video cards.
inline constexpr ScreenSize kAllegroScreenSizes[] = {
    {320, 200},   {320, 240},   {640, 400}, {640, 480}, {800, 600}, {1024, 768}, {1280, 960},
    {1280, 1024}, {1600, 1200}, {80, 80},   {160, 120}, {256, 200}, {256, 224},  {256, 240},
    {256, 256},   {320, 100},   {320, 350}, {320, 400}, {320, 480}, {320, 600},  {360, 200},
    {360, 240},   {360, 270},   {360, 360}, {360, 400}, {360, 480}, {360, 600},  {376, 282},
    {376, 308},   {376, 564},   {400, 150}, {400, 300}, {400, 600}};
// How many of them are the usual sizes; the wide sizes follow these.
inline constexpr int kUsualAllegroSizes = 9;

// The common sizes of wide displays, offered where they fit.
inline constexpr ScreenSize kWideScreenSizes[] = {{1280, 720},  {1366, 768},  {1600, 900},
                                                  {1920, 1080}, {2560, 1440}, {3840, 2160}};

// What stands for the desktop when the system cannot tell its size: the
// largest size Allegro's selector lists, which any display of the last
// decades holds.
inline constexpr ScreenSize kUnknownDesktop = {1600, 1200};

// The window scales: each screen pixel a square of 1 x 1 up to 4 x 4 window
// pixels.
inline constexpr int kMinWindowScale = 1;
inline constexpr int kMaxWindowScale = 4;

constexpr bool window_scale_is_valid(int scale) {
  return scale >= kMinWindowScale && scale <= kMaxWindowScale;
}

// A window of the screen size times the scale lies within the desktop (a
// window exactly as large as the desktop fits).
constexpr bool fits_desktop(ScreenSize screen, int scale, ScreenSize desktop) {
  return screen.w > 0 && screen.h > 0 && scale >= 1 &&
         static_cast<long long>(screen.w) * scale <= desktop.w &&
         static_cast<long long>(screen.h) * scale <= desktop.h;
}

// The largest scale from 1 to `at_most` (itself at most 4) whose window fits
// the desktop; 1 when none does, since a screen is shown at least at 1 x 1.
int fitting_scale(ScreenSize screen, int at_most, ScreenSize desktop);

// The sizes the mode selector offers on this desktop, each once: Allegro's
// usual sizes, then the wide sizes and the desktop's own size sorted by
// width and height, then Allegro's odd sizes, of all of them only those that
// fit the desktop at 1 x 1.
std::vector<ScreenSize> offered_screen_sizes(ScreenSize desktop);

// The offered size of the most pixels, at least `smallest` each way (on any
// desktop that large, the desktop's own size); `smallest` itself when none
// is that large.
ScreenSize largest_offered_size(ScreenSize desktop, ScreenSize smallest);

}  // namespace platform
