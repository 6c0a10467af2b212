"""The code identity of an ELF object: the sha256 of what its code is,
whatever its identification line says (code_identity)."""

import struct

from elftools.elf.relocation import RelocationSection
from elftools.elf.sections import SymbolTableSection

from elf.files import Problem


# The sections that identify an object without being part of its code: the
# version-control identification line (.ident) and a compiler's banner
# (.comment).
IDENTIFICATION_SECTIONS = (".ident", ".comment")

_SHF_ALLOC = 0x2
_SHT_LLVM_ADDRSIG = 0x6FFF4C03


def _special_index(shndx):
    return isinstance(shndx, str) or shndx >= 0xFF00


def _refuse_dependents(elf, left_out, skipped, link_exempt, may_stay):
    """Raises Problem if a section outside skipped depends on one in
    left_out: links to it (unless its type is in link_exempt), patches it
    with relocations, has a relocation that refers to a symbol in it, or
    defines a symbol in it that may_stay(symbol) does not allow."""
    for index, section in enumerate(elf.iter_sections()):
        if index in skipped:
            continue
        if (section["sh_link"] in left_out
                and section["sh_type"] not in link_exempt):
            raise Problem(f"{section.name} links to "
                          f"{elf.get_section(section['sh_link']).name}")
        if isinstance(section, RelocationSection):
            patched = section["sh_info"]
            if patched in left_out:
                raise Problem(f"{section.name} patches "
                              f"{elf.get_section(patched).name}: relocations "
                              "refer to it")
            symtab = elf.get_section(section["sh_link"])
            for r in section.iter_relocations():
                sym = symtab.get_symbol(r["r_info_sym"])
                if sym["st_shndx"] in left_out:
                    raise Problem(
                        f"a relocation in {section.name} at "
                        f"0x{r['r_offset']:x} refers to "
                        f"{elf.get_section(sym['st_shndx']).name}")
        if isinstance(section, SymbolTableSection):
            for sym in section.iter_symbols():
                if sym["st_shndx"] in left_out and not may_stay(sym):
                    raise Problem(
                        f"the symbol {sym.name!r} is defined in "
                        f"{elf.get_section(sym['st_shndx']).name}")


def _identification_indices(elf):
    """The indices of the identification sections that can be left out
    of the code identity.  Raises Problem for one that something else
    depends on: loaded with the code (SHF_ALLOC), patched by relocations,
    the place of a symbol other than its own section symbol, the target of
    a relocation, or linked to by another section."""
    found = {i for i, s in enumerate(elf.iter_sections())
             if s.name in IDENTIFICATION_SECTIONS}
    for i in sorted(found):
        section = elf.get_section(i)
        if section["sh_flags"] & _SHF_ALLOC:
            raise Problem(f"{section.name} is allocated (SHF_ALLOC): it is "
                          "loaded with the code, so it is part of the code")
    _refuse_dependents(
        elf, found, skipped=(),
        link_exempt=("SHT_REL", "SHT_RELA", "SHT_SYMTAB"),
        may_stay=lambda sym: sym["st_info"]["type"] == "STT_SECTION")
    return found


def _is_debug(section):
    """Debug information: neither loaded (not SHF_ALLOC) nor read by the
    linker to bind or place anything."""
    return (not section["sh_flags"] & _SHF_ALLOC
            and section.name.startswith((".debug", ".zdebug")))


def _debug_indices(elf):
    """The indices of the debug sections and of the relocations that patch
    them.  Raises Problem for one that the code depends on: linked to by a
    section that is kept, the place of a symbol anyone can link against,
    or the target of a relocation of the code."""
    debug = {i for i, s in enumerate(elf.iter_sections()) if _is_debug(s)}
    patches = {i for i, s in enumerate(elf.iter_sections())
               if isinstance(s, RelocationSection) and s["sh_info"] in debug}
    _refuse_dependents(
        elf, debug, skipped=debug | patches, link_exempt=(),
        may_stay=lambda sym: sym["st_info"]["bind"] == "STB_LOCAL")
    return debug | patches


def _referenced_symbols(elf, left_out):
    """(symbol table index, symbol number) of every symbol that a kept
    relocation or group refers to.  (Not the address-significance table's:
    code_identity does not hash its entries.)"""
    referenced = set()
    for index, section in enumerate(elf.iter_sections()):
        if index in left_out:
            continue
        link = section["sh_link"]
        if isinstance(section, RelocationSection):
            referenced.update((link, r["r_info_sym"])
                              for r in section.iter_relocations())
        elif section["sh_type"] == "SHT_GROUP":
            referenced.add((link, section["sh_info"]))
    return referenced


def _symbol_place(elf, shndx):
    return shndx if _special_index(shndx) else elf.get_section(shndx).name


def _symbol_fields(elf, sym):
    """A symbol as its name, kind, binding, visibility, value, size and
    the name of its section: nothing that shifts when a section is left
    out."""
    name = sym.name
    if sym["st_info"]["type"] == "STT_SECTION" and not name:
        name = _symbol_place(elf, sym["st_shndx"])
    return (name, sym["st_info"]["type"], sym["st_info"]["bind"],
            sym["st_other"]["visibility"], sym["st_value"], sym["st_size"],
            _symbol_place(elf, sym["st_shndx"]))



def code_identity(elf):
    """The sha256 of an object's code: what is loaded or linked.  Every
    allocated section and every other section the linker reads (the ABI
    attributes, the stack note, groups) by its name, type, flags,
    alignment, entry size and bytes; every relocation of them by place,
    type, addend and what it names; every symbol anyone can link against
    (global, weak, undefined) and every local one that something kept
    refers to, by what it is, in a canonical order; and the ELF header's
    own fields.  Left out: section indices and the string tables' layout;
    the identification sections (.ident, .comment); debug information
    (.debug_* and the relocations that patch it); file symbols and local
    symbols nothing refers to.  None of them is loaded, read by an
    instruction or bound by the linker, and they change with the
    identification line, with -g and with strip -g or --strip-unneeded.
    Raises Problem when a section cannot be left out because something
    kept depends on it (_identification_indices, _debug_indices)."""
    import hashlib

    left_out = _identification_indices(elf) | _debug_indices(elf)
    referenced = _referenced_symbols(elf, left_out)
    digest = hashlib.sha256()

    def feed(*fields):
        digest.update(repr(fields).encode() + b"\n")

    ident = elf.header["e_ident"]
    feed("header", ident["EI_CLASS"], ident["EI_DATA"], ident["EI_VERSION"],
         ident["EI_OSABI"], ident["EI_ABIVERSION"], elf["e_type"],
         elf["e_machine"], elf["e_version"], elf["e_entry"], elf["e_flags"])
    string_tables = {elf["e_shstrndx"]}
    for section in elf.iter_sections():
        if isinstance(section, SymbolTableSection):
            string_tables.add(section["sh_link"])
    for index, section in enumerate(elf.iter_sections()):
        if index == 0 or index in left_out or index in string_tables:
            continue
        kind = section["sh_type"]
        feed("section", section.name, kind, section["sh_flags"],
             section["sh_addralign"], section["sh_entsize"],
             section["sh_addr"])
        if isinstance(section, SymbolTableSection):
            kept = []
            for number, sym in enumerate(section.iter_symbols()):
                local = sym["st_info"]["bind"] == "STB_LOCAL"
                if number == 0 or (local and (index, number) not in referenced):
                    continue
                kept.append(repr(_symbol_fields(elf, sym)))
            # The table's order changes with what is left out around it.
            for fields in sorted(kept):
                feed("symbol", fields)
        elif isinstance(section, RelocationSection):
            symtab = elf.get_section(section["sh_link"])
            feed("patches", elf.get_section(section["sh_info"]).name)
            for r in section.iter_relocations():
                addend = r["r_addend"] if section.is_RELA() else None
                feed("relocation", r["r_offset"], r["r_info_type"], addend,
                     *_symbol_fields(elf, symtab.get_symbol(r["r_info_sym"])))
        elif kind == "SHT_GROUP" or kind == _SHT_LLVM_ADDRSIG:
            symtab = elf.get_section(section["sh_link"])
            if kind == "SHT_GROUP":
                word = "<I" if elf.little_endian else ">I"
                words = [w for (w,) in struct.iter_unpack(word, section.data())]
                feed("group", words[0], symtab.get_symbol(section["sh_info"]).name,
                     *(elf.get_section(w).name for w in words[1:]
                       if w not in left_out))
            else:
                # Clang's table of the symbols whose address is taken: a
                # hint that lets lld fold identical sections under
                # --icf=safe, and nothing else reads it; GNU ld discards
                # it (SHF_EXCLUDE).  strip and objcopy void it when they
                # rewrite the symbol table (sh_link 0, its entries naming
                # nothing, which lld then ignores).  Its entries change no
                # byte that is loaded and no symbol anyone binds to, so
                # only the table's presence is hashed.
                feed("address-significant")
        else:
            feed("bytes", section["sh_size"],
                 b"" if kind == "SHT_NOBITS" else section.data())
    return digest.hexdigest()
