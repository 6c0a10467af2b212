// The integer reference model against MPFR, which rounds x * 2^n to a
// binary32 on its own terms: 24-bit precision, the binary32 exponent range,
// and subnormalisation.

#include <climits>
#include <cstdint>
#include <random>

#include <gtest/gtest.h>
#include <mpfr.h>

#include "bits.h"
#include "ldexpf_model.h"
#include "shown.h"

namespace {

using namespace fp;

mpfr_rnd_t mpfr_mode(Rounding r) {
  switch (r) {
    case Rounding::nearest: return MPFR_RNDN;
    case Rounding::upward: return MPFR_RNDU;
    case Rounding::downward: return MPFR_RNDD;
    case Rounding::toward_zero: return MPFR_RNDZ;
  }
  return MPFR_RNDN;
}

// x * 2^n for a finite non-zero x, rounded by MPFR.  IEEE 754's flags are
// read off MPFR's: overflow as MPFR reports it; inexact from the ternary
// value; underflow when the exact product is below 2^-126 and the result is
// inexact (MPFR's own underflow flag is about its exponent range, not IEEE's
// tininess).
model::Outcome mpfr_scale(std::uint32_t x, std::int32_t n, Rounding r) {
  const mpfr_rnd_t rnd = mpfr_mode(r);
  const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
  // In MPFR's widest exponent range x * 2^n is exact for every int n.
  mpfr_set_emin(mpfr_get_emin_min());
  mpfr_set_emax(mpfr_get_emax_max());
  mpfr_t v;
  mpfr_init2(v, 24);
  mpfr_set_flt(v, float_of(x), MPFR_RNDN);  // exact: x has 24 bits
  mpfr_mul_2si(v, v, n, MPFR_RNDN);

  // below 2^-126 = 0.5 * 2^-125: an MPFR exponent of -126 or less
  const bool tiny = mpfr_get_exp(v) <= -126;
  // binary32 as MPFR counts exponents (significand in [1/2, 1)).
  mpfr_set_emin(-148);
  mpfr_set_emax(128);
  mpfr_clear_flags();
  int ternary = mpfr_check_range(v, 0, rnd);
  ternary = mpfr_subnormalize(v, ternary, rnd);
  const bool overflowed = mpfr_overflow_p();
  const float f = mpfr_get_flt(v, rnd);  // exact: v is now a binary32
  mpfr_set_emin(emin);
  mpfr_set_emax(emax);
  mpfr_clear(v);

  Flags flags = none;
  if (ternary != 0) flags |= inexact;
  if (overflowed) flags |= overflow;
  if (tiny && ternary != 0) flags |= underflow;
  return {bits_of(f), flags, false};
}

void expect_agree(std::uint32_t x, std::int32_t n, Rounding r) {
  const model::Outcome want = mpfr_scale(x, n, r);
  const model::Outcome got = model::scalbnf(x, n, r);
  if (got == want) return;
  ADD_FAILURE() << "x=" << shown::bits(x) << " n=" << n << " " << name(r)
                << ": model " << shown::bits(got.bits) << " "
                << flag_names(got.flags) << ", MPFR " << shown::bits(want.bits)
                << " " << flag_names(want.flags);
}

bool finite_non_zero(std::uint32_t x) {
  return (x & 0x7f800000u) != 0x7f800000u && (x & 0x7fffffffu) != 0;
}

// Every boundary of the binary32 grid that a scaling can cross: x at the
// edges of the subnormals, the normals and the significand patterns that
// round differently, against every n that moves them across a boundary.
TEST(ModelVsMpfr, Boundaries) {
  std::vector<std::uint32_t> xs;
  for (std::uint32_t sign : {0u, 0x80000000u})
    for (std::uint32_t base : {0x00000001u, 0x00000002u, 0x00000003u,
                               0x00400000u, 0x007fffffu, 0x00800000u,
                               0x00800001u, 0x00ffffffu, 0x3f800000u,
                               0x3f800001u, 0x3fbfffffu, 0x3fc00000u,
                               0x3fc00001u, 0x3fffffffu, 0x7f000000u,
                               0x7f7ffffeu, 0x7f7fffffu})
      xs.push_back(sign | base);
  std::vector<std::int32_t> ns = {INT_MIN, INT_MIN + 1, -100000, INT_MAX,
                                  INT_MAX - 1, 100000};
  for (std::int32_t n = -320; n <= 320; ++n) ns.push_back(n);
  for (std::uint32_t x : xs)
    for (std::int32_t n : ns)
      for (Rounding r : all_roundings) expect_agree(x, n, r);
}

// Random finite non-zero x, with n drawn mostly where results are decided
// and sometimes from the whole int range.
TEST(ModelVsMpfr, RandomPairs) {
  std::mt19937_64 rng(20261222);
  std::uniform_int_distribution<std::uint32_t> any_bits;
  std::uniform_int_distribution<std::int32_t> near_n(-300, 300);
  std::uniform_int_distribution<std::int32_t> any_n(INT_MIN, INT_MAX);
  constexpr int pairs = 3'000'000;
  for (int i = 0; i < pairs; ++i) {
    std::uint32_t x;
    do x = any_bits(rng);
    while (!finite_non_zero(x));
    const std::int32_t n = (i % 8 == 0) ? any_n(rng) : near_n(rng);
    for (Rounding r : all_roundings) expect_agree(x, n, r);
  }
}

}  // namespace
