// Checks that run no case, to show that a run whose checks found no
// mismatch because they checked nothing does not pass.

#include "checks.h"

Verdict run_checks() { return {"no checks at all", 0, 0}; }
