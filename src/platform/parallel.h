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

// Calls piece(0) .. piece(count - 1) on the caller's thread and up to
// threads - 1 threads kept from one call to the next, instead of threads
// started for the call: for work done many times a second, where starting
// threads would cost more than the work (the map view's redraws). Each
// thread takes the next piece not yet taken, so that more pieces than
// threads even out the work. Returns when all have returned. Calls must not
// overlap (they come from the program's own thread); a thread that cannot
// be had leaves its share to the others.
void run_pieces_on_kept_threads(int count, int threads,
                                const std::function<void(int piece)>& piece);

}  // namespace platform
