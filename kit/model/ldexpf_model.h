// An independent model of ldexpf and of the scaling beneath it, in integer
// arithmetic only: no floating-point operation is used to compute a result.
#ifndef LDEXPF_TESTS_LDEXPF_MODEL_H
#define LDEXPF_TESTS_LDEXPF_MODEL_H

#include <bit>
#include <cstdint>

#include "fp_modes.h"
#include "nan_encoding.h"

namespace model {

struct Outcome {
  std::uint32_t bits;  // the binary32 result
  fp::Flags flags;     // the exception flags the call raises
  bool erange;         // whether the call stores ERANGE

  bool operator==(const Outcome&) const = default;
};

// The model works on the encoding: a finite non-zero x is m * 2^t with an
// integer significand m of 24 bits after normalisation, so x * 2^n is
// m * 2^(t + n) exactly; the only question is how that exact value fits the
// binary32 grid.  The exponent sum is formed in 64 bits and cannot overflow.
// Everything is inline so that an exhaustive sweep pays no call per case.

namespace detail {

inline constexpr std::uint32_t sign_bit = 0x80000000u;
inline constexpr std::uint32_t exponent_mask = 0x7f800000u;
inline constexpr std::uint32_t fraction_mask = 0x007fffffu;
inline constexpr std::uint32_t hidden_bit = 0x00800000u;
inline constexpr std::uint32_t infinity = 0x7f800000u;
inline constexpr std::uint32_t largest_finite = 0x7f7fffffu;

// Smallest and largest exponent t for which m * 2^t, with m normalised to
// [2^23, 2^24), is a normal binary32: 2^-126 = 2^23 * 2^-149, and
// (2^24 - 1) * 2^104 is the largest finite value.
inline constexpr std::int64_t t_min = -149;
inline constexpr std::int64_t t_max = 104;

// Whether a value of the given sign, too large or too small to represent,
// rounds away from zero in mode r when it lies strictly between two
// neighbours (for nearest, the caller decides).
inline bool directed_away(bool negative, fp::Rounding r) {
  return (r == fp::Rounding::upward && !negative) ||
         (r == fp::Rounding::downward && negative);
}

inline Outcome overflowed(std::uint32_t sign, fp::Rounding r) {
  const bool to_infinity =
      r == fp::Rounding::nearest || directed_away(sign != 0, r);
  return {sign | (to_infinity ? infinity : largest_finite),
          fp::overflow | fp::inexact, false};
}

// m * 2^t with m in [2^23, 2^24) and t < t_min: below the normal range.
// Keep the bits of weight 2^-149 and above, round on the rest.
inline Outcome subnormal(std::uint32_t sign, std::uint32_t m, std::int64_t t,
                         fp::Rounding r) {
  const std::int64_t shift = t_min - t;  // >= 1
  std::uint32_t kept, round, sticky;
  if (shift > 24) {  // m < 2^24 <= 2^(shift - 1): below half of 2^-149
    kept = 0;
    round = 0;
    sticky = 1;
  } else {
    kept = m >> shift;
    round = (m >> (shift - 1)) & 1;
    sticky = (m & ((1u << (shift - 1)) - 1)) != 0;
  }
  if (round == 0 && sticky == 0) return {sign | kept, fp::none, false};

  bool up;
  if (r == fp::Rounding::nearest)
    up = round && (sticky || (kept & 1));
  else
    up = directed_away(sign != 0, r);
  // kept + 1 may reach 2^23: the encoding of 2^-126, the smallest normal.
  // The exact value lies below 2^-126, so it is tiny under either tininess
  // rule, and it is inexact: underflow.
  return {sign | (kept + (up ? 1 : 0)), fp::underflow | fp::inexact, false};
}

}  // namespace detail

// x * 2^n as IEEE 754 scaleB defines it, rounded in mode r: result bits and
// flags (erange is always false).  A NaN comes back quiet, raising invalid
// when it was signalling, in the platform's NaN encoding.
inline Outcome scalbnf(std::uint32_t x, std::int32_t n, fp::Rounding r) {
  using namespace detail;
  const std::uint32_t sign = x & sign_bit;
  const std::uint32_t biased = (x & exponent_mask) >> 23;
  std::uint32_t m = x & fraction_mask;

  if (biased == 0xff) {
    if (m == 0) return {x, fp::none, false};  // infinity
    return {nan_encoding::quieted(x),
            nan_encoding::is_signalling(x) ? fp::invalid : fp::none, false};
  }
  if (biased == 0 && m == 0) return {x, fp::none, false};  // zero

  // x = m * 2^t with m normalised into [2^23, 2^24).
  std::int64_t t;
  if (biased != 0) {
    m |= hidden_bit;
    t = static_cast<std::int64_t>(biased) - 150;
  } else {
    const int shift = std::countl_zero(m) - 8;  // brings bit 23 to the top
    m <<= shift;
    t = -149 - shift;
  }
  t += n;

  if (t > t_max) return overflowed(sign, r);
  if (t < t_min) return subnormal(sign, m, t, r);
  const std::uint32_t exponent = static_cast<std::uint32_t>(t + 150);
  return {sign | (exponent << 23) | (m & fraction_mask), fp::none, false};
}

// ldexpf(x, n): NaN, infinite and zero x come back bit for bit (a NaN that
// is signalling in the platform's encoding raising invalid through the
// routine's quiet comparison); any other x is scaled, and an infinite or
// zero result stores ERANGE.
inline Outcome ldexpf(std::uint32_t x, std::int32_t n, fp::Rounding r) {
  using namespace detail;
  const std::uint32_t magnitude = x & ~sign_bit;
  if (magnitude >= infinity) {  // NaN or infinity: returned as it came
    return {x, nan_encoding::is_signalling(x) ? fp::invalid : fp::none, false};
  }
  if (magnitude == 0) return {x, fp::none, false};

  const Outcome scaled = scalbnf(x, n, r);
  const std::uint32_t result = scaled.bits & ~sign_bit;
  return {scaled.bits, scaled.flags, result == 0 || result >= infinity};
}

}  // namespace model

#endif
