"""What configure's checks of given files share (check_platform.py for
LDEXPF_PLATFORM, check_given_module.py for LDEXPF_MODULE): reading a file as
ELF objects or an ar archive of them, and the properties an object must
share with one the build's compiler makes (REFERENCE) before anything is
linked with it.  Read with pyelftools.  Each problem is a Problem whose text
is one line naming the file and the problem."""

import io
import struct

from elftools.common.exceptions import ELFError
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


# Tag_GNU_Power_ABI_FP (.gnu.attributes, tag 4): its two low bits say how
# floating-point values are passed.  GCC writes it for code that passes
# them; Clang writes none.
POWER_ABI_FP = {1: "hard float", 2: "soft float",
                3: "single-precision hard float"}


def _uleb128(data, pos):
    value = shift = 0
    while True:
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, pos


def gnu_attributes(elf):
    """The file-wide attributes of the "gnu" vendor in .gnu.attributes,
    {tag: value}: 'A', then per vendor a 4-byte length, the vendor's name
    and its subsections; Tag_File (1) holds tag/value pairs, ULEB128 numbers
    except for string tags (Tag_compatibility, 32, is a number and a string;
    above 32 the odd tags are strings)."""
    section = elf.get_section_by_name(".gnu.attributes")
    data = section.data() if section is not None else b""
    word = "<I" if elf.little_endian else ">I"
    attributes = {}
    if not data or data[0] != ord("A"):
        return attributes
    pos = 1
    while pos + 4 <= len(data):
        (length,) = struct.unpack_from(word, data, pos)
        end = pos + length
        name_end = data.index(b"\0", pos + 4)
        vendor = data[pos + 4:name_end]
        sub = name_end + 1
        while vendor == b"gnu" and sub < end:
            tag, after_tag = _uleb128(data, sub)
            (size,) = struct.unpack_from(word, data, after_tag)
            q, sub_end = after_tag + 4, sub + size
            while tag == 1 and q < sub_end:
                attr, q = _uleb128(data, q)
                if attr == 32 or (attr > 32 and attr % 2):
                    if attr == 32:
                        _, q = _uleb128(data, q)
                    text_end = data.index(b"\0", q)
                    attributes[attr] = data[q:text_end].decode()
                    q = text_end + 1
                else:
                    attributes[attr], q = _uleb128(data, q)
            sub = sub_end
        pos = end
    return attributes


def power_float_abi(elf):
    """The PowerPC float ABI an object declares (1, 2 or 3), or None."""
    if elf["e_machine"] not in ("EM_PPC", "EM_PPC64"):
        return None
    value = gnu_attributes(elf).get(4)
    return value & 0x3 if isinstance(value, int) and value & 0x3 else None


# Relocation types that put an absolute address into the place, by machine:
# in code, each is a word the loader must patch in a page that is mapped
# without write permission (a text relocation), or that the linker refuses
# in a shared library.  Numbers from each ABI's own document.
ABSOLUTE_RELOCATIONS = {
    "EM_PPC": {1: "R_PPC_ADDR32", 2: "R_PPC_ADDR24", 3: "R_PPC_ADDR16",
               4: "R_PPC_ADDR16_LO", 5: "R_PPC_ADDR16_HI",
               6: "R_PPC_ADDR16_HA", 7: "R_PPC_ADDR14",
               8: "R_PPC_ADDR14_BRTAKEN", 9: "R_PPC_ADDR14_BRNTAKEN",
               24: "R_PPC_UADDR32", 25: "R_PPC_UADDR16"},
    "EM_PPC64": {1: "R_PPC64_ADDR32", 2: "R_PPC64_ADDR24",
                 3: "R_PPC64_ADDR16", 4: "R_PPC64_ADDR16_LO",
                 5: "R_PPC64_ADDR16_HI", 6: "R_PPC64_ADDR16_HA",
                 38: "R_PPC64_ADDR64"},
    "EM_X86_64": {1: "R_X86_64_64", 10: "R_X86_64_32", 11: "R_X86_64_32S",
                  12: "R_X86_64_16", 14: "R_X86_64_8"},
    "EM_386": {1: "R_386_32"},
    "EM_AARCH64": {257: "R_AARCH64_ABS64", 258: "R_AARCH64_ABS32",
                   259: "R_AARCH64_ABS16", 263: "R_AARCH64_MOVW_UABS_G0",
                   265: "R_AARCH64_MOVW_UABS_G1",
                   267: "R_AARCH64_MOVW_UABS_G2",
                   269: "R_AARCH64_MOVW_UABS_G3"},
    "EM_ARM": {2: "R_ARM_ABS32", 43: "R_ARM_MOVW_ABS_NC",
               44: "R_ARM_MOVT_ABS", 47: "R_ARM_THM_MOVW_ABS_NC",
               48: "R_ARM_THM_MOVT_ABS"},
    "EM_S390": {1: "R_390_8", 2: "R_390_12", 3: "R_390_16", 4: "R_390_32",
                22: "R_390_64"},
    "EM_RISCV": {1: "R_RISCV_32", 2: "R_RISCV_64", 26: "R_RISCV_HI20",
                 27: "R_RISCV_LO12_I", 28: "R_RISCV_LO12_S"},
    # MIPS o32 PIC reaches its GOT pointer through HI16/LO16 against
    # _gp_disp, which the linker resolves to a distance; against anything
    # else they are absolute.
    "EM_MIPS": {2: "R_MIPS_32", 4: "R_MIPS_26", 5: "R_MIPS_HI16"},
}
PIC_TARGETS = {"EM_MIPS": ("_gp_disp",)}


def absolute_relocations_in_code(elf):
    """'<type> at <section>+0x<offset> (against <symbol>)' for every
    relocation of an absolute type in an executable section."""
    machine = elf["e_machine"]
    absolute = ABSOLUTE_RELOCATIONS.get(machine, {})
    exempt = PIC_TARGETS.get(machine, ())
    found = []
    for section in elf.iter_sections():
        if not isinstance(section, RelocationSection):
            continue
        patched = elf.get_section(section["sh_info"])
        if not patched["sh_flags"] & 0x4:  # SHF_EXECINSTR
            continue
        symtab = elf.get_section(section["sh_link"])
        for r in section.iter_relocations():
            kind = r["r_info_type"]
            if kind not in absolute:
                continue
            sym = symtab.get_symbol(r["r_info_sym"])
            name = sym.name
            if sym["st_info"]["type"] == "STT_SECTION":
                name = elf.get_section(sym["st_shndx"]).name
            if name in exempt:
                continue
            found.append(f"{absolute[kind]} at {patched.name}+0x{r['r_offset']:x}"
                         + (f" against {name}" if name else ""))
    return found


def check_like_reference(elf, label, reference, position_independent):
    """The properties an object must share with the reference object before
    it is linked in this build: a relocatable object (ET_REL) for the same
    machine, word size and byte order, of the same PowerPC float ABI when
    both say which, and, where the build makes position-independent
    libraries, without absolute relocations in its code."""
    if elf["e_type"] != "ET_REL":
        raise Problem(f"{label}: an ELF file of type {elf['e_type']}, "
                      "not a relocatable object (ET_REL)")
    for what, got, want in (
            ("machine", elf["e_machine"], reference["e_machine"]),
            ("word size", f"{elf.elfclass}-bit", f"{reference.elfclass}-bit"),
            ("byte order", byte_order(elf), byte_order(reference))):
        if got != want:
            raise Problem(f"{label}: the wrong {what}: an object for "
                          f"{describe(elf)}, but this build is for "
                          f"{describe(reference)}")
    got, want = power_float_abi(elf), power_float_abi(reference)
    if got and want and got != want:
        raise Problem(f"{label}: the wrong float ABI, Tag_GNU_Power_ABI_FP: "
                      f"{POWER_ABI_FP[got]}, but this build is for "
                      f"{POWER_ABI_FP[want]} (built for a core without an "
                      "FPU, or with -msoft-float?)")
    if position_independent:
        absolute = absolute_relocations_in_code(elf)
        if absolute:
            more = f" and {len(absolute) - 1} more" if len(absolute) > 1 else ""
            raise Problem(f"{label}: not position-independent: absolute "
                          f"relocation in code, {absolute[0]}{more}; the "
                          "shared library links it too: build it with -fPIC")


def global_definitions(elf):
    """(name, type) of each global or weak symbol the object defines."""
    found = []
    for section in elf.iter_sections():
        if not isinstance(section, SymbolTableSection):
            continue
        for sym in section.iter_symbols():
            if (sym["st_shndx"] != "SHN_UNDEF"
                    and sym["st_info"]["bind"] in ("STB_GLOBAL", "STB_WEAK")):
                found.append((sym.name, sym["st_info"]["type"]))
    return found


def undefined_symbols(elf):
    """The names of the global and weak symbols the object needs from
    outside (undefined), each once."""
    found = set()
    for section in elf.iter_sections():
        if not isinstance(section, SymbolTableSection):
            continue
        for sym in section.iter_symbols():
            if (sym.name and sym["st_shndx"] == "SHN_UNDEF"
                    and sym["st_info"]["bind"] in ("STB_GLOBAL", "STB_WEAK")):
                found.add(sym.name)
    return found


FUNCTION_TYPES = ("STT_FUNC", "STT_GNU_IFUNC")


# The sections that identify an object without being part of its code: the
# version-control identification line (.ident) and a compiler's banner
# (.comment).
IDENTIFICATION_SECTIONS = (".ident", ".comment")

_SHF_ALLOC = 0x2
_SHT_LLVM_ADDRSIG = 0x6FFF4C03


def _special_index(shndx):
    return isinstance(shndx, str) or shndx >= 0xFF00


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
    for section in elf.iter_sections():
        if section["sh_link"] in found and section["sh_type"] not in (
                "SHT_REL", "SHT_RELA", "SHT_SYMTAB"):
            raise Problem(f"{section.name} links to "
                          f"{elf.get_section(section['sh_link']).name}")
        if isinstance(section, RelocationSection):
            patched = section["sh_info"]
            if patched in found:
                raise Problem(f"{section.name} patches "
                              f"{elf.get_section(patched).name}: relocations "
                              "refer to it")
            symtab = elf.get_section(section["sh_link"])
            for r in section.iter_relocations():
                sym = symtab.get_symbol(r["r_info_sym"])
                if sym["st_shndx"] in found:
                    raise Problem(
                        f"a relocation in {section.name} at "
                        f"0x{r['r_offset']:x} refers to "
                        f"{elf.get_section(sym['st_shndx']).name}")
        if isinstance(section, SymbolTableSection):
            for sym in section.iter_symbols():
                if (sym["st_shndx"] in found
                        and sym["st_info"]["type"] != "STT_SECTION"):
                    raise Problem(
                        f"the symbol {sym.name!r} is defined in "
                        f"{elf.get_section(sym['st_shndx']).name}")
    return found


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


def _uleb128_all(data):
    values, pos = [], 0
    while pos < len(data):
        value, pos = _uleb128(data, pos)
        values.append(value)
    return values


def code_identity(elf):
    """The sha256 of an object's code: every section but the
    identification sections, each by its name, type, flags, alignment,
    entry size and bytes; symbols and relocations by what they name, not by
    index; and the ELF header's own fields.  Section indices, the string
    tables' layout and the identification sections (with their own section
    symbols) are left out: none of them is read by an instruction or
    changes what the code does, and all of them change with the
    identification line.  Raises Problem when an identification section
    cannot be left out (_identification_indices)."""
    import hashlib

    left_out = _identification_indices(elf)
    digest = hashlib.sha256()

    def feed(*fields):
        digest.update(repr(fields).encode() + b"\n")

    ident = elf.header["e_ident"]
    feed("header", ident["EI_CLASS"], ident["EI_DATA"], ident["EI_VERSION"],
         ident["EI_OSABI"], ident["EI_ABIVERSION"], elf["e_type"],
         elf["e_machine"], elf["e_version"], elf["e_entry"], elf["e_flags"])
    symtab_index = None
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
            symtab_index = index
            for number, sym in enumerate(section.iter_symbols()):
                if number == 0 or (sym["st_shndx"] in left_out
                                   and sym["st_info"]["type"] == "STT_SECTION"):
                    continue
                feed("symbol", *_symbol_fields(elf, sym))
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
                     *(elf.get_section(w).name for w in words[1:]))
            else:
                feed("address-significant",
                     *(_symbol_fields(elf, symtab.get_symbol(i))
                       for i in _uleb128_all(section.data())))
        else:
            feed("bytes", section["sh_size"],
                 b"" if kind == "SHT_NOBITS" else section.data())
    return digest.hexdigest()
