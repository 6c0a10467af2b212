#!/usr/bin/env python3
"""check_isa.py [--core CORE]... OBJECT: checks that every instruction of
every function in a 32-bit PowerPC object lies in the instruction set of the
cores it is to run on, and that the module is of this hard-float ABI.

The cores are the hard-float 32-bit cores of the ABI that qemu models, the
kit's one list of them (PPC32_CORES and qemu's other names for them,
PPC32_QEMU_NAMES, in kit/elf/abis.py).  The set they all share, the common set, is the 32-bit
PowerPC user instruction set with its floating-point unit, without any
optional or later category: no fsqrt, fres, frsqrte, fsel or stfiwx, no
isel, mfocrf/mtocrf or popcntb, no 64-bit instruction, no AltiVec, VSX or
SPE.  A core adds to it the optional instructions it has (CORES below):
each is one that GCC's -mcpu for that core may emit, and that qemu's model
of the core executes.  The check holds the module to the set every core
named shares: each --core, and the QEMU_CPU in force (the core the suite's
programs run under); with none named, to the common set.

The list is of what is allowed, in capstone's spelling (it prints the
extended mnemonics: li for addi with r0, mr for or, mflr for mfspr LR, ...).
The branch family (bc, bclr, bcctr) is told by its opcode, as all of its
condition encodings are common.  A record form (the mnemonic's final ".")
and an XO-form with OE set (the final "o": addo, divwo, ...) are allowed
with their instruction.  The words of the base set that capstone 4.0.2
does not decode (fcmpo, mcrxr, the OE forms, ...) are named by the
decoder's own table (kit/ppc32/decoder.py); a word that neither decodes is
reported as such, never as an instruction outside the set, since what it
is cannot be told.  A module whose Tag_GNU_Power_ABI_FP says
another float ABI (GCC's -mcpu=440 and -mcpu=464 build soft float, with x in
r3) fails with that ABI named; a module without the tag (Clang writes none)
is taken for hard float, which the fast-path walk shows (x found in f1).
Prints the first failing instructions with their addresses, or one "ok"
line per function, and exits 1 on a failure."""

import os
import sys

import capstone

from elf.abis import PPC32_CORES, PPC32_QEMU_NAMES
from elf.attributes import POWER_ABI_FP
from ppc32.decoder import OE_FORMS, read_module, verdict

ALLOWED = set("""
    add addc adde addi addic addis addme addze subf subfc subfe subfic subfme
    subfze neg mulhw mulhwu mulli mullw divw divwu li lis la sub subc subi
    subis subic
    and andc andi andis or orc ori oris xor xori xoris nand nor eqv extsb
    extsh cntlzw mr not nop
    rlwinm rlwimi rlwnm slw srw sraw srawi slwi srwi clrlwi clrrwi rotlwi
    rotrwi rotlw extlwi extrwi inslwi insrwi clrlslwi
    cmp cmpi cmpl cmpli cmpw cmpwi cmplw cmplwi
    lbz lbzu lbzux lbzx lha lhau lhaux lhax lhz lhzu lhzux lhzx lwz lwzu lwzux
    lwzx stb stbu stbux stbx sth sthu sthux sthx stw stwu stwux stwx lhbrx
    lwbrx sthbrx stwbrx lmw stmw lwarx stwcx
    lfs lfsu lfsux lfsx lfd lfdu lfdux lfdx stfs stfsu stfsux stfsx stfd stfdu
    stfdux stfdx
    fadd fadds fsub fsubs fmul fmuls fdiv fdivs fmadd fmadds fmsub fmsubs
    fnmadd fnmadds fnmsub fnmsubs frsp fctiw fctiwz fcmpu fcmpo fmr fneg fabs
    fnabs mffs mtfsf mtfsfi mtfsb0 mtfsb1 mcrfs
    b ba bl bla
    crand cror crxor crnand crnor creqv crandc crorc crset crclr crmove crnot
    mcrf mfcr mtcrf mtcr mcrxr
    mflr mtlr mfctr mtctr mfxer mtxer
    sc tw twi trap sync isync eieio dcbf dcbst dcbt dcbtst dcbz icbi
""".split())

# Graphics group: the optional floating-point instructions of the classic
# cores (GCC's -mpowerpc-gfxopt, which its -mcpu turns on for each of them).
GRAPHICS = {"fres", "frsqrte", "fsel", "stfiwx"}
# What each core adds to the common set.  The e300c3 (GCC's -mcpu=e300c3
# emits none of the group; qemu's model has no frsqrte), the 440 and the 460
# with their FPUs (GCC's -mcpu=440fp and -mcpu=464fp emit none) add nothing;
# the e500mc adds isel.
ADDS = {"603e": GRAPHICS, "750": GRAPHICS, "7400": GRAPHICS,
        "7457": GRAPHICS, "e600": GRAPHICS, "e500mc": GRAPHICS | {"isel"}}
CORES = {core: ADDS.get(core, set()) for core in PPC32_CORES}
TAG_GNU_POWER_ABI_FP = 4
# Capstone 4's names that are not the ISA's.
CAPSTONE_NAMES = {"cntlz": "cntlzw"}
OE_NAMES = {name + "o" for name, _ in OE_FORMS.values()}


def allowed_for(cores):
    """The instructions every core named has, and the set's description."""
    if not cores:
        return ALLOWED, "the set all nine cores share (" + ", ".join(CORES) + ")"
    extra = set.intersection(*(CORES[c] for c in cores))
    return ALLOWED | extra, "the set of " + " and ".join(cores)


def parse_cores(argv, environ):
    """(cores, argv without the options), or a message for a wrong name."""
    cores, rest = [], argv[:1]
    args = iter(argv[1:])
    for arg in args:
        if arg == "--core":
            cores.append(next(args, ""))
        else:
            rest.append(arg)
    if environ.get("QEMU_CPU"):
        cores.append(environ["QEMU_CPU"])
    cores = [PPC32_QEMU_NAMES.get(c.lower(), c.lower()) for c in cores]
    unknown = [c for c in cores if c not in CORES]
    if unknown:
        return (f"check_isa: '{unknown[0]}' is not a hard-float core of this ABI"
                f" (the cores: {', '.join(CORES)})"), rest
    return sorted(set(cores), key=list(CORES).index), rest


def canonical(insn):
    """The name the allowed list knows an instruction by, or None."""
    if insn.opcode == 16:
        return "bc"
    if insn.opcode == 19 and insn.xo in (16, 528):
        return "bclr" if insn.xo == 16 else "bcctr"
    if insn.opcode == 31 and insn.field(1, 5) == 15:  # isel, any condition bit
        return "isel"
    if not insn.mnemonic:
        return None
    name = insn.mnemonic.rstrip("+-")
    if name.endswith("."):
        name = name[:-1]
    if name in OE_NAMES:
        name = name[:-1]
    if name.startswith("tw") and insn.opcode in (3, 31):  # tweq, twgti, ...
        return "twi" if insn.opcode == 3 else "tw"
    return CAPSTONE_NAMES.get(name, name)


def main(argv):
    cores, argv = parse_cores(argv, os.environ)
    if isinstance(cores, str):
        print(cores, file=sys.stderr)
        return 2
    module = read_module(argv, "[--core CORE]... OBJECT")
    if isinstance(module, int):
        return module
    if not module.functions:
        print("FAIL: no function in the object module")
        return 1
    allowed, which = allowed_for(cores)
    failed = 0
    float_abi = module.attributes.get(TAG_GNU_POWER_ABI_FP)
    other_abi = float_abi is not None and float_abi & 0x3 != 1
    if other_abi:
        print(f"FAIL: float ABI: Tag_GNU_Power_ABI_FP says"
              f" {POWER_ABI_FP.get(float_abi & 0x3, 'no float ABI stated')} ({float_abi}), not hard float:"
              f" not a module of this ABI, which takes x in f1")
        failed += 1
    outside = undecoded = 0
    for name, (section, start, end) in sorted(module.functions.items()):
        if section not in module.executable:
            continue
        found = 0
        for insn in module.instructions(name):
            where = f"{name}+0x{insn.address - start:x} (0x{insn.address:x})"
            if not insn.decoded:
                undecoded += 1
                print(f"FAIL: {where}: cannot decode 0x{insn.word:08x}: neither"
                      f" capstone {capstone.__version__} nor this check's own"
                      f" table knows the word, so whether it is in {which}"
                      " cannot be told")
            elif canonical(insn) not in allowed | {"bc", "bclr", "bcctr"}:
                outside += 1
                print(f"FAIL: {where}: {insn.text()} [{insn.word:08x}] is not in {which}")
            else:
                continue
            found += 1
        if not found:
            print(f"ok: {name}: {(end - start) // 4} instructions, all in {which}")
    failed += outside + undecoded
    if other_abi:
        return verdict(failed, "failure(s): the float ABI, and any instruction outside the set")
    if undecoded:
        return verdict(failed, f"failure(s): {undecoded} word(s) that cannot be decoded,"
                               f" {outside} instruction(s) outside the set")
    return verdict(failed, "instruction(s) outside the set")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
