"""The machine code of a 32-bit PowerPC relocatable object, as the checks
that read it see it: its functions, their instructions decoded by capstone
(Debian's python3-capstone) one word at a time, the relocations of every
section and the bytes of its data.

Capstone names each instruction and its operands.  The fields that decide
where a branch goes (BO, BI, LK, the displacement) and which CR bits a
condition-register operation combines are read from the instruction word
itself, by the ISA's encoding: capstone 4 prints extended mnemonics for
them, and reads `bcl 20,31,.+4` (branch always and link, the PC read of
position-independent code) as `bdnzl`.
"""

import sys
from dataclasses import dataclass

import capstone
from elftools.elf.elffile import ELFFile
from elftools.elf.relocation import RelocationSection

from elf_report import gnu_attributes

RELOCATION_NAMES = {1: "R_PPC_ADDR32", 18: "R_PPC_PLTREL24",
                    26: "R_PPC_REL32", 250: "R_PPC_REL16_LO",
                    252: "R_PPC_REL16_HA"}


@dataclass(frozen=True)
class Relocation:
    kind: str  # the type's name, or "type N"
    symbol: str  # the symbol's name, or the section's for a section symbol
    # The section and offset the symbol stands for, when it is defined here.
    section: str
    value: int
    addend: int


@dataclass(frozen=True)
class Instruction:
    address: int
    word: int
    mnemonic: str  # capstone's, "" for a word capstone cannot decode
    op_str: str
    operands: tuple  # capstone's operands
    regs: tuple  # names of the register operands, in order
    insn: object  # capstone's instruction, or None

    @property
    def opcode(self):
        return self.word >> 26

    @property
    def xo(self):
        return (self.word >> 1) & 0x3FF

    def field(self, shift, width):
        return (self.word >> shift) & ((1 << width) - 1)

    def text(self):
        if not self.mnemonic:
            return f".long 0x{self.word:08x}"
        return f"{self.mnemonic} {self.op_str}".strip()


class Module:
    """A 32-bit big-endian PowerPC relocatable object, read once."""

    def __init__(self, path):
        with open(path, "rb") as stream:
            elf = ELFFile(stream)
            if elf["e_machine"] != "EM_PPC" or elf.little_endian or elf.elfclass != 32:
                raise ValueError(f"{path} is not a 32-bit big-endian PowerPC object")
            self.sections = {}
            self.executable = set()
            for section in elf.iter_sections():
                if section["sh_type"] == "SHT_NOBITS":
                    continue
                self.sections[section.name] = section.data()
                if section["sh_flags"] & 0x4:  # SHF_EXECINSTR
                    self.executable.add(section.name)
            # The file-wide .gnu.attributes, {tag: value}: empty when the
            # compiler writes none (Clang's PowerPC modules).
            self.attributes = gnu_attributes(elf)
            symtab = elf.get_section_by_name(".symtab")
            self.functions = {}  # name -> (section, start, end)
            for sym in symtab.iter_symbols():
                if (sym["st_info"]["type"] == "STT_FUNC"
                        and isinstance(sym["st_shndx"], int)):
                    section = elf.get_section(sym["st_shndx"]).name
                    self.functions[sym.name] = (
                        section, sym["st_value"], sym["st_value"] + sym["st_size"])
            self.relocations = {}  # (section, offset) -> Relocation
            for section in elf.iter_sections():
                if not isinstance(section, RelocationSection):
                    continue
                where = elf.get_section(section["sh_info"]).name
                for r in section.iter_relocations():
                    self.relocations[(where, r["r_offset"])] = self._relocation(
                        elf, symtab, r)
        self._disassembler = capstone.Cs(
            capstone.CS_ARCH_PPC, capstone.CS_MODE_32 | capstone.CS_MODE_BIG_ENDIAN)
        self._disassembler.detail = True

    @staticmethod
    def _relocation(elf, symtab, r):
        kind = RELOCATION_NAMES.get(r["r_info_type"], f"type {r['r_info_type']}")
        sym = symtab.get_symbol(r["r_info_sym"])
        section, value = "", 0
        if isinstance(sym["st_shndx"], int):
            section, value = elf.get_section(sym["st_shndx"]).name, sym["st_value"]
        name = section if sym["st_info"]["type"] == "STT_SECTION" else sym.name
        return Relocation(kind, name, section, value, r["r_addend"])

    def word(self, section, offset):
        data = self.sections.get(section, b"")
        if offset < 0 or offset + 4 > len(data):
            return None
        return int.from_bytes(data[offset:offset + 4], "big")

    def decode(self, section, address):
        """The instruction at address in section (one word)."""
        word = self.word(section, address)
        found = list(self._disassembler.disasm(word.to_bytes(4, "big"), address, 1))
        if not found:
            return Instruction(address, word, "", "", (), (), None)
        insn = found[0]
        regs = tuple(insn.reg_name(o.reg) for o in insn.operands
                     if o.type == capstone.ppc.PPC_OP_REG)
        return Instruction(address, word, insn.mnemonic, insn.op_str,
                           tuple(insn.operands), regs, insn)

    def instructions(self, name):
        """ldexpf's (or another function's) instructions, in address order."""
        section, start, end = self.functions[name]
        return [self.decode(section, a) for a in range(start, end, 4)]


def read_module(argv, usage):
    """The module named by the command line (argv: program, OBJECT), or an
    exit status: 2 for a wrong command line, 1 (after a FAIL line) for a
    file that cannot be read as a PowerPC object."""
    if len(argv) != 2:
        print(f"usage: {argv[0]} {usage}", file=sys.stderr)
        return 2
    try:
        return Module(argv[1])
    except (OSError, ValueError) as error:
        print(f"FAIL: cannot read the object module ({error})")
        return 1


def verdict(failed, what):
    """The closing line of a check and its exit status: 1 with the count of
    failures (`what` says what they were), 0 when there were none."""
    if failed:
        print(f"{failed} {what}")
        return 1
    print("all checks passed")
    return 0
