"""What configure's checks of given files share (check_platform.py for
LDEXPF_PLATFORM, check_given_module.py for LDEXPF_MODULE): the properties
an object must share with one the build's compiler makes (REFERENCE) before
anything is linked with it, and the symbols it defines and needs.  Each
problem is a files.Problem whose text is one line naming the file and the
problem."""

from elftools.elf.sections import SymbolTableSection

from elf.attributes import POWER_ABI_FP, power_float_abi
from elf.files import Problem, byte_order, describe
from elf.relocations import absolute_relocations_in_code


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
