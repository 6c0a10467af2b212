// libFuzzer target: one ldexpf call per input, checked against the integer
// reference model for the result bits, errno and the raised flags.
//
// An input is read as 9 bytes, shorter ones padded with zeros and longer
// ones cut: x's bit pattern (bytes 0-3) and n (bytes 4-7), both
// little-endian whatever the host's byte order, so that a corpus file means
// the same call everywhere, then the rounding mode (byte 8, low two bits, in
// the order of fp::all_roundings).  Any mismatch aborts, which libFuzzer
// reports as a crash and saves as an artifact.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fp_modes.h"
#include "ldexpf_model.h"
#include "observed_call.h"

namespace {

// errno holds this before the call: a range error must replace it with
// ERANGE, anything else must leave it.
constexpr int sentinel = EDOM;

constexpr std::size_t input_size = 9;

struct Call {
  std::uint32_t x;
  std::int32_t n;
  fp::Rounding mode;
};

Call decode(const std::uint8_t* data, std::size_t size) {
  std::uint8_t b[input_size] = {};
  std::memcpy(b, data, size < input_size ? size : input_size);
  const auto word = [&b](int at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 |
           std::uint32_t{b[at + 2]} << 16 | std::uint32_t{b[at + 3]} << 24;
  };
  return {word(0), static_cast<std::int32_t>(word(4)),
          fp::all_roundings[b[8] & 3]};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const Call c = decode(data, size);
  const model::Outcome want = model::ldexpf(c.x, c.n, c.mode);

  // Rounding is back to nearest on return: libFuzzer's own arithmetic runs
  // between inputs.
  const Observed got = observe_ldexpf(c.x, c.n, c.mode, sentinel);
  const std::uint32_t bits = got.bits;
  const fp::Flags raised = got.flags;
  const int error = got.error_number;

  const int want_error = want.erange ? ERANGE : sentinel;
  if (bits == want.bits && raised == want.flags && error == want_error)
    return 0;
  std::fprintf(stderr,
               "ldexpf mismatch: x=0x%08x n=%d %s: got 0x%08x errno=%d "
               "flags=%s; want 0x%08x errno=%d flags=%s\n",
               static_cast<unsigned>(c.x), static_cast<int>(c.n),
               fp::name(c.mode), static_cast<unsigned>(bits), error,
               fp::flag_names(raised).c_str(),
               static_cast<unsigned>(want.bits), want_error,
               fp::flag_names(want.flags).c_str());
  std::abort();
}
