// A platform layer of another make than platform/scalbnf.cpp, for running
// the platform checks and the module's whole suite against a layer that is
// not ours.  x * 2^n is worked out on the encoding of x in integer
// arithmetic, rounded here in the mode the caller has set, and the flags
// the result calls for are raised afterwards by one floating-point
// operation that raises exactly them.  The mode is fegetround's (on
// 32-bit PowerPC, the FPSCR's).
//
// On x86-64 those flags are the x87 unit's status word, not SSE's MXCSR
// where binary32 arithmetic runs: the layer raises them as <fenv.h> defines
// them there (fetestexcept reads both units), and only a caller that goes
// through <fenv.h> sees them.  On PowerPC they are the FPSCR's.
#ifndef LDEXPF_FIXTURE_INTEGER_SCALING_H
#define LDEXPF_FIXTURE_INTEGER_SCALING_H

#include <cfenv>
#include <cstdint>
#include <cstring>

namespace fixture {

enum class Mode { nearest, upward, downward, toward_zero };

// The rounding mode the caller has set, asked of <fenv.h>: with glibc,
// fegetround is libm's, which the libraries bundling this layer then need.
// On 32-bit PowerPC the layer reads the FPSCR's RN field itself: the
// out-of-line fegetround of the cross C library reads it with mffsl, an
// instruction of later cores that qemu's models of these cores refuse
// (clang calls it; GCC expands fegetround inline, with mffs).
inline Mode current_mode() {
#if defined(__powerpc__) && !defined(__powerpc64__) && !defined(_SOFT_FLOAT)
  double image;
  asm volatile("mffs %0" : "=f"(image) : : "memory");
  std::uint64_t fpscr;
  std::memcpy(&fpscr, &image, sizeof fpscr);
  switch (fpscr & 3) {
    case 0: return Mode::nearest;
    case 1: return Mode::toward_zero;
    case 2: return Mode::upward;
    default: return Mode::downward;
  }
#else
  switch (std::fegetround()) {
    case FE_UPWARD: return Mode::upward;
    case FE_DOWNWARD: return Mode::downward;
    case FE_TOWARDZERO: return Mode::toward_zero;
    default: return Mode::nearest;
  }
#endif
}

// One operation each, whose own result is thrown away: a product far below
// the smallest subnormal (underflow and inexact in every mode), one far
// above the largest finite value (overflow and inexact in every mode).  The
// operands are normal, so x87 raises no denormal-operand flag either.
#if defined(__x86_64__)
using Unit = long double;  // x87
inline constexpr Unit tiny = 0x1p-16382L, huge = 0x1p16383L;
#else
using Unit = float;
inline constexpr Unit tiny = 0x1p-126f, huge = 0x1p127f;
#endif
inline void raise_underflow() {
  volatile Unit a = tiny, b = tiny;
  volatile Unit r = a * b;
  (void)r;
}
inline void raise_overflow() {
  volatile Unit a = huge, b = huge;
  volatile Unit r = a * b;
  (void)r;
}
// And a sum of normal operands that is inexact and nothing else.
inline void raise_inexact() {
  volatile Unit a = 1, b = tiny;
  volatile Unit r = a + b;
  (void)r;
}

inline constexpr std::uint32_t sign_bit = 0x80000000u;
inline constexpr std::uint32_t largest_finite = 0x7f7fffffu;
inline constexpr std::uint32_t infinity = 0x7f800000u;

// The bits of x * 2^n rounded in `mode`, for a finite non-zero x, and
// whether that result is inexact; overflow is told apart by the caller from
// the exponent.  `tiny_inexact` is set for a result that underflows (tiny
// and inexact), `overflowed` for one that overflows.
struct Scaled {
  std::uint32_t bits;
  bool tiny_inexact, overflowed;
};

// n is 64 bits wide so that a faulty layer can hand on one that its own
// int arithmetic has wrapped; every int n is as it is.
inline Scaled scale(std::uint32_t x, std::int64_t n, Mode mode) {
  const std::uint32_t sign = x & sign_bit;
  const bool negative = sign != 0;
  const std::uint32_t biased = (x >> 23) & 0xffu;
  // x = m * 2^e with m an integer below 2^24, normalised to [2^23, 2^24).
  std::uint64_t m = x & 0x7fffffu;
  std::int64_t e = -149;
  if (biased != 0) {
    m |= 0x800000u;
    e = static_cast<std::int64_t>(biased) - 150;
  }
  while (m < 0x800000u) {
    m <<= 1;
    --e;
  }
  // The result's biased exponent if it is normal: 64 bits hold e + n.
  const std::int64_t b = e + n + 150;
  if (b >= 255) {
    // Beyond the largest finite value: an infinity, or the largest finite
    // value where the mode rounds toward zero's side.
    const bool to_largest =
        mode == Mode::toward_zero || (mode == Mode::upward && negative) ||
        (mode == Mode::downward && !negative);
    return {sign | (to_largest ? largest_finite : infinity), false, true};
  }
  if (b >= 1)  // normal: exact
    return {sign | static_cast<std::uint32_t>(b) << 23 |
                (static_cast<std::uint32_t>(m) & 0x7fffffu),
            false, false};
  // Subnormal or zero: the significand in units of 2^-149 is m >> shift,
  // with the bits shifted out deciding the rounding.  Past 26 places every
  // bit of m lies below half a unit, as it does at 26.
  const int shift = static_cast<int>(b < -25 ? 26 : 1 - b);
  std::uint64_t q = m >> shift;
  const std::uint64_t rest = m & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  bool up = false;
  switch (mode) {
    case Mode::nearest: up = rest > half || (rest == half && (q & 1)); break;
    case Mode::upward: up = rest != 0 && !negative; break;
    case Mode::downward: up = rest != 0 && negative; break;
    case Mode::toward_zero: break;
  }
  q += up;  // 2^23 here is the smallest normal, which the bits spell too
  return {sign | static_cast<std::uint32_t>(q), rest != 0, false};
}

inline float float_of(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
inline std::uint32_t bits_of(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// A zero, an infinity or a NaN, which a layer returns as it is: ldexpf
// never passes one, so the contract asks nothing of them.
inline bool returned_as_is(std::uint32_t bits) {
  return (bits & 0x7fffffffu) == 0 || (bits & infinity) == infinity;
}

// The result as the platform returns it, with its flags raised.
inline float deliver(const Scaled& s) {
  if (s.tiny_inexact) raise_underflow();
  if (s.overflowed) raise_overflow();
  return float_of(s.bits);
}

}  // namespace fixture

#endif
