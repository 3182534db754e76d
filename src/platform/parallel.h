// Work split over the processors the process may run on: the picture
// writers and the scattered fill use it for work that divides into parts
// with nothing shared but what they only read.
#pragma once

#include <functional>

namespace platform {

// The processors this process may run on (as taskset or the system limit
// it), at most `at_most`, and at least 1.
int usable_processors(int at_most);

// Calls part(0) .. part(parts - 1), each but the first on a thread of its
// own and the first on the caller's, and returns when all have returned. A
// part whose thread cannot be had runs on the caller's thread instead.
void run_in_parts(int parts, const std::function<void(int part)>& part);

}  // namespace platform
