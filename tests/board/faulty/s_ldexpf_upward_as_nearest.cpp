// A faulty ldexpf for the board tests to reject: it keeps the routine's
// screens and calls, but rounding upward is taken for rounding to nearest,
// as by a slip in decoding the FPSCR's RN field (0b10) when the mode is
// set for the call and put back after it.  Only an inexact result in that
// one mode shows it.

#include <errno.h>

#include "ldexpf.h"
#include "platform.h"

extern "C" float ldexpf(float x, int n) noexcept {
  const float magnitude = __builtin_fabsf(x);
  if (!__builtin_isless(magnitude, __builtin_inff()) ||
      !__builtin_isgreater(magnitude, 0.0f))
    return x;
  double image;
  asm volatile("mffs %0" : "=f"(image) : : "memory");
  unsigned long long fpscr;
  __builtin_memcpy(&fpscr, &image, sizeof fpscr);
  const bool upward = (fpscr & 3) == 2;
  if (upward) asm volatile("mtfsb0 30" : : : "memory");  // RN = 0b00
  const float r = _scalbnf(x, n);
  if (upward) asm volatile("mtfsb1 30" : : : "memory");  // RN = 0b10 again
  if (!__builtin_isless(__builtin_fabsf(r), __builtin_inff()) ||
      !__builtin_isgreater(__builtin_fabsf(r), 0.0f))
    *__errno() = ERANGE;
  return r;
}
