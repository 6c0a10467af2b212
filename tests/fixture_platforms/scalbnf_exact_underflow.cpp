// A faulty _scalbnf: the right bits in every mode, but every subnormal
// result raises underflow and inexact, the exact ones too, as a layer does
// that takes a tiny result for an underflow (IEEE 754 asks for tiny and
// inexact).

#include "integer_scaling.h"

extern "C" float _scalbnf(float x, int n) noexcept {
  const std::uint32_t bits = fixture::bits_of(x);
  if (fixture::returned_as_is(bits)) return x;
  fixture::Scaled s = fixture::scale(bits, n, fixture::current_mode());
  if ((s.bits & 0x7f800000u) == 0 && (s.bits & 0x7fffffu) != 0)
    s.tiny_inexact = true;
  return fixture::deliver(s);
}
