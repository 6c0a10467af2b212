#!/usr/bin/env python3
"""check_fast_path.py OBJECT: on 32-bit PowerPC,
follows ldexpf's machine code from its entry for a zero, an infinite and a
NaN x and checks that each returns after at most two floating-point
comparisons (fcmpu/fcmpo) and without any call.  As a control, a few finite
non-zero x must reach the call to _scalbnf, so the branches are really told
apart.

The code is run abstractly by the walk of kit/ppc32/walk.py, which fails
rather than guess and says what it met where it could not go on.  Prints
one line per x, "ok" or "FAIL", and exits 1 if any failed."""

import sys

from ppc32.decoder import read_module, verdict
from ppc32.walk import Walk

ENTRY = "ldexpf"
FAST = (("+0", 0x00000000, "zero"), ("-0", 0x80000000, "zero"),
        ("+inf", 0x7F800000, "infinity"), ("-inf", 0xFF800000, "infinity"),
        ("+qnan", 0x7FC00000, "nan"), ("-qnan", 0xFFC00000, "nan"),
        ("+snan", 0x7FA00000, "nan"), ("-snan", 0xFF800001, "nan"))
CONTROLS = (("1", 0x3F800000), ("-max", 0xFF7FFFFF),
            ("+min_subnormal", 0x00000001), ("-min_normal", 0x80800000))
# Far more than any path of the routine takes: a walk that reaches it is in
# a loop the code should not have.
MAX_STEPS = 10000


# Every class of x that needs no work: at most two comparisons.
BOUND = 2


def main(argv):
    module = read_module(argv, "OBJECT")
    if isinstance(module, int):
        return module
    if ENTRY not in module.functions:
        print(f"FAIL: no {ENTRY} in the object module")
        return 1
    # Each argument's walk, and what it must reach: a return without a call
    # within the bound, or (the controls) the call.
    cases = [(name, bits, BOUND) for name, bits, _ in FAST]
    cases += [(name, bits, None) for name, bits in CONTROLS]
    failed = 0
    for name, bits, bound in cases:
        walk = Walk(module, ENTRY, bits, MAX_STEPS)
        outcome, where = walk.run()
        if bound is None:
            ok = outcome == "call _scalbnf"
            want = "the call to _scalbnf"
        else:
            ok = outcome == "return" and walk.comparisons <= bound
            want = f"a return, no call, at most {bound} comparison(s)"
        print(f"{'ok' if ok else 'FAIL'}: x={name} {outcome} at 0x{where:x} after "
              f"{walk.comparisons} comparison(s)"
              + (f": {walk.detail}" if walk.detail else "")
              + ("" if ok else f" (want {want})"))
        failed += not ok
    return verdict(failed, "check(s) failed")

if __name__ == "__main__":
    sys.exit(main(sys.argv))
