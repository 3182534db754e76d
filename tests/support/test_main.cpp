// Test entry: Allegro is installed once, without any driver, so that bitmaps,
// makecol, fonts and picture files work while no window is ever opened. Text
// is one byte a character, as in the program, so that dialog buffers sized
// for their fields hold what a field accepts.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  set_uformat(U_ASCII);
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 2;
  return RUN_ALL_TESTS();
}
