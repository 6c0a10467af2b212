#!/usr/bin/env python3
"""check_module.py [--given] ABI IDENT OBJECT: checks the routine's
relocatable object module for ABI (a name in abis.py), read through
kit/elf.  Prints one line per property, "ok" or "FAIL", and exits 1 if
any failed.

Without --given, OBJECT is the module built here, held to what this
project's compiler and options make of the routine on the ABI: its exact
symbols, sections, relocations and constants, and IDENT, the
identification line the build determined, as its one .ident string.

With --given, OBJECT is a module built elsewhere (LDEXPF_MODULE), by
another compiler or with other options, and is held to what the routine's
contract asks, whatever the compiler: ldexpf the one global symbol, a
function; exactly the callees (and what the ABI's code model needs)
undefined; no writable data beyond what the ABI's position-independent
code needs; no absolute relocation in code; the constants the ABI must keep
as data (abis.py's contract_words) among its 4-byte read-only data; and
one .ident string that is a well-formed identification line (IDENT is not
asked for).  Local symbols, section names and a .comment section are its
compiler's business."""

import collections
import re
import struct
import sys

from elf.abis import ABIS, CALLEES, LARGEST_FINITE
from elf.attributes import gnu_attributes
from elf.files import Problem, elf_file, relocation_sections
from elf.relocations import absolute_relocations_in_code
from elf.report import Report, check_file_kind

SPECIAL_SECTIONS = ("SHN_UNDEF", "SHN_ABS", "SHN_COMMON")


def flags(section, mask):
    return bool(section["sh_flags"] & mask)


def writable(section):
    return flags(section, 0x1)  # SHF_WRITE


def allocated(section):
    return flags(section, 0x2)  # SHF_ALLOC


def executable(section):
    return flags(section, 0x4)  # SHF_EXECINSTR


def words(data, little_endian):
    """The 4-byte words of data in hex, "ragged" for bytes left over."""
    order = "<" if little_endian else ">"
    whole = len(data) // 4 * 4
    found = [f"{w:08x}" for w in struct.unpack(f"{order}{whole // 4}I", data[:whole])]
    return found + (["ragged"] if whole != len(data) else [])


def hexwords(values):
    return sorted(f"{w:08x}" for w in values)


def check_header(elf, abi, report, given=False):
    check_file_kind(elf, abi, "ET_REL", report)
    for what, mask, value in abi.e_flags:
        got = elf["e_flags"] & mask
        report.check(got == value, f"header flags: {what}",
                     f"e_flags 0x{elf['e_flags']:x}")
    if abi.float_abi is None:
        return
    if abi.float_abi[0] == "gnu":
        _, tag, mask, value, what = abi.float_abi
        got = gnu_attributes(elf).get(tag)
        if given and got is None:
            # Some compilers (Clang) write no attributes: the behaviour
            # tests, which pass floats through real calls, show the ABI.
            report.check(True, f"{what}, or no tag (none written)")
            return
        report.check(got is not None and got & mask == value, what,
                     f"tag {tag} is {got!r}")
    else:
        _, tag, value, what = abi.float_abi
        section = elf.get_section_by_name(".ARM.attributes")
        got = None
        if section is not None:
            for sub in section.iter_subsections():
                for subsub in sub.iter_subsubsections():
                    for attribute in subsub.iter_attributes():
                        if attribute.tag == tag:
                            got = attribute.value
        report.check(got == value, what, f"{tag} is {got!r}")


def check_symbols(elf, abi, symtab, report):
    defined, undefined, strange = [], [], []
    for index, sym in enumerate(symtab.iter_symbols()):
        if index == 0:
            continue
        kind, bind = sym["st_info"]["type"], sym["st_info"]["bind"]
        if bind == "STB_LOCAL":
            if kind in ("STT_SECTION", "STT_FILE"):
                continue
            if kind == "STT_NOTYPE" and any(
                    sym.name.startswith(prefix)
                    for prefix, _ in abi.local_symbols):
                continue
            strange.append(f"{sym.name or '?'} ({kind})")
        elif sym["st_shndx"] == "SHN_UNDEF":
            undefined.append(sym.name)
        else:
            section = elf.get_section(sym["st_shndx"]).name
            visibility = sym["st_other"]["visibility"]
            defined.append((sym.name, kind, bind, visibility, section,
                            sym["st_size"] > 0))
    report.expect("defined global symbols",
                  [("ldexpf", "STT_FUNC", "STB_GLOBAL", "STV_DEFAULT",
                    abi.entry_section, True)],
                  defined)
    report.expect("undefined symbols: the callees"
                  + (" and " + ", ".join(abi.code_model_undefined)
                     if abi.code_model_undefined else ""),
                  sorted(CALLEES + abi.code_model_undefined), sorted(undefined))
    allowed = "".join(f", {p}... ({why})" for p, why in abi.local_symbols)
    report.expect(f"local symbols: sections and the file{allowed}",
                  [], strange)


def check_writable(elf, abi, report):
    sections = list(elf.iter_sections())
    state = [s.name for s in sections
             if allocated(s) and writable(s) and s["sh_size"] > 0
             and s.name not in abi.writable]
    report.expect("no writable data" + "".join(
        f" beyond {name} ({why})" for name, why in abi.writable.items()),
        [], state)
    report.expect("no section both writable and executable", [],
                  [s.name for s in sections if writable(s) and executable(s)])
    for name in (".data", ".bss"):
        section = elf.get_section_by_name(name)
        report.check(section is None or section["sh_size"] == 0,
                     f"{name} absent or empty",
                     section and f"size {section['sh_size']}")


def check_ident(elf, want, report):
    section = elf.get_section_by_name(".ident")
    data = section.data() if section is not None else b""
    strings = data.split(b"\0")
    terminated = data.endswith(b"\0")
    if terminated:
        strings.pop()
    report.expect("one NUL-terminated string in .ident", (1, True),
                  (len(strings), terminated))
    got = strings[0].decode(errors="replace") if strings else ""
    report.check(got == want, f"identification string: {got}",
                 f"the build determined {want!r}")


def relocation_target(elf, symtab, relocation):
    index = relocation["r_info_sym"]
    if index == 0:
        return ""
    sym = symtab.get_symbol(index)
    if sym["st_info"]["type"] == "STT_SECTION":
        return elf.get_section(sym["st_shndx"]).name
    if (sym["st_info"]["bind"] == "STB_LOCAL"
            and sym["st_shndx"] not in SPECIAL_SECTIONS):
        return "label in " + elf.get_section(sym["st_shndx"]).name
    return sym.name


def check_relocations(elf, abi, symtab, report):
    # (section, type name, target) for every relocation of the module.
    relocations = []
    for section in relocation_sections(elf):
        where = elf.get_section(section["sh_info"]).name
        for r in section.iter_relocations():
            kind = r["r_info_type"]
            relocations.append((where, abi.reloc_names.get(kind, f"type {kind}"),
                                relocation_target(elf, symtab, r)))

    def matches(rule, relocation):
        where, kind, target = relocation
        return (where == rule.where and kind in rule.types
                and target in rule.targets)

    unexpected = sorted({":".join(r) for r in relocations
                         if not any(matches(rule, r) for rule in abi.allowed)})
    report.expect("relocations all position-independent and expected "
                  "(none needs a writable text segment)", [], unexpected)
    for what, rule in abi.required:
        report.check(any(matches(rule, r) for r in relocations), what,
                     "no such relocation")


def check_constants(elf, abi, symtab, report):
    read_only = [s for s in elf.iter_sections()
                 if s.name.startswith(".rodata") and allocated(s)
                 and not writable(s) and not executable(s)]
    found = []
    for section in read_only:
        found += words(section.data(), elf.little_endian)
    if abi.rodata_words is None:
        report.expect("no read-only data (constants in the instructions)",
                      [], [s.name for s in read_only])
    else:
        report.expect("read-only data is exactly the words "
                      + " ".join(hexwords(abi.rodata_words)),
                      hexwords(abi.rodata_words), sorted(found))
    if abi.literal_pool_words is None:
        return
    # Mapping symbols mark where data ($d) and code ($a, $t) begin in a
    # section; data runs until the next mapping symbol or the section's end.
    marks = collections.defaultdict(list)
    for sym in symtab.iter_symbols():
        if sym.name[:2] in ("$d", "$a", "$t") and sym["st_shndx"] not in SPECIAL_SECTIONS:
            marks[sym["st_shndx"]].append((sym["st_value"], sym.name[:2]))
    pool = []
    for index, section in enumerate(elf.iter_sections()):
        if not executable(section):
            continue
        data = section.data()
        points = sorted(marks[index]) + [(len(data), "end")]
        for (start, kind), (stop, _) in zip(points, points[1:]):
            if kind == "$d":
                pool += words(data[start:stop], elf.little_endian)
    report.expect("the code's literal pool is exactly the words "
                  + " ".join(hexwords(abi.literal_pool_words)),
                  hexwords(abi.literal_pool_words), sorted(pool))


# $Id: <file> <revision> <date> <time> <author> <state> $, as RCS and the
# version-control systems after it write it (ours: SourceIdent.cmake).
IDENT_LINE = re.compile(r"^\$Id: \S+ \S+ \d{4}[-/]\d\d[-/]\d\d "
                        r"\d\d:\d\d:\d\dZ? \S.* \w+ \$$")


def check_symbols_given(elf, abi, symtab, report):
    defined, undefined = [], []
    for sym in symtab.iter_symbols():
        if sym["st_info"]["bind"] == "STB_LOCAL" or not sym.name:
            continue
        if sym["st_shndx"] == "SHN_UNDEF":
            undefined.append(sym.name)
            continue
        where = "elsewhere"
        if isinstance(sym["st_shndx"], int):
            section = elf.get_section(sym["st_shndx"])
            if abi.entry_section != ".text":
                where = section.name
            elif executable(section):
                where = "code"
        defined.append((sym.name, sym["st_info"]["type"], sym["st_info"]["bind"],
                        sym["st_other"]["visibility"], where))
    entry = "code" if abi.entry_section == ".text" else abi.entry_section
    report.expect(f"ldexpf the one global symbol, a function in {entry}",
                  [("ldexpf", "STT_FUNC", "STB_GLOBAL", "STV_DEFAULT", entry)],
                  defined)
    report.expect("undefined symbols: exactly the callees"
                  + (" and " + ", ".join(abi.code_model_undefined)
                     if abi.code_model_undefined else ""),
                  sorted(CALLEES + abi.code_model_undefined), sorted(undefined))


def check_ident_given(elf, report):
    section = elf.get_section_by_name(".ident")
    data = section.data() if section is not None else b""
    strings = [t for t in data.split(b"\0") if t]
    report.expect("one string in .ident", 1, len(strings))
    got = strings[0].decode(errors="replace") if strings else ""
    report.check(IDENT_LINE.match(got) is not None,
                 f"a well-formed identification line: {got}",
                 "want $Id: <file> <revision> <date> <time> <author> <state> $")


def check_position_independence(elf, report):
    report.expect("no absolute relocation in code", [],
                  absolute_relocations_in_code(elf))


# What each contract constant is for: a module without it does not ask
# the screens' questions as floating-point comparisons.
CONSTANT_ROLES = {
    LARGEST_FINITE: "the largest finite value: finiteness is told by "
                    "comparing the magnitude with it, not by the exponent bits",
    0x00000000: "zero, which x and r are compared with",
}


def check_constants_given(elf, abi, report):
    found = set()
    for section in elf.iter_sections():
        data_in_code = executable(section) and abi.literal_pool_words is not None
        read_only = (section.name.startswith(".rodata") and allocated(section)
                     and not writable(section) and not executable(section))
        if read_only or data_in_code:
            found.update(words(section.data(), elf.little_endian))
    want = hexwords(abi.contract_words)
    missing = [w for w in want if w not in found]
    report.check(not missing, "the constants " + (" ".join(want) or "(none on this ABI)")
                 + " among its 4-byte read-only data",
                 "missing " + ", ".join(f"{w} ({CONSTANT_ROLES[int(w, 16)]})"
                                        for w in missing))


def main(argv):
    given = len(argv) > 1 and argv[1] == "--given"
    if given:
        argv = argv[:1] + argv[2:]
    if len(argv) != 4 or argv[1] not in ABIS:
        print(f"usage: {argv[0]} [--given] {'|'.join(ABIS)} IDENT OBJECT",
              file=sys.stderr)
        return 2
    abi, want_ident, path = ABIS[argv[1]], argv[2], argv[3]
    report = Report()
    try:
        stream = open(path, "rb")
    except OSError as error:
        print(f"FAIL: no object module at {path} ({error})")
        return 1
    with stream:
        try:
            elf = elf_file(stream)
        except Problem as problem:
            print(f"FAIL: {problem}")
            return 1
        symtab = elf.get_section_by_name(".symtab")
        check_header(elf, abi, report, given)
        if given:
            check_symbols_given(elf, abi, symtab, report)
            check_writable(elf, abi, report)
            check_ident_given(elf, report)
            check_position_independence(elf, report)
            check_constants_given(elf, abi, report)
        else:
            check_symbols(elf, abi, symtab, report)
            check_writable(elf, abi, report)
            report.expect("no .comment section", None,
                          elf.get_section_by_name(".comment") and ".comment")
            check_ident(elf, want_ident, report)
            check_relocations(elf, abi, symtab, report)
            check_constants(elf, abi, symtab, report)
    report.finish()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
