// The outcome table on the board: ldexpf linked with our _scalbnf built
// freestanding and the board's own error number, every class of x and of
// r, in all four rounding modes: the host test's cases
// (tests/outcome_cases.h).  Each call is judged on its result bits, the
// error number and the exact set of flags it raised, against the integer
// model of kit/model, which on the host is checked against MPFR.

#include <cerrno>
#include <climits>
#include <cstdint>

#include "bits.h"
#include "board_errno.h"
#include "checks.h"
#include "fp_env.h"
#include "ldexpf.h"
#include "ldexpf_model.h"
#include "outcome_cases.h"
#include "print.h"
#include "shown.h"

namespace {

using outcome::Case;
using outcome::cases;

// The error number holds this before every call: a range error must
// replace it with ERANGE and anything else must leave it.
constexpr int sentinel = EDOM;

struct Observed {
  std::uint32_t bits;
  fp::Flags flags;
  int error_number;
};

Observed observe(const Case& c, fp::Rounding mode) {
  fp::ScopedRounding rounding(mode);
  board_error_number = sentinel;
  fp::clear_flags();
  const float r = ldexpf(float_of(c.x), c.n);
  // The flags are read only once r is there: an asm that takes r as its
  // input cannot be placed before the operations that produce it.
  asm volatile("" : : "f"(r) : "memory");
  const fp::Flags raised = fp::raised_flags();
  return {bits_of(r), raised, board_error_number};
}

}  // namespace

Verdict run_checks() {
  Verdict v{"outcome table, 4 rounding modes", 0, 0};
  for (const Case& c : cases)
    for (const fp::Rounding mode : fp::all_roundings) {
      const Observed got = observe(c, mode);
      const model::Outcome want = model::ldexpf(c.x, c.n, mode);
      const int want_errno = want.erange ? ERANGE : sentinel;
      ++v.cases;
      if (got.bits == want.bits && got.flags == want.flags &&
          got.error_number == want_errno)
        continue;
      if (v.mismatches++ >= shown_mismatches) continue;
      say("FAIL: ldexpf(0x%08x, %d), %s, %s: returned %s, error number "
          "%s, raised %s; want %s, %s, %s\n",
          static_cast<unsigned>(c.x), static_cast<int>(c.n), c.what,
          fp::name(mode), shown::bits(got.bits).c_str(),
          shown::error_number(got.error_number).c_str(),
          fp::flag_names(got.flags).c_str(), shown::bits(want.bits).c_str(),
          shown::error_number(want_errno).c_str(),
          fp::flag_names(want.flags).c_str());
    }
  return v;
}
