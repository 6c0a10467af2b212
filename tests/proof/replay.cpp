// replay X N R FPSCR: one call ldexpf(x, n), x, r and the FPSCR on entry as
// bit patterns in hex, with the recording stand-ins (_scalbnf answering r,
// the error number holding a sentinel): the arguments of a proof's
// counterexample, run through the real module.  Prints what the call did:
//   result 0x... errno N calls _scalbnf(0x...,N) __errno ... fpscr 0x...
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fp_env.h"
#include "ldexpf.h"
#include "recording_platform.h"

namespace {

bool parse(const char* text, std::uint32_t* out) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 0);
  if (end == text || *end != '\0' || v > 0xFFFFFFFFull) return false;
  *out = static_cast<std::uint32_t>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t x = 0, n = 0, r = 0, fpscr = 0;
  if (argc != 5 || !parse(argv[1], &x) || !parse(argv[2], &n) ||
      !parse(argv[3], &r) || !parse(argv[4], &fpscr)) {
    std::fprintf(stderr, "usage: replay X N R FPSCR (32-bit patterns)\n");
    return 2;
  }
  constexpr int sentinel = 12345;
  recording::reset(r, sentinel);
  const float xf = __builtin_bit_cast(float, x);
  const int ni = static_cast<int>(n);
  fp::fpscr::write(fpscr);
  const float result = ldexpf(xf, ni);
  const std::uint32_t after = fp::fpscr::read();
  fp::fpscr::write(0);
  std::printf("result 0x%08x errno %d calls", __builtin_bit_cast(std::uint32_t, result),
              recording::error_number());
  const recording::Log& log = recording::log();
  for (int i = 0; i < log.count && i < recording::max_calls; ++i) {
    const recording::Call& c = log.calls[i];
    if (c.callee == recording::Callee::scalbnf)
      std::printf(" _scalbnf(0x%08x,%d)", c.x_bits, c.n);
    else
      std::printf(" __errno");
  }
  std::printf(" fpscr 0x%08x\n", after);
  return 0;
}
