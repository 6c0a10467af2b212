// Faulty: a subnormal result is reported as a range error too, as if
// every result below the normal range underflowed; it is no range error,
// and the error number must be left alone.
#include <errno.h>

#include "ldexpf.h"
#include "platform.h"
#include "screen.h"

extern "C" float ldexpf(float x, int n) noexcept {
  if (!finite_nonzero(x)) return x;
  const float r = _scalbnf(x, n);
  if (!finite_nonzero(r) || __builtin_isless(__builtin_fabsf(r), 0x1p-126f))
    *__errno() = ERANGE;
  return r;
}
