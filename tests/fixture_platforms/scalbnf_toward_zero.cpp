// A faulty _scalbnf: it rounds toward zero whatever mode the caller has
// set, as a layer does that truncates the shifted-out bits and never reads
// the mode.  Results that need no rounding are right.

#include "integer_scaling.h"

extern "C" float _scalbnf(float x, int n) noexcept {
  const std::uint32_t bits = fixture::bits_of(x);
  if (fixture::returned_as_is(bits)) return x;
  return fixture::deliver(
      fixture::scale(bits, n, fixture::Mode::toward_zero));
}
