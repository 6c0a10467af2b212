// A faulty _scalbnf: it adds n to x's exponent in an int, which wraps for
// n near INT_MIN or INT_MAX (as the machine's addition does; in C++ the
// overflow itself would be undefined, so the sum is taken in unsigned):
// 2 * 2^INT_MAX comes back as 2 * 2^(INT_MAX - 2^32), a zero, and
// 0.5 * 2^INT_MIN as an infinity.  Every other n is right.

#include "integer_scaling.h"

extern "C" float _scalbnf(float x, int n) noexcept {
  const std::uint32_t bits = fixture::bits_of(x);
  if (fixture::returned_as_is(bits)) return x;
  const std::int32_t exponent = static_cast<std::int32_t>((bits >> 23) & 0xffu) - 127;
  const std::int32_t sum = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(exponent) + static_cast<std::uint32_t>(n));
  return fixture::deliver(fixture::scale(
      bits, std::int64_t{sum} - exponent, fixture::current_mode()));
}
