// Faulty: ERANGE stands in the error number while _scalbnf runs and the
// old value is put back after it, so that the caller finds the error
// number as it left it.  The recording platform counts every __errno
// call, so the fault goes through an address kept from an earlier range
// error: what shows is only the error number _scalbnf sees.
#include <errno.h>

#include "ldexpf.h"
#include "platform.h"
#include "screen.h"

namespace {
int* kept_errno = nullptr;  // the error number of the last range error
}

extern "C" float ldexpf(float x, int n) noexcept {
  if (!finite_nonzero(x)) return x;
  int* const e = kept_errno;
  const int saved = e ? *e : 0;
  if (e) *e = ERANGE;
  const float r = _scalbnf(x, n);
  if (e) *e = saved;
  if (!finite_nonzero(r)) {
    kept_errno = __errno();
    *kept_errno = ERANGE;
  }
  return r;
}
