#include "mapedit/rand_sequence.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kDegree = 31;
constexpr int kSeparation = 3;  // x[t] = x[t-3] + x[t-31]
constexpr int kTypes = 5;       // the position word holds rear * kTypes + type
constexpr int kType = 3;        // the generator of 31 words

using Poly = std::array<uint32_t, kDegree>;

// a * b modulo z^31 - z^28 - 1 (arithmetic mod 2^32, as the generator's).
Poly times(const Poly& a, const Poly& b) {
  uint32_t p[2 * kDegree - 1] = {};
  for (int i = 0; i < kDegree; ++i)
    if (a[i])
      for (int j = 0; j < kDegree; ++j) p[i + j] += a[i] * b[j];
  // z^d = z^(d-3) + z^(d-31) for d >= 31, from the top down.
  for (int d = 2 * kDegree - 2; d >= kDegree; --d) {
    p[d - kSeparation] += p[d];
    p[d - kDegree] += p[d];
  }
  Poly r;
  std::memcpy(r.data(), p, sizeof r);
  return r;
}

// z^n modulo the same: x[k+n] = sum of its coefficient j times x[k+j].
Poly power_of_z(uint64_t n) {
  Poly result{}, base{};
  result[0] = 1;
  base[1] = 1;
  for (; n; n >>= 1) {
    if (n & 1) result = times(result, base);
    base = times(base, base);
  }
  return result;
}

// The window x[t-31..t-1] moved n numbers on.
std::array<uint32_t, kDegree> jumped(const std::array<uint32_t, kDegree>& window, uint64_t n) {
  if (n == 0) return window;
  uint32_t x[2 * kDegree - 1];
  std::memcpy(x, window.data(), sizeof window);
  for (int k = kDegree; k < 2 * kDegree - 1; ++k) x[k] = x[k - kSeparation] + x[k - kDegree];
  const Poly c = power_of_z(n);
  std::array<uint32_t, kDegree> out{};
  for (int i = 0; i < kDegree; ++i)
    for (int j = 0; j < kDegree; ++j) out[i] += c[j] * x[i + j];
  return out;
}

// Where the generator's state lives while it is taken over. The library
// keeps a pointer to it until the state is given back.
int32_t takeover_state[kDegree + 1];

// rand()'s state, swapped out for takeover_state: the table it was drawing
// from (its position word first), or null.
int32_t* swap_out_state() {
  char* old = initstate(1, reinterpret_cast<char*>(takeover_state), sizeof takeover_state);
  return reinterpret_cast<int32_t*>(old);
}

// The position word's rear index, or -1 when the table is not the 31-word
// generator's.
int rear_of(const int32_t* state) {
  if (state[0] < 0 || state[0] % kTypes != kType) return -1;
  const int rear = state[0] / kTypes;
  return rear < kDegree ? rear : -1;
}

// 0: not yet known; 1: this library's rand() draws what RandSequence draws; -1: not.
int modelled = 0;

}  // namespace

RandModulus::RandModulus(int d)
    : d_(static_cast<uint32_t>(d)),
      low_bits_((d & (d - 1)) == 0),
      inverse_(std::nextafter(1.0 / d, 2.0)) {}

void RandSequence::refill() {
  static_assert(kBlock % kSeparation == 0);
  uint32_t x[kDegree + kBlock];
  std::memcpy(x, window_.data(), sizeof window_);
  // Three chains, each a number three back, kept in registers: a number
  // made three steps ago is never read back from memory while it is still
  // on its way there.
  uint32_t a = x[kDegree - 3], b = x[kDegree - 2], c = x[kDegree - 1];
  for (int k = kDegree; k < kDegree + kBlock; k += 3) {
    a += x[k - kDegree];
    b += x[k + 1 - kDegree];
    c += x[k + 2 - kDegree];
    x[k] = a;
    x[k + 1] = b;
    x[k + 2] = c;
    block_[k - kDegree] = a >> 1;
    block_[k + 1 - kDegree] = b >> 1;
    block_[k + 2 - kDegree] = c >> 1;
  }
  std::memcpy(window_.data(), x + kBlock, sizeof window_);
  at_ = 0;
}

void RandSequence::draw(uint32_t* out, size_t n) {
  while (n > 0) {
    if (at_ == kBlock) refill();
    const size_t k = std::min(n, static_cast<size_t>(kBlock - at_));
    std::memcpy(out, block_.data() + at_, k * sizeof *out);
    out += k;
    n -= k;
    at_ += static_cast<int>(k);
  }
}

void RandSequence::skip(uint64_t n) {
  const uint64_t left = static_cast<uint64_t>(kBlock - at_);
  if (n <= left) {
    at_ += static_cast<int>(n);
    return;
  }
  // The window already stands past the numbers left in the block.
  window_ = jumped(window_, n - left);
  at_ = kBlock;
}

RandTakeover::RandTakeover() {
  int32_t* state = swap_out_state();
  if (!state || rear_of(state) < 0 || modelled < 0) {
    if (state) setstate(reinterpret_cast<char*>(state));
    return;
  }
  state_ = state;
  if (modelled > 0) return;
  // Once: draw numbers both ways from the same state, then put it back.
  int32_t saved[kDegree + 1];
  std::memcpy(saved, state, sizeof saved);
  RandSequence ours = sequence();
  setstate(reinterpret_cast<char*>(state));
  bool same = true;
  for (int i = 0; i < 3 * kDegree; ++i) same = static_cast<uint32_t>(rand()) == ours.next() && same;
  same = swap_out_state() == state && same;
  std::memcpy(state, saved, sizeof saved);
  modelled = same ? 1 : -1;
  if (!same) {
    setstate(reinterpret_cast<char*>(state));
    state_ = nullptr;
  }
}

RandTakeover::~RandTakeover() {
  if (!state_) return;
  const int rear = rear_of(state_);
  RandSequence s = sequence();
  const std::array<uint32_t, kDegree> window = jumped(s.window_, drawn_);
  const int new_rear = static_cast<int>((rear + drawn_ % kDegree) % kDegree);
  const int first = (new_rear + kSeparation) % kDegree;  // the oldest number's place
  for (int j = 0; j < kDegree; ++j)
    state_[1 + (first + j) % kDegree] = static_cast<int32_t>(window[j]);
  state_[0] = new_rear * kTypes + kType;
  setstate(reinterpret_cast<char*>(state_));
}

RandSequence RandTakeover::sequence() const {
  RandSequence s;
  if (!state_) return s;
  const int first = (rear_of(state_) + kSeparation) % kDegree;
  for (int j = 0; j < kDegree; ++j)
    s.window_[j] = static_cast<uint32_t>(state_[1 + (first + j) % kDegree]);
  return s;
}
