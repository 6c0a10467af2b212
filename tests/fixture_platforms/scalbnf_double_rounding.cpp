// A faulty _scalbnf: below the normal range it scales in two steps, first
// by 2^-126 and then by the rest of 2^n, rounding after each, as a layer
// does that keeps every step's factor a normal power of two.  Where the
// first step already lands among the subnormals, rounding to nearest twice
// misses the tie the exact value does not make: the fault shows only when
// scaling down, and only rounding to nearest (twice toward one side on
// nested grids is once).

#include "integer_scaling.h"

extern "C" float _scalbnf(float x, int n) noexcept {
  const std::uint32_t bits = fixture::bits_of(x);
  if (fixture::returned_as_is(bits)) return x;
  const fixture::Mode mode = fixture::current_mode();
  if (n >= -126) return fixture::deliver(fixture::scale(bits, n, mode));
  const fixture::Scaled first = fixture::scale(bits, -126, mode);
  if ((first.bits & 0x7fffffffu) == 0) return fixture::deliver(first);
  const fixture::Scaled second = fixture::scale(first.bits, n + 126, mode);
  return fixture::deliver(
      {second.bits, first.tiny_inexact || second.tiny_inexact, false});
}
