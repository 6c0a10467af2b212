// A faulty _scalbnf: right for every finite non-zero x, but a zero or an
// infinity is multiplied by 2^n made as a float, which is an infinity
// past the largest binade and a zero below the subnormals: 0 * infinity,
// a NaN with invalid, where x itself is the answer.

#include "integer_scaling.h"

extern "C" float _scalbnf(float x, int n) noexcept {
  const std::uint32_t bits = fixture::bits_of(x);
  if (fixture::returned_as_is(bits) && (bits & 0x7fffffffu) <= fixture::infinity) {
    const std::uint32_t power = n > 127    ? fixture::infinity
                                : n < -149 ? 0u
                                : n >= -126 ? static_cast<std::uint32_t>(n + 127) << 23
                                            : 1u << (n + 149);
    volatile float scale = fixture::float_of(power);
    return x * scale;
  }
  if (fixture::returned_as_is(bits)) return x;
  return fixture::deliver(fixture::scale(bits, n, fixture::current_mode()));
}
