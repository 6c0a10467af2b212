// _scalbnf(x, n): x * 2^n for a binary32 x, rounded once in the current
// rounding mode.
//
// Why this is exact up to the one final rounding:
//  * Every binary32 value is a binary64 value, so widening x is exact and
//    raises nothing (a signalling NaN is quieted and raises invalid, as the
//    operation must).
//  * n is clamped to [-clamp, clamp] with clamp = 300.  A finite non-zero x
//    lies in [2^-149, 2^128), so x * 2^300 >= 2^151 overflows and
//    x * 2^-300 < 2^-172 lies below half the smallest subnormal 2^-150 in
//    every case: past the clamp, results and flags no longer depend on n.
//    Clamping also keeps every later integer expression in range.
//  * 2^n is a normal binary64 (biased exponent 723..1323), and the product
//    x * 2^n lies in [2^-449, 2^428): a normal binary64, so the
//    multiplication is exact and raises nothing.
//  * Narrowing to binary32 is then the only rounding.  Because the product
//    carries at most 24 significant bits, it is tiny before rounding exactly
//    when it is tiny after rounding, so underflow is the same under either
//    tininess rule; overflow, underflow and inexact are raised by this one
//    conversion, exactly as IEEE 754 defines them for x * 2^n.

#include <cstdint>
#include <cstring>

#include "platform.h"

namespace {

constexpr int clamp = 300;

// 2^n for -clamp <= n <= clamp, built from its exponent bits.
inline double power_of_two(int n) {
  const std::uint64_t bits = static_cast<std::uint64_t>(n + 1023) << 52;
  double p;
  std::memcpy(&p, &bits, sizeof p);
  return p;
}

}  // namespace

extern "C" float _scalbnf(float x, int n) noexcept {
  if (n > clamp) n = clamp;
  if (n < -clamp) n = -clamp;
  return static_cast<float>(static_cast<double>(x) * power_of_two(n));
}
