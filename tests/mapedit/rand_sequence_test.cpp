// rand()'s numbers drawn without rand(): the same numbers, jumps that land
// where drawing would, and a state given back as if rand() had been called.
#include "mapedit/rand_sequence.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

std::vector<uint32_t> rand_numbers(int n) {
  std::vector<uint32_t> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<uint32_t>(std::rand()));
  return v;
}

TEST(RandSequence, DrawsRandsNumbersAndGivesBackTheStateMovedOn) {
  for (const unsigned seed : {1u, 4242u, 0u, 4000000000u})
    for (const int n : {0, 1, 30, 31, 1023, 1024, 1025, 5000}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << n << " numbers");
      std::srand(seed);
      const std::vector<uint32_t> want = rand_numbers(n + 40);

      std::srand(seed);
      std::vector<uint32_t> got;
      {
        RandTakeover takeover;
        ASSERT_TRUE(takeover.ok()) << "this C library's rand() is the generator modelled";
        RandSequence s = takeover.sequence();
        for (int i = 0; i < n; ++i) got.push_back(s.next());
        takeover.drawn(static_cast<uint64_t>(n));
      }
      const std::vector<uint32_t> after = rand_numbers(40);
      got.insert(got.end(), after.begin(), after.end());
      EXPECT_EQ(got, want);
    }
}

// A jump lands where drawing one number at a time does, from the start or
// part-way through a block of numbers drawn ahead, and a state given back
// after many numbers is rand()'s after as many calls.
TEST(RandSequence, JumpsLandWhereDrawingDoes) {
  std::srand(77);
  RandTakeover takeover;
  ASSERT_TRUE(takeover.ok());
  for (const int drawn_first : {0, 5, 1024})
    for (const uint64_t n : {0ull, 1ull, 3ull, 31ull, 1019ull, 1024ull, 1025ull, 100000ull,
                             (1ull << 20) + 7}) {
      SCOPED_TRACE(testing::Message() << drawn_first << " drawn, then " << n << " skipped");
      RandSequence stepped = takeover.sequence(), jumped = takeover.sequence();
      for (int i = 0; i < drawn_first; ++i) jumped.next(), stepped.next();
      for (uint64_t i = 0; i < n; ++i) stepped.next();
      jumped.skip(n);
      for (int i = 0; i < 40; ++i) ASSERT_EQ(jumped.next(), stepped.next()) << "number " << i;
      // Numbers drawn many at once are the same as one at a time.
      std::vector<uint32_t> many(3000), one_by_one;
      jumped.draw(many.data(), many.size());
      for (size_t i = 0; i < many.size(); ++i) one_by_one.push_back(stepped.next());
      ASSERT_EQ(many, one_by_one);
    }
  takeover.drawn(0);
}

TEST(RandSequence, AStateGivenBackAfterMillionsIsRandsAfterAsManyCalls) {
  constexpr int kCalls = 3000017;
  std::srand(9);
  rand_numbers(kCalls);
  const std::vector<uint32_t> want = rand_numbers(40);
  std::srand(9);
  {
    RandTakeover takeover;
    ASSERT_TRUE(takeover.ok());
    takeover.drawn(kCalls);
  }
  EXPECT_EQ(rand_numbers(40), want);
}

// Every divisor a brush side can be, on the numbers where a quotient by a
// reciprocal goes wrong first: whole multiples, their neighbours, and the
// top of rand()'s range.
TEST(RandModulus, IsTheRemainderForEveryBrushSide) {
  constexpr uint32_t kTop = 2147483647u;  // RAND_MAX
  for (int d = 1; d <= 32767; ++d) {
    const RandModulus m(d);
    const uint32_t ud = static_cast<uint32_t>(d);
    const uint32_t last_multiple = kTop / ud * ud;
    const uint32_t probes[] = {0,
                               1,
                               ud - 1,
                               ud,
                               ud + 1,
                               last_multiple - 1,
                               last_multiple,
                               last_multiple + (last_multiple < kTop ? 1u : 0u),
                               last_multiple - ud,
                               last_multiple - ud + ud - 1,
                               kTop,
                               kTop - 1,
                               static_cast<uint32_t>(d) * 65537u % kTop,
                               (1u << 30) / ud * ud};
    for (const uint32_t a : probes)
      if (m.of(a) != a % ud) FAIL() << a << " mod " << d << ": " << m.of(a);
  }
}

}  // namespace
