// A faulty _scalbnf: the right bits and flags, but it stores ERANGE in
// errno when the result overflows or underflows, as the C library's public
// scalbnf may: ldexpf would then report range errors for results that only
// lost precision.

#include <cerrno>

#include "integer_scaling.h"

extern "C" float _scalbnf(float x, int n) noexcept {
  const std::uint32_t bits = fixture::bits_of(x);
  if (fixture::returned_as_is(bits)) return x;
  const fixture::Scaled s = fixture::scale(bits, n, fixture::current_mode());
  if (s.tiny_inexact || s.overflowed) errno = ERANGE;
  return fixture::deliver(s);
}
