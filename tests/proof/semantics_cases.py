#!/usr/bin/env python3
"""semantics_cases.py: the machine-code proof's instruction semantics
(kit/ppc32/semantics.py) against the processor, on random operands.

  semantics_cases.py generate OUT.s
      Writes, for every modelled instruction form, cases with random
      registers, CR, XER, CTR, FPSCR and scratch memory (a fixed seed):
      each a snippet of code that loads a case's state from its block, runs
      the one instruction (as its word, .long) and stores the state after
      into the block, and a table of the snippets and their blocks.

  semantics_cases.py check COMMAND...
      Runs COMMAND (semantics_main, under the emulator) and reads what it
      printed (each case's block after its run,
      with the block's address) and computes each case with the
      semantics: every register, CR bit, XER bit, FPSCR bit and scratch
      byte the semantics fix must be what the processor left.  A value
      the ISA leaves undefined (a fresh term) is not compared.  One line
      per mismatch, and a verdict line; exit status 1 on any mismatch, or
      on cases missing.
"""

import random
import struct
import subprocess
import sys

import z3

from ppc32 import semantics as sem

SEED = 20261226
CASES = 8  # per instruction form
SCRATCH = 80  # offset of the scratch bytes in a block; r4 points here for memory forms
BLOCK = 184
ARITHMETIC = ("fadd", "fadds", "fsub", "fsubs", "fmul", "fmuls", "fdiv", "fdivs", "frsp")


def d_form(op, rt, ra, imm):
    return (op << 26) | (rt << 21) | (ra << 16) | (imm & 0xFFFF)


def x_form(xo, rt, ra, rb, rc=0, op=31):
    return (op << 26) | (rt << 21) | (ra << 16) | (rb << 11) | (xo << 1) | rc


def xo_form(xo, rt, ra, rb, rc=0):
    return (31 << 26) | (rt << 21) | (ra << 16) | (rb << 11) | (xo << 1) | rc


def m_form(op, rs, ra, sh, mb, me, rc=0):
    return (op << 26) | (rs << 21) | (ra << 16) | (sh << 11) | (mb << 6) | (me << 1) | rc


def a_form(op, frt, fra, frb, frc, xo):
    return (op << 26) | (frt << 21) | (fra << 16) | (frb << 11) | (frc << 6) | (xo << 1)


def xl_form(xo, bt, ba, bb):
    return (19 << 26) | (bt << 21) | (ba << 16) | (bb << 11) | (xo << 1)


def spr(n):
    return ((n & 0x1F) << 16) | ((n >> 5) << 11)


def forms(rng):
    """(name, kind, word) of every form, with random immediates where it
    takes them; kind 'memory' points r4 at the scratch bytes, 'branch'
    records in r8 whether the branch was taken."""
    imm = lambda: rng.randrange(1 << 16)  # noqa: E731
    found = []
    xo = {"add": 266, "addc": 10, "adde": 138, "subf": 40, "subfc": 8, "subfe": 136,
          "mullw": 235, "mulhw": 75, "mulhwu": 11, "divw": 491, "divwu": 459}
    for name, x in xo.items():
        found.append((name, "int", xo_form(x, 7, 5, 6)))
        found.append((name + ".", "int", xo_form(x, 7, 5, 6, 1)))
    for name, x in {"addze": 202, "addme": 234, "subfze": 200, "subfme": 232, "neg": 104}.items():
        found.append((name, "int", xo_form(x, 7, 5, 0)))
    for name, op in {"addi": 14, "addis": 15, "addic": 12, "addic.": 13, "subfic": 8,
                     "mulli": 7, "ori": 24, "oris": 25, "xori": 26, "xoris": 27,
                     "andi.": 28, "andis.": 29}.items():
        rt, ra = (7, 5) if op in (7, 8, 12, 13, 14, 15) else (5, 7)
        found.append((name, "int", d_form(op, rt, ra, imm())))
    found.append(("li", "int", d_form(14, 7, 0, imm())))
    for name, x in {"and": 28, "andc": 60, "nor": 124, "eqv": 284, "xor": 316,
                    "orc": 412, "or": 444, "nand": 476, "slw": 24, "srw": 536,
                    "sraw": 792}.items():
        found.append((name, "int", x_form(x, 5, 7, 6)))
        found.append((name + ".", "int", x_form(x, 5, 7, 6, 1)))
    for name, x in {"cntlzw": 26, "extsb": 954, "extsh": 922}.items():
        found.append((name + ".", "int", x_form(x, 5, 7, 0, 1)))
    found.append(("srawi", "int", x_form(824, 5, 7, rng.randrange(32), 1)))
    for _ in range(3):
        sh, mb, me = rng.randrange(32), rng.randrange(32), rng.randrange(32)
        found.append((f"rlwinm {sh},{mb},{me}", "int", m_form(21, 5, 7, sh, mb, me, 1)))
        found.append((f"rlwimi {sh},{mb},{me}", "int", m_form(20, 5, 7, sh, mb, me)))
        found.append((f"rlwnm {mb},{me}", "int", m_form(23, 5, 7, 6, mb, me)))
    found += [("cmpw", "int", x_form(0, 3 << 2, 5, 6)), ("cmplw", "int", x_form(32, 3 << 2, 5, 6)),
              ("cmpwi", "int", d_form(11, 3 << 2, 5, imm())),
              ("cmplwi", "int", d_form(10, 3 << 2, 5, imm()))]
    for name, x in sem.Machine.CR_OPS.items():
        bt, ba, bb = rng.randrange(32), rng.randrange(32), rng.randrange(32)
        found.append((f"cr op {name}", "int", xl_form(name, bt, ba, bb)))
    found += [("mcrf", "int", xl_form(0, 3 << 2, 6 << 2, 0)),
              ("mfcr", "int", x_form(19, 7, 0, 0)),
              ("mtcrf", "int", (31 << 26) | (5 << 21) | (rng.randrange(256) << 12) | (144 << 1)),
              ("mcrxr", "int", x_form(512, 3 << 2, 0, 0)),
              ("mfxer", "int", x_form(339, 7, 0, 0) | spr(1)),
              ("mtxer", "int", x_form(467, 5, 0, 0) | spr(1)),
              ("mfctr", "int", x_form(339, 7, 0, 0) | spr(9))]
    # No exception is enabled, as the proof assumes of the caller (an enabled
    # one raised would trap): mtfsfi writes no enable bit, nor NI.
    field = rng.randrange(8)
    immediate = 0 if field == 6 else rng.randrange(16) & (0x3 if field == 7 else 0xF)
    loads = {"lwz": 32, "lbz": 34, "lhz": 40, "lha": 42, "lwzu": 33, "lbzu": 35}
    for name, op in loads.items():
        found.append((name, "memory", d_form(op, 7, 4, rng.randrange(-8, 16))))
    for name, op in {"stw": 36, "stb": 38, "sth": 44, "stwu": 37, "stbu": 39, "sthu": 45}.items():
        found.append((name, "memory", d_form(op, 5, 4, rng.randrange(-8, 16))))
    for name, x in {"lwzx": 23, "lbzx": 87, "lhzx": 279, "lhax": 343, "stwx": 151,
                    "stbx": 215, "sthx": 407}.items():
        found.append((name, "memory-x", x_form(x, 7 if name[0] == "l" else 5, 4, 6)))
    for name, op in {"lfs": 48, "lfd": 50, "lfsu": 49}.items():
        found.append((name, "memory", d_form(op, 4, 4, rng.randrange(0, 16) & ~3)))
    for name, op in {"stfs": 52, "stfd": 54, "stfsu": 53}.items():
        found.append((name, "memory", d_form(op, 1, 4, rng.randrange(0, 16) & ~3)))
    found += [("lfsx", "memory-x", x_form(535, 4, 4, 6)), ("stfsx", "memory-x", x_form(663, 1, 4, 6)),
              ("stfiwx", "memory-x", x_form(983, 1, 4, 6))]
    for name, x in {"fmr": 72, "fabs": 264, "fneg": 40, "fnabs": 136, "frsp": 12}.items():
        found.append((name, "fp", x_form(x, 4, 0, 1, op=63)))
    found += [("fcmpu", "fp", x_form(0, 3 << 2, 1, 2, op=63)),
              ("fcmpo", "fp", x_form(32, 3 << 2, 1, 2, op=63)),
              ("mffs", "fp", x_form(583, 4, 0, 0, op=63)),
              ("mtfsf", "fp", (63 << 26) | (rng.randrange(256) << 17) | (2 << 11) | (711 << 1)),
              ("mtfsfi", "fp", (63 << 26) | (field << 23) | (immediate << 12) | (134 << 1)),
              ("mcrfs", "fp", (63 << 26) | (3 << 23) | (rng.randrange(8) << 18) | (64 << 1))]
    for b in (rng.choice(tuple(range(20)) + (21, 22, 23, 30, 31)), sem.VXSNAN, sem.XX,
              sem.OX, 30):
        found.append((f"mtfsb1 {b}", "fp", x_form(38, b, 0, 0, op=63)))
        found.append((f"mtfsb0 {b}", "fp", x_form(70, b, 0, 0, op=63)))
    for name, x in {"fdiv": 18, "fsub": 20, "fadd": 21}.items():
        found.append((name, "fp", a_form(63, 4, 1, 2, 0, x)))
        found.append((name + "s", "fp", a_form(59, 4, 1, 2, 0, x)))
    found += [("fmul", "fp", a_form(63, 4, 1, 0, 3, 25)), ("fmuls", "fp", a_form(59, 4, 1, 0, 3, 25)),
              ("fsel", "fp", a_form(63, 4, 1, 2, 3, 23))]
    for bo in (4, 12, 16, 18, 0, 2, 8, 10, 20):
        bi = rng.randrange(32)
        found.append((f"bc {bo},{bi}", "branch", (16 << 26) | (bo << 21) | (bi << 16) | 8))
    return found


SPECIAL_SINGLES = (0x00000000, 0x80000000, 0x7F800000, 0xFF800000, 0x7FC00000, 0xFFC00001,
                   0x7FA00000, 0xFF800001, 0x00000001, 0x807FFFFF, 0x00800000, 0x7F7FFFFF,
                   0x3F800000, 0x40400000, 0xBF800000, 0x3EAAAAAB)


def double_of_single(w):
    """The double lfs makes of a single (NaNs by their bits: a conversion of
    the host's would quiet a signalling one)."""
    if w & 0x7F800000 == 0x7F800000:
        return ((w >> 31) << 63) | (0x7FF << 52) | ((w & 0x7FFFFF) << 29)
    value = struct.unpack(">f", w.to_bytes(4, "big"))[0]
    return struct.unpack(">Q", struct.pack(">d", value))[0]


def random_double(rng):
    pick = rng.randrange(4)
    if pick == 0:
        return double_of_single(rng.choice(SPECIAL_SINGLES))
    if pick == 1:
        return double_of_single(rng.randrange(1 << 32))
    if pick == 2:
        return rng.randrange(1 << 64)
    return struct.unpack(">Q", struct.pack(">d", rng.uniform(-4, 4)))[0]


def random_word(rng):
    return rng.choice((0, 1, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, rng.randrange(1 << 32),
                       rng.randrange(1 << 32), rng.randrange(64)))


def blocks(rng):
    """Each case: (form index, the input fields)."""
    cases = []
    for index, (name, kind, word) in enumerate(forms(rng)):
        for _ in range(CASES):
            fpscr = rng.randrange(1 << 32)
            # The caller's environment the proof assumes: no exception
            # enabled, IEEE mode; the summaries as the processor makes them.
            fpscr &= ~sem.mask(sem.VE, sem.OE, sem.UE, sem.ZE, sem.XE, sem.NI, 20)
            fpscr = z3.simplify(sem.with_summaries(sem.bv(fpscr))).as_long()
            g = [random_word(rng) for _ in range(5)]
            if kind == "memory-x":
                g[2] = rng.randrange(-8, 16) & 0xFFFFFFFF  # rB: the index
            case = {"r4": g[0], "r5": g[1], "r6": g[2], "r7": g[3],
                    "cr": rng.randrange(1 << 32), "xer": rng.randrange(8) << 29,
                    "ctr": rng.choice((0, 1, 2, rng.randrange(1 << 32))),
                    "f": [random_double(rng) for _ in range(4)], "fpscr": fpscr,
                    "scratch": [rng.randrange(256) for _ in range(32)]}
            pick = rng.randrange(8)
            if pick == 0:  # equal operands, where comparisons and sums tell most
                case["f"][1] = case["f"][0]
            elif pick == 1:  # zeros of either sign
                case["f"][0], case["f"][1] = rng.choice((0, 1 << 63)), rng.choice((0, 1 << 63))
            if name in ARITHMETIC and rng.randrange(2):  # NaNs, infinities, zeros
                for i in range(3):
                    case["f"][i] = double_of_single(rng.choice(SPECIAL_SINGLES[:8]))
            if name == "mtfsf":  # its frB's word written: no enable bit, nor NI
                case["f"][1] &= ~sem.mask(sem.VE, sem.OE, sem.UE, sem.ZE, sem.XE, sem.NI, 20)
            if name.startswith("divw") and rng.randrange(2):
                case["r6"] = rng.randrange(1, 100)
            cases.append((index, case))
    return cases


def block_bytes(case):
    out = bytearray(BLOCK)
    struct.pack_into(">7I", out, 0, case["r4"], case["r5"], case["r6"], case["r7"],
                     case["cr"], case["xer"], case["ctr"])
    struct.pack_into(">4Q", out, 32, *case["f"])
    struct.pack_into(">Q", out, 64, case["fpscr"])
    out[SCRATCH - 8:SCRATCH + 24] = bytes(case["scratch"])
    return out


def generate(path):
    rng = random.Random(SEED)
    found = forms(rng)
    cases = blocks(rng)
    lines = ["# Generated by tests/proof/semantics_cases.py: one snippet per form.",
             "\t.text", "\t.align 2"]
    for index, (name, kind, word) in enumerate(found):
        lines += [f"\t.globl proof_semantics_form_{index}",
                  f"proof_semantics_form_{index}:  # {name}",
                  "\tmfcr 12", "\tstw 12,176(3)",
                  "\tlwz 0,16(3)", "\tmtcrf 0xff,0", "\tlwz 0,20(3)", "\tmtxer 0",
                  "\tlwz 0,24(3)", "\tmtctr 0", "\tlfd 0,64(3)", "\tmtfsf 0xff,0",
                  f"\taddi 4,3,{SCRATCH}" if kind.startswith("memory") else "\tlwz 4,0(3)",
                  "\tlwz 5,4(3)", "\tlwz 6,8(3)", "\tlwz 7,12(3)", "\tli 8,0",
                  "\tlfd 1,32(3)", "\tlfd 2,40(3)", "\tlfd 3,48(3)", "\tlfd 4,56(3)",
                  f"\t.long 0x{word:08x}"]
        if kind == "branch":
            lines += ["\tli 8,1"]  # skipped when the branch (to .+8) is taken
        lines += ["\tstw 4,104(3)", "\tstw 5,108(3)", "\tstw 6,112(3)", "\tstw 7,116(3)",
                  "\tstw 8,120(3)", "\tmfcr 0", "\tstw 0,124(3)", "\tmfxer 0",
                  "\tstw 0,128(3)", "\tmfctr 0", "\tstw 0,132(3)", "\tstfd 1,136(3)",
                  "\tstfd 2,144(3)", "\tstfd 3,152(3)", "\tstfd 4,160(3)", "\tmffs 0",
                  "\tstfd 0,168(3)", "\tlwz 12,176(3)", "\tmtcrf 0x38,12", "\tblr"]
    lines += ["\t.data", "\t.align 3", "\t.globl proof_semantics_blocks",
              "proof_semantics_blocks:"]
    for _, case in cases:
        lines.append("\t.byte " + ",".join(str(b) for b in block_bytes(case)))
    lines += ["\t.section .data.rel.ro,\"aw\"", "\t.align 2", "\t.globl proof_semantics_table",
              "proof_semantics_table:"]
    for index, _ in cases:
        lines.append(f"\t.long proof_semantics_form_{index}")
    lines += ["\t.globl proof_semantics_count", "proof_semantics_count:",
              f"\t.long {len(cases)}", "\t.section .note.GNU-stack,\"\",@progbits", ""]
    with open(path, "w") as f:
        f.write("\n".join(lines))
    return 0


class Places:
    """Concrete addresses: two alike or not; the scratch bytes as given."""

    def __init__(self, scratch):
        self.scratch = scratch
        self.initial = z3.Array("outside", z3.BitVecSort(32), z3.BitVecSort(8))

    def relation(self, a, b):
        if z3.is_bv_value(a) and z3.is_bv_value(b):
            return "same" if a.as_long() == b.as_long() else "other"
        return "unknown"

    def inside(self, a, region):
        return None

    def initial_byte(self, a):
        if z3.is_bv_value(a) and a.as_long() in self.scratch:
            return sem.bv(self.scratch[a.as_long()], 8)
        return z3.Select(self.initial, a)


class Concrete:
    def value(self, term):
        term = z3.simplify(term)
        return term.as_long() if z3.is_bv_value(term) else None

    def possible(self, condition):
        return not z3.is_false(z3.simplify(condition))

    def stored(self, address, size, value, new_sp=None):
        pass

    def loaded(self, address, size):
        pass


class Unknown(Concrete):
    """A path that fixes no operand: the semantics' rules for NaNs,
    infinities and zeros, which the proof uses where x or r is one."""

    def value(self, term):
        return None


class Word:
    def __init__(self, word):
        self.word = word


def special_operands(name, case):
    """Whether an arithmetic case's operands are all NaNs, infinities or
    zeros, or one is a NaN: those the semantics also compute without
    knowing them."""
    if name not in ARITHMETIC:
        return False
    f = case["f"]
    used = [f[0]] if name == "frsp" else [f[0], f[2] if name.startswith("fmul") else f[1]]
    kinds = [(v >> 52) & 0x7FF == 0x7FF or v & ((1 << 63) - 1) == 0 for v in used]
    nan = [(v >> 52) & 0x7FF == 0x7FF and v & ((1 << 52) - 1) for v in used]
    return all(kinds) or any(nan)


def expected(case, word, kind, address, ctx=None):
    """The state after, as the semantics give it: {field: value or None}."""
    s = sem.State()
    s.gpr = [z3.BitVec(f"g{i}", 32) for i in range(32)]
    s.gpr[3] = sem.bv(address)
    s.gpr[4] = sem.bv(address + SCRATCH if kind.startswith("memory") else case["r4"])
    for i, key in ((5, "r5"), (6, "r6"), (7, "r7")):
        s.gpr[i] = sem.bv(case[key])
    s.gpr[8] = sem.bv(0)
    s.fpr = [z3.BitVec(f"fr{i}", 64) for i in range(32)]
    for i in range(4):
        s.fpr[i + 1] = sem.bv(case["f"][i], 64)
    s.cr = [z3.BoolVal(bool(case["cr"] >> (31 - b) & 1)) for b in range(32)]
    s.so, s.ov, s.ca = (z3.BoolVal(bool(case["xer"] >> (31 - b) & 1)) for b in range(3))
    s.ctr, s.lr = sem.bv(case["ctr"]), sem.bv(0)
    s.fpscr = sem.bv(case["fpscr"])
    base = address + SCRATCH - 8
    s.mem = sem.Memory(Places({base + i: b for i, b in enumerate(case["scratch"])}))
    out = sem.Machine(ctx or Concrete()).execute(s, Word(word), 0x1000)
    if kind == "branch":
        s.gpr[8] = z3.If(out.condition, sem.bv(0), sem.bv(1))
    fields = {"r4": s.gpr[4], "r5": s.gpr[5], "r6": s.gpr[6], "r7": s.gpr[7], "r8": s.gpr[8],
              "cr": s.cr_word(), "xer": s.xer_word(), "ctr": s.ctr}
    for i in range(4):
        fields[f"f{i + 1}"] = s.fpr[i + 1]
    fields["fpscr"] = s.fpscr
    if kind.startswith("memory"):
        for i in range(32):
            fields[f"byte {i - 8:+d}"] = s.mem.load(sem.bv(base + i))
    known = {}
    for key, term in fields.items():
        term = z3.simplify(term)
        known[key] = term.as_long() if z3.is_bv_value(term) else None
    return known


def observed(words, address):
    data = b"".join(w.to_bytes(4, "big") for w in words)
    r = struct.unpack_from(">9I", data, 104)
    got = {"r4": r[0], "r5": r[1], "r6": r[2], "r7": r[3], "r8": r[4], "cr": r[5],
           "xer": r[6] & 0xE0000000, "ctr": r[7]}
    f = struct.unpack_from(">5Q", data, 136)
    for i in range(4):
        got[f"f{i + 1}"] = f[i]
    got["fpscr"] = f[4] & 0xFFFFFFFF
    for i in range(32):
        got[f"byte {i - 8:+d}"] = data[SCRATCH - 8 + i]
    return got


# Bits of the FPSCR qemu does not keep as the ISA says, which the proof
# reads none of (it leaves out FX, FR, FI and FPRF): FX, which qemu sets
# on every exception raised, not only on a bit's change from 0 to 1, and
# not for mtfsb1; FR, which it never sets; after a comparison FI and
# FPRF's C, which it clears where the ISA leaves them; and FPRF's C for a
# single-precision result that is a single's subnormal, which qemu classes
# as the normal double that holds it.
QEMU_UNMODELLED = sem.mask(sem.FX, sem.FR)
QEMU_COMPARISONS = sem.mask(sem.FI, sem.FPRF_C)
QEMU_SINGLES = sem.mask(sem.FPRF_C)
SINGLE_RESULTS = ("frsp", "fadds", "fsubs", "fmuls", "fdivs")


def check(stream):
    rng = random.Random(SEED)
    found = forms(rng)
    cases = blocks(rng)
    seen = {}
    for line in stream:
        parts = line.split()
        if len(parts) < 3 or parts[0] != "case":
            continue
        seen[int(parts[1])] = (int(parts[2], 16), [int(w, 16) for w in parts[3:]])
    mismatches = compared = specials = 0
    for k, (index, case) in enumerate(cases):
        name, kind, word = found[index]
        if k not in seen or len(seen[k][1]) != BLOCK // 4:
            print(f"FAIL: case {k} ({name}, 0x{word:08x}): no answer from the processor")
            mismatches += 1
            continue
        address, words = seen[k]
        want, got = expected(case, word, kind, address), observed(words, address)
        if special_operands(name, case):  # and by the rules for special operands
            rules = expected(case, word, kind, address, Unknown())
            for key in ("f4", "fpscr"):
                if rules[key] is not None and rules[key] != want[key]:
                    mismatches += 1
                    print(f"FAIL: case {k}: {name} (0x{word:08x}) {key}: the rules for "
                          f"special operands 0x{rules[key]:x}, the exact arithmetic "
                          f"0x{want[key]:x}; inputs {case}")
            specials += 1
        unmodelled = QEMU_UNMODELLED | (QEMU_COMPARISONS if name.startswith("fcmp") else 0) \
            | (QEMU_SINGLES if name in SINGLE_RESULTS else 0)
        for key in ("fpscr",):
            if want[key] is not None:
                want[key] &= ~unmodelled
                got[key] &= ~unmodelled
        for key, value in want.items():
            if value is None:
                continue  # undefined by the ISA
            compared += 1
            if got[key] != value:
                mismatches += 1
                print(f"FAIL: case {k}: {name} (0x{word:08x}) {key}: the processor "
                      f"0x{got[key]:x}, the semantics 0x{value:x}; inputs {case}")
    if mismatches:
        print(f"{mismatches} mismatch(es) in {len(cases)} cases of {len(found)} forms")
        return 1
    print(f"semantics agree: {len(cases)} cases of {len(found)} instruction forms, "
          f"{compared} values compared, {specials} of them by the rules for NaNs, "
          "infinities and zeros too")
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "generate":
        return generate(argv[2])
    if len(argv) >= 3 and argv[1] == "check":
        run = subprocess.run(argv[2:], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True)
        if run.returncode != 0:
            print(f"FAIL: {argv[2]}: exit status {run.returncode}: {run.stderr.strip()}")
            return 1
        return check(run.stdout.splitlines())
    print("usage: semantics_cases.py generate OUT.s | check COMMAND...", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
