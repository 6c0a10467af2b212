// Faulty: an overflow is taken for a fluke and the scaling tried once more
// before the range error is reported, as if a second try could bring the
// result back into range.  The second answer is the first (the platform
// is a function), so only the second call shows.
#include <errno.h>

#include "ldexpf.h"
#include "platform.h"
#include "screen.h"

extern "C" float ldexpf(float x, int n) noexcept {
  if (!finite_nonzero(x)) return x;
  float r = _scalbnf(x, n);
  if (__builtin_isinf(r)) r = _scalbnf(x, n);
  if (!finite_nonzero(r)) *__errno() = ERANGE;
  return r;
}
