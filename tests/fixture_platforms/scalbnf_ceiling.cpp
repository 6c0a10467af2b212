// A faulty _scalbnf: it rounds upward whatever the mode, as a layer does
// that adds the largest discarded amount before truncating a positive
// significand, and was only ever tried on positive results rounded up.
// Results that need no rounding are right.

#include "integer_scaling.h"

extern "C" float _scalbnf(float x, int n) noexcept {
  const std::uint32_t bits = fixture::bits_of(x);
  if (fixture::returned_as_is(bits)) return x;
  return fixture::deliver(fixture::scale(bits, n, fixture::Mode::upward));
}
