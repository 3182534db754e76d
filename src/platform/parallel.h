// Work spread over the processors the process may run on: the picture
// writers and the scattered fill use it for work that divides into pieces
// with nothing shared but what they only read.
#pragma once

#include <functional>

namespace platform {

// The processors this process may run on (as taskset or the system limit
// it), at most `at_most`, and at least 1.
int usable_processors(int at_most);

// Calls piece(0) .. piece(count - 1), each but the first on a thread of its
// own and the first on the caller's, and returns when all have returned. A
// piece whose thread cannot be had runs on the caller's thread instead.
void run_pieces(int count, const std::function<void(int piece)>& piece);

}  // namespace platform
