/*
 * Answers ldexpf's calls to _scalbnf and __errno from shared state that reset sets before each
 * call under test, logging each call with the error number as it then stood.
 */
#include "recording_platform.h"

#include <bit>

#include "platform.h"

namespace recording {
namespace {

Log the_log;
std::uint32_t result_bits;
int the_error_number;

void record(const Call& c) {
  // A call past max_calls is dropped but still counted, so the excess shows in count.
  if (the_log.count < max_calls) the_log.calls[the_log.count] = c;
  ++the_log.count;
}

}  // namespace

void reset(std::uint32_t scalbnf_result_bits, int error_number) {
  the_log = {};
  result_bits = scalbnf_result_bits;
  the_error_number = error_number;
}
const Log& log() { return the_log; }
int error_number() { return the_error_number; }

}  // namespace recording

using recording::Callee;

extern "C" float _scalbnf(float x, int n) noexcept {
  recording::record({Callee::scalbnf, std::bit_cast<std::uint32_t>(x), n,
                     recording::the_error_number});
  return std::bit_cast<float>(recording::result_bits);
}

extern "C" int* __errno(void) noexcept {
  recording::record({Callee::errno_accessor, 0, 0, recording::the_error_number});
  return &recording::the_error_number;
}
