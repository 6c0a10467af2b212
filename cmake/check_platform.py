#!/usr/bin/env python3
"""check_platform.py REFERENCE OUTDIR FILE...: checks the files given as the
platform layer (LDEXPF_PLATFORM) before anything is built with them, and
prints the objects to link, one a line.

Each FILE must be a relocatable ELF object, or an ar archive of them, for
the machine the build targets: the same machine, word size and byte order
as REFERENCE (an object or archive the build's compiler made).  Together
they must define _scalbnf and __errno, functions with C linkage, once each.
An archive's members are written to OUTDIR, so that the libraries can
bundle them like the objects given.  Read with pyelftools.  On the first
problem it prints one line naming the file and the problem to standard
error and exits 1."""

import io
import os
import shutil
import sys

from elftools.common.exceptions import ELFError
from elftools.elf.elffile import ELFFile
from elftools.elf.sections import SymbolTableSection

WANTED = {"_scalbnf": "_Z8_scalbnffi", "__errno": "_Z7__errnov"}


class Problem(Exception):
    pass


def ar_members(data, path):
    """(name, bytes) of each member of an ar archive, symbol tables left out."""
    if data.startswith(b"!<thin>\n"):
        raise Problem(f"{path}: a thin archive, which holds no objects itself")
    members, long_names, at = [], b"", 8
    while at + 60 <= len(data):
        header = data[at:at + 60]
        name = header[:16].decode("ascii", "replace").rstrip()
        size = int(header[48:58].decode("ascii").strip())
        body = data[at + 60:at + 60 + size]
        at += 60 + size + (size & 1)
        if name in ("/", "/SYM64/", "__.SYMDEF", "__.SYMDEF SORTED"):
            continue
        if name == "//":
            long_names = body
            continue
        if name.startswith("/") and name[1:].isdigit():
            start = int(name[1:])
            name = long_names[start:long_names.index(b"/\n", start)].decode()
        members.append((name.rstrip("/"), body))
    return members


def elf_of(data, what):
    try:
        return ELFFile(io.BytesIO(data))
    except ELFError as error:
        raise Problem(f"{what}: not an ELF file ({error})")


def machine(elf):
    return (elf["e_machine"], elf.elfclass,
            "little-endian" if elf.little_endian else "big-endian")


def describe(m):
    return f"{m[0]} ({m[1]}-bit, {m[2]})"


def objects_of(path):
    """(label, bytes) of each object in the file at path."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as error:
        raise Problem(f"{path}: cannot be read ({error.strerror})")
    if data.startswith(b"!<arch>\n") or data.startswith(b"!<thin>\n"):
        members = ar_members(data, path)
        if not members:
            raise Problem(f"{path}: an archive with no members")
        return [(f"{path}({name})", body) for name, body in members]
    if not data.startswith(b"\x7fELF"):
        raise Problem(f"{path}: neither an ELF object nor an ar archive")
    return [(path, data)]


def main(argv):
    if len(argv) < 4:
        print(f"usage: {argv[0]} REFERENCE OUTDIR FILE...", file=sys.stderr)
        return 2
    reference, outdir, given = argv[1], argv[2], argv[3:]
    try:
        want = machine(elf_of(objects_of(reference)[0][1], reference))
        defined = {name: [] for name in WANTED}
        mangled = {name: [] for name in WANTED}
        linked = []
        # OUTDIR holds what this run writes, and nothing else.
        shutil.rmtree(outdir, ignore_errors=True)
        os.makedirs(outdir)
        for index, path in enumerate(given):
            for position, (label, data) in enumerate(objects_of(path)):
                elf = elf_of(data, label)
                if elf["e_type"] != "ET_REL":
                    raise Problem(f"{label}: an ELF file of type {elf['e_type']}, "
                                  "not a relocatable object (ET_REL)")
                got = machine(elf)
                if got != want:
                    raise Problem(f"{label}: an object for {describe(got)}, but "
                                  f"this build is for {describe(want)}")
                for section in elf.iter_sections():
                    if not isinstance(section, SymbolTableSection):
                        continue
                    for sym in section.iter_symbols():
                        if (sym["st_shndx"] == "SHN_UNDEF"
                                or sym["st_info"]["bind"] not in ("STB_GLOBAL", "STB_WEAK")):
                            continue
                        for name, cxx in WANTED.items():
                            if sym.name == name:
                                if sym["st_info"]["type"] not in ("STT_FUNC", "STT_GNU_IFUNC"):
                                    raise Problem(f"{label}: {name} is not a function "
                                                  f"({sym['st_info']['type']})")
                                defined[name].append(label)
                            elif sym.name == cxx:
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
