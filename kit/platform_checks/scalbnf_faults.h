// The faults a _scalbnf is known to have, each told by what such a layer
// returns for a call, as the integer model computes it: so that a verdict
// names the fault, as TestFloat names the case, and not only the bits.
//
// One call may show several (a result rounded toward zero is also the
// downward one for a positive x); the checker names, for the whole run, the
// faults that every violation shows.
#ifndef LDEXPF_PLATFORM_CHECKS_SCALBNF_FAULTS_H
#define LDEXPF_PLATFORM_CHECKS_SCALBNF_FAULTS_H

#include <climits>
#include <cstdint>
#include <string>

#include "fp_modes.h"
#include "ldexpf_model.h"

namespace faults {

// A call that broke the contract: what went in, what came back, and what
// the contract wants.
struct Call {
  std::uint32_t x;
  std::int32_t n;
  fp::Rounding mode;
  std::uint32_t got;
  fp::Flags flags;
  bool errno_changed;
  model::Outcome want;
};

enum Fault {
  truncation, always_nearest, always_upward, always_downward,
  double_rounding, flush_to_zero, lost_zero_sign, exponent_wrap,
  wrong_value,          // bits no fault above explains
  missing_invalid, missing_divbyzero, missing_overflow, missing_underflow,
  missing_inexact,      // right bits, a flag the operation raises not raised
  spurious_invalid, spurious_divbyzero, spurious_overflow,
  spurious_underflow, spurious_inexact,  // right bits, a flag it does not
  errno_set,
  count
};

// The fault's name, as a verdict gives it.
inline const char* name(Fault f) {
  static const char* const names[count] = {
      "truncation (rounding toward zero in every mode)",
      "rounding mode ignored (rounding to nearest in every mode)",
      "rounding upward in every mode",
      "rounding downward in every mode",
      "double rounding (rounded twice into the subnormal range)",
      "flush to zero (subnormal results flushed to zero)",
      "lost sign of zero (a zero result of the other sign)",
      "exponent wrapped around (an int sum of n near INT_MIN or INT_MAX)",
      "not x*2^n in any rounding mode",
      "invalid not raised", "divide-by-zero not raised",
      "overflow not raised", "underflow not raised", "inexact not raised",
      "invalid raised spuriously", "divide-by-zero raised spuriously",
      "overflow raised spuriously", "underflow raised spuriously",
      "inexact raised spuriously",
      "errno changed (_scalbnf must leave errno alone)"};
  return names[f];
}

// A rounding mode as verdicts write it.
inline const char* mode_name(fp::Rounding r) {
  return r == fp::Rounding::toward_zero ? "toward zero" : fp::name(r);
}

inline std::uint32_t rounded(const Call& c, std::int32_t n, fp::Rounding r) {
  return model::scalbnf(c.x, n, r).bits;
}

inline bool is_zero(std::uint32_t bits) { return (bits & 0x7fffffffu) == 0; }

inline bool is_subnormal(std::uint32_t bits) {
  return (bits & 0x7f800000u) == 0 && !is_zero(bits);
}

// x * 2^n first rounded to nearest on a grid 2^j times finer than the
// subnormals' (x * 2^(n + j), rounded, then scaled by 2^-j and rounded
// again), as a layer does that scales a small result in two steps.  Only
// rounding to nearest can tell: twice toward the same side on nested grids
// is once.  Past 25 finer places the first rounding keeps every bit of x.
inline bool rounded_twice(const Call& c) {
  if (c.mode != fp::Rounding::nearest) return false;
  // The result lies on the subnormals' grid or at its top (2^-126), and
  // the two roundings disagree only about the one step between neighbours.
  if ((c.want.bits & 0x7f800000u) > 0x00800000u) return false;
  const std::uint32_t got = c.got & 0x7fffffffu, want = c.want.bits & 0x7fffffffu;
  if ((c.got ^ c.want.bits) & 0x80000000u || (got != want + 1 && got + 1 != want))
    return false;
  for (std::int32_t j = 1; j <= 25; ++j) {
    const std::uint32_t first = rounded(c, c.n + j, fp::Rounding::nearest);
    if (is_zero(first)) break;  // and so is every coarser one
    if (model::scalbnf(first, -j, fp::Rounding::nearest).bits == c.got)
      return true;
  }
  return false;
}

// x * 2^(n - 2^32) for n near INT_MAX, x * 2^(n + 2^32) near INT_MIN: an
// int sum of n and x's exponent that wrapped.  Both are as far beyond the
// decisive range as the other extreme of int, which stands for them.
inline bool wrapped(const Call& c) {
  constexpr std::int32_t near = 512;  // more than any exponent x carries
  if (c.n >= INT_MAX - near) return c.got == rounded(c, INT_MIN, c.mode);
  if (c.n <= INT_MIN + near) return c.got == rounded(c, INT_MAX, c.mode);
  return false;
}

inline bool in_every_mode(const Call& c, fp::Rounding r) {
  return c.mode != r && c.got == rounded(c, c.n, r);
}

// Whether the call shows fault f.  wrong_value is what is left: the
// checker gives it to wrong bits that no fault before it shows.
inline bool shows(Fault f, const Call& c) {
  if (f == errno_set) return c.errno_changed;
  const bool right_bits = c.got == c.want.bits;
  if (f >= missing_invalid && f <= missing_inexact) {
    const fp::Flags flag = 1u << (f - missing_invalid);
    return right_bits && (c.want.flags & flag) && !(c.flags & flag);
  }
  if (f >= spurious_invalid && f <= spurious_inexact) {
    const fp::Flags flag = 1u << (f - spurious_invalid);
    return right_bits && !(c.want.flags & flag) && (c.flags & flag);
  }
  if (right_bits) return false;
  switch (f) {
    case truncation: return in_every_mode(c, fp::Rounding::toward_zero);
    case always_nearest: return in_every_mode(c, fp::Rounding::nearest);
    case always_upward: return in_every_mode(c, fp::Rounding::upward);
    case always_downward: return in_every_mode(c, fp::Rounding::downward);
    case double_rounding: return rounded_twice(c);
    case flush_to_zero:
      return is_subnormal(c.want.bits) &&
             c.got == (c.want.bits & model::detail::sign_bit);
    case lost_zero_sign:
      return is_zero(c.want.bits) && c.got == (c.want.bits ^ 0x80000000u);
    case exponent_wrap: return wrapped(c);
    default: return false;
  }
}

// The fault as one call shows it, for the line that reports the call.
inline std::string shown_by(Fault f, const Call& c) {
  switch (f) {
    case truncation: case always_nearest: case always_upward:
    case always_downward: {
      const fp::Rounding r[] = {fp::Rounding::toward_zero,
                                fp::Rounding::nearest, fp::Rounding::upward,
                                fp::Rounding::downward};
      return std::string("x*2^n rounded ") + mode_name(r[f]) + ", not " +
             mode_name(c.mode);
    }
    case double_rounding: return "x*2^n rounded twice (double rounding)";
    case flush_to_zero: return "a subnormal result flushed to zero";
    case lost_zero_sign: return "the sign of a zero result lost";
    case exponent_wrap:
      return c.n > 0 ? "x*2^(n-2^32): the exponent wrapped around past INT_MAX"
                     : "x*2^(n+2^32): the exponent wrapped around past INT_MIN";
    default: return name(f);
  }
}

}  // namespace faults

#endif
