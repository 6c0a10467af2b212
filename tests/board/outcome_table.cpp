// The outcome table on the board: ldexpf linked with our _scalbnf built
// freestanding and the board's own error number, every class of x and of
// r, in all four rounding modes.  Each call is judged on its result bits,
// the error number and the exact set of flags it raised, against the
// integer model of kit/model, which on the host is checked against
// MPFR.

#include <cerrno>
#include <climits>
#include <cstdint>

#include "bits.h"
#include "board_errno.h"
#include "checks.h"
#include "fp_env.h"
#include "ldexpf.h"
#include "ldexpf_model.h"
#include "nan_encoding.h"
#include "print.h"
#include "shown.h"

namespace {

struct Case {
  const char* what;
  std::uint32_t x;
  std::int32_t n;
};

constexpr std::uint32_t inf = 0x7f800000, max = 0x7f7fffff, neg = 0x80000000;
constexpr std::uint32_t one = 0x3f800000, min_sub = 0x00000001;

// By class of x: NaNs (quiet bit set and clear, with payloads, both signs,
// the platform's own two), infinities and zeros come back as they came; a
// finite x is scaled to a normal or subnormal r, or to an r that overflows
// or underflows to zero, with the ties of the subnormal range and the int
// extremes of n.
const Case cases[] = {
    {"+0", 0x00000000, 5},
    {"-0", neg, INT_MAX},
    {"-0 at INT_MIN", neg, INT_MIN},
    {"+inf", inf, -1000},
    {"-inf", neg | inf, INT_MIN},
    {"NaN, quiet bit set", 0x7fc00000, 0},
    {"NaN, quiet bit set, payload and sign", 0xffc12345, INT_MAX},
    {"NaN, quiet bit clear", 0x7fa00000, 1},
    {"NaN, quiet bit clear, negative, payload 1", 0xff800001, -1},
    {"the platform's quiet NaN", nan_encoding::default_quiet, INT_MIN},
    {"the platform's signalling NaN", nan_encoding::default_signalling, 7},
    {"1 * 2^0", one, 0},
    {"1 * 2^127", one, 127},
    {"largest finite * 2^0", max, 0},
    {"largest finite * 2^-1", max, -1},
    {"1 * 2^-149", one, -149},
    {"smallest subnormal * 2^149", min_sub, 149},
    {"smallest subnormal * 2^276", min_sub, 276},
    {"smallest normal * 2^-1", 0x00800000, -1},
    {"largest subnormal * 2^1", 0x007fffff, 1},
    {"1 * 2^128", one, 128},
    {"-1 * 2^128", 0xbf800000, 128},
    {"largest finite * 2^1", max, 1},
    {"smallest subnormal * 2^277", min_sub, 277},
    {"1 * 2^INT_MAX", one, INT_MAX},
    {"-largest finite * 2^INT_MAX", neg | max, INT_MAX},
    {"smallest subnormal * 2^-1", min_sub, -1},
    {"3 * smallest subnormal * 2^-1", 0x00000003, -1},
    {"smallest normal + 1 ulp, * 2^-1", 0x00800001, -1},
    {"largest normal below 2^-125, * 2^-1", 0x00ffffff, -1},
    {"largest finite * 2^-277", max, -277},
    {"largest finite * 2^-278", max, -278},
    {"1 * 2^-200", one, -200},
    {"-1 * 2^-200", 0xbf800000, -200},
    {"1 * 2^INT_MIN", one, INT_MIN},
    {"-smallest subnormal * 2^INT_MIN", neg | min_sub, INT_MIN},
};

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
