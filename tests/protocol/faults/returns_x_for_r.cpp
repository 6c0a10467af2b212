// Faulty: x comes back where r should, after a call and a range error
// handled as they should be.
#include <errno.h>

#include "ldexpf.h"
#include "platform.h"
#include "screen.h"

extern "C" float ldexpf(float x, int n) noexcept {
  if (!finite_nonzero(x)) return x;
  const float r = _scalbnf(x, n);
  if (!finite_nonzero(r)) *__errno() = ERANGE;
  return x;
}
