/* The library's implementation as strict C99: the build fails on any warning. */
#define ZORWICK_GAME_IMPLEMENTATION
#include "zorwick_game.h"
#include "zorwick_game.h" /* a second include adds nothing */
