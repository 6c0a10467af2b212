// The outcome table's cases: every class of x and of r, with the result,
// the range error and the flags each must give in every rounding mode.
// Freestanding-safe, so that the board harness reads the same cases as
// the host test (tests/outcome_table_test.cpp, tests/board/outcome_table.cpp).
#ifndef LDEXPF_TESTS_OUTCOME_CASES_H
#define LDEXPF_TESTS_OUTCOME_CASES_H

#include <climits>
#include <cstdint>

#include "fp_modes.h"
#include "nan_encoding.h"

namespace outcome {

using fp::Flags;
using fp::inexact;
using fp::invalid;
using fp::none;
using fp::overflow;
using fp::underflow;

constexpr std::uint32_t inf = 0x7f800000, max = 0x7f7fffff, neg = 0x80000000;
constexpr std::uint32_t min_sub = 0x00000001, min_normal = 0x00800000;

struct Expected {
  std::uint32_t bits;
  bool erange;
};
constexpr bool E = true, ok = false;

struct Case {
  const char* what;
  std::uint32_t x;
  int n;
  Flags flags;  // the same in every mode: scaling is exact before rounding
  Expected by_mode[4];  // nearest, upward, downward, toward zero
};

// One outcome whatever the rounding mode.
constexpr Case same(const char* what, std::uint32_t x, int n, Flags f,
                    std::uint32_t r, bool erange) {
  return {what, x, n, f, {{r, erange}, {r, erange}, {r, erange}, {r, erange}}};
}

constexpr Flags ovf = overflow | inexact, unf = underflow | inexact;

// A NaN comes back bit for bit; the routine's comparison raises invalid for
// it exactly when it is signalling, which the platform's encoding decides
// (nan_encoding.h).  The rows hold NaNs with the quiet bit set and clear, so
// both kinds are met under either encoding, and the platform's own quiet
// and signalling NaNs.
constexpr Case nan(const char* what, std::uint32_t x, int n) {
  return same(what, x, n, nan_encoding::is_signalling(x) ? invalid : none, x,
              ok);
}

inline constexpr Case cases[] = {
    same("+0 stays +0", 0x00000000, 5, none, 0x00000000, ok),
    same("-0 stays -0", neg, INT_MAX, none, neg, ok),
    same("-0 stays -0 at INT_MIN", neg, INT_MIN, none, neg, ok),
    same("+inf stays +inf", inf, -1000, none, inf, ok),
    same("-inf stays -inf", neg | inf, INT_MIN, none, neg | inf, ok),
    nan("NaN, quiet bit set", 0x7fc00000, 0),
    nan("NaN, quiet bit set, payload and sign", 0xffc12345, INT_MAX),
    nan("NaN, quiet bit clear", 0x7fa00000, 1),
    nan("NaN, quiet bit clear, negative, payload 1", 0xff800001, -1),
    nan("the platform's quiet NaN", nan_encoding::default_quiet, INT_MIN),
    nan("the platform's signalling NaN", nan_encoding::default_signalling, 7),

    same("1 * 2^0", 0x3f800000, 0, none, 0x3f800000, ok),
    same("1 * 2^127", 0x3f800000, 127, none, 0x7f000000, ok),
    same("largest finite * 2^0", max, 0, none, max, ok),
    same("largest finite * 2^-1", max, -1, none, 0x7effffff, ok),
    same("1 * 2^-149 is the smallest subnormal", 0x3f800000, -149, none,
         min_sub, ok),
    same("smallest subnormal * 2^149", min_sub, 149, none, 0x3f800000, ok),
    same("smallest subnormal * 2^276 = 2^127", min_sub, 276, none, 0x7f000000,
         ok),
    same("smallest normal halves exactly", min_normal, -1, none, 0x00400000,
         ok),
    same("largest subnormal doubles exactly", 0x007fffff, 1, none, 0x00fffffe,
         ok),

    {"1 * 2^128 overflows", 0x3f800000, 128, ovf,
     {{inf, E}, {inf, E}, {max, ok}, {max, ok}}},
    {"-1 * 2^128 overflows", 0xbf800000, 128, ovf,
     {{neg | inf, E}, {neg | max, ok}, {neg | inf, E}, {neg | max, ok}}},
    {"largest finite * 2^1 overflows", max, 1, ovf,
     {{inf, E}, {inf, E}, {max, ok}, {max, ok}}},
    {"smallest subnormal * 2^277 overflows", min_sub, 277, ovf,
     {{inf, E}, {inf, E}, {max, ok}, {max, ok}}},
    {"1 * 2^INT_MAX overflows", 0x3f800000, INT_MAX, ovf,
     {{inf, E}, {inf, E}, {max, ok}, {max, ok}}},
    {"-largest * 2^INT_MAX overflows", neg | max, INT_MAX, ovf,
     {{neg | inf, E}, {neg | max, ok}, {neg | inf, E}, {neg | max, ok}}},

    {"smallest subnormal * 2^-1: the tie goes to even, zero", min_sub, -1, unf,
     {{0, E}, {min_sub, ok}, {0, E}, {0, E}}},
    {"3 * smallest subnormal * 2^-1: the tie goes to even, 2", 0x00000003, -1,
     unf, {{0x2, ok}, {0x2, ok}, {0x1, ok}, {0x1, ok}}},
    {"smallest normal + 1 ulp, halved: a subnormal tie", 0x00800001, -1, unf,
     {{0x00400000, ok}, {0x00400001, ok}, {0x00400000, ok}, {0x00400000, ok}}},
    {"largest normal below 2^-125, halved, rounds up to 2^-126", 0x00ffffff, -1,
     unf,
     {{min_normal, ok}, {min_normal, ok}, {0x007fffff, ok}, {0x007fffff, ok}}},
    {"largest finite * 2^-277: above half the smallest subnormal", max, -277,
     unf, {{min_sub, ok}, {min_sub, ok}, {0, E}, {0, E}}},
    {"largest finite * 2^-278: below half the smallest subnormal", max, -278,
     unf, {{0, E}, {min_sub, ok}, {0, E}, {0, E}}},
    {"1 * 2^-200 underflows", 0x3f800000, -200, unf,
     {{0, E}, {min_sub, ok}, {0, E}, {0, E}}},
    {"-1 * 2^-200 underflows", 0xbf800000, -200, unf,
     {{neg, E}, {neg, E}, {neg | min_sub, ok}, {neg, E}}},
    {"1 * 2^INT_MIN underflows", 0x3f800000, INT_MIN, unf,
     {{0, E}, {min_sub, ok}, {0, E}, {0, E}}},
    {"-smallest subnormal * 2^INT_MIN underflows", neg | min_sub, INT_MIN, unf,
     {{neg, E}, {neg, E}, {neg | min_sub, ok}, {neg, E}}},
};

}  // namespace outcome

#endif
