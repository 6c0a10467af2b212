// A faulty _scalbnf: a result that rounds to zero comes back +0 whatever
// the sign of x, as a layer does that returns the constant 0.0f for an
// underflow to nothing; the flags are right.  -0 comes back +0, and only
// when scaling down.

#include "integer_scaling.h"

extern "C" float _scalbnf(float x, int n) noexcept {
  const std::uint32_t bits = fixture::bits_of(x);
  if (fixture::returned_as_is(bits)) return x;
  fixture::Scaled s = fixture::scale(bits, n, fixture::current_mode());
  if ((s.bits & ~fixture::sign_bit) == 0) s.bits = 0;
  return fixture::deliver(s);
}
