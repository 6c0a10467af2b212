// Checks that never end, to show that the runner's timeout fails a board
// run that hangs.

#include "checks.h"

Verdict run_checks() {
  for (;;) asm volatile("" : : : "memory");
}
