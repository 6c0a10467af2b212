#!/usr/bin/env python3
"""check_isa.py OBJECT: checks that every instruction of every function in a
32-bit PowerPC object lies in the instruction set that all the classic
hard-float cores it is built for share: 603e, e300c3, 750, 7400, 7457 and
e600.  That set is the 32-bit PowerPC user instruction set with its
floating-point unit, without any optional or later category: no fsqrt,
fres, frsqrte, fsel or stfiwx (optional, and absent from some of the six or
from later embedded parts of the same ABI), no isel, mfocrf/mtocrf or
popcntb (later categories), no 64-bit instruction, no AltiVec (the 603e, 750
and e300c3 have none), no VSX, no SPE.

The list below is of what is allowed, in capstone's spelling (it prints the
extended mnemonics: li for addi with r0, mr for or, mflr for mfspr LR, ...).
The branch family (bc, bclr, bcctr) is told by its opcode, as all of its
condition encodings are common.  A record form (the mnemonic's final ".")
is allowed with its instruction.  Prints the first failing instructions with
their addresses, or one "ok" line per function, and exits 1 on a failure."""

import sys

from ppc32_code import read_module, verdict

CORES = "603e, e300c3, 750, 7400, 7457 and e600"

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


def canonical(insn):
    """The name the allowed list knows an instruction by, or None."""
    if insn.opcode == 16:
        return "bc"
    if insn.opcode == 19 and insn.xo in (16, 528):
        return "bclr" if insn.xo == 16 else "bcctr"
    if not insn.mnemonic:
        return None
    name = insn.mnemonic.rstrip("+-")
    if name.endswith("."):
        name = name[:-1]
    if name.startswith("tw") and insn.opcode in (3, 31):  # tweq, twgti, ...
        return "twi" if insn.opcode == 3 else "tw"
    return name


def main(argv):
    module = read_module(argv, "OBJECT")
    if isinstance(module, int):
        return module
    if not module.functions:
        print("FAIL: no function in the object module")
        return 1
    failed = 0
    for name, (section, start, end) in sorted(module.functions.items()):
        if section not in module.executable:
            continue
        outside = []
        for insn in module.instructions(name):
            if canonical(insn) in ALLOWED | {"bc", "bclr", "bcctr"}:
                continue
            outside.append(insn)
            print(f"FAIL: {name}+0x{insn.address - start:x} (0x{insn.address:x}):"
                  f" {insn.text()} [{insn.word:08x}] is not in the instruction set"
                  f" all of {CORES} share")
        if not outside:
            print(f"ok: {name}: {(end - start) // 4} instructions, all in the set"
                  f" all of {CORES} share")
        failed += len(outside)
    return verdict(failed, "instruction(s) outside the set")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
