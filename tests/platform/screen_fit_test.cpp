// The sizes the mode selector offers on a desktop, the scale a window gets,
// and the size a screen too large for the desktop opens on.
#include "platform/screen_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/harness.h"

namespace platform {
void PrintTo(const ScreenSize& s, std::ostream* os) { *os << s.w << " x " << s.h; }
}  // namespace platform

namespace {

using platform::ScreenSize;

std::string text(const std::vector<ScreenSize>& sizes) {
  std::string t;
  for (const ScreenSize s : sizes) t += std::to_string(s.w) + "x" + std::to_string(s.h) + " ";
  return t;
}

// The old video cards' sizes, offered last wherever they fit (they all do on
// any desktop from 640 x 600 up).
const std::string kOddSizes =
    "80x80 160x120 256x200 256x224 256x240 256x256 320x100 320x350 320x400 320x480 320x600 "
    "360x200 360x240 360x270 360x360 360x400 360x480 360x600 376x282 376x308 376x564 400x150 "
    "400x300 400x600 ";

struct OfferCase {
  const char* name;
  ScreenSize desktop;
  std::string offered;
};

const OfferCase kOfferCases[] = {
    // Every wide size but 3840 x 2160, and the desktop's own size among them.
    {"2560 x 1600",
     {2560, 1600},
     "320x200 320x240 640x400 640x480 800x600 1024x768 1280x960 1280x1024 1600x1200 1280x720 "
     "1366x768 1600x900 1920x1080 2560x1440 2560x1600 " +
         kOddSizes},
    // 1600 x 1200 is taller than the desktop; the desktop is a wide size.
    {"1920 x 1080",
     {1920, 1080},
     "320x200 320x240 640x400 640x480 800x600 1024x768 1280x960 1280x1024 1280x720 1366x768 "
     "1600x900 1920x1080 " +
         kOddSizes},
    // The desktop is one of Allegro's sizes and stands there once.
    {"1280 x 1024",
     {1280, 1024},
     "320x200 320x240 640x400 640x480 800x600 1024x768 1280x960 1280x1024 1280x720 " + kOddSizes},
    {"3840 x 2160",
     {3840, 2160},
     "320x200 320x240 640x400 640x480 800x600 1024x768 1280x960 1280x1024 1600x1200 1280x720 "
     "1366x768 1600x900 1920x1080 2560x1440 3840x2160 " +
         kOddSizes},
    // A small display loses the tall odd sizes too.
    {"800 x 480",
     {800, 480},
     "320x200 320x240 640x400 640x480 800x480 80x80 160x120 256x200 256x224 256x240 256x256 "
     "320x100 320x350 320x400 320x480 360x200 360x240 360x270 360x360 360x400 360x480 376x282 "
     "376x308 400x150 400x300 "},
    {"unknown", platform::kUnknownDesktop,
     "320x200 320x240 640x400 640x480 800x600 1024x768 1280x960 1280x1024 1600x1200 1280x720 "
     "1366x768 1600x900 " +
         kOddSizes},
};

class Offered : public ::testing::TestWithParam<OfferCase> {};

TEST_P(Offered, AreAllegrosSizesThenTheWideOnesAndTheDesktopAllFittingIt) {
  const std::vector<ScreenSize> offered = platform::offered_screen_sizes(GetParam().desktop);
  EXPECT_EQ(text(offered), GetParam().offered);
  for (const ScreenSize s : offered)
    EXPECT_TRUE(s.w <= GetParam().desktop.w && s.h <= GetParam().desktop.h) << text({s});
  // The first rows stay where Allegro's selector has them.
  if (platform::fits_desktop({800, 600}, 1, GetParam().desktop)) {
    ASSERT_GE(offered.size(), 5u);
    EXPECT_EQ(offered[4], (ScreenSize{800, 600}));
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, Offered, ::testing::ValuesIn(kOfferCases), harness::case_name);

TEST(ScreenFit, TheScaleIsTheLargestUpToTheLimitWhoseWindowFits) {
  struct Case {
    ScreenSize screen;
    int at_most;
    ScreenSize desktop;
    int scale;
  };
  const Case cases[] = {
      {{640, 480}, 4, {1920, 1080}, 2},  // 1920 x 1440 is too tall
      {{640, 480}, 4, {2560, 1600}, 3},  // 1920 x 1440
      {{640, 480}, 4, {1280, 960}, 2},   // exactly the desktop
      {{640, 480}, 4, {1279, 960}, 1},   // one pixel short
      {{320, 200}, 4, {1920, 1080}, 4},  // never more than 4
      {{320, 200}, 9, {3840, 2160}, 4},  // nor for a larger limit
      {{320, 200}, 2, {3840, 2160}, 2},  // nor more than asked
      {{1920, 1080}, 4, {1920, 1080}, 1},
      {{4000, 3000}, 4, {1920, 1080}, 1},  // too large at any scale: shown at 1 x 1
      {{640, 480}, 0, {1920, 1080}, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::fitting_scale(c.screen, c.at_most, c.desktop), c.scale)
        << c.screen.w << " x " << c.screen.h << " up to " << c.at_most << " on " << c.desktop.w
        << " x " << c.desktop.h;
}

TEST(ScreenFit, AWindowFitsWithinTheDesktopAndNeverWithoutASize) {
  EXPECT_TRUE(platform::fits_desktop({1920, 1080}, 1, {1920, 1080}));
  EXPECT_FALSE(platform::fits_desktop({1921, 1080}, 1, {1920, 1080}));
  EXPECT_FALSE(platform::fits_desktop({960, 541}, 2, {1920, 1080}));
  EXPECT_FALSE(platform::fits_desktop({0, 480}, 1, {1920, 1080}));
  EXPECT_FALSE(platform::fits_desktop({640, -480}, 1, {1920, 1080}));
  // No overflow for the largest stored sizes.
  EXPECT_FALSE(platform::fits_desktop({32767, 32767}, 4, {1920, 1080}));
}

TEST(ScreenFit, TheLargestOfferedSizeIsTheDesktopsOwnOrTheSmallestAllowed) {
  const ScreenSize smallest{320, 200};
  EXPECT_EQ(platform::largest_offered_size({2560, 1600}, smallest), (ScreenSize{2560, 1600}));
  EXPECT_EQ(platform::largest_offered_size({1920, 1080}, smallest), (ScreenSize{1920, 1080}));
  EXPECT_EQ(platform::largest_offered_size(platform::kUnknownDesktop, smallest),
            (ScreenSize{1600, 1200}));
  // A desktop of a size of its own.
  EXPECT_EQ(platform::largest_offered_size({1366, 1024}, smallest), (ScreenSize{1366, 1024}));
  // Nothing as large as the smallest allowed: the smallest allowed.
  EXPECT_EQ(platform::largest_offered_size({300, 190}, smallest), smallest);
}

}  // namespace
