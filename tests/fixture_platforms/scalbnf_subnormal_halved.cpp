// A faulty _scalbnf: it takes a subnormal x's exponent for -127, the
// field's 0 less the bias, where it is -126, and so halves every subnormal
// x before scaling it: x * 2^(n-1), which is not x * 2^n in any mode.
// Normal x are right.

#include "integer_scaling.h"

extern "C" float _scalbnf(float x, int n) noexcept {
  const std::uint32_t bits = fixture::bits_of(x);
  if (fixture::returned_as_is(bits)) return x;
  const bool subnormal = (bits & 0x7f800000u) == 0;
  return fixture::deliver(fixture::scale(
      bits, std::int64_t{n} - (subnormal ? 1 : 0), fixture::current_mode()));
}
