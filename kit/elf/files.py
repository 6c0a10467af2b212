"""Reading ELF files, with pyelftools (which kit/elf alone imports): a
file as the ELF objects it holds, alone or as the members of an ar archive;
an ELF file from its bytes or an open stream; its relocation sections,
symbol tables and dynamic sections; the ULEB128 numbers of the sections
pyelftools leaves undecoded.  A file that cannot be read as what it should
be raises Problem, whose text is one line naming the file and the fault."""

import io

from elftools.common.exceptions import ELFError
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


def elf_of(data, what):
    try:
        return ELFFile(io.BytesIO(data))
    except ELFError as error:
        raise Problem(f"{what}: not an ELF file ({error})")


def byte_order(elf):
    return "little-endian" if elf.little_endian else "big-endian"


def describe(elf):
    return f"{elf['e_machine']} ({elf.elfclass}-bit, {byte_order(elf)})"


def elf_file(stream):
    """The ELF file in an open binary stream, read as it is needed."""
    return ELFFile(stream)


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
