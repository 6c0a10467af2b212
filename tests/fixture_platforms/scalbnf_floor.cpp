// A faulty _scalbnf: it rounds downward whatever the mode, as a layer does
// that shifts the significand, sign and all, as one signed integer: an
// arithmetic shift right floors.  Results that need no rounding are right.

#include "integer_scaling.h"

extern "C" float _scalbnf(float x, int n) noexcept {
  const std::uint32_t bits = fixture::bits_of(x);
  if (fixture::returned_as_is(bits)) return x;
  return fixture::deliver(fixture::scale(bits, n, fixture::Mode::downward));
}
