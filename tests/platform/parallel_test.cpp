// Pieces of work shared among threads: every piece runs exactly once, and
// no more threads take part than a call asks for, even where more are kept
// from an earlier call (a small job must not wake them all).
#include "platform/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <ostream>
#include <string>
#include <set>
#include <thread>
#include <vector>

namespace {

struct PieceRun {
  std::vector<std::atomic<int>> runs;
  std::mutex mutex;
  std::set<std::thread::id> threads;

  explicit PieceRun(int count) : runs(static_cast<size_t>(count)) {}
  void operator()(int piece) {
    ++runs[static_cast<size_t>(piece)];
    std::lock_guard<std::mutex> lock(mutex);
    threads.insert(std::this_thread::get_id());
  }
  bool each_once() const {
    for (const std::atomic<int>& r : runs)
      if (r.load() != 1) return false;
    return true;
  }
};

struct ShareCase {
  const char* name;
  int pieces;
  int threads;
};

void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.name; }

class KeptThreads : public ::testing::TestWithParam<ShareCase> {};

TEST_P(KeptThreads, RunEveryPieceOnceOnNoMoreThreadsThanAsked) {
  const ShareCase& c = GetParam();
  // Threads kept from a larger call first: the call under test may not
  // take more of them than it asks for.
  PieceRun warm(64);
  platform::run_pieces_on_kept_threads(64, 6, [&](int k) { warm(k); });
  ASSERT_TRUE(warm.each_once());
  for (int round = 0; round < 20; ++round) {
    PieceRun run(c.pieces);
    platform::run_pieces_on_kept_threads(c.pieces, c.threads, [&](int k) { run(k); });
    ASSERT_TRUE(run.each_once()) << "round " << round;
    ASSERT_LE(static_cast<int>(run.threads.size()), std::max(c.threads, 1)) << "round " << round;
    if (c.threads <= 1 || c.pieces <= 1) {
      ASSERT_EQ(run.threads.size(), 1u);
      ASSERT_EQ(*run.threads.begin(), std::this_thread::get_id());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shares, KeptThreads,
                         ::testing::Values(ShareCase{"one_thread", 40, 1},
                                           ShareCase{"two_threads", 40, 2},
                                           ShareCase{"one_piece", 1, 6},
                                           ShareCase{"more_threads_than_pieces", 3, 8},
                                           ShareCase{"none_asked", 5, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunPieces, RunsEveryPieceOnce) {
  PieceRun run(9);
  platform::run_pieces(9, [&](int k) { run(k); });
  EXPECT_TRUE(run.each_once());
}

}  // namespace
