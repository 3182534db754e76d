// The library's implementation for the tests, compiled as C++.
#define ZORWICK_GAME_IMPLEMENTATION
#include "zorwick_game.h"
