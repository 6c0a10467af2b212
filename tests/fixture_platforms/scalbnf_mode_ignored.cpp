// A faulty _scalbnf: it rounds to nearest whatever mode the caller has
// set, as a layer does that never reads the mode.  Results that need no
// rounding are right, and so is every call rounding to nearest.

#include "integer_scaling.h"

extern "C" float _scalbnf(float x, int n) noexcept {
  const std::uint32_t bits = fixture::bits_of(x);
  if (fixture::returned_as_is(bits)) return x;
  return fixture::deliver(fixture::scale(bits, n, fixture::Mode::nearest));
}
