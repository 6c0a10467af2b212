#include "protocol_sweep.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "bits.h"
#include "fp_env.h"
#include "ldexpf.h"
#include "nan_encoding.h"
#include "recording_platform.h"

// Flags are read as the model sweep reads them (tests/sweep/sweep.cpp):
// calls expected to raise none are checked in batches by one read, since
// flags are sticky; a call expected to raise one (invalid, for a signalling
// NaN x or r) is checked on its own; a failing batch is replayed call by
// call to say what went wrong.

namespace protocol {
namespace {

using recording::Callee;

// The error number holds this before each call: a call without a range
// error must leave it, one with a range error must replace it with ERANGE,
// and neither callee may see anything else in it.
constexpr int sentinel = EDOM;
constexpr std::uint64_t batch_limit = 1024;

bool finite_nonzero(std::uint32_t v) {
  const std::uint32_t magnitude = v & 0x7fffffffu;
  return magnitude != 0 && magnitude < 0x7f800000u;
}

// What the protocol wants of one call.
struct Expected {
  std::uint32_t bits;  // ldexpf's result
  int calls;           // 0: none; 1: _scalbnf; 2: _scalbnf, then __errno
  fp::Flags flags;     // raised by ldexpf itself
};

Expected expected(const Inputs& in) {
  // A NaN, an infinity or a zero is its own result, and nothing is called;
  // of its screens only a signalling NaN raises anything.
  if (!finite_nonzero(in.x))
    return {in.x, 0,
            nan_encoding::is_signalling(in.x) ? fp::invalid : fp::none};
  // Otherwise r is the result, and an r that is an infinity, a zero or a
  // NaN is a range error; the screen of r raises invalid for a signalling
  // NaN alone.
  return {in.r, finite_nonzero(in.r) ? 1 : 2,
          nan_encoding::is_signalling(in.r) ? fp::invalid : fp::none};
}

struct Seen {
  std::uint32_t bits;
  recording::Log log;
  int error_number;
  fp::Flags flags;
};

// printf's formatting into a string, the format checked by the compiler.
__attribute__((format(printf, 1, 2))) std::string say(const char* format,
                                                      ...) {
  char text[160];
  std::va_list values;
  va_start(values, format);
  std::vsnprintf(text, sizeof text, format, values);
  va_end(values);
  return text;
}

// The first expectation `seen` fails, said in words; empty if none.
std::string failure(const Inputs& in, const Expected& want, const Seen& seen) {
  const recording::Log& log = seen.log;
  if (log.count != want.calls)
    return say("%d call(s) to the platform, want %d", log.count, want.calls);
  if (want.calls >= 1) {
    const recording::Call& c = log.calls[0];
    if (c.callee != Callee::scalbnf)
      return say("first call to __errno, want _scalbnf");
    if (c.x_bits != in.x || c.n != in.n)
      return say("_scalbnf(0x%08x, %d), want _scalbnf(0x%08x, %d)",
                 static_cast<unsigned>(c.x_bits), c.n,
                 static_cast<unsigned>(in.x), static_cast<int>(in.n));
    if (c.error_number != sentinel)
      return say("error number %d when _scalbnf was called, want the "
                 "sentinel %d", c.error_number, sentinel);
  }
  if (want.calls == 2) {
    const recording::Call& c = log.calls[1];
    if (c.callee != Callee::errno_accessor)
      return say("second call to _scalbnf, want __errno");
    if (c.error_number != sentinel)
      return say("error number %d when __errno was called, want the "
                 "sentinel %d", c.error_number, sentinel);
  }
  const int want_error = want.calls == 2 ? ERANGE : sentinel;
  if (seen.error_number != want_error)
    return say("error number %d after the call, want %d", seen.error_number,
               want_error);
  if (seen.bits != want.bits)
    return say("returned 0x%08x, want 0x%08x",
               static_cast<unsigned>(seen.bits),
               static_cast<unsigned>(want.bits));
  if (seen.flags != want.flags)
    return say("raised %s, want %s", fp::flag_names(seen.flags).c_str(),
               fp::flag_names(want.flags).c_str());
  return {};
}

// The call's result, its log and the error number, compared without
// building any text: the hot path of a sweep.
bool as_expected(const Inputs& in, const Expected& want, std::uint32_t bits) {
  const recording::Log& log = recording::log();
  if (bits != want.bits || log.count != want.calls) return false;
  if (recording::error_number() != (want.calls == 2 ? ERANGE : sentinel))
    return false;
  if (want.calls == 0) return true;
  const recording::Call& scale = log.calls[0];
  if (scale.callee != Callee::scalbnf || scale.x_bits != in.x ||
      scale.n != in.n || scale.error_number != sentinel)
    return false;
  return want.calls == 1 || (log.calls[1].callee == Callee::errno_accessor &&
                             log.calls[1].error_number == sentinel);
}

// Raises overflow, underflow, divide-by-zero and inexact by operations of
// the floating-point unit itself, and returns the flags then raised.
fp::Flags raise_all_but_invalid() {
  volatile float big = 0x1p127f, tiny = 0x1p-126f, one = 1.0f, zero = 0.0f;
  volatile float sink;
  sink = big * big;    // overflow, inexact
  sink = tiny * tiny;  // underflow, inexact
  sink = one / zero;   // divide-by-zero
  (void)sink;
  return fp::raised_flags();
}

std::uint32_t call(const Inputs& in) {
  recording::reset(in.r, sentinel);
  return bits_of(ldexpf(float_of(in.x), in.n));
}

class Checker {
 public:
  Checker(const Unit& u, fp::Rounding mode, Tally& tally)
      : unit_(u), mode_(mode), tally_(tally), clean_(fp::clean_state()) {
    fp::restore(clean_);
  }

  // One call with its own flags, cleared before it and read after it.  With
  // `others_raised`, every flag but invalid is raised before the call, and
  // must still be raised after it: ldexpf clears no flag.
  void check_one(std::uint32_t v, bool others_raised = false) {
    const Inputs in = inputs(unit_, v);
    Expected want = expected(in);
    fp::restore(clean_);
    if (others_raised) {
      const fp::Flags preset = raise_all_but_invalid();
      if (preset != (fp::overflow | fp::underflow | fp::divbyzero | fp::inexact))
        tally_.keep({unit_, in, mode_, "the flags before the call came out as " +
                                           fp::flag_names(preset)});
      want.flags |= preset;
    }
    const std::uint32_t bits = call(in);
    const fp::Flags raised = fp::raised_flags();
    fp::restore(clean_);
    const Seen seen{bits, recording::log(), recording::error_number(), raised};
    std::string what = failure(in, want, seen);
    if (!what.empty()) tally_.keep({unit_, in, mode_, std::move(what)});
  }

  // The block's first call is made with the other flags raised, every other
  // one with the flags clear.
  void run(std::uint64_t begin, std::uint64_t end) {
    if (begin == end) return;
    check_one(static_cast<std::uint32_t>(begin), true);
    tally_.cases += 1;
    ++begin;
    std::uint64_t batch = begin;  // first call of the open batch
    bool batch_ok = true;
    const auto close_batch = [&](std::uint64_t next) {
      if (batch == next) return;
      if (!batch_ok || fp::raised_flags() != fp::none)
        for (std::uint64_t i = batch; i < next; ++i)
          check_one(static_cast<std::uint32_t>(i));
      fp::restore(clean_);
      batch = next;
      batch_ok = true;
    };
    for (std::uint64_t i = begin; i < end; ++i) {
      const auto v = static_cast<std::uint32_t>(i);
      const Inputs in = inputs(unit_, v);
      const Expected want = expected(in);
      if (want.flags != fp::none) {
        close_batch(i);
        check_one(v);
        batch = i + 1;
        continue;
      }
      batch_ok &= as_expected(in, want, call(in));
      if (i + 1 - batch == batch_limit) close_batch(i + 1);
    }
    close_batch(end);
    tally_.cases += end - begin;
  }

 private:
  Unit unit_;
  fp::Rounding mode_;
  Tally& tally_;
  fp::State clean_;
};

}  // namespace

Inputs inputs(const Unit& u, std::uint32_t v) {
  switch (u.swept) {
    case Swept::x:
      return {v, static_cast<std::int32_t>(u.held), v ^ 0x80000000u};
    case Swept::n:
      // 1 .. 0x7f7fffff: positive, finite, non-zero, subnormals included.
      return {u.held, static_cast<std::int32_t>(v), v % 0x7f7fffffu + 1};
    case Swept::r:
      return {u.held, static_cast<std::int32_t>(v), v};
  }
  return {};
}

void check(const Unit& u, std::uint64_t begin, std::uint64_t end,
           fp::Rounding mode, Tally& tally) {
  fp::ScopedRounding rounding(mode);
  Checker(u, mode, tally).run(begin, end);
}

const char* name(Swept s) {
  switch (s) {
    case Swept::x: return "x";
    case Swept::n: return "n";
    case Swept::r: return "r";
  }
  return "?";
}

std::string describe(const Mismatch& m) {
  char line[160];
  std::snprintf(line, sizeof line,
                "%s sweep, %s: ldexpf(0x%08x, %d), _scalbnf answering "
                "0x%08x: ",
                name(m.unit.swept), fp::name(m.mode),
                static_cast<unsigned>(m.in.x), static_cast<int>(m.in.n),
                static_cast<unsigned>(m.in.r));
  return line + m.what;
}

}  // namespace protocol
