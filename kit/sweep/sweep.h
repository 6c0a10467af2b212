// Checks ldexpf against the reference model over ranges of x bit patterns:
// result bits, errno and the raised flags of every single call.
#ifndef LDEXPF_TESTS_SWEEP_H
#define LDEXPF_TESTS_SWEEP_H

#include <cstdint>
#include <string>

#include "fp_modes.h"
#include "ldexpf_model.h"
#include "tally.h"

namespace sweep {

struct Mismatch {
  fp::Rounding mode;
  std::uint32_t x;
  std::int32_t n;
  model::Outcome got, want;
  int error_number;  // errno after the call, as read
};

using Tally = ::Tally<Mismatch>;

// Calls ldexpf for every x bit pattern in [begin, end) with exponent n in
// rounding mode `mode` and compares each call with the model's outcome for
// the exponent model_n (n itself, or another exponent claimed to behave the
// same).  The rounding mode is restored to nearest on return.
void check(std::uint64_t begin, std::uint64_t end, std::int32_t n,
           fp::Rounding mode, Tally& tally);
void check(std::uint64_t begin, std::uint64_t end, std::int32_t n,
           std::int32_t model_n, fp::Rounding mode, Tally& tally);

std::string describe(const Mismatch& m);

}  // namespace sweep

#endif
