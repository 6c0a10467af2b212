#!/usr/bin/env python3
"""check_shared.py ABI LIBRARY: checks the shared library libldexpf.so built
for ABI (a name in abis.py), read with pyelftools: the target's ELF file,
loadable without text relocations (no DT_TEXTREL, no DF_TEXTREL, no dynamic
relocation that writes into a segment mapped without write permission), and
ldexpf the one symbol it exports.

Code built without position independence (an object of the platform layer
compiled without -fPIC, say) leaves the loader words to patch in the code;
the linker then marks the library with DT_TEXTREL or refuses to link it.
Prints one line per property, "ok" or "FAIL", and exits 1 if any failed."""

import sys

from elftools.elf.dynamic import DynamicSection
from elftools.elf.elffile import ELFFile
from elftools.elf.relocation import RelocationSection

from abis import ABIS
from elf_report import Report, check_file_kind

DF_TEXTREL = 0x4
PF_W = 0x2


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
        elf = ELFFile(stream)
        check_file_kind(elf, abi, "ET_DYN", report)

        dynamic = [s for s in elf.iter_sections() if isinstance(s, DynamicSection)]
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

        def segment_of(address):
            for seg in loads:
                if seg["p_vaddr"] <= address < seg["p_vaddr"] + seg["p_memsz"]:
                    return seg
            return None

        patched_read_only = []
        count = 0
        for section in elf.iter_sections():
            if not isinstance(section, RelocationSection) or not section["sh_flags"] & 0x2:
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
