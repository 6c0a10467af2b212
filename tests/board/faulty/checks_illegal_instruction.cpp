// Checks that fault: an illegal instruction (primary opcode 0, defined on
// no PowerPC core), to show that the board's vectors report it and end
// the run.  Were it let through, the run would claim a PASS.

#include "checks.h"

Verdict run_checks() {
  asm volatile(".long 0");
  return {"an illegal instruction, let through", 1, 0};
}
