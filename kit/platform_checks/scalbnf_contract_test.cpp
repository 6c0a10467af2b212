// The platform's _scalbnf against its contract (platform/platform.h), on its
// own, without ldexpf: for each finite non-zero x ldexpf can hand it and
// each n, in the four rounding modes, the result must be x * 2^n correctly
// rounded (the integer model's scalbnf), the flags raised exactly the IEEE
// 754 ones of that one operation (inexact, underflow, overflow, nothing
// else), and errno untouched.  That is all the module asks of it
// (docs/contract.md): it calls _scalbnf only with a finite, non-zero x, so
// zeros, infinities and NaNs are not asked for, and a layer that does
// something else with them (or never returns) is the module's business
// nowhere.
//
// Each violation is one line naming the platform, the case, what came back,
// what the contract wants, and the known faults (scalbnf_faults.h) the call
// shows; the last line of the program counts the violations and names the
// fault that every one of them shows, or else counts them by fault.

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
#include "scalbnf_faults.h"
#include "shown.h"

// The platform under test, as its reports name it: defined for each
// program, beside the platform's objects it is linked with.
extern const char platform_name[];

namespace {

constexpr int sentinel = EDOM;  // errno before each call
constexpr int shown = 4;        // violations shown in full, of each fault

// Every call of the program, counted by fault: the verdict, at the end,
// names the fault that every violation of every test shows, or else counts
// the violations by fault; each with the modes it was called in.
struct Tally {
  std::uint64_t cases = 0, violations = 0;
  std::uint64_t by_fault[faults::count] = {};
  std::uint64_t lines[faults::count] = {};  // calls shown, by first fault
  unsigned modes[faults::count] = {};       // a bit for each mode called in

  std::string called_in(int f) const {
    std::string text = " (called rounding";
    const char* separator = " ";
    for (fp::Rounding r : fp::all_roundings)
      if (modes[f] & (1u << static_cast<unsigned>(r))) {
        text += separator;
        text += faults::mode_name(r);
        separator = ", ";
      }
    return text + ")";
  }

  std::string verdict() const {
    std::string every, each;
    for (int f = 0; f < faults::count; ++f) {
      if (by_fault[f] == 0) continue;
      const std::string named =
          faults::name(static_cast<faults::Fault>(f)) + called_in(f);
      if (by_fault[f] == violations)
        every += (every.empty() ? "" : ", or ") + named;
      each += (each.empty() ? "" : "; ") + std::to_string(by_fault[f]) +
              " " + named;
    }
    return "platform " + std::string(platform_name) + ": " +
           std::to_string(violations) + " of " + std::to_string(cases) +
           " call(s) break _scalbnf's contract" +
           (every.empty() ? ", no one known fault shows in all: " + each +
                                " (a call may show several)"
                          : ", the fault: " + every);
  }
} tally;

class Verdict : public testing::Environment {
  void TearDown() override {
    if (tally.violations != 0) ADD_FAILURE() << tally.verdict();
  }
};
[[maybe_unused]] testing::Environment* const verdict =
    testing::AddGlobalTestEnvironment(new Verdict);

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
    const faults::Call call{x, n, mode, got, flags, error != sentinel, want};
    static_assert(faults::count <= 32);
    std::uint32_t seen = 0;  // a bit for each fault the call shows
    for (int f = 0; f < faults::count; ++f) {
      // Wrong bits that none of the faults before it explains: the one
      // fault that needs the others, known by now.
      const bool matches =
          f == faults::wrong_value
              ? seen == 0 && got != want.bits
              : faults::shows(static_cast<faults::Fault>(f), call);
      if (!matches) continue;
      seen |= 1u << f;
      ++tally.by_fault[f];
      tally.modes[f] |= 1u << static_cast<unsigned>(mode);
    }
    // Some fault is seen: wrong bits are wrong_value at least, right bits
    // with other flags a flag's fault, and what is left is errno's.
    if (++tally.lines[std::countr_zero(seen)] > shown) return;
    std::string shows;
    for (int f = 0; f < faults::count; ++f)
      if (seen & (1u << f))
        shows += (shows.empty() ? ": " : "; or ") +
                 faults::shown_by(static_cast<faults::Fault>(f), call);
    char line[768];
    std::snprintf(
        line, sizeof line,
        "platform %s: _scalbnf(x=%s, n=%d) rounding %s: got %s "
        "flags %s errno %s; the contract wants %s flags %s errno "
        "unchanged%s",
        platform_name, shown::bits(x).c_str(), static_cast<int>(n),
        fp::name(mode), shown::bits(got).c_str(),
        fp::flag_names(flags).c_str(),
        error == sentinel ? "unchanged" : shown::error_number(error).c_str(),
        shown::bits(want.bits).c_str(), fp::flag_names(want.flags).c_str(),
        shows.c_str());
    ADD_FAILURE() << line;
  }

  // The test's own count, in one line (its calls shown may be none, when
  // earlier tests showed enough of the same fault), then into the tally.
  ~Checker() {
    fp::set_rounding(fp::Rounding::nearest);
    fp::clear_flags();
    tally.cases += cases_;
    tally.violations += violations_;
    if (violations_ != 0)
      ADD_FAILURE() << "platform " << platform_name << ": " << violations_
                    << " of " << cases_
                    << " call(s) of this test break _scalbnf's contract";
  }

 private:
  fp::State clean_{};
  std::uint64_t cases_ = 0, violations_ = 0;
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
