#include "protocol_sweep.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "bits.h"
#include "fp_env.h"
#include "ldexpf.h"
#include "nan_encoding.h"
#include "recording_platform.h"
#include "shown.h"

// Flags are read as the model sweep reads them (kit/sweep/sweep.cpp):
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

// printf's formatting into a string, the format checked by the compiler.
__attribute__((format(printf, 1, 2))) std::string say(const char* format,
                                                      ...) {
  char text[200];
  std::va_list values;
  va_start(values, format);
  std::vsnprintf(text, sizeof text, format, values);
  va_end(values);
  return text;
}

// The expectations on a call, in the order they are checked.
enum class Fault {
  none,
  callees,              // the calls the protocol wants, in its order:
                        // _scalbnf, then __errno for a range error
  scalbnf_arguments,    // with x and n as received
  errno_before_scalbnf, // nothing stored before _scalbnf was called
  errno_before_errno,   // nothing stored before __errno was called
  errno_after,          // ERANGE after a range error, the sentinel otherwise
  result,               // r returned, or x where nothing was called
};

// The first expectation the call just made fails.  Flags are left to the
// caller, which reads them once per batch.  The hot path of a sweep: it
// builds no text.
Fault fault(const Inputs& in, const Expected& want, std::uint32_t bits) {
  const recording::Log& log = recording::log();
  if (log.count != want.calls) return Fault::callees;
  if (want.calls >= 1 && log.calls[0].callee != Callee::scalbnf)
    return Fault::callees;
  if (want.calls == 2 && log.calls[1].callee != Callee::errno_accessor)
    return Fault::callees;
  if (want.calls >= 1) {
    const recording::Call& c = log.calls[0];
    if (c.x_bits != in.x || c.n != in.n) return Fault::scalbnf_arguments;
    if (c.error_number != sentinel) return Fault::errno_before_scalbnf;
  }
  if (want.calls == 2) {
    const recording::Call& c = log.calls[1];
    if (c.error_number != sentinel) return Fault::errno_before_errno;
  }
  if (recording::error_number() != (want.calls == 2 ? ERANGE : sentinel))
    return Fault::errno_after;
  if (bits != want.bits) return Fault::result;
  return Fault::none;
}

// The input whose class decides the protocol's path, by that class: x
// where nothing is to be called, r otherwise.
std::string the_case(const Inputs& in, const Expected& want) {
  const std::uint32_t v = want.calls == 0 ? in.x : in.r;
  const std::uint32_t magnitude = v & 0x7fffffffu;
  const char* kind =
      magnitude > 0x7f800000u
          ? (nan_encoding::is_signalling(v) ? "a signalling NaN" : "a quiet NaN")
      : magnitude == 0x7f800000u ? (want.calls == 0 ? "an infinite" : "an overflowing")
      : magnitude == 0           ? (want.calls == 0 ? "a zero" : "an underflowing")
      : magnitude < 0x00800000u  ? "a subnormal"
                                 : "a normal";
  return say("%s %s", kind, want.calls == 0 ? "x" : "r");
}

const char* times(int k) {
  switch (k) {
    case 1: return "";
    case 2: return " twice";
    case 3: return " three times";
  }
  return " more than three times";
}

// Which callee was called too often, too seldom or out of turn.
std::string callee_fault(const Inputs& in, const Expected& want) {
  const recording::Log& log = recording::log();
  const std::string which = the_case(in, want);
  if (log.count > recording::max_calls)
    return say("%d platform calls for %s, want %d", log.count, which.c_str(),
               want.calls);
  int scalbnf_calls = 0, errno_calls = 0;
  for (int i = 0; i < log.count; ++i)
    (log.calls[i].callee == Callee::scalbnf ? scalbnf_calls : errno_calls) += 1;
  const int scalbnf_wanted = want.calls >= 1, errno_wanted = want.calls == 2;
  if (scalbnf_calls > scalbnf_wanted)
    return say("_scalbnf called%s for %s", times(scalbnf_calls),
               which.c_str());
  if (scalbnf_calls < scalbnf_wanted)
    return say("_scalbnf not called for x = %s, n = %d",
               shown::bits(in.x).c_str(), static_cast<int>(in.n));
  if (errno_calls > errno_wanted)
    return say("__errno called%s for %s", times(errno_calls), which.c_str());
  if (errno_calls < errno_wanted)
    return say("__errno not called for %s", which.c_str());
  return say("__errno called before _scalbnf for %s", which.c_str());
}

// The fault in words, with what the call just made showed.
std::string describe(Fault f, const Inputs& in, const Expected& want,
                     std::uint32_t bits) {
  const recording::Log& log = recording::log();
  const recording::Call& first = log.calls[0];
  const recording::Call& second = log.calls[1];
  switch (f) {
    case Fault::none: return {};
    case Fault::callees: return callee_fault(in, want);
    case Fault::scalbnf_arguments:
      return say("_scalbnf(0x%08x, %d), want _scalbnf(0x%08x, %d)",
                 static_cast<unsigned>(first.x_bits), first.n,
                 static_cast<unsigned>(in.x), static_cast<int>(in.n));
    case Fault::errno_before_scalbnf:
      return say("error number %s when _scalbnf was called, want the "
                 "sentinel %s", shown::error_number(first.error_number).c_str(),
                 shown::error_number(sentinel).c_str());
    case Fault::errno_before_errno:
      return say("error number %s when __errno was called, want the "
                 "sentinel %s", shown::error_number(second.error_number).c_str(),
                 shown::error_number(sentinel).c_str());
    case Fault::errno_after:
      return say("error number %s after the call for %s, want %s",
                 shown::error_number(recording::error_number()).c_str(),
                 the_case(in, want).c_str(),
                 shown::error_number(want.calls == 2 ? ERANGE : sentinel).c_str());
    case Fault::result:
      return say("returned %s, want %s", shown::bits(bits).c_str(),
                 shown::bits(want.bits).c_str());
  }
  return {};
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
    const Fault f = fault(in, want, bits);
    if (f == Fault::none && raised == want.flags) return;
    // Past the mismatches kept in full only the count grows: the words for
    // one nobody reads cost many times the call, and a module wrong on
    // every call would spend its sweep writing them.
    if (tally_.full()) {
      ++tally_.mismatches;
      return;
    }
    std::string what =
        f != Fault::none
            ? describe(f, in, want, bits)
            : say("raised %s, want %s", fp::flag_names(raised).c_str(),
                  fp::flag_names(want.flags).c_str());
    tally_.keep({unit_, in, mode_, std::move(what)});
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
      batch_ok &= fault(in, want, call(in)) == Fault::none;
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
  char line[200];
  std::snprintf(line, sizeof line,
                "%s sweep, %s: ldexpf(%s, %d), _scalbnf answering %s: ",
                name(m.unit.swept), fp::name(m.mode),
                shown::bits(m.in.x).c_str(), static_cast<int>(m.in.n),
                shown::bits(m.in.r).c_str());
  return line + m.what;
}

}  // namespace protocol
