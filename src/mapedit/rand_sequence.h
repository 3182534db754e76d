// The C library's rand() numbers, drawn without calling rand(): the
// scattered fill draws two per cell, and on a large region the calls (each
// takes the library's lock) cost far more than the fill. The generator is
// taken over from the library, numbers are drawn from copies of it (a copy
// can jump ahead, so that several threads each draw their own stretch of
// the same sequence), and the state is given back advanced as if rand()
// had been called that many times. A seed therefore gives the same picture
// as drawing with rand() itself.
//
// The library's default generator is an additive feedback generator of 31
// words (x[t] = x[t-3] + x[t-31], rand() = x[t] >> 1), whose table initstate
// and setstate expose. Whether this library's rand() is that one is checked
// once, by drawing numbers both ways; where it is not, RandTakeover::ok()
// is false and the caller calls rand().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class RandSequence {
 public:
  // The next number rand() would return.
  uint32_t next() {
    if (at_ == kBlock) refill();
    return block_[at_++];
  }

  // The next n numbers into out, as n calls of next() would give them.
  void draw(uint32_t* out, size_t n);

  // Skips the next n numbers, cheaply however large n is.
  void skip(uint64_t n);

 private:
  friend class RandTakeover;
  static constexpr int kDegree = 31;
  static constexpr int kBlock = 1023;  // a multiple of 3, for refill()

  void refill();

  std::array<uint32_t, kDegree> window_{};  // x[t-31] .. x[t-1] of the next number x[t]
  std::array<uint32_t, kBlock> block_{};    // numbers drawn ahead of next()
  int at_ = kBlock;                         // the next of block_ to hand out
};

// A rand() number (0 .. 2^31 - 1) modulo a divisor from 1 to 32,767 (a
// brush side), without a division. A power of two takes the low bits.
// Any other divisor: the quotient is the number times the divisor's
// reciprocal rounded up, which for these widths is exact (its error stays
// below the 1/d that separates a/d from the next whole number).
class RandModulus {
 public:
  explicit RandModulus(int d);
  uint32_t of(uint32_t a) const {
    if (low_bits_) return a & (d_ - 1);
    const auto q = static_cast<uint32_t>(static_cast<double>(static_cast<int32_t>(a)) * inverse_);
    return a - q * d_;
  }

 private:
  uint32_t d_;
  bool low_bits_;
  double inverse_;
};

// Holds the library's rand() state while numbers are drawn from it.
class RandTakeover {
 public:
  // Takes the state over; ok() is false when this library's rand() is not
  // the generator modelled here, and rand() is then left as it was.
  RandTakeover();
  // Gives the state back advanced by the numbers drawn (set by drawn()).
  ~RandTakeover();
  RandTakeover(const RandTakeover&) = delete;
  RandTakeover& operator=(const RandTakeover&) = delete;

  bool ok() const { return state_ != nullptr; }
  // The sequence from the state taken over: rand()'s next numbers.
  RandSequence sequence() const;
  // How many numbers were drawn in all, for giving the state back.
  void drawn(uint64_t n) { drawn_ = n; }

 private:
  int32_t* state_ = nullptr;  // the library's table: the position word, then 31 words
  uint64_t drawn_ = 0;
};
