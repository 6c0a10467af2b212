// Faulty: a finite, non-zero x whose scaling is no range error raises
// inexact of the routine's own, by a division that cannot be exact.
#include <errno.h>

#include "ldexpf.h"
#include "platform.h"
#include "screen.h"

extern "C" float ldexpf(float x, int n) noexcept {
  if (!finite_nonzero(x)) return x;
  const float r = _scalbnf(x, n);
  if (!finite_nonzero(r)) {
    *__errno() = ERANGE;
  } else {
    volatile float third = 1.0f;
    third = third / 3.0f;
  }
  return r;
}
