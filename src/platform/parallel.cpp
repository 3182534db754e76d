#include "platform/parallel.h"

#include <sched.h>

#include <algorithm>
#include <future>
#include <new>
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
  // Room for every thread first: once one runs, nothing here may fail
  // halfway. A thread that cannot be had, for want of threads or of memory,
  // is the caller's own work.
  others.reserve(static_cast<size_t>(std::max(count - 1, 0)));
  for (int k = 1; k < count; ++k) {
    try {
      others.push_back(std::async(std::launch::async, piece, k));
    } catch (const std::system_error&) {
      piece(k);
    } catch (const std::bad_alloc&) {
      piece(k);
    }
  }
  if (count > 0) piece(0);
  for (auto& f : others) f.get();
}

}  // namespace platform
