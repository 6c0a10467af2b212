// The sound fixture's _scalbnf: integer scaling, rounded in the caller's
// mode (integer_scaling.h).  NaNs, infinities and zeros never reach it from
// ldexpf; they come back as they are.

#include "integer_scaling.h"

extern "C" float _scalbnf(float x, int n) noexcept {
  const std::uint32_t bits = fixture::bits_of(x);
  if (fixture::returned_as_is(bits)) return x;
  return fixture::deliver(fixture::scale(bits, n, fixture::current_mode()));
}
