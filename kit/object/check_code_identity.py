#!/usr/bin/env python3
"""check_code_identity.py MODULE OWN_IDENT WITH_COMMENT RELOCATED SYMBOL
DEBUG STRIP: the code identity (kit/elf/code_identity.py) on a table of
pairs and refusals.  MODULE is the module built here; OWN_IDENT the same
source with another identification line, of another length; WITH_COMMENT
the same with the compiler's banner in .comment (no -fno-ident); DEBUG the
same built with -g, also stripped here with STRIP (-g, --strip-unneeded);
RELOCATED and SYMBOL are assembled fixtures whose .ident a relocation
refers to, and in which a symbol is defined.  Copies of MODULE with one
byte of .text or of its constants flipped, its first relocation of another
type, another floating-point ABI attribute, an executable-stack note, and
with .ident marked allocated, are made here.  Prints one line per case and
exits 1 if any case fails."""

import hashlib
import os
import struct
import subprocess
import sys
import tempfile

from elf import code_identity as elf_identity
from elf import files as elf_files


def identity(data):
    return elf_identity.code_identity(elf_files.elf_of(data, "object"))


def flipped(data, pick):
    """data with the first byte of the first section pick(section) accepts
    inverted."""
    elf = elf_files.elf_of(data, "object")
    section = next(s for s in elf.iter_sections() if pick(s))
    at = section["sh_offset"]
    return data[:at] + bytes([data[at] ^ 0xFF]) + data[at + 1:]


def flagged(data, name, flag):
    """data with flag set in the flags of section name; None without the
    section."""
    elf = elf_files.elf_of(data, "object")
    index = next((i for i, s in enumerate(elf.iter_sections())
                  if s.name == name), None)
    if index is None:
        return None
    header = elf["e_shoff"] + index * elf["e_shentsize"] + 8  # sh_flags
    form = ("<" if elf.little_endian else ">") + ("I" if elf.elfclass == 32 else "Q")
    (flags,) = struct.unpack_from(form, data, header)
    patched = bytearray(data)
    struct.pack_into(form, patched, header, flags | flag)
    return bytes(patched)


def stripped(data, strip, how):
    """data run through `strip how`."""
    with tempfile.TemporaryDirectory() as work:
        given, out = os.path.join(work, "given.o"), os.path.join(work, "out.o")
        with open(given, "wb") as f:
            f.write(data)
        subprocess.run([strip, how, given, "-o", out], check=True)
        with open(out, "rb") as f:
            return f.read()


def other_float_abi(data):
    """data with the last byte of .gnu.attributes (the value of the
    floating-point ABI tag, the last one written) changed; None without
    the section."""
    section = elf_files.elf_of(data, "object").get_section_by_name(
        ".gnu.attributes")
    if section is None:
        return None
    at = section["sh_offset"] + section["sh_size"] - 1
    return data[:at] + bytes([data[at] ^ 0x01]) + data[at + 1:]


def other_relocation(data):
    """data with the type of its first relocation changed."""
    elf = elf_files.elf_of(data, "object")
    section = next(s for s in elf.iter_sections()
                   if s["sh_type"] in ("SHT_REL", "SHT_RELA") and s["sh_size"])
    # r_info's type: its low byte (ELF32) or the low byte of its low word.
    width = 4 if elf.elfclass == 32 else 8
    at = section["sh_offset"] + width + (0 if elf.little_endian else width - 1)
    return data[:at] + bytes([data[at] ^ 0x01]) + data[at + 1:]


def is_code(section):
    return section["sh_flags"] & 0x4 and section["sh_size"] > 0


def is_constants(section):
    return (section.name.startswith(".rodata") and section["sh_size"] > 0)


def main(argv):
    if len(argv) != 8:
        print(__doc__.splitlines()[0], file=sys.stderr)
        return 2
    module, own_ident, with_comment, relocated, symbol, debug = (
        open(path, "rb").read() for path in argv[1:7])
    strip = argv[7]
    same = [("another identification line, of another length", own_ident),
            ("the compiler's banner in .comment", with_comment),
            ("built with -g", debug),
            ("built with -g, then strip -g", stripped(debug, strip, "-g")),
            ("built with -g, then strip --strip-unneeded",
             stripped(debug, strip, "--strip-unneeded")),
            ("strip --strip-unneeded", stripped(module, strip, "--strip-unneeded"))]
    differ = [("one byte of the code flipped", flipped(module, is_code)),
              ("one byte of the constants flipped", flipped(module, is_constants)),
              ("its first relocation of another type", other_relocation(module))]
    # SHF_EXECINSTR on .note.GNU-stack: a stack the linker makes executable.
    for what, variant in (("an executable-stack note",
                           flagged(module, ".note.GNU-stack", 0x4)),
                          ("another floating-point ABI attribute",
                           other_float_abi(module))):
        if variant is not None:
            differ.append((what, variant))
    refused = [(".ident allocated", flagged(module, ".ident", 0x2),
                ".ident is allocated (SHF_ALLOC)"),
               ("a relocation refers to .ident", relocated,
                "refers to .ident"),
               ("a symbol defined in .ident", symbol,
                "is defined in .ident")]
    failures = 0
    ours = identity(module)
    print(f"module: code {ours}")

    def report(ok, text):
        nonlocal failures
        failures += not ok
        print(("ok: " if ok else "FAIL: ") + text)

    for what, other in same:
        files_differ = hashlib.sha256(other).digest() != hashlib.sha256(module).digest()
        report(files_differ and identity(other) == ours,
               f"{what}: another file, the same code identity"
               + ("" if files_differ else " (but the files are the same)"))
    for what, other in differ:
        report(identity(other) != ours, f"{what}: another code identity")
    for what, other, reason in refused:
        try:
            got = identity(other)
            report(False, f"{what}: refused (got code {got})")
        except elf_files.Problem as problem:
            report(reason in str(problem), f"{what}: refused: {problem}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
