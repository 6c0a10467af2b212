"""Reading ELF files, with pyelftools (which kit/elf alone imports): a
file as the ELF objects it holds, alone or as the members of an ar archive;
an ELF file from its bytes or an open stream; its relocation sections,
symbol tables and dynamic sections; the ULEB128 numbers of the sections
pyelftools leaves undecoded.  A file that cannot be read as what it should
be raises Problem, whose text is one line naming the file and the fault."""

import io
import struct

from elftools.common.exceptions import ELFError
from elftools.construct.core import ConstructError
from elftools.elf.dynamic import DynamicSection
from elftools.elf.elffile import ELFFile
from elftools.elf.relocation import RelocationSection
from elftools.elf.sections import SymbolTableSection


class Problem(Exception):
    pass


def ar_members(data, path):
    """(name, bytes) of each member of an ar archive, symbol tables left out."""
    if data.startswith(b"!<thin>\n"):
        raise Problem(f"{path}: a thin archive, which holds no objects itself")
    members, long_names, at = [], b"", 8
    while at < len(data):
        header = data[at:at + 60]
        name = header[:16].decode("ascii", "replace").rstrip()
        if len(header) < 60 or header[58:60] != b"`\n":
            raise Problem(f"{path}: cut short or malformed: no whole member "
                          f"header at byte {at}")
        try:
            size = int(header[48:58].decode("ascii").strip())
        except ValueError:
            raise Problem(f"{path}: malformed: member {name} at byte {at} has "
                          "no size") from None
        body = data[at + 60:at + 60 + size]
        if len(body) < size:
            raise Problem(f"{path}: cut short: {len(data)} bytes, member "
                          f"{name} ends at byte {at + 60 + size}")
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


def is_archive(data):
    return data.startswith(b"!<arch>\n") or data.startswith(b"!<thin>\n")


def read_file(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError as error:
        raise Problem(f"{path}: cannot be read ({error.strerror})")


def objects_of(path):
    """(label, bytes) of each object in the file at path."""
    data = read_file(path)
    if is_archive(data):
        members = ar_members(data, path)
        if not members:
            raise Problem(f"{path}: an archive with no members")
        return [(f"{path}({name})", body) for name, body in members]
    if not data.startswith(b"\x7fELF"):
        raise Problem(f"{path}: neither an ELF object nor an ar archive")
    return [(path, data)]


# What pyelftools raises, beside ELFError, on a file whose parts it reads
# past the end or finds malformed.
MALFORMED = (ELFError, ConstructError, ValueError, IndexError, KeyError,
             struct.error, UnicodeDecodeError, AttributeError, TypeError)


def elf_of(data, what):
    """The ELF file of data, read whole: its header, its program and
    section headers and every section's bytes within the file, its symbols
    and relocations decoded; else Problem, one line naming what and the
    fault (a file cut short, say)."""
    size = 52 if data[4:5] == b"\x01" else 64
    if data.startswith(b"\x7fELF") and len(data) < size:
        raise Problem(f"{what}: cut short: {len(data)} bytes, less than its "
                      f"ELF header's {size}")
    try:
        elf = ELFFile(io.BytesIO(data))
    except MALFORMED as error:
        raise Problem(f"{what}: not an ELF file ({error})")
    try:
        header = elf.header
        for table, offset, count, entry in (
                ("section headers", header["e_shoff"], header["e_shnum"],
                 header["e_shentsize"]),
                ("program headers", header["e_phoff"], header["e_phnum"],
                 header["e_phentsize"])):
            if count and offset + count * entry > len(data):
                raise Problem(f"{what}: cut short: {len(data)} bytes, its "
                              f"{table} end at byte {offset + count * entry}")
        for section in elf.iter_sections():
            end = section["sh_offset"] + section["sh_size"]
            if section["sh_type"] != "SHT_NOBITS" and end > len(data):
                raise Problem(f"{what}: cut short: {len(data)} bytes, section "
                              f"{section.name or section['sh_name']} ends at "
                              f"byte {end}")
        for section in elf.iter_sections():
            if isinstance(section, SymbolTableSection):
                for _ in section.iter_symbols():
                    pass
            elif isinstance(section, RelocationSection):
                for _ in section.iter_relocations():
                    pass
    except MALFORMED as error:
        raise Problem(f"{what}: a malformed ELF file ({type(error).__name__}: "
                      f"{error})") from None
    return elf


def byte_order(elf):
    return "little-endian" if elf.little_endian else "big-endian"


def describe(elf):
    return f"{elf['e_machine']} ({elf.elfclass}-bit, {byte_order(elf)})"


def elf_file(stream):
    """The ELF file in an open binary stream, read whole (elf_of): one that
    is no ELF file, is cut short or is malformed raises Problem, one line
    naming the file and the fault."""
    return elf_of(stream.read(), getattr(stream, "name", "the file"))


def relocation_sections(elf):
    """The sections of relocations (SHT_REL, SHT_RELA), in file order."""
    return [s for s in elf.iter_sections() if isinstance(s, RelocationSection)]


def symbol_tables(elf):
    """The symbol tables (SHT_SYMTAB, SHT_DYNSYM), in file order."""
    return [s for s in elf.iter_sections() if isinstance(s, SymbolTableSection)]


def is_symbol_table(section):
    """Whether a section (or None) is a symbol table."""
    return isinstance(section, SymbolTableSection)


def dynamic_sections(elf):
    """The dynamic sections (SHT_DYNAMIC), in file order."""
    return [s for s in elf.iter_sections() if isinstance(s, DynamicSection)]


def uleb128(data, pos):
    value = shift = 0
    while True:
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, pos
