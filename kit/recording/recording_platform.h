// Recording stand-ins for _scalbnf and __errno, for tests that link the
// routine's object module alone: each call is logged in order, _scalbnf
// returns whatever the test chose, and __errno hands out a test-owned int.
// Every thread has its own log, result and error number, so threads can
// drive the module at once, each seeing only its own calls.
#ifndef LDEXPF_TESTS_RECORDING_PLATFORM_H
#define LDEXPF_TESTS_RECORDING_PLATFORM_H

#include <cstdint>
#include <ostream>
#include <vector>

namespace recording {

enum class Callee { scalbnf, errno_accessor };

inline const char* name(Callee c) {
  return c == Callee::scalbnf ? "_scalbnf" : "__errno";
}
// gtest shows a callee by its name.
inline void PrintTo(Callee c, std::ostream* out) { *out << name(c); }

struct Call {
  Callee callee;
  std::uint32_t x_bits;  // _scalbnf's arguments, as received
  int n;
  int error_number;      // the test-owned error number when the call began
};

inline constexpr int max_calls = 8;

struct Log {
  Call calls[max_calls];
  int count;  // calls made, including any beyond max_calls; only the first
              // min(count, max_calls) entries are of this log
};

// Starts a new log, sets what _scalbnf will return and what the error number
// holds before the call under test.  Cheap enough to precede every call of
// an exhaustive sweep: only the count is cleared.
void reset(std::uint32_t scalbnf_result_bits, int error_number);
const Log& log();
int error_number();

// The callees of the log, in the order called (the first max_calls).
inline std::vector<Callee> callees() {
  const Log& l = log();
  std::vector<Callee> v;
  for (int i = 0; i < l.count && i < max_calls; ++i) v.push_back(l.calls[i].callee);
  return v;
}

}  // namespace recording

#endif
