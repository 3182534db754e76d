/*
 * Sizes are tested against the desktop through fits_desktop, with no state kept between calls. The
 * offered list grows in passes, the later ones skipping sizes already in it, and the largest-size
 * search walks that finished list, so both follow one rule.
 */
#include "platform/screen_fit.h"

#include <algorithm>
#include <iterator>

namespace platform {

int fitting_scale(ScreenSize screen, int at_most, ScreenSize desktop) {
  // For 640 x 480 on a 1920 x 1080 desktop, 4 and 3 fail (3 needs 1440 rows) and 2 is returned.
  for (int scale = std::min(at_most, kMaxWindowScale); scale > kMinWindowScale; --scale)
    if (fits_desktop(screen, scale, desktop)) return scale;
  return kMinWindowScale;
}

std::vector<ScreenSize> offered_screen_sizes(ScreenSize desktop) {
  const auto fits = [&](ScreenSize s) { return fits_desktop(s, 1, desktop); };
  const auto* const usual_end = std::begin(kAllegroScreenSizes) + kUsualAllegroSizes;

  std::vector<ScreenSize> offered;
  std::copy_if(std::begin(kAllegroScreenSizes), usual_end, std::back_inserter(offered), fits);

  std::vector<ScreenSize> wide;
  std::copy_if(std::begin(kWideScreenSizes), std::end(kWideScreenSizes), std::back_inserter(wide),
               fits);
  // A 1920 x 1080 desktop now stands in `wide` twice; the search below lets one through.
  if (fits(desktop)) wide.push_back(desktop);
  std::sort(wide.begin(), wide.end(),
            [](ScreenSize a, ScreenSize b) { return a.w != b.w ? a.w < b.w : a.h < b.h; });
  for (const ScreenSize s : wide)
    if (std::find(offered.begin(), offered.end(), s) == offered.end()) offered.push_back(s);

  for (const auto* s = usual_end; s != std::end(kAllegroScreenSizes); ++s)
    if (fits(*s) && std::find(offered.begin(), offered.end(), *s) == offered.end())
      offered.push_back(*s);
  return offered;
}

ScreenSize largest_offered_size(ScreenSize desktop, ScreenSize smallest) {
  ScreenSize best = smallest;
  long long best_pixels = -1;
  for (const ScreenSize s : offered_screen_sizes(desktop)) {
    if (s.w < smallest.w || s.h < smallest.h) continue;
    const long long pixels = static_cast<long long>(s.w) * s.h;
    // Strictly more, so of two sizes with equal pixels the one offered earlier stays.
    if (pixels > best_pixels) {
      best = s;
      best_pixels = pixels;
    }
  }
  return best;
}

}  // namespace platform
