// Test entry: Allegro without any driver, so that the editor's block pictures
// can be made to compare with the library's.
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
