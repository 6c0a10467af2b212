"""The machine code of a 32-bit PowerPC relocatable object, as the checks
that read it see it: its functions, their instructions decoded by capstone
(Debian's python3-capstone) one word at a time, the relocations of every
section and the bytes of its data.

Capstone names each instruction and its operands.  The fields that decide
where a branch goes (BO, BI, LK, the displacement) and which CR bits a
condition-register operation combines are read from the instruction word
itself, by the ISA's encoding: capstone 4 prints extended mnemonics for
them, and reads `bcl 20,31,.+4` (branch always and link, the PC read of
position-independent code) as `bdnzl`, which the text of the listings
gives in the assembler's own form (branch_always_text).

Capstone 4.0.2 decodes no word at all for a few instructions of the base
set: the ordered comparison fcmpo, mcrxr, the record forms of mtfsb0 and
mtfsb1, and every XO-form with OE set (addo, subfo, mullwo, divwo, nego,
...).  Those are decoded here from their encodings (own_decode), so that
every word of the base set has a name; a word that neither knows keeps an
empty mnemonic, which every check reports as a word it cannot decode.

Capstone 4.0.2 prints the field mask of mtocrf and mfocrf as if it named
one field, 1 for 0x03; where it names several, the mask is printed from
the word (one_field_mask_text).
"""

import sys
from dataclasses import dataclass

import capstone
from elf.abis import ABIS
from elf.attributes import gnu_attributes
from elf.files import Problem, elf_file, relocation_sections

# The ABI's relocation names, as its object checks name them.
RELOCATION_NAMES = ABIS["ppc32"].reloc_names


# The XO-form integer operations (primary opcode 31) by their 9-bit
# extended opcode, and whether they take rB: capstone 4.0.2 decodes each
# only with OE clear.
OE_FORMS = {266: ("add", True), 10: ("addc", True), 138: ("adde", True),
            234: ("addme", False), 202: ("addze", False),
            40: ("subf", True), 8: ("subfc", True), 136: ("subfe", True),
            232: ("subfme", False), 200: ("subfze", False),
            104: ("neg", False), 235: ("mullw", True), 491: ("divw", True),
            459: ("divwu", True)}


def _field(word, shift, width):
    return (word >> shift) & ((1 << width) - 1)


def own_decode(word):
    """(mnemonic, operand text, register names) of a base-set word that
    capstone 4.0.2 does not decode, by the ISA's encoding with its reserved
    bits clear; None for any other word."""
    opcode, rc = word >> 26, word & 1
    dot = "." if rc else ""
    d, a, b = _field(word, 21, 5), _field(word, 16, 5), _field(word, 11, 5)
    if opcode == 31 and _field(word, 10, 1) and _field(word, 1, 9) in OE_FORMS:
        name, takes_b = OE_FORMS[_field(word, 1, 9)]
        if not takes_b and b:
            return None
        regs = (f"r{d}", f"r{a}") + ((f"r{b}",) if takes_b else ())
        return f"{name}o{dot}", ", ".join(regs), regs
    if opcode == 63 and _field(word, 1, 10) == 32 and not _field(word, 21, 2) and not rc:
        regs = (f"cr{_field(word, 23, 3)}", f"f{a}", f"f{b}")
        return "fcmpo", ", ".join(regs), regs
    if opcode == 31 and word & 0x007FFFFF == 512 << 1:
        regs = (f"cr{_field(word, 23, 3)}",)
        return "mcrxr", regs[0], regs
    if opcode == 63 and _field(word, 1, 10) in (38, 70) and not _field(word, 11, 10) and rc:
        name = "mtfsb1" if _field(word, 1, 10) == 38 else "mtfsb0"
        return f"{name}.", f"0x{d:x}", ()
    return None


def one_field_mask_text(word, op_str):
    """The operands of mtocrf or mfocrf with FXM as the word has it, when
    it names other than one field (capstone prints such a mask as one
    field's); op_str, capstone's text, for any other word."""
    if word >> 26 != 31 or not _field(word, 20, 1) or _field(word, 1, 10) not in (19, 144):
        return op_str
    fxm = _field(word, 12, 8)
    if bin(fxm).count("1") == 1:
        return op_str
    mask = f"{fxm}" if fxm < 10 else f"0x{fxm:x}"
    reg = f"r{_field(word, 21, 5)}"
    return f"{reg}, {mask}" if _field(word, 1, 10) == 19 else f"{mask}, {reg}"


def branch_always_text(word, address, mnemonic, op_str):
    """(mnemonic, operands) of a bc whose BO says "branch always" (1z1zz),
    in the assembler's own form, "bcl 20, 31, 0x8": capstone 4 names
    bcl 20,31 (the PC read of position-independent code) bdnzl, a
    decrement-and-branch it is not.  Capstone's text for any other word."""
    bo = _field(word, 21, 5)
    if word >> 26 != 16 or bo & 0b10100 != 0b10100:
        return mnemonic, op_str
    bd = _field(word, 2, 14) << 2
    if bd & 0x8000:
        bd -= 0x10000
    absolute = _field(word, 1, 1)
    target = (bd if absolute else address + bd) & 0xFFFFFFFF
    name = "bc" + ("l" if word & 1 else "") + ("a" if absolute else "")
    return name, f"{bo}, {_field(word, 16, 5)}, 0x{target:x}"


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
    mnemonic: str  # capstone's or the own table's, "" for a word neither decodes
    op_str: str
    operands: tuple  # capstone's operands (none from the own table)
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

    @property
    def decoded(self):
        return bool(self.mnemonic)


class Module:
    """A 32-bit big-endian PowerPC relocatable object, read once."""

    def __init__(self, path):
        with open(path, "rb") as stream:
            elf = elf_file(stream)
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
            for section in relocation_sections(elf):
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
            mnemonic, op_str, regs = own_decode(word) or ("", "", ())
            return Instruction(address, word, mnemonic, op_str, (), regs, None)
        insn = found[0]
        regs = tuple(insn.reg_name(o.reg) for o in insn.operands
                     if o.type == capstone.ppc.PPC_OP_REG)
        mnemonic, op_str = branch_always_text(
            word, address, insn.mnemonic, one_field_mask_text(word, insn.op_str))
        return Instruction(address, word, mnemonic, op_str,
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
    except (OSError, ValueError, Problem) as error:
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
