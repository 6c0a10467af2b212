"""What the routine's object module and shared library look like on each ABI.

The routine is the same everywhere; what may differ is what each ABI's code
model makes of it: how the code reaches its constants and its callees, which
symbols that needs from outside, and where a constant lives (read-only data,
a literal pool, or an instruction's immediate operand).  Each ABI below says
so, and the checks accept nothing else.  docs/targets.md explains every
difference.

Relocation types are named here with their numbers from each ABI's own
document, since the ELF library does not name them all; a type missing from
an ABI's table is reported by number and fails.

Where another compiler's module legitimately differs on the same ABI (local
labels, section names, constant layout), it has an entry of its own, named
"<abi>-<compiler>", derived from the ABI's: the checks build the module's
compiler's entry, and the same properties hold.

A relocation's target is the name of its symbol, or for a section symbol the
section's name, or "label in <section>" for an assembler-local label, or ""
for a relocation without a symbol.
"""

from dataclasses import dataclass, field, replace

CALLEES = ("_scalbnf", "__errno")
LARGEST_FINITE = 0x7F7FFFFF


@dataclass(frozen=True)
class Rule:
    """Relocations of these types, in section `where`, against these targets."""

    where: str
    types: tuple
    targets: tuple


@dataclass(frozen=True)
class Abi:
    name: str
    elfclass: int  # 32 or 64
    little_endian: bool
    machine: str  # e_machine as the ELF library names it
    reloc_names: dict  # type number -> name
    allowed: tuple  # Rules every relocation of the module must match
    required: tuple  # (what, Rule) each matched by at least one relocation
    # Symbols the ABI's code model needs from outside, beside the callees.
    code_model_undefined: tuple = ()
    # Local symbols other than section and file symbols: (prefix, why).
    local_symbols: tuple = ()
    # Sections that may hold writable data of size > 0, with the reason.
    writable: dict = field(default_factory=dict)
    # The section that holds ldexpf's symbol (ELFv1 gives it a descriptor).
    entry_section: str = ".text"
    # The 4-byte words of all read-only data sections, in any order, or
    # None where the ABI keeps no constant there.
    rodata_words: tuple = None
    # Words in the executable section's data (literal pools), or None.
    literal_pool_words: tuple = None
    # The constants every module for the ABI holds as 4-byte data (read-only
    # data or a literal pool), whichever compiler built it: those its
    # floating-point unit cannot take as an immediate or make from a zero
    # register.  A given module is held to these, not to rodata_words.
    contract_words: tuple = (LARGEST_FINITE,)
    # Checks of the header's flags: (what, mask, value).
    e_flags: tuple = ()
    # The hard-float ABI tag: ("gnu", tag, mask, value, what) read from
    # .gnu.attributes, or ("arm", tag name, value, what) from .ARM.attributes.
    float_abi: tuple = None


def rule(where, types, *targets):
    return Rule(where, tuple(types.split()), targets)


def calls_through_plt(kind):
    """The required relocations of the two calls, each through the PLT."""
    return tuple((f"{callee} called through the PLT ({kind})",
                  rule(".text", kind, callee)) for callee in CALLEES)


ABIS = {}

# The hard-float cores of 32-bit PowerPC that qemu models, classic first,
# then Book E: the cores the module is held to and the suite runs under.
PPC32_CORES = ("603e", "e300c3", "750", "7400", "7457", "e600",
               "e500mc", "440epx", "460exb")
# qemu's other names for those cores, which the suite runs under too: its
# 7450 model (the 7450 v2.1) is a second model of the 745x, held to the set
# of the 7457.
PPC32_QEMU_NAMES = {"7450": "7457"}


def _add(abi):
    ABIS[abi.name] = abi


# 32-bit big-endian PowerPC, SysV ELF, hard float, secure PLT: the code finds
# its constants through the module's own table .got2, addressed from the PC
# (R_PPC_REL16_HA/LO); the table's word holds the address of .rodata
# (R_PPC_ADDR32, filled when the module is loaded, in writable data).  Both
# constants are words of .rodata: a floating-point register can only be
# loaded from memory.
_add(Abi(
    name="ppc32", elfclass=32, little_endian=False, machine="EM_PPC",
    reloc_names={1: "R_PPC_ADDR32", 18: "R_PPC_PLTREL24", 26: "R_PPC_REL32",
                 250: "R_PPC_REL16_LO", 252: "R_PPC_REL16_HA",
                 # the shared library's dynamic relocations of its PLT
                 20: "R_PPC_GLOB_DAT", 21: "R_PPC_JMP_SLOT"},
    allowed=(
        rule(".text", "R_PPC_REL16_HA R_PPC_REL16_LO", ".got2"),
        rule(".text", "R_PPC_PLTREL24", *CALLEES),
        rule(".got2", "R_PPC_ADDR32", ".rodata"),
        rule(".eh_frame", "R_PPC_REL32", ".text"),
    ),
    required=(
        *calls_through_plt("R_PPC_PLTREL24"),
        ("constants reached through .got2, from the PC",
         rule(".text", "R_PPC_REL16_HA R_PPC_REL16_LO", ".got2")),
        (".got2 holds the address of the read-only data",
         rule(".got2", "R_PPC_ADDR32", ".rodata")),
    ),
    writable={".got2": "the module's address table, filled at load time"},
    rodata_words=(0x00000000, LARGEST_FINITE),
    contract_words=(0x00000000, LARGEST_FINITE),
    float_abi=("gnu", 4, 0x3, 0x1, "Tag_GNU_Power_ABI_FP: hard float"),
))

# x86-64, SysV: read-only data is addressed from the instruction pointer.
# GCC makes the zero with pxor, and keeps beside the largest finite value
# the 16-byte mask for andps that clears the sign (0x7fffffff, then three
# zero lanes).
_add(Abi(
    name="x86_64", elfclass=64, little_endian=True, machine="EM_X86_64",
    reloc_names={2: "R_X86_64_PC32", 4: "R_X86_64_PLT32",
                 # the shared library's dynamic relocations of its PLT
                 6: "R_X86_64_GLOB_DAT", 7: "R_X86_64_JUMP_SLOT"},
    allowed=(
        rule(".text", "R_X86_64_PC32", ".rodata"),
        rule(".text", "R_X86_64_PLT32", *CALLEES),
        rule(".eh_frame", "R_X86_64_PC32", ".text"),
    ),
    required=(
        *calls_through_plt("R_X86_64_PLT32"),
        ("constants reached from the instruction pointer",
         rule(".text", "R_X86_64_PC32", ".rodata")),
    ),
    rodata_words=(0x7FFFFFFF, 0, 0, 0, LARGEST_FINITE),
))

# IBM Z: larl addresses read-only data relative to the PC; both constants
# are words of .rodata.
_add(Abi(
    name="s390x", elfclass=64, little_endian=False, machine="EM_S390",
    reloc_names={5: "R_390_PC32", 19: "R_390_PC32DBL", 20: "R_390_PLT32DBL"},
    allowed=(
        rule(".text", "R_390_PC32DBL", ".rodata"),
        rule(".text", "R_390_PLT32DBL", *CALLEES),
        rule(".eh_frame", "R_390_PC32", ".text"),
    ),
    required=(
        ("_scalbnf called through the PLT (R_390_PLT32DBL)",
         rule(".text", "R_390_PLT32DBL", "_scalbnf")),
        ("__errno called through the PLT (R_390_PLT32DBL)",
         rule(".text", "R_390_PLT32DBL", "__errno")),
        ("constants reached relative to the PC",
         rule(".text", "R_390_PC32DBL", ".rodata")),
    ),
    rodata_words=(0x00000000, LARGEST_FINITE),
))

# RISC-V, LP64D: auipc and its pcrel_lo partner reach .rodata through a
# label there (.LANCHOR0), the partner naming the auipc by a local label
# (.L0); branches keep their local target labels, since linker relaxation
# may move code.  The zero comes from the register x0 (fmv.w.x).  $x... is
# the mapping symbol that names the instruction set of the code.
_add(Abi(
    name="riscv64", elfclass=64, little_endian=True, machine="EM_RISCV",
    reloc_names={16: "R_RISCV_BRANCH", 17: "R_RISCV_JAL",
                 19: "R_RISCV_CALL_PLT", 23: "R_RISCV_PCREL_HI20",
                 24: "R_RISCV_PCREL_LO12_I", 44: "R_RISCV_RVC_BRANCH",
                 45: "R_RISCV_RVC_JUMP", 51: "R_RISCV_RELAX"},
    allowed=(
        rule(".text", "R_RISCV_PCREL_HI20", "label in .rodata"),
        rule(".text", "R_RISCV_PCREL_LO12_I", "label in .text"),
        rule(".text", "R_RISCV_BRANCH R_RISCV_JAL R_RISCV_RVC_BRANCH "
             "R_RISCV_RVC_JUMP", "label in .text"),
        rule(".text", "R_RISCV_CALL_PLT", *CALLEES),
        rule(".text", "R_RISCV_RELAX", ""),
    ),
    required=(
        ("_scalbnf called through the PLT (R_RISCV_CALL_PLT)",
         rule(".text", "R_RISCV_CALL_PLT", "_scalbnf")),
        ("__errno called through the PLT (R_RISCV_CALL_PLT)",
         rule(".text", "R_RISCV_CALL_PLT", "__errno")),
        ("constants reached relative to the PC",
         rule(".text", "R_RISCV_PCREL_HI20", "label in .rodata")),
    ),
    local_symbols=((".L", "assembler labels that relocations name"),
                   ("$x", "mapping symbol: instruction set of the code")),
    rodata_words=(LARGEST_FINITE,),
    e_flags=(("double-float ABI (EF_RISCV_FLOAT_ABI_DOUBLE)", 0x6, 0x4),),
))

# AArch64: both constants are built in registers (mov and fmov, and fcmp
# with #0.0), so there is no read-only data.  $x and $d are mapping symbols.
_add(Abi(
    name="aarch64", elfclass=64, little_endian=True, machine="EM_AARCH64",
    reloc_names={261: "R_AARCH64_PREL32", 283: "R_AARCH64_CALL26"},
    allowed=(
        rule(".text", "R_AARCH64_CALL26", *CALLEES),
        rule(".eh_frame", "R_AARCH64_PREL32", ".text"),
    ),
    required=(
        ("_scalbnf called through the PLT (R_AARCH64_CALL26)",
         rule(".text", "R_AARCH64_CALL26", "_scalbnf")),
        ("__errno called through the PLT (R_AARCH64_CALL26)",
         rule(".text", "R_AARCH64_CALL26", "__errno")),
    ),
    local_symbols=(("$x", "mapping symbol: code"),
                   ("$d", "mapping symbol: data")),
    contract_words=(),
))

# 32-bit Arm, EABI hard float (Thumb-2): the largest finite value sits in a
# literal pool at the end of .text, loaded PC-relative (vldr), marked by the
# mapping symbol $d; the zero is an immediate of vcmp.
_add(Abi(
    name="armhf", elfclass=32, little_endian=True, machine="EM_ARM",
    reloc_names={10: "R_ARM_THM_CALL"},
    allowed=(rule(".text", "R_ARM_THM_CALL", *CALLEES),),
    required=(
        ("_scalbnf called through the PLT (R_ARM_THM_CALL)",
         rule(".text", "R_ARM_THM_CALL", "_scalbnf")),
        ("__errno called through the PLT (R_ARM_THM_CALL)",
         rule(".text", "R_ARM_THM_CALL", "__errno")),
    ),
    local_symbols=(("$t", "mapping symbol: Thumb code"),
                   ("$a", "mapping symbol: Arm code"),
                   ("$d", "mapping symbol: data (the literal pool)")),
    literal_pool_words=(LARGEST_FINITE,),
    e_flags=(("EABI version 5", 0xFF000000, 0x05000000),),
    float_abi=("arm", "TAG_ABI_VFP_ARGS", 1, "Tag_ABI_VFP_args: VFP registers"),
))

# 64-bit big-endian PowerPC, ELFv1: ldexpf is a function descriptor in .opd
# (entry address and TOC pointer, filled at load time, so writable), whose
# first word points at the code in .text.  The code reaches .rodata relative
# to the TOC pointer r2.
_add(Abi(
    name="ppc64", elfclass=64, little_endian=False, machine="EM_PPC64",
    reloc_names={10: "R_PPC64_REL24", 26: "R_PPC64_REL32",
                 38: "R_PPC64_ADDR64", 48: "R_PPC64_TOC16_LO",
                 50: "R_PPC64_TOC16_HA", 51: "R_PPC64_TOC"},
    allowed=(
        rule(".text", "R_PPC64_TOC16_HA R_PPC64_TOC16_LO", ".rodata"),
        rule(".text", "R_PPC64_REL24", *CALLEES),
        rule(".opd", "R_PPC64_ADDR64", ".text"),
        rule(".opd", "R_PPC64_TOC", ""),
        rule(".eh_frame", "R_PPC64_REL32", ".text"),
    ),
    required=(
        ("_scalbnf called through the PLT (R_PPC64_REL24)",
         rule(".text", "R_PPC64_REL24", "_scalbnf")),
        ("__errno called through the PLT (R_PPC64_REL24)",
         rule(".text", "R_PPC64_REL24", "__errno")),
        ("constants reached relative to the TOC",
         rule(".text", "R_PPC64_TOC16_HA R_PPC64_TOC16_LO", ".rodata")),
        ("the descriptor points at the code",
         rule(".opd", "R_PPC64_ADDR64", ".text")),
        ("the descriptor holds the TOC pointer",
         rule(".opd", "R_PPC64_TOC", "")),
    ),
    writable={".opd": "ldexpf's function descriptor, filled at load time"},
    entry_section=".opd",
    rodata_words=(0x00000000, LARGEST_FINITE),
    e_flags=(("ELFv1 (ABI version 0 or 1)", 0x2, 0x0),),
    float_abi=("gnu", 4, 0x3, 0x1, "Tag_GNU_Power_ABI_FP: hard float"),
))

# 64-bit little-endian PowerPC, ELFv2: the global entry computes the TOC
# pointer from the PC (R_PPC64_REL16_HA/LO against .TOC., which the linker
# defines); the code reaches .rodata relative to it.  The zero is made in a
# register (xxlxor).
_add(Abi(
    name="ppc64le", elfclass=64, little_endian=True, machine="EM_PPC64",
    reloc_names={10: "R_PPC64_REL24", 26: "R_PPC64_REL32",
                 48: "R_PPC64_TOC16_LO", 50: "R_PPC64_TOC16_HA",
                 250: "R_PPC64_REL16_LO", 252: "R_PPC64_REL16_HA"},
    allowed=(
        rule(".text", "R_PPC64_REL16_HA R_PPC64_REL16_LO", ".TOC."),
        rule(".text", "R_PPC64_TOC16_HA R_PPC64_TOC16_LO", ".rodata"),
        rule(".text", "R_PPC64_REL24", *CALLEES),
        rule(".eh_frame", "R_PPC64_REL32", ".text"),
    ),
    required=(
        ("_scalbnf called through the PLT (R_PPC64_REL24)",
         rule(".text", "R_PPC64_REL24", "_scalbnf")),
        ("__errno called through the PLT (R_PPC64_REL24)",
         rule(".text", "R_PPC64_REL24", "__errno")),
        ("the TOC pointer computed from the PC",
         rule(".text", "R_PPC64_REL16_HA R_PPC64_REL16_LO", ".TOC.")),
        ("constants reached relative to the TOC",
         rule(".text", "R_PPC64_TOC16_HA R_PPC64_TOC16_LO", ".rodata")),
    ),
    code_model_undefined=(".TOC.",),
    rodata_words=(LARGEST_FINITE,),
    e_flags=(("ELFv2 (ABI version 2)", 0x3, 0x2),),
    float_abi=("gnu", 4, 0x3, 0x1, "Tag_GNU_Power_ABI_FP: hard float"),
))

# 32-bit big-endian MIPS, o32, PIC (abicalls): the prologue computes the GOT
# pointer from _gp_disp, which the linker defines; .rodata's page comes
# from the GOT (R_MIPS_GOT16) plus its offset (R_MIPS_LO16), the callees'
# addresses from their GOT entries (R_MIPS_CALL16, with R_MIPS_JALR as a hint
# for the linker).  The zero comes from the register $0 (mtc1); the
# assembler pads .rodata with zero words to its 16-byte alignment.  .pdr
# (procedure descriptors for debuggers, not loaded) names ldexpf.
_add(Abi(
    name="mips", elfclass=32, little_endian=False, machine="EM_MIPS",
    reloc_names={2: "R_MIPS_32", 5: "R_MIPS_HI16", 6: "R_MIPS_LO16",
                 9: "R_MIPS_GOT16", 11: "R_MIPS_CALL16", 37: "R_MIPS_JALR"},
    allowed=(
        rule(".text", "R_MIPS_HI16 R_MIPS_LO16", "_gp_disp"),
        rule(".text", "R_MIPS_GOT16 R_MIPS_LO16", ".rodata"),
        rule(".text", "R_MIPS_CALL16 R_MIPS_JALR", *CALLEES),
        rule(".pdr", "R_MIPS_32", "ldexpf"),
    ),
    required=(
        ("_scalbnf called through the GOT (R_MIPS_CALL16)",
         rule(".text", "R_MIPS_CALL16", "_scalbnf")),
        ("__errno called through the GOT (R_MIPS_CALL16)",
         rule(".text", "R_MIPS_CALL16", "__errno")),
        ("the GOT pointer computed from _gp_disp",
         rule(".text", "R_MIPS_HI16 R_MIPS_LO16", "_gp_disp")),
        ("constants reached through the GOT",
         rule(".text", "R_MIPS_GOT16", ".rodata")),
    ),
    code_model_undefined=("_gp_disp",),
    rodata_words=(LARGEST_FINITE, 0, 0, 0),
    e_flags=(("o32 (E_MIPS_ABI_O32)", 0xF000, 0x1000),
             ("position-independent (EF_MIPS_PIC)", 0x2, 0x2)),
    float_abi=("gnu", 4, 0xFF, 0x5,
               "Tag_GNU_MIPS_ABI_FP: hard float, any FPU (FPXX)"),
))


# Clang's modules.  Where Clang picks the layout of its constants, they go
# to mergeable sections named by their entry size (.rodata.cst4,
# .rodata.cst16): Clang has no counterpart of GCC's -fno-merge-constants.
# The words are the same constants.

# PowerPC, 32-bit, Clang, with the secure PLT (-msecure-plt, the module's
# option: without it Clang calls through the BSS PLT, which makes a shared
# library's PLT writable and executable).  As with GCC, the code reaches
# .got2 from the PC (R_PPC_REL16_HA/LO), which the secure PLT's call stubs
# need too.  The layout is GCC's: the source gives Clang both constants as
# one object of .rodata (so that one .got2 word, loaded once per screen,
# reaches both, where Clang's own pool words would take a word and a load
# each), so .got2 holds the one address of .rodata.  What remains of
# Clang's own: it writes no .gnu.attributes, so there is no
# Tag_GNU_Power_ABI_FP to read; that the module takes and returns floats in
# FPRs is shown by system_test, which passes them through real calls, and
# by the fast-path walk, which finds x in f1.
_add(replace(ABIS["ppc32"], name="ppc32-clang", float_abi=None))

# x86-64, Clang: each constant is named by a local label, .LCPI<function>_<n>,
# which the PC-relative relocations name; the sign mask for andps is the
# 16-byte 0x7fffffff in all four lanes.  The zero comes from xorps.
_add(replace(
    ABIS["x86_64"], name="x86_64-clang",
    allowed=(
        rule(".text", "R_X86_64_PC32", "label in .rodata.cst4",
             "label in .rodata.cst16"),
        rule(".text", "R_X86_64_PLT32", *CALLEES),
        rule(".eh_frame", "R_X86_64_PC32", ".text"),
    ),
    required=(
        *calls_through_plt("R_X86_64_PLT32"),
        ("constants reached from the instruction pointer",
         rule(".text", "R_X86_64_PC32", "label in .rodata.cst4")),
    ),
    local_symbols=((".LCPI", "constant-pool labels that relocations name"),),
    rodata_words=(0x7FFFFFFF,) * 4 + (LARGEST_FINITE,),
))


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
