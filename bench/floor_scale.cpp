// The one-call floor, in a translation unit of its own so it is never
// inlined: build 2^n from its exponent bits, multiply once.
#include <cstdint>
#include <cstring>

#include "floor.h"

extern "C" float floor_scale(float x, int n) noexcept {
  const std::uint32_t bits = static_cast<std::uint32_t>(n + 127) << 23;
  float p;
  std::memcpy(&p, &bits, sizeof p);
  return x * p;
}
