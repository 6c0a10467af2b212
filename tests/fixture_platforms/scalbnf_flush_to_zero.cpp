// A faulty _scalbnf: subnormal results are flushed to a zero of their sign,
// with the underflow and inexact flags, as a unit running with
// flush-to-zero on gives them.  Normal results, overflow and results that
// round to zero are right.

#include "integer_scaling.h"

extern "C" float _scalbnf(float x, int n) noexcept {
  const std::uint32_t bits = fixture::bits_of(x);
  if (fixture::returned_as_is(bits)) return x;
  fixture::Scaled s = fixture::scale(bits, n, fixture::current_mode());
  if ((s.bits & 0x7f800000u) == 0 && (s.bits & 0x7fffffu) != 0)
    s = {s.bits & fixture::sign_bit, true, false};
  return fixture::deliver(s);
}
