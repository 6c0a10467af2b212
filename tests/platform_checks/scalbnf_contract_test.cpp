// The platform's _scalbnf against its contract (platform/platform.h), on its
// own, without ldexpf: for each finite non-zero x ldexpf can hand it and
// each n, in the four rounding modes, the result must be x * 2^n correctly
// rounded (the integer model's scalbnf), the flags raised exactly the IEEE
// 754 ones of that one operation (inexact, underflow, overflow, nothing
// else), and errno untouched.  NaNs, infinities and zeros never reach it.
//
// Each violation is one line naming the platform, the case, what came back,
// what the contract wants, and, where the result matches a known fault, the
// fault: a result rounded in another mode, a subnormal flushed to zero.

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bits.h"
#include "fp_env.h"
#include "fp_modes.h"
#include "ldexpf_model.h"
#include "platform.h"

// The platform under test, as its reports name it: defined for each
// program, beside the platform's objects it is linked with.
extern const char platform_name[];

namespace {

constexpr int sentinel = EDOM;  // errno before each call
constexpr int shown = 4;        // violations shown in full, of each kind

bool is_subnormal(std::uint32_t bits) {
  return (bits & 0x7f800000u) == 0 && (bits & 0x7fffffu) != 0;
}

// What is wrong with a call, as far as it shows: a result that another
// rounding mode gives, a subnormal result flushed to zero (where rounding
// toward zero gives zero too, the one case cannot tell the two apart), some
// other result, or the right result with the wrong flags or errno.
enum Kind {
  toward_zero, other_mode, flushed, flushed_or_toward_zero, wrong_value,
  wrong_flags, errno_changed, kinds
};

struct Diagnosis {
  Kind kind;
  std::string text;
};

const char* mode_name(fp::Rounding r) {
  return r == fp::Rounding::toward_zero ? "toward zero" : fp::name(r);
}

Diagnosis diagnose(std::uint32_t x, std::int32_t n, fp::Rounding mode,
                   std::uint32_t got, const model::Outcome& want) {
  if (got == want.bits) return {wrong_flags, ""};
  const auto rounded = [&](fp::Rounding r) {
    return model::scalbnf(x, n, r).bits;
  };
  const bool zero = (got & 0x7fffffffu) == 0;
  if (zero && is_subnormal(want.bits) &&
      (got & 0x80000000u) == (want.bits & 0x80000000u)) {
    if (rounded(fp::Rounding::toward_zero) == got)
      return {flushed_or_toward_zero,
              ": a subnormal result flushed to zero, or rounded toward zero"};
    return {flushed, ": a subnormal result flushed to zero"};
  }
  // Toward zero first: for one sign it is also upward or downward.
  for (fp::Rounding other :
       {fp::Rounding::toward_zero, fp::Rounding::downward,
        fp::Rounding::upward, fp::Rounding::nearest})
    if (other != mode && rounded(other) == got)
      return {other == fp::Rounding::toward_zero ? toward_zero : other_mode,
              std::string(": x*2^n rounded ") + mode_name(other) + ", not " +
                  mode_name(mode)};
  return {wrong_value, ": not x*2^n in any rounding mode"};
}

class Checker {
 public:
  // The rounding mode has just been set: the state to start each call from.
  void in_this_mode() { clean_ = fp::clean_state(); }

  // One call in `mode`, with the flags clear and errno at the sentinel.
  void check(std::uint32_t x, std::int32_t n, fp::Rounding mode) {
    ++cases_;
    fp::restore(clean_);
    errno = sentinel;
    const std::uint32_t got = bits_of(_scalbnf(float_of(x), n));
    const fp::Flags flags = fp::raised_flags();
    const int error = errno;
    const model::Outcome want = model::scalbnf(x, n, mode);
    if (got == want.bits && flags == want.flags && error == sentinel) return;
    ++violations_;
    Diagnosis d = diagnose(x, n, mode, got, want);
    if (d.kind == wrong_flags && error != sentinel && flags == want.flags)
      d = {errno_changed, ": _scalbnf must leave errno alone"};
    modes_[d.kind] |= 1u << static_cast<unsigned>(mode);
    if (++by_kind_[d.kind] > shown) return;
    char line[512];
    std::snprintf(
        line, sizeof line,
        "platform %s: _scalbnf(x=0x%08x, n=%d) rounding %s: got 0x%08x "
        "flags %s errno %s; the contract wants 0x%08x flags %s errno "
        "unchanged%s",
        platform_name, static_cast<unsigned>(x), static_cast<int>(n),
        fp::name(mode), static_cast<unsigned>(got),
        fp::flag_names(flags).c_str(),
        error == sentinel ? "unchanged" : std::to_string(error).c_str(),
        static_cast<unsigned>(want.bits), fp::flag_names(want.flags).c_str(),
        d.text.c_str());
    ADD_FAILURE() << line;
  }

  // The tally, in one line: how many calls broke the contract, and how,
  // with the modes they were made in.
  ~Checker() {
    fp::set_rounding(fp::Rounding::nearest);
    fp::clear_flags();
    if (violations_ == 0) return;
    static const char* const names[kinds] = {
        "rounded toward zero", "rounded in another mode",
        "subnormal flushed to zero", "flushed to zero or rounded toward zero",
        "wrong value", "wrong flags", "errno changed"};
    std::string how;
    for (int k = 0; k < kinds; ++k) {
      if (by_kind_[k] == 0) continue;
      how += (how.empty() ? "" : "; ") + std::to_string(by_kind_[k]) + " " +
             names[k] + " (called rounding";
      const char* separator = " ";
      for (fp::Rounding r : fp::all_roundings)
        if (modes_[k] & (1u << static_cast<unsigned>(r))) {
          how += separator;
          how += mode_name(r);
          separator = ", ";
        }
      how += ")";
    }
    ADD_FAILURE() << "platform " << platform_name << ": " << violations_
                  << " of " << cases_ << " call(s) break _scalbnf's contract: "
                  << how;
  }

 private:
  fp::State clean_{};
  std::uint64_t cases_ = 0, violations_ = 0;
  std::uint64_t by_kind_[kinds] = {};
  unsigned modes_[kinds] = {};  // a bit for each mode calls were made in
};

// Fractions that decide roundings: none, the lowest and highest bits set,
// ties and near-ties at every position (a single bit, a bit with one below
// it), and alternating patterns.
std::vector<std::uint32_t> fractions() {
  std::vector<std::uint32_t> f = {0x000000, 0x000001, 0x000003, 0x7fffff,
                                  0x7ffffe, 0x400001, 0x3fffff, 0x555555,
                                  0x2aaaaa};
  for (int k = 0; k < 23; ++k) f.push_back(1u << k);
  for (int k = 1; k < 23; ++k) f.push_back((1u << k) | (1u << (k - 1)));
  return f;
}

// A small pseudo-random fraction of its own for each binade and exponent,
// so that every n meets different significands.
std::uint32_t mixed(std::uint32_t biased, std::int32_t n) {
  std::uint64_t h = (std::uint64_t{biased} << 32) ^ static_cast<std::uint32_t>(n);
  h *= 0x9e3779b97f4a7c15u;
  h ^= h >> 29;
  return static_cast<std::uint32_t>(h) & 0x7fffffu;
}

// Every binade of both signs, subnormals (binade 0) included, each with the
// largest fraction, a few of the deciding fractions in turn (a different few
// for each n) and a mixed one: every class of finite non-zero x.
void check_every_class(Checker& checker, std::int32_t n, fp::Rounding mode) {
  static const std::vector<std::uint32_t> deciding = fractions();
  const std::size_t turn = static_cast<std::uint32_t>(n) * 5u;
  for (std::uint32_t sign : {0u, 0x80000000u})
    for (std::uint32_t biased = 0; biased < 255; ++biased) {
      const std::uint32_t head = sign | biased << 23;
      const std::uint32_t picks[] = {
          0x7fffff, deciding[(turn + biased) % deciding.size()],
          deciding[(turn + biased + 17) % deciding.size()],
          deciding[(turn + biased + 31) % deciding.size()],
          mixed(biased, n)};
      for (std::uint32_t f : picks)
        if (biased != 0 || f != 0) checker.check(head | f, n, mode);
    }
}

// cases(mode) in each rounding mode in turn, that mode set for them.
template <class Cases>
void in_every_mode(Checker& checker, Cases cases) {
  for (fp::Rounding mode : fp::all_roundings) {
    fp::ScopedRounding rounding(mode);
    checker.in_this_mode();
    cases(mode);
  }
}

// Every n from below the decisive range to above it (-280 .. 279: past
// -278 every product lies below half the smallest subnormal, past 277
// every one overflows), in every mode.
TEST(PlatformScalbnf, EveryClassOfXOverEveryDecisiveExponent) {
  Checker checker;
  in_every_mode(checker, [&](fp::Rounding mode) {
    for (std::int32_t n = -280; n <= 279; ++n)
      check_every_class(checker, n, mode);
  });
}

// The int extremes and exponents far beyond the decisive range, where a
// layer that adds n to an exponent can overflow its int.
TEST(PlatformScalbnf, IntExtremesAndFarExponents) {
  Checker checker;
  const std::int32_t far[] = {INT_MIN,     INT_MIN + 1, INT_MIN + 149,
                              -65536,      -1000,       -300,
                              300,         1000,        65536,
                              INT_MAX - 254, INT_MAX - 1, INT_MAX};
  in_every_mode(checker, [&](fp::Rounding mode) {
    for (std::int32_t n : far) check_every_class(checker, n, mode);
  });
}

// Every binade of x carried onto each boundary of the range: 2^128 (just
// overflowing), 2^127 (the largest binade), 2^-126 (the smallest normal),
// 2^-127 and 2^-149 (subnormal), 2^-150 and 2^-151 (half the smallest
// subnormal and below), with the fractions that round across them.
TEST(PlatformScalbnf, EveryBinadeOntoEachBoundary) {
  Checker checker;
  const std::uint32_t edges[] = {0x000000, 0x000001, 0x400000, 0x400001,
                                 0x7ffffe, 0x7fffff};
  in_every_mode(checker, [&](fp::Rounding mode) {
    for (std::uint32_t sign : {0u, 0x80000000u})
      for (std::uint32_t biased = 0; biased < 255; ++biased)
        for (std::uint32_t f : edges) {
          if (biased == 0 && f == 0) continue;
          // The exponent of x's leading bit.
          const std::int32_t e =
              biased != 0 ? static_cast<std::int32_t>(biased) - 127
                          : -150 + std::bit_width(f);
          for (std::int32_t target : {128, 127, -126, -127, -149, -150, -151})
            checker.check(sign | biased << 23 | f, target - e, mode);
        }
  });
}

}  // namespace
