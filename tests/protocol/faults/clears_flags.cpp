// Faulty: every exception flag is cleared on entry, before the screens:
// the flags the caller had raised are lost, while those the call raises
// itself still show.
#include <errno.h>

#include "fp_env.h"
#include "ldexpf.h"
#include "platform.h"
#include "screen.h"

extern "C" float ldexpf(float x, int n) noexcept {
  fp::clear_flags();
  if (!finite_nonzero(x)) return x;
  const float r = _scalbnf(x, n);
  if (!finite_nonzero(r)) *__errno() = ERANGE;
  return r;
}
