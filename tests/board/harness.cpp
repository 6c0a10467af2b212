// The board images' main program: names the board and its core, runs the
// image's checks and ends the run.  The last line is the verdict, and a
// run passes only on a last line beginning with PASS; an exception writes
// a FAIL line of its own and ends the run at once.

#include <cstdint>

#include "board.h"
#include "checks.h"
#include "print.h"

#ifndef LDEXPF_BOARD_NAME
#error "LDEXPF_BOARD_NAME names the board and core the image is built for"
#endif

namespace {

std::uint32_t processor_version() {
  std::uint32_t pvr;
  asm volatile("mfspr %0, 287" : "=r"(pvr));
  return pvr;
}

}  // namespace

extern "C" void harness_main() {
  say("ldexpf board harness: %s, PVR 0x%08x\n", LDEXPF_BOARD_NAME,
      static_cast<unsigned>(processor_version()));
  const Verdict v = run_checks();
  if (v.mismatches == 0 && v.cases != 0)
    say("PASS: %s: %s: %u cases, 0 mismatches\n", LDEXPF_BOARD_NAME, v.what,
        v.cases);
  else
    say("FAIL: %s: %s: %u of %u cases mismatched\n", LDEXPF_BOARD_NAME,
        v.what, v.mismatches, v.cases);
  board_end();
}

extern "C" void board_exception(const char* interrupt, std::uint32_t srr0,
                                std::uint32_t srr1) {
  say("FAIL: %s: exception: %s interrupt at 0x%08x, SRR1 0x%08x\n",
      LDEXPF_BOARD_NAME, interrupt, static_cast<unsigned>(srr0),
      static_cast<unsigned>(srr1));
  board_end();
}
