#!/usr/bin/env python3
"""check_shared.py ABI LIBRARY: checks the shared library libldexpf.so built
for ABI (a name in abis.py), read through kit/elf: the target's ELF file,
loadable without text relocations (no DT_TEXTREL, no DF_TEXTREL, no dynamic
relocation that writes into a segment mapped without write permission),
with no segment both writable and executable, and ldexpf the one symbol it
exports.

Code built without position independence (an object of the platform layer
compiled without -fPIC, say) leaves the loader words to patch in the code;
the linker then marks the library with DT_TEXTREL or refuses to link it.
Prints one line per property, "ok" or "FAIL", and exits 1 if any failed."""

import sys

from elf.abis import ABIS
from elf.files import Problem, dynamic_sections, elf_file, relocation_sections
from elf.report import Report, check_file_kind

DF_TEXTREL = 0x4
PF_X = 0x1
PF_W = 0x2
SHF_WRITE = 0x1
SHF_EXECINSTR = 0x4
# Why a segment of such a library is writable and executable.
WRITABLE_CODE_CAUSES = {
    "EM_PPC": "the BSS PLT, entries of code the loader writes, which the "
              "linker chooses when an object calls through R_PPC_PLTREL24 "
              "without the secure PLT's set-up (Clang without -msecure-plt)"}


def main(argv):
    if len(argv) != 3 or argv[1] not in ABIS:
        print(f"usage: {argv[0]} {'|'.join(ABIS)} LIBRARY", file=sys.stderr)
        return 2
    abi, path = ABIS[argv[1]], argv[2]
    report = Report()
    try:
        stream = open(path, "rb")
    except OSError as error:
        print(f"FAIL: no shared library at {path} ({error})")
        return 1
    with stream:
        try:
            elf = elf_file(stream)
        except Problem as problem:
            print(f"FAIL: {problem}")
            return 1
        check_file_kind(elf, abi, "ET_DYN", report)

        dynamic = dynamic_sections(elf)
        report.expect("one dynamic section", 1, len(dynamic))
        tags = [t for s in dynamic for t in s.iter_tags()]
        report.expect("no DT_TEXTREL", [],
                      [t.entry.d_tag for t in tags if t.entry.d_tag == "DT_TEXTREL"])
        report.expect("no DF_TEXTREL in DT_FLAGS", [],
                      [hex(t.entry.d_val) for t in tags
                       if t.entry.d_tag == "DT_FLAGS" and t.entry.d_val & DF_TEXTREL])

        # Every word the loader patches must lie in a writable segment.
        loads = [seg for seg in elf.iter_segments() if seg["p_type"] == "PT_LOAD"]
        report.check(any(not seg["p_flags"] & PF_W for seg in loads),
                     "a segment mapped without write permission (the code's)",
                     "every loaded segment is writable")

        # No page may be both written and executed: writable code is what
        # an attacker who can write memory needs.  Each such segment is
        # named with its writable code sections and the relocations that
        # write into them.
        writable_code = []
        for number, seg in enumerate(elf.iter_segments()):
            if seg["p_type"] != "PT_LOAD" or (seg["p_flags"] & (PF_W | PF_X)) != PF_W | PF_X:
                continue
            inside = [sec for sec in elf.iter_sections()
                      if sec["sh_flags"] & (SHF_WRITE | SHF_EXECINSTR) == SHF_WRITE | SHF_EXECINSTR
                      and seg.section_in_segment(sec)]
            slots = []
            for section in relocation_sections(elf):
                if not section["sh_flags"] & 0x2:
                    continue
                symtab = elf.get_section(section["sh_link"])
                for r in section.iter_relocations():
                    if any(sec["sh_addr"] <= r["r_offset"] < sec["sh_addr"] + sec["sh_size"]
                           for sec in inside):
                        kind = abi.reloc_names.get(r["r_info_type"], f"type {r['r_info_type']}")
                        slots.append(f"{kind} {symtab.get_symbol(r['r_info_sym']).name}")
            cause = WRITABLE_CODE_CAUSES.get(elf["e_machine"], "")
            writable_code.append(
                f"LOAD segment {number} at 0x{seg['p_vaddr']:x} is writable and "
                f"executable, holding {', '.join(sec.name for sec in inside) or 'no section'}"
                + (f", written by {', '.join(slots)}" if slots else "")
                + (f": {cause}" if cause else ""))
        report.expect("no segment both writable and executable", [], writable_code)

        def segment_of(address):
            for seg in loads:
                if seg["p_vaddr"] <= address < seg["p_vaddr"] + seg["p_memsz"]:
                    return seg
            return None

        patched_read_only = []
        count = 0
        for section in relocation_sections(elf):
            if not section["sh_flags"] & 0x2:
                continue  # only the relocations the loader applies
            for r in section.iter_relocations():
                if r["r_info_type"] == 0:  # R_*_NONE: patches nothing
                    continue
                count += 1
                seg = segment_of(r["r_offset"])
                if seg is None or not seg["p_flags"] & PF_W:
                    patched_read_only.append(
                        f"{section.name}: type {r['r_info_type']} at 0x{r['r_offset']:x}")
        report.expect(f"dynamic relocations ({count}) all in writable segments",
                      [], patched_read_only)

        exported = []
        dynsym = elf.get_section_by_name(".dynsym")
        for sym in dynsym.iter_symbols() if dynsym else ():
            if (sym["st_shndx"] != "SHN_UNDEF"
                    and sym["st_info"]["bind"] in ("STB_GLOBAL", "STB_WEAK")):
                exported.append((sym.name, sym["st_info"]["type"]))
        report.expect("exported symbols", [("ldexpf", "STT_FUNC")], sorted(exported))
    report.finish()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
