#!/usr/bin/env python3
"""check_image.py SCRIPT IMAGE OBJECT... [-- IMAGE OBJECT...]...: checks
that each board image, read through kit/elf, holds nothing but the objects
it was linked from and the symbols its linker script SCRIPT defines: a 32-bit big-endian PowerPC executable with no program
interpreter (PT_INTERP) and no dynamic section, no symbol left undefined,
every undefined symbol of its objects defined by one of them, and every
function and data object in it defined by one of them, so that no member of
a library, the C library's or any other, came in.

Prints one line per property, "ok" or "FAIL", and exits 1 if any failed."""

import os
import re
import sys

from elf.abis import ABIS
from elf.files import Problem, elf_file, symbol_tables
from elf.report import Report, check_file_kind

CODE_AND_DATA = ("STT_FUNC", "STT_OBJECT", "STT_TLS")
# What the linker itself defines for the 32-bit PowerPC ABI: the bases of
# the small-data areas, present once an image has .sdata or .sbss.
LINKER_DEFINED = {"_SDA_BASE_", "_SDA2_BASE_"}


def symbols(elf):
    for section in symbol_tables(elf):
        yield from (s for s in section.iter_symbols() if s.name)


def defined(symbol):
    return symbol["st_shndx"] != "SHN_UNDEF"


def script_symbols(path):
    """The symbols a linker script assigns ("name = ...;")."""
    with open(path) as script:
        return set(re.findall(r"^\s*([A-Za-z_]\w*)\s*=", script.read(), re.M))


def check_image(image, objects, script, report):
    name = os.path.basename(image)
    provided, needed = set(script) | LINKER_DEFINED, {}
    for path in objects:
        with open(path, "rb") as stream:
            for s in symbols(elf_file(stream)):
                if defined(s):
                    provided.add(s.name)
                else:
                    needed.setdefault(s.name, os.path.basename(path))
    with open(image, "rb") as stream:
        elf = elf_file(stream)
        check_file_kind(elf, ABIS["ppc32"], "ET_EXEC", report)
        kinds = [seg["p_type"] for seg in elf.iter_segments()]
        report.check("PT_INTERP" not in kinds, f"{name}: no program interpreter")
        report.check("PT_DYNAMIC" not in kinds and
                     elf.get_section_by_name(".dynamic") is None,
                     f"{name}: no dynamic section")
        image_symbols = list(symbols(elf))
    undefined = sorted(s.name for s in image_symbols if not defined(s))
    report.check(not undefined, f"{name}: no undefined symbol",
                 ", ".join(undefined))
    unmet = sorted(f"{s} (of {o})" for s, o in needed.items()
                   if s not in provided)
    report.check(not unmet, f"{name}: every symbol its objects need is "
                 "defined by one of them", ", ".join(unmet))
    foreign = sorted({s.name for s in image_symbols
                      if defined(s) and s["st_info"]["type"] in CODE_AND_DATA
                      and s.name not in provided})
    report.check(not foreign, f"{name}: every function and data object "
                 "comes from its objects", ", ".join(foreign))


def main(argv):
    groups, group = [], []
    for arg in argv[2:] + ["--"]:
        if arg == "--":
            if len(group) < 2:
                print(f"usage: {argv[0]} SCRIPT IMAGE OBJECT... "
                      "[-- IMAGE OBJECT...]...", file=sys.stderr)
                return 2
            groups.append(group)
            group = []
        else:
            group.append(arg)
    script = script_symbols(argv[1])
    report = Report()
    for image, *objects in groups:
        check_image(image, objects, script, report)
    report.finish()
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (OSError, Problem) as error:
        # A file that cannot be read, or is no ELF file: one line, not a
        # traceback.
        print(f"check_image: {error}", file=sys.stderr)
        sys.exit(2)
