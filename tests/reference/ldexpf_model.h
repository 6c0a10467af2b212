// An independent model of ldexpf and of the scaling beneath it, in integer
// arithmetic only: no floating-point operation is used to compute a result.
#ifndef LDEXPF_TESTS_LDEXPF_MODEL_H
#define LDEXPF_TESTS_LDEXPF_MODEL_H

#include <cstdint>

#include "fp_modes.h"

namespace model {

struct Outcome {
  std::uint32_t bits;  // the binary32 result
  fp::Flags flags;     // the exception flags the call raises
  bool erange;         // whether the call stores ERANGE

  bool operator==(const Outcome&) const = default;
};

// x * 2^n as IEEE 754 scaleB defines it, rounded in mode r: result bits and
// flags (erange is always false).  A NaN comes back quiet, raising invalid
// when it was signalling.
Outcome scalbnf(std::uint32_t x, std::int32_t n, fp::Rounding r);

// ldexpf(x, n): NaN, infinite and zero x come back bit for bit (a signalling
// NaN raising invalid through the routine's quiet comparison); any other x
// is scaled, and an infinite or zero result stores ERANGE.
Outcome ldexpf(std::uint32_t x, std::int32_t n, fp::Rounding r);

}  // namespace model

#endif
