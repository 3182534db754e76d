// Test entry: Allegro is installed once, without any driver, so that bitmaps,
// makecol, fonts and picture files work while no window is ever opened.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 2;
  return RUN_ALL_TESTS();
}
