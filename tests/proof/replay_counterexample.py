#!/usr/bin/env python3
"""replay_counterexample.py [--line REGEX] MODULE REPLAY [EMULATOR...]: the
machine-code proof's counterexample for MODULE, run through the module
itself.  Runs check_proof.py on MODULE, takes the x, n, r and FPSCR of the
first failed property (the first whose FAIL line matches REGEX, when
given: the fault the module was made with, where it fails others too), runs REPLAY (replay.cpp linked with MODULE and the recording
stand-ins) on them, under EMULATOR when given, and holds what the call did
to the routine's contract: the result, the error number, the calls and the
flags.  Prints what differs and exits 0 when the real module shows the
fault; exits 1 with one FAIL line when the proof passes the module, finds
no counterexample, or the module does all the contract asks on it."""

import os
import re
import subprocess
import sys

SENTINEL = 12345
ERANGE = 34
COUNTEREXAMPLE = re.compile(
    r"^FAIL: (?P<prop>[^:]+): .*?x=0x(?P<x>[0-9a-f]{8}) \([^)]*\) n=(?P<n>-?[0-9]+)"
    r"(?: r=0x(?P<r>[0-9a-f]{8}) \([^)]*\))? fpscr=0x(?P<fpscr>[0-9a-f]{8})", re.M)
REPLAY = re.compile(r"^result 0x([0-9a-f]{8}) errno (-?[0-9]+) calls(.*) fpscr 0x([0-9a-f]{8})$")
# The FPSCR as the C environment reads it: the flags, invalid as VX, and
# the modes (FX, VX's causes, FR, FI and FPRF left out).
READ_MASK = ~(0x80000000 | 0x01f80700 | 0x0007f000) & 0xFFFFFFFF
VX = 0x20000000


def special(bits):
    return bits & 0x7F800000 == 0x7F800000 or bits & 0x7FFFFFFF == 0


def signalling(bits):
    return bits & 0x7F800000 == 0x7F800000 and bits & 0x7FFFFF and not bits & 0x400000


def main(argv):
    line = None
    if len(argv) > 2 and argv[1] == "--line":
        line, argv = re.compile(argv[2]), argv[:1] + argv[3:]
    if len(argv) < 3:
        print("usage: replay_counterexample.py [--line REGEX] MODULE REPLAY [EMULATOR...]",
              file=sys.stderr)
        return 2
    module, replay, emulator = argv[1], argv[2], argv[3:]
    check = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                         "kit", "object", "check_proof.py")
    proof = subprocess.run([sys.executable, check, module], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True)
    found = next((m for m in COUNTEREXAMPLE.finditer(proof.stdout)
                  if line is None or line.search(m.group(0) + proof.stdout[m.end():]
                                                 .split("\n", 1)[0])), None)
    if proof.returncode == 0 or found is None:
        print(f"FAIL: {module}: the proof gives no counterexample to replay "
              f"(exit status {proof.returncode})")
        return 1
    x, n = int(found["x"], 16), int(found["n"])
    r = int(found["r"], 16) if found["r"] else 0x3F800000
    fpscr = int(found["fpscr"], 16)
    print(f"counterexample ({found['prop']}): x=0x{x:08x} n={n} r=0x{r:08x} "
          f"fpscr=0x{fpscr:08x}")
    run = subprocess.run(emulator + [replay, hex(x), str(n & 0xFFFFFFFF), hex(r), hex(fpscr)],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    seen = REPLAY.match(run.stdout.strip())
    if run.returncode != 0 or seen is None:
        print(f"FAIL: {replay}: exit status {run.returncode}, no answer: "
              f"{(run.stdout + run.stderr).strip()}")
        return 1
    result, errno, calls, after = (int(seen[1], 16), int(seen[2]), seen[3].split(),
                                   int(seen[4], 16))
    print(f"the module: {run.stdout.strip()}")
    # What the contract asks of this call.
    if special(x):
        want = (x, SENTINEL, [], signalling(x))
    else:
        exceptional = special(r) or (r & 0x7F800000 == 0x7F800000)
        want = (r, ERANGE if exceptional else SENTINEL,
                [f"_scalbnf(0x{x:08x},{n})"] + (["__errno"] if exceptional else []),
                signalling(r))
    expected_fpscr = (fpscr | (VX if want[3] else 0)) & READ_MASK
    differs = []
    if result != want[0]:
        differs.append(f"result 0x{result:08x}, want 0x{want[0]:08x}")
    if errno != want[1]:
        differs.append(f"error number {errno}, want {want[1]}")
    if calls != want[2]:
        differs.append(f"calls {' '.join(calls) or 'none'}, want {' '.join(want[2]) or 'none'}")
    if after & READ_MASK != expected_fpscr:
        differs.append(f"FPSCR 0x{after & READ_MASK:08x} as read, want 0x{expected_fpscr:08x}")
    if not differs:
        print(f"FAIL: {module}: the counterexample does not show the fault: the "
              "module did what the contract asks")
        return 1
    print("the fault shows: " + "; ".join(differs))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
