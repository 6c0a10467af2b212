// A faulty ldexpf for the board tests to reject: it reports a range error
// only for an infinite result, so an underflow to zero leaves the error
// number as it was.  Otherwise it keeps the routine's protocol.

#include <errno.h>

#include "ldexpf.h"
#include "platform.h"

extern "C" float ldexpf(float x, int n) noexcept {
  const float magnitude = __builtin_fabsf(x);
  if (!__builtin_isless(magnitude, __builtin_inff()) ||
      !__builtin_isgreater(magnitude, 0.0f))
    return x;
  const float r = _scalbnf(x, n);
  // The fault: a zero or a NaN r is let through without ERANGE.
  if (__builtin_isgreater(__builtin_fabsf(r), 0x1.fffffep127f))
    *__errno() = ERANGE;
  return r;
}
