// A faulty _scalbnf: the right bits in every mode, but a result that is
// tiny and inexact raises inexact alone, without underflow, as a layer does
// that signals a rounded result by an addition that cannot underflow.

#include "integer_scaling.h"

extern "C" float _scalbnf(float x, int n) noexcept {
  const std::uint32_t bits = fixture::bits_of(x);
  if (fixture::returned_as_is(bits)) return x;
  fixture::Scaled s = fixture::scale(bits, n, fixture::current_mode());
  if (s.tiny_inexact) {
    fixture::raise_inexact();
    s.tiny_inexact = false;
  }
  return fixture::deliver(s);
}
