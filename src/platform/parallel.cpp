/*
 * Sizes work by the process's CPU affinity mask and runs pieces as async tasks joined through
 * their futures.
 */
#include "platform/parallel.h"

#include <sched.h>

#include <algorithm>
#include <future>
#include <system_error>
#include <vector>

namespace platform {

int usable_processors(int at_most) {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::clamp(CPU_COUNT(&set), 1, std::max(at_most, 1));
}

void run_pieces(int count, const std::function<void(int piece)>& piece) {
  std::vector<std::future<void>> others;
  for (int k = 1; k < count; ++k) {
    try {
      others.push_back(std::async(std::launch::async, piece, k));
    } catch (const std::system_error&) {
      piece(k);
    }
  }
  if (count > 0) piece(0);
  // get() rethrows a piece's exception; the futures not yet reached still join in their
  // destructors.
  for (auto& f : others) f.get();
}

}  // namespace platform
