/*
 * Defines the _scalbnf and __errno that the module under test calls: each logs its call with the
 * current error number, then answers from the calling thread's state, which reset must have set on
 * that same thread beforehand.
 */
#include "recording_platform.h"

#include <bit>

#include "platform.h"

namespace recording {
namespace {

struct State {
  Log log;
  std::uint32_t result_bits;
  int error_number;
};
thread_local State state;

void record(const Call& c) {
  if (state.log.count < max_calls) state.log.calls[state.log.count] = c;
  ++state.log.count;
}

}  // namespace

void reset(std::uint32_t scalbnf_result_bits, int error_number) {
  state.log.count = 0;
  state.result_bits = scalbnf_result_bits;
  state.error_number = error_number;
}
const Log& log() { return state.log; }
int error_number() { return state.error_number; }

}  // namespace recording

using recording::Callee;

extern "C" float _scalbnf(float x, int n) noexcept {
  recording::record({Callee::scalbnf, std::bit_cast<std::uint32_t>(x), n,
                     recording::state.error_number});
  return std::bit_cast<float>(recording::state.result_bits);
}

extern "C" int* __errno(void) noexcept {
  // Logged before the pointer is handed out, so the entry holds the value from before the caller's
  // store.
  recording::record({Callee::errno_accessor, 0, 0, recording::state.error_number});
  return &recording::state.error_number;
}
