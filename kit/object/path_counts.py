#!/usr/bin/env python3
"""path_counts.py: instructions executed on each path through ldexpf.

Runs path_driver once per class under qemu user-mode emulation, traced
one instruction at a time (kit/ppc32/trace.py).  The driver calls ldexpf exactly once; the trace between ldexpf's
first and last instruction is split by where each instruction lies: in
ldexpf itself, in _scalbnf, in __errno, or elsewhere (PLT and linker stubs,
and the C library's errno accessor that __errno calls).  Symbol addresses
come from the driver's own symbol table, so the driver must be linked at a
fixed address (not PIE).

  path_counts.py [--max CLASS=N,...] DRIVER EMULATOR [ARG...]

Prints one line per class.  With --max, fails (exit 1) if ldexpf's own count
on a class exceeds its bound, naming the class.
"""
import sys

from elf.files import Problem, elf_of, read_file
from ppc32.trace import TraceError, traced

CLASSES = ["nan", "infinity", "zero", "normal", "subnormal", "overflow",
           "underflow"]
# Which calls each path makes: the early returns none, the others _scalbnf,
# and those with a range error __errno after it.
CALLS = {"nan": (0, 0), "infinity": (0, 0), "zero": (0, 0),
         "normal": (1, 0), "subnormal": (1, 0),
         "overflow": (1, 1), "underflow": (1, 1)}
ROUTINES = ["ldexpf", "_scalbnf", "__errno"]


def function_ranges(path):
    """{name: (start, end)} for ROUTINES, from the symbol table."""
    try:
        elf = elf_of(read_file(path), path)
    except Problem as problem:
        sys.exit(f"path_counts: {problem}")
    if elf.header.e_type != "ET_EXEC":
        sys.exit(f"path_counts: {path} is not linked at a fixed address")
    symtab = elf.get_section_by_name(".symtab")
    if symtab is None:
        sys.exit(f"path_counts: {path} has no symbol table")
    ranges = {}
    for sym in symtab.iter_symbols():
        if (sym.name in ROUTINES and sym["st_info"]["type"] == "STT_FUNC"
                and sym["st_shndx"] != "SHN_UNDEF"):
            ranges[sym.name] = (sym["st_value"],
                                sym["st_value"] + sym["st_size"])
    missing = [r for r in ROUTINES if r not in ranges]
    if missing:
        sys.exit(f"path_counts: {path} does not define {', '.join(missing)}")
    return ranges


def trace(driver, emulator, path_class):
    """The guest PCs the run executed, in order."""
    # Bound at load time, so that no lazy binding of the C library's
    # symbols lands inside the call.
    try:
        run = traced(emulator, [driver, path_class],
                     environment={"LD_BIND_NOW": "1"})
    except TraceError as error:
        sys.exit(f"path_counts: {error}")
    if run.status != 0:
        sys.exit(f"path_counts: {driver} {path_class} failed: "
                 f"{run.errors.decode(errors='replace').strip()}")
    return run.pcs


def count(pcs, ranges):
    """Per routine, and 'elsewhere' for the rest: the instructions executed
    within the call, and how often each routine was entered."""
    def where(pc):
        for name, (lo, hi) in ranges.items():
            if lo <= pc < hi:
                return name
        return None

    inside = [i for i, pc in enumerate(pcs) if where(pc) == "ldexpf"]
    if not inside:
        sys.exit("path_counts: the trace never enters ldexpf")
    counts = dict.fromkeys(ROUTINES + ["elsewhere"], 0)
    entries = dict.fromkeys(ROUTINES, 0)
    for i in range(inside[0], inside[-1] + 1):
        name = where(pcs[i]) or "elsewhere"
        counts[name] += 1
        if name in ranges and pcs[i] == ranges[name][0]:
            entries[name] += 1
    return counts, entries


def main(argv):
    bounds = {}
    if len(argv) > 1 and argv[1] == "--max":
        for item in argv[2].split(","):
            name, _, value = item.partition("=")
            if name not in CLASSES or not value.isdigit():
                sys.exit(f"path_counts: bad bound '{item}'")
            bounds[name] = int(value)
        argv = argv[2:]
    if len(argv) < 3:
        sys.exit("usage: path_counts.py [--max CLASS=N,...] DRIVER EMULATOR "
                 "[ARG...]")
    driver, emulator = argv[1], argv[2:]
    ranges = function_ranges(driver)
    failed = []
    for c in CLASSES:
        counts, entries = count(trace(driver, emulator, c), ranges)
        want = CALLS[c]
        got = (entries["_scalbnf"], entries["__errno"])
        if entries["ldexpf"] != 1 or got != want:
            sys.exit(f"path_counts: {c}: ldexpf entered {entries['ldexpf']} "
                     f"time(s), _scalbnf {got[0]}, __errno {got[1]}; "
                     f"want once, {want[0]}, {want[1]}")
        line = f"{c:10} " + " ".join(f"{r} {counts[r]:3}" for r in
                                     ROUTINES + ["elsewhere"])
        if c in bounds and counts["ldexpf"] > bounds[c]:
            failed.append(f"{c}: ldexpf executed {counts['ldexpf']} "
                          f"instructions, more than its bound {bounds[c]}")
            line += "  FAIL"
        print(line)
    for f in failed:
        print("FAIL: " + f)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
