// One call of ldexpf in a given rounding mode, with everything it leaves
// behind: result bits, the flags it raised and errno.
#ifndef LDEXPF_TESTS_OBSERVED_CALL_H
#define LDEXPF_TESTS_OBSERVED_CALL_H

#include <cerrno>
#include <cstdint>

#include "bits.h"
#include "fp_env.h"
#include "ldexpf.h"

struct Observed {
  std::uint32_t bits;
  fp::Flags flags;
  int error_number;
};

// errno holds `errno_before` when the call starts; the flags are clear.
inline Observed observe_ldexpf(std::uint32_t x, int n, fp::Rounding mode,
                               int errno_before) {
  fp::ScopedRounding rounding(mode);
  errno = errno_before;
  fp::clear_flags();
  const float r = ldexpf(float_of(x), n);
  const fp::Flags raised = fp::raised_flags();
  return {bits_of(r), raised, errno};
}

#endif
