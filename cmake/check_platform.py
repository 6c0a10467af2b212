#!/usr/bin/env python3
"""check_platform.py [--position-independent] REFERENCE OUTDIR FILE...:
checks the files given as the platform layer (LDEXPF_PLATFORM) before
anything is built with them, and prints the objects to link, one a line.

Each FILE must be a relocatable ELF object, or an ar archive of them, for
the machine the build targets: the same machine, word size and byte order
as REFERENCE (an object the build's compiler made), and on PowerPC the same
float ABI (kit/elf/given.py).  With --position-independent (the build makes a
shared library of them) no object may have an absolute relocation in its
code.  Together they must define _scalbnf and __errno, functions with C
linkage, once each; a definition under the C++ name alone is named as such.
An archive's members are written to OUTDIR, so that the libraries can
bundle them like the objects given.  On the first problem it prints one
line naming the file and the problem to standard error and exits 1."""

import os
import shutil
import sys

from elf.files import Problem, elf_of, objects_of
from elf.given import FUNCTION_TYPES, check_like_reference, global_definitions

WANTED = {"_scalbnf": "_Z8_scalbnffi", "__errno": "_Z7__errnov"}


def main(argv):
    position_independent = len(argv) > 1 and argv[1] == "--position-independent"
    if position_independent:
        argv = argv[:1] + argv[2:]
    if len(argv) < 4:
        print(f"usage: {argv[0]} [--position-independent] REFERENCE OUTDIR FILE...",
              file=sys.stderr)
        return 2
    reference_path, outdir, given = argv[1], argv[2], argv[3:]
    try:
        reference = elf_of(objects_of(reference_path)[0][1], reference_path)
        defined = {name: [] for name in WANTED}
        mangled = {name: [] for name in WANTED}
        linked = []
        # OUTDIR holds what this run writes, and nothing else.
        shutil.rmtree(outdir, ignore_errors=True)
        os.makedirs(outdir)
        for index, path in enumerate(given):
            for position, (label, data) in enumerate(objects_of(path)):
                elf = elf_of(data, label)
                check_like_reference(elf, label, reference, position_independent)
                for symbol, kind in global_definitions(elf):
                    for name, cxx in WANTED.items():
                        if symbol == name:
                            if kind not in FUNCTION_TYPES:
                                raise Problem(f"{label}: {name} is not a function ({kind})")
                            defined[name].append(label)
                        elif symbol == cxx:
                            mangled[name].append(label)
                if label == path:
                    linked.append(path if path.endswith(".o") else
                                  link_as_object(path, outdir, index))
                else:
                    member = label[len(path) + 1:-1]
                    linked.append(write_member(data, member, outdir,
                                               f"{index}_{position}"))
        for name, places in defined.items():
            if len(places) > 1:
                raise Problem(f"{name} is defined more than once: {', '.join(places)}")
            if not places:
                hint = (f"; {', '.join(mangled[name])} defines it with C++ "
                        f"linkage ({WANTED[name]}): declare it extern \"C\""
                        if mangled[name] else "")
                raise Problem(f"no file given defines {name}: given "
                              f"{' '.join(given)}{hint}")
    except Problem as problem:
        print(problem, file=sys.stderr)
        return 1
    print("\n".join(linked))
    return 0


def write_member(data, member, outdir, prefix):
    """An archive member as an object file of its own, named *.o."""
    base = os.path.basename(member) or "member"
    target = os.path.join(outdir, f"{prefix}_{base}")
    if not target.endswith(".o"):
        target += ".o"
    with open(target, "wb") as f:
        f.write(data)
    return target


def link_as_object(path, outdir, index):
    """An object whose name does not end in .o, under a name that does, so
    that the build links it as an object."""
    target = os.path.join(outdir, f"{index}_{os.path.basename(path)}.o")
    if os.path.lexists(target):
        os.remove(target)
    os.symlink(path, target)
    return target


if __name__ == "__main__":
    sys.exit(main(sys.argv))
