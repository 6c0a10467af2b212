#!/usr/bin/env python3
"""check_proof.py OBJECT: proves, by symbolic execution of its machine code
with z3 (kit/ppc32/proof.py), that a 32-bit PowerPC module's ldexpf keeps
the routine's contract for every binary32 x, every 32-bit n and every r
that _scalbnf may return.  Prints a line per property, "ok" or "FAIL" with
a counterexample (x, n, r, the FPSCR on entry and the path), a "cannot
prove" line for each instruction the proof could not follow, and a verdict:

  proof holds: ...       exit 0
  proof fails: ...       exit 1 (a property has a counterexample)
  cannot prove: ...      exit 1 (nothing failed, but not everything was followed)

A file that cannot be read as a PowerPC object gets one FAIL line naming it,
and exit status 1."""

import sys
import time

import z3

from elf.code_identity import code_identity
from elf.files import Problem, elf_of, read_file
from ppc32 import proof
from ppc32.decoder import Module


def sections(elf):
    found = []
    for s in elf.iter_sections():
        flags = s["sh_flags"]
        found.append((s.name, bool(flags & 0x2), bool(flags & 0x1), s["sh_size"]))
    return found


def main(argv):
    if len(argv) != 2:
        print(f"usage: {argv[0]} OBJECT", file=sys.stderr)
        return 2
    path = argv[1]
    try:
        data = read_file(path)
        if not data:
            raise Problem(f"{path}: empty, not an ELF object")
        if not data.startswith(b"\x7fELF"):
            raise Problem(f"{path}: not an ELF object")
        elf = elf_of(data, path)
        if elf["e_machine"] != "EM_PPC" or elf.little_endian or elf.elfclass != 32:
            raise Problem(f"{path}: not a 32-bit big-endian PowerPC object "
                          f"({elf['e_machine']})")
        layout_sections = sections(elf)
        identity = code_identity(elf)
        module = Module(path)
    except Problem as problem:
        print(f"FAIL: {problem}")
        return 1
    except Exception as error:  # a cut or malformed file, as pyelftools finds it
        print(f"FAIL: {path}: cannot be read as an object module ({error})")
        return 1
    name = f"ldexpf of {path} (sha256 {proof.sha256_of(path)}, code {identity})"
    start = time.monotonic()
    try:
        verdict, _ = proof.prove(module, layout_sections)
    except proof.Refused as why:
        print(f"cannot prove: {path} (sha256 {proof.sha256_of(path)}): {why}")
        return 1
    except (ArithmeticError, LookupError, TypeError, ValueError, z3.Z3Exception) as error:
        # Bytes the proof did not expect (a relocation past its section's
        # end, a word at no instruction's place): no verdict, said so.
        print(f"cannot prove: {path} (sha256 {proof.sha256_of(path)}): the proof "
              f"stopped on what it did not expect ({type(error).__name__}: {error})")
        return 1
    seconds = time.monotonic() - start
    failed = {f.prop: f for f in verdict.findings}
    for prop, text in proof.PROPERTIES:
        if prop in failed:
            print(f"FAIL: {text}: {failed[prop].text}")
        else:
            print(f"ok: {text}" + ("" if not verdict.cannot else " (on the paths followed)"))
    for line in verdict.cannot:
        print(f"cannot prove: {line}")
    if verdict.findings:
        print(f"proof fails: {len(verdict.findings)} of {len(proof.PROPERTIES)} properties "
              f"with a counterexample, {name}")
        return 1
    if verdict.cannot:
        print(f"cannot prove: {len(verdict.cannot)} path(s) not followed, {name}")
        return 1
    print(f"proof holds: every x, n and r, {verdict.paths} path(s), {name}, "
          f"in {seconds:.1f} s")
    return 0


def run(argv):
    """main, with standard output that cannot be written (a full disk, a
    closed pipe) a failure of its own, said on standard error."""
    try:
        status = main(argv)
        sys.stdout.flush()
    except OSError as error:
        try:
            sys.stdout = None
        finally:
            print(f"FAIL: {argv[0]}: cannot write the verdict ({error.strerror})",
                  file=sys.stderr)
        return 1
    return status


if __name__ == "__main__":
    sys.exit(run(sys.argv))
