"""The relocations of an object's code that put an absolute address into
the place (abis.ABSOLUTE_RELOCATIONS): text relocations where the code is
loaded read-only, refused by the linker in a shared library."""

from elftools.elf.relocation import RelocationSection

from elf.abis import ABSOLUTE_RELOCATIONS, PIC_TARGETS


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
