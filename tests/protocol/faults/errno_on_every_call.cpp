// Faulty: the error number is written on every call, 0 where there is no
// range error, as if a success had to be reported.  The recording platform
// counts every __errno call, so the fault goes through an address kept
// from an earlier range error: what shows is only the error number a call
// without a range error leaves behind.
#include <errno.h>

#include "ldexpf.h"
#include "platform.h"
#include "screen.h"

namespace {
int* kept_errno = nullptr;  // the error number of the last range error
}

extern "C" float ldexpf(float x, int n) noexcept {
  if (!finite_nonzero(x)) return x;
  const float r = _scalbnf(x, n);
  if (!finite_nonzero(r)) {
    kept_errno = __errno();
    *kept_errno = ERANGE;
  } else if (kept_errno) {
    *kept_errno = 0;
  }
  return r;
}
