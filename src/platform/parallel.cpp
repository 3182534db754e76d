#include "platform/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <new>
#include <mutex>
#include <system_error>
#include <thread>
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

namespace {

// Threads that wait for the next call's pieces. Each call is a round: its
// pieces are handed out one at a time through `next_`, to the kept threads
// and to the caller alike, and the caller waits until every piece is done
// and every thread that joined the round has left it, so that none is still
// in it when the next one starts.
class KeptThreads {
 public:
  ~KeptThreads() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void run(int count, int threads, const std::function<void(int)>& piece) {
    if (count <= 0) return;
    if (std::min(count, threads) <= 1) {
      // The caller's alone: no thread is woken for it.
      for (int k = 0; k < count; ++k) piece(k);
      return;
    }
    grow(std::min(count, threads) - 1);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      piece_ = &piece;
      count_ = count;
      seats_ = std::min(count, threads) - 1;
      next_.store(0);
      left_ = count;
      ++round_;
    }
    wake_.notify_all();
    const int ran = take_pieces(&piece, count);
    std::unique_lock<std::mutex> lock(mutex_);
    left_ -= ran;
    done_.wait(lock, [&] { return left_ == 0 && joined_ == 0; });
    piece_ = nullptr;
  }

 private:
  void grow(int wanted) {
    while (static_cast<int>(threads_.size()) < wanted) {
      try {
        threads_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        return;  // the caller and the threads there are share the pieces
      }
    }
  }

  // Runs pieces until none is left; how many it ran.
  int take_pieces(const std::function<void(int)>* piece, int count) {
    int ran = 0;
    for (int k = next_.fetch_add(1); k < count; k = next_.fetch_add(1)) {
      (*piece)(k);
      ++ran;
    }
    return ran;
  }

  void work() {
    uint64_t seen = 0;
    for (;;) {
      const std::function<void(int)>* piece;
      int count;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || (round_ != seen && piece_); });
        if (stopping_) return;
        seen = round_;
        if (seats_ == 0) continue;  // the round has the threads it asked for
        --seats_;
        piece = piece_;
        count = count_;
        ++joined_;
      }
      const int ran = take_pieces(piece, count);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        left_ -= ran;
        --joined_;
      }
      done_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  const std::function<void(int)>* piece_ = nullptr;
  int count_ = 0;
  int left_ = 0;
  int joined_ = 0;  // threads in the running round
  int seats_ = 0;   // threads the running round may still take
  uint64_t round_ = 0;
  bool stopping_ = false;
  std::atomic<int> next_{0};
};

}  // namespace

void run_pieces_on_kept_threads(int count, int threads,
                                const std::function<void(int piece)>& piece) {
  static KeptThreads kept;
  kept.run(count, threads, piece);
}

}  // namespace platform
