#include "sweep.h"

#include <cerrno>
#include <cstdio>

#include "bits.h"
#include "fp_env.h"
#include "ldexpf.h"
#include "shown.h"

// Reading the flags costs far more than a call (stmxcsr alone is several
// nanoseconds on some x86-64 cores), so they are read once per batch where
// that loses nothing:
//  * A call expected to raise no flag joins a batch of such calls.  Flags
//    are sticky, so the batch raised none exactly when none of its calls
//    did: one read at the end checks every call in it.
//  * A call expected to raise a flag is checked on its own, the flags
//    cleared before it and read after it, so that a missing flag cannot hide
//    behind a neighbour that raised it.
// A batch that fails its check, on flags or on anything else, is replayed
// call by call to report its mismatches in full.

namespace sweep {
namespace {

// errno holds this before each call: a call without a range error must
// leave it, one with a range error must replace it with ERANGE.
constexpr int sentinel = EDOM;
constexpr std::uint64_t batch_limit = 1024;

bool errno_as_expected(int error, const model::Outcome& want) {
  return error == (want.erange ? ERANGE : sentinel);
}

// One call with its own flags.  The flags are clean when it starts and
// clean again when it returns.
void check_one(std::uint32_t x, std::int32_t n, fp::Rounding mode,
               fp::State clean, const model::Outcome& want, int& error_number,
               Tally& tally) {
  error_number = sentinel;
  const float r = ldexpf(float_of(x), n);
  const fp::Flags raised = fp::raised_flags();
  const int error = error_number;
  fp::restore(clean);
  const model::Outcome got{bits_of(r), raised, error == ERANGE};
  if (got != want || !errno_as_expected(error, want))
    tally.keep({mode, x, n, got, want, error});
}

void replay(std::uint64_t begin, std::uint64_t end, std::int32_t n,
            std::int32_t model_n, fp::Rounding mode, fp::State clean,
            int& error_number, Tally& tally) {
  for (std::uint64_t i = begin; i < end; ++i) {
    const auto x = static_cast<std::uint32_t>(i);
    check_one(x, n, mode, clean, model::ldexpf(x, model_n, mode),
              error_number, tally);
  }
}

}  // namespace

void check(std::uint64_t begin, std::uint64_t end, std::int32_t n,
           fp::Rounding mode, Tally& tally) {
  check(begin, end, n, n, mode, tally);
}

void check(std::uint64_t begin, std::uint64_t end, std::int32_t n,
           std::int32_t model_n, fp::Rounding mode, Tally& tally) {
  // errno names the calling thread's error number; its address is fixed for
  // the thread, so it is taken once.
  int& error_number = errno;
  fp::ScopedRounding rounding(mode);
  const fp::State clean = fp::clean_state();
  fp::restore(clean);

  std::uint64_t batch = begin;  // first call of the open batch
  bool batch_ok = true;         // results and errno of the batch so far
  const auto close_batch = [&](std::uint64_t next) {
    if (batch == next) return;
    if (!batch_ok || fp::raised_flags() != fp::none) {
      fp::restore(clean);
      replay(batch, next, n, model_n, mode, clean, error_number, tally);
    }
    fp::restore(clean);
    batch = next;
    batch_ok = true;
  };

  for (std::uint64_t i = begin; i < end; ++i) {
    const auto x = static_cast<std::uint32_t>(i);
    const model::Outcome want = model::ldexpf(x, model_n, mode);
    if (want.flags != fp::none) {
      close_batch(i);
      check_one(x, n, mode, clean, want, error_number, tally);
      batch = i + 1;
      continue;
    }
    error_number = sentinel;
    const float r = ldexpf(float_of(x), n);
    const int error = error_number;
    batch_ok &= bits_of(r) == want.bits && errno_as_expected(error, want);
    if (i + 1 - batch == batch_limit) close_batch(i + 1);
  }
  close_batch(end);
  tally.cases += end - begin;
}

std::string describe(const Mismatch& m) {
  char line[384];
  std::snprintf(line, sizeof line,
                "%s x=%s n=%d: got %s errno=%s flags=%s; "
                "want %s errno=%s flags=%s",
                fp::name(m.mode), shown::bits(m.x).c_str(),
                static_cast<int>(m.n), shown::bits(m.got.bits).c_str(),
                m.error_number == sentinel
                    ? "unchanged"
                    : shown::error_number(m.error_number).c_str(),
                fp::flag_names(m.got.flags).c_str(),
                shown::bits(m.want.bits).c_str(),
                m.want.erange ? "ERANGE" : "unchanged",
                fp::flag_names(m.want.flags).c_str());
  return line;
}

}  // namespace sweep
