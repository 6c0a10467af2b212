#!/usr/bin/env python3
"""check_given_module.py REFERENCE OUTDIR MODULE: checks the object module
given in place of the one built from math/ (LDEXPF_MODULE) before anything
is built with it, and prints two lines: the object to link (MODULE, or a
link to it under OUTDIR named *.o when its name does not end in .o) and
its sha256.

MODULE must be one relocatable ELF object, not an archive, for the machine,
word size and byte order of REFERENCE (an object the build's compiler
made) and on PowerPC of its float ABI; without absolute relocations in its
code, since the shared library links it; and it must define ldexpf, a
function with C linkage.  Everything else the routine's contract asks of it
is checked by the test suite, which names the module and its sha256 too.
On the first problem it prints one line naming the file and the problem to
standard error and exits 1."""

import hashlib
import os
import shutil
import sys

from elf_files import (FUNCTION_TYPES, Problem, check_like_reference, elf_of,
                       global_definitions, is_archive, objects_of, read_file)

ENTRY, MANGLED = "ldexpf", "_Z6ldexpffi"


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
