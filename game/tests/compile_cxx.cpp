// The library's implementation as C++, as a C++ game includes it: the build
// fails on any warning.
#define ZORWICK_GAME_IMPLEMENTATION
#include "zorwick_game.h"
