#!/usr/bin/env python3
"""check_given_module.py REFERENCE OUTDIR MODULE: checks the object module
given in place of the one built from math/ (LDEXPF_MODULE) before anything
is built with it, and prints two lines: the object to link (MODULE, or a
link to it under OUTDIR named *.o when its name does not end in .o) and
its sha256.

MODULE must be one relocatable ELF object, not an archive, for the machine,
word size and byte order of REFERENCE (an object the build's compiler
made) and on PowerPC of its float ABI; without absolute relocations in its
code, since the shared library links it; it must define ldexpf, a
function with C linkage; and it must need from outside exactly the two
routines of the platform layer, _scalbnf and __errno (and what the ABI's
code model refers to, which the linker resolves itself).  Any other symbol
it needs would be bound by the link to whatever defines it: a routine of
the C library (its public scalbnf, say) would run in the routine's place
in every test program, and a routine of no library linked (libgcc's
out-of-line register saves) would stop the build halfway.  Everything else
the routine's contract asks of it is checked by the test suite, which
names the module and its sha256 too.
On the first problem it prints one line naming the file and the problem to
standard error and exits 1."""

import hashlib
import os
import shutil
import sys

from elf.files import Problem, elf_of, is_archive, objects_of, read_file
from elf.given import (FUNCTION_TYPES, check_like_reference,
                       global_definitions, undefined_symbols)

ENTRY, MANGLED = "ldexpf", "_Z6ldexpffi"
CALLEES = ("_scalbnf", "__errno")
# Symbols a position-independent code model refers to and the linker
# defines: ELFv2's TOC base, MIPS o32's distance to the GOT pointer.
CODE_MODEL = {"EM_PPC64": (".TOC.",), "EM_MIPS": ("_gp_disp",)}
# What a needed symbol most likely is, and what to do about it, by name.
KNOWN = {
    "scalbnf": "the C library's public scaling routine: call _scalbnf, the "
               "platform's",
    "__errno_location": "the C library's own errno accessor: reach errno "
                        "through __errno, the platform's",
    "_Z8_scalbnffi": "_scalbnf with C++ linkage: declare it extern \"C\"",
    "_Z7__errnov": "__errno with C++ linkage: declare it extern \"C\"",
}
# libgcc's out-of-line saves and restores of callee-saved registers, which
# GCC's -Os calls on 32-bit PowerPC for values kept live across the call
# to _scalbnf; the two options keep none live there.
SAVE_RESTORE = ("_savefpr_", "_restfpr_", "_savegpr_", "_restgpr_")
SAVE_RESTORE_HINT = ("libgcc's out-of-line register saves and restores, which "
                     "GCC's -Os calls: build it with -fno-gcse "
                     "-fno-cse-follow-jumps too")


def check_needs(elf, path):
    """Refuses a module that needs from outside anything but the callees,
    or not both of them, naming each symbol."""
    needed = undefined_symbols(elf) - set(CODE_MODEL.get(elf["e_machine"], ()))
    extra = sorted(needed - set(CALLEES))
    missing = [c for c in CALLEES if c not in needed]
    if not extra and not missing:
        return
    parts = []
    if extra:
        saves = [s for s in extra if s.startswith(SAVE_RESTORE)]
        named = [f"{s} ({KNOWN[s]})" if s in KNOWN else s
                 for s in extra if s not in saves]
        if saves:
            named.append(f"{', '.join(saves)} ({SAVE_RESTORE_HINT})")
        parts.append("needs symbols beyond _scalbnf and __errno, which the "
                     "link would take from another library or not find: "
                     + ", ".join(named))
    if missing:
        parts.append("does not call " + " or ".join(missing))
    raise Problem(f"{path}: " + "; and ".join(parts))


def check(reference_path, path):
    reference = elf_of(objects_of(reference_path)[0][1], reference_path)
    data = read_file(path)
    if is_archive(data):
        raise Problem(f"{path}: an archive, not an object module: give the "
                      "object itself (ar x extracts it)")
    if not data.startswith(b"\x7fELF"):
        raise Problem(f"{path}: not an ELF file: give the object module (.o)")
    elf = elf_of(data, path)
    check_like_reference(elf, path, reference, position_independent=True)
    definitions = dict(global_definitions(elf))
    if ENTRY not in definitions:
        hint = (f"; it defines {MANGLED}, ldexpf with C++ linkage: declare it "
                "extern \"C\"" if MANGLED in definitions else "")
        raise Problem(f"{path}: does not define {ENTRY}{hint}")
    if definitions[ENTRY] not in FUNCTION_TYPES:
        raise Problem(f"{path}: {ENTRY} is not a function ({definitions[ENTRY]})")
    check_needs(elf, path)
    return hashlib.sha256(data).hexdigest()


def main(argv):
    if len(argv) != 4:
        print(f"usage: {argv[0]} REFERENCE OUTDIR MODULE", file=sys.stderr)
        return 2
    reference, outdir, path = argv[1:4]
    try:
        digest = check(reference, path)
    except Problem as problem:
        print(problem, file=sys.stderr)
        return 1
    linked = path
    if not path.endswith(".o"):
        # The build links a file as an object by its name.
        shutil.rmtree(outdir, ignore_errors=True)
        os.makedirs(outdir)
        linked = os.path.join(outdir, os.path.basename(path) + ".o")
        os.symlink(path, linked)
    print(linked)
    print(digest)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
