/*
 * Checks the drawing code by reading pixels back. The fixture points Allegro's global screen at a
 * 16-bit memory bitmap filled with a repeatable random picture, a test draws on it, and the result
 * is compared with the paper and ink colours or with a copy taken beforehand. Help page tests also
 * install a fake platform backend, because the page is visible only while show_help_page is
 * running: the backend's poll callback inspects the screen from inside that call, then releases F1
 * so that it can return.
 */
#include "ui/ui_draw.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>

#include "model/project.h"
#include "platform/bitmap.h"
#include "platform/platform.h"
#include "support/screen_text.h"

namespace {

using harness::text_at;

// Values outside 0..9999 are pinned to the nearer end, so the text keeps its four characters:
// 10000 gives 9999 and -1 gives 0000.
TEST(FourDigits, LeadingZerosAndOutOfRangeValues) {
  struct Case {
    int value;
    const char* text;
  };
  const Case cases[] = {{0, "0000"},    {7, "0007"},     {42, "0042"}, {1023, "1023"},
                        {9999, "9999"}, {10000, "9999"}, {-1, "0000"}};
  for (const Case& c : cases) EXPECT_STREQ(four_digits(c.value).data(), c.text) << c.value;
}

// A 16-bit memory screen of the given size with a random picture on it.
class UiScreen : public ::testing::Test {
 protected:
  void use(int sw, int sh) {
    project.screen_width = static_cast<int16_t>(sw);
    project.screen_height = static_cast<int16_t>(sh);
    // The depth has to be set before makecol and create_bitmap, since both work in the current
    // colour depth.
    set_color_depth(16);
    project.ui_paper_colour = makecol(255, 255, 255);
    project.ui_ink_colour = 0;
    // The screen pointer merely borrows this bitmap. A second call with another size frees the old
    // one here, so screen must be pointed at the new one straight after.
    screen_bmp_.reset(create_bitmap(sw, sh));
    screen = screen_bmp_.get();
    std::mt19937 rng(5);
    // Green is 0 and red and blue stay below 200, so no background pixel can equal the white
    // paper. Finding paper therefore proves that something was drawn there.
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x) putpixel(screen, x, y, makecol(rng() % 200, 0, rng() % 200));
  }
  // Both screen and key are globals that outlive the fixture. The pointer is cleared before its
  // bitmap goes, and F1 is released so that a failed test cannot leave it held for the next one.
  void TearDown() override {
    screen = nullptr;
    screen_bmp_.reset();
    key[KEY_F1] = 0;
  }
  BitmapPtr copy_screen() const {
    BitmapPtr c(create_bitmap(screen->w, screen->h));
    blit(screen, c.get(), 0, 0, 0, 0, screen->w, screen->h);
    return c;
  }
  static bool same(BITMAP* a, BITMAP* b, int x, int y, int w, int h) {
    for (int py = y; py < y + h; ++py)
      for (int px = x; px < x + w; ++px)
        if (getpixel(a, px, py) != getpixel(b, px, py)) return false;
    return true;
  }
  int paper() const { return project.ui_paper_colour; }
  int ink() const { return project.ui_ink_colour; }

  BitmapPtr screen_bmp_;
};

// Right-edge entries count from the screen width: at 400 pixels END covers columns 352..399 with
// its text at 360, and INV covers 300..340 with its text at 304.
constexpr BarButton kBar[] = {
    {"ONE", 0, 39, 8},
    {"TWO", 41, 88, 49},
    {nullptr, 100, 130, 0, BarEdge::kLeft, true},  // a field drawn over later
    {"END", -48, -1, -40, BarEdge::kRight},
    {"INV", -100, -60, -96, BarEdge::kRight, true},
};

TEST_F(UiScreen, ButtonBarDrawsBoxesAndLabelsAndLeavesTheGaps) {
  use(400, 240);
  BitmapPtr before = copy_screen();
  draw_button_bar(kBar);
  const int top = 240 - 15, bottom = 239;

  // These are the first and last columns of the normal boxes, which shows that both ends of a
  // range are painted.
  for (int x : {0, 39, 41, 88, 352, 399}) {
    EXPECT_EQ(getpixel(screen, x, top), paper()) << x;
    EXPECT_EQ(getpixel(screen, x, bottom), paper()) << x;
  }
  for (int x : {100, 130, 300, 340}) EXPECT_EQ(getpixel(screen, x, top), ink()) << x;
  EXPECT_TRUE(same(screen, before.get(), 40, top, 1, 15));   // gap
  EXPECT_TRUE(same(screen, before.get(), 89, top, 11, 15));  // gap
  EXPECT_TRUE(same(screen, before.get(), 0, 0, 400, top));   // above the bar

  EXPECT_TRUE(text_at(8, 240 - 11, "ONE", ink(), paper()));
  EXPECT_TRUE(text_at(49, 240 - 11, "TWO", ink(), paper()));
  EXPECT_TRUE(text_at(360, 240 - 11, "END", ink(), paper()));
  EXPECT_TRUE(text_at(304, 240 - 11, "INV", paper(), ink()));
}

// Needs no bitmap, as the hit test depends on the screen width alone. At 320 pixels END starts at
// 320 - 48 = 272, so 272 hits and 271 misses.
TEST_F(UiScreen, ButtonBarHitUsesInclusiveRangesFromEitherEdge) {
  struct Case {
    int sw, x, button;
  };
  const Case cases[] = {
      {400, 0, 0},   {400, 39, 0},  {400, 40, -1},  {400, 41, 1},  {400, 88, 1},
      {400, 89, -1}, {400, 115, 2}, {400, 352, 3},  {400, 399, 3}, {400, 351, -1},
      {400, 300, 4}, {320, 272, 3}, {320, 271, -1}, {320, 220, 4}, {320, 400, -1},
  };
  for (const Case& c : cases) {
    project.screen_width = static_cast<int16_t>(c.sw);
    EXPECT_EQ(button_bar_hit(kBar, c.x), c.button) << c.sw << " wide, x " << c.x;
  }
}

TEST_F(UiScreen, TextIsInkOnPaperOrPaperOnInk) {
  use(320, 200);
  draw_text(10, 20, "Hello");
  draw_text_highlighted(10, 40, "World");
  EXPECT_TRUE(text_at(10, 20, "Hello", ink(), paper()));
  EXPECT_TRUE(text_at(10, 40, "World", paper(), ink()));
}

// A backend whose only real work is polling: it lets a check run on every
// poll and releases F1 after a few of them.
class F1Backend final : public platform::Backend {
 public:
  int release_after = 3;
  int polls = 0;
  std::function<void()> on_poll;

  // The callback runs before F1 is released, so it sees the page on the last poll too. The throw
  // turns an endless wait into a failed test.
  void poll_input() override {
    ++polls;
    if (on_poll) on_poll();
    if (polls >= release_after) key[KEY_F1] = 0;
    if (polls > 50) throw std::runtime_error("F1 never released");
  }
  int alert(const char*, const char*, const char*, const char*, const char*, int, int) override {
    return 1;
  }
  int do_dialog(DIALOG*, int) override { return -1; }
  int file_select_ex(const char*, char*, const char*, int, int, int) override { return 0; }
  int gfx_mode_select_ex(int*, int*, int*, int*) override { return 0; }
  void set_color_depth(int) override {}
  int set_gfx_mode(int, int, int, int, int) override { return -1; }
  void vsync() override {}
  void allegro_message(const char*) override {}
  void set_window_title(const char*) override {}
  int set_display_switch_callback(int, void (*)()) override { return 0; }
  void remove_display_switch_callback(void (*)()) override {}
  [[noreturn]] void fatal_exit(int) override { throw std::runtime_error("fatal exit"); }
};

class HelpPageTest : public UiScreen {
 protected:
  void SetUp() override { platform::install_backend(&backend_); }
  // The backend is a member of the fixture, so it must be uninstalled before the fixture is
  // destroyed.
  void TearDown() override {
    platform::install_backend(nullptr);
    UiScreen::TearDown();
  }
  F1Backend backend_;
};

constexpr HelpLine kLines[] = {
    {30, 10, "Hotkeys for Test screen"},
    {16, 40, "g = Toggle grid on/off"},
    {16, 130, "F1 = Show this help page"},
};

TEST_F(HelpPageTest, PageShowsWhileF1IsHeldAndTheScreenComesBackExactly) {
  struct Case {
    int sw, sh, left, top;
  };
  // The page is 300 x 180 and centred, rounding down: (640 - 300) / 2 = 170, and (321 - 300) / 2 =
  // 10.
  for (const Case& c : {Case{320, 200, 10, 10}, Case{640, 480, 170, 150}, Case{321, 201, 10, 10}}) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh));
    use(c.sw, c.sh);
    BitmapPtr before = copy_screen();
    // Without this reset the second size would start at three polls and have F1 released on its
    // first one.
    backend_.polls = 0;
    int checked = 0;
    backend_.on_poll = [&] {
      EXPECT_EQ(getpixel(screen, c.left, c.top), paper());
      EXPECT_EQ(getpixel(screen, c.left + 299, c.top + 179), paper());
      EXPECT_TRUE(same(screen, before.get(), c.left - 1, c.top, 1, 180));
      EXPECT_TRUE(same(screen, before.get(), c.left, c.top + 180, 300, 1));
      for (const HelpLine& l : kLines)
        EXPECT_TRUE(text_at(c.left + l.dx, c.top + l.dy, l.text, ink(), paper())) << l.text;
      ++checked;
    };
    key[KEY_F1] = 1;
    show_help_page({kLines});
    EXPECT_EQ(checked, 3);
    EXPECT_TRUE(same(screen, before.get(), 0, 0, c.sw, c.sh));
  }
}

// With the second field false the page is left on the screen after F1 is released.
TEST_F(HelpPageTest, PageWithoutRestoreStaysForTheCallerToRedraw) {
  use(320, 200);
  key[KEY_F1] = 1;
  show_help_page({kLines, false});
  EXPECT_EQ(backend_.polls, 3);
  EXPECT_EQ(getpixel(screen, 10, 10), paper());
  EXPECT_TRUE(text_at(10 + 16, 10 + 40, "g = Toggle grid on/off", ink(), paper()));
}

// F1 is never pressed here, so the page has to be drawn and polled once before the key is tested.
TEST_F(HelpPageTest, ReleasedF1StillShowsThePageForOnePoll) {
  use(320, 200);
  BitmapPtr before = copy_screen();
  bool shown = false;
  backend_.on_poll = [&] { shown = getpixel(screen, 12, 12) == paper(); };
  show_help_page({kLines});
  EXPECT_EQ(backend_.polls, 1);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(same(screen, before.get(), 0, 0, 320, 200));
}

}  // namespace
