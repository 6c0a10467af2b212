/*
 * Runs ldexpf over a range of x patterns at one n and rounding mode, and holds its bits, flags and
 * errno against the integer model. A Tally counts each mismatch but stores just the first few.
 * Tallies filled separately are joined by add.
 */
#include "sweep.h"

#include <cerrno>
#include <cstdio>

#include "bits.h"
#include "fp_env.h"
#include "ldexpf.h"

namespace sweep {
namespace {

// errno holds this before each call: a call without a range error must
// leave it, one with a range error must replace it with ERANGE.
constexpr int sentinel = EDOM;

void keep(Tally& tally, const Mismatch& m) {
  if (tally.mismatches < Tally::kept) tally.first[tally.mismatches] = m;
  ++tally.mismatches;
}

}  // namespace

void Tally::add(const Tally& other) {
  cases += other.cases;
  // With kept = 4, adding 6 mismatches to 3: shown is 4, one is stored, the count reaches 7, and
  // the last line adds the other 2 for 9.
  const std::uint64_t shown =
      other.mismatches < kept ? other.mismatches : std::uint64_t{kept};
  for (std::uint64_t i = 0; i < shown; ++i) {
    if (mismatches < kept) first[mismatches] = other.first[i];
    ++mismatches;
  }
  mismatches += other.mismatches - shown;
}

void check(std::uint64_t begin, std::uint64_t end, std::int32_t n,
           fp::Rounding mode, Tally& tally) {
  fp::ScopedRounding rounding(mode);
  // The index is 64 bits wide so that end can be 2^32, which x cannot hold.
  for (std::uint64_t i = begin; i < end; ++i) {
    const auto x = static_cast<std::uint32_t>(i);
    errno = sentinel;
    fp::clear_flags();
    const float r = ldexpf(float_of(x), n);
    const fp::Flags raised = fp::raised_flags();
    const int error = errno;

    const model::Outcome got{bits_of(r), raised, error == ERANGE};
    const model::Outcome want = model::ldexpf(x, n, mode);
    // An errno of 0, say, gives erange false just as the sentinel does, so the model comparison
    // alone would miss it.
    if (got != want || (error != ERANGE && error != sentinel))
      keep(tally, {mode, x, n, got, want, error});
  }
  tally.cases += end - begin;
}

std::string describe(const Mismatch& m) {
  char line[256];
  std::snprintf(line, sizeof line,
                "%s x=0x%08x n=%d: got 0x%08x errno=%d flags=%s; "
                "want 0x%08x errno=%s flags=%s",
                fp::name(m.mode), static_cast<unsigned>(m.x),
                static_cast<int>(m.n), static_cast<unsigned>(m.got.bits),
                m.error_number, fp::flag_names(m.got.flags).c_str(),
                static_cast<unsigned>(m.want.bits),
                m.want.erange ? "ERANGE" : "unchanged",
                fp::flag_names(m.want.flags).c_str());
  return line;
}

}  // namespace sweep
