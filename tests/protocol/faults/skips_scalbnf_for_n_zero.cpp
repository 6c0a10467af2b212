// Faulty: n = 0 is taken for a product that needs no scaling, and x is
// returned without the call.  It is the platform that makes the result,
// in every case, whatever the routine expects of it.
#include <errno.h>

#include "ldexpf.h"
#include "platform.h"
#include "screen.h"

extern "C" float ldexpf(float x, int n) noexcept {
  if (!finite_nonzero(x) || n == 0) return x;
  const float r = _scalbnf(x, n);
  if (!finite_nonzero(r)) *__errno() = ERANGE;
  return r;
}
