// A faulty _scalbnf: the right bits in every mode, but a result that
// overflows raises inexact alone, without overflow, as a layer does that
// builds the infinity or the largest finite value from its bits and then
// signals only that the result was rounded.

#include "integer_scaling.h"

extern "C" float _scalbnf(float x, int n) noexcept {
  const std::uint32_t bits = fixture::bits_of(x);
  if (fixture::returned_as_is(bits)) return x;
  fixture::Scaled s = fixture::scale(bits, n, fixture::current_mode());
  if (s.overflowed) {
    fixture::raise_inexact();
    s.overflowed = false;
  }
  return fixture::deliver(s);
}
