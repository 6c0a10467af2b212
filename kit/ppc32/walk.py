"""An abstract run of a 32-bit PowerPC function's machine code (Walk), as
the checks that follow the code from its entry see it.

The code is run on its instructions (decoder.py): the FPRs hold binary32
bit patterns (x, and constants loaded with lfs, whose addresses are
followed from the PC read, through the PC-relative setup of the table
pointer and the table's relocations, to the read-only data's bytes), the
CR bits are set by the comparisons and combined by the CR logic, or copied
into a GPR (mfcr) and tested there with rotates, masks, logic and integer
comparisons (known_bits.py keeps what is known of each bit), and each
conditional branch goes the way those bits say.  Addresses are kept as
sums of section addresses and a constant, so that a table reached by a
PC-relative offset (GCC's REL16_HA/LO pair, or Clang's word of R_PPC_REL32
before the function) comes out as the table's own address.  Anything the
walk cannot decide on the path (a comparison of an unknown value, a branch
on a CR bit it cannot know, a branch on the counter, a word no decoder
knows) ends the run rather than guess, and says what it met: the CR bit a
branch tests and where that bit came from (n, a word loaded from memory, a
GPR comparison, XER's summary overflow, a field mfocrf did not copy, an
mtocrf or mfocrf naming other than one field, which leaves the whole CR or
GPR undefined, a bit nothing set), or the register a comparison could not
know and where its value came from.  The run ends at a return, a call, a step out of the
function or after the bound of steps the caller gives.
"""

from ppc32.known_bits import Bits, compared, from_cr, rotate_and_mask


class Address:
    """A sum of section addresses (each with a coefficient) and a constant:
    the PC is .text + offset, a PC-relative distance to .got2 is
    .got2 - .text + constant, and their sum is .got2 + constant."""

    def __init__(self, terms, constant):
        self.terms = {s: c for s, c in terms.items() if c}
        self.constant = constant

    def __add__(self, other):
        terms = dict(self.terms)
        for s, c in other.terms.items():
            terms[s] = terms.get(s, 0) + c
        return Address(terms, (self.constant + other.constant) & 0xFFFFFFFF)

    def offset(self, d):
        return self + Address({}, d)

    def location(self):
        """(section, offset) for a plain address in one section, else None."""
        if list(self.terms.values()) == [1]:
            (section,) = self.terms
            return section, self.constant - (1 << 32) * (self.constant >= 1 << 31)
        return None

    def __eq__(self, other):
        return (isinstance(other, Address) and self.terms == other.terms
                and self.constant == other.constant)


def at(section, offset):
    return Address({section: 1}, offset)


def target(relocation):
    """S + A: the address a relocation names."""
    return at(relocation.section or relocation.symbol,
              relocation.value + relocation.addend)


def pc_relative(relocation, place_section, place):
    """S + A - P: the distance from the place to the address named."""
    return target(relocation) + Address({place_section: -1}, -place)


def relocated(relocation, place_section, place):
    """What a word holds once relocated (R_PPC_ADDR32 or R_PPC_REL32)."""
    if relocation.kind == "R_PPC_ADDR32":
        return target(relocation)
    if relocation.kind == "R_PPC_REL32":
        return pc_relative(relocation, place_section, place)
    return None


def is_nan(v):
    return v & 0x7FFFFFFF > 0x7F800000


def order_key(v):
    return -(v & 0x7FFFFFFF) if v & 0x80000000 else v


CR_BITS = ("LT", "GT", "EQ", "SO")
NOT_SET = "which nothing on this path set"
# What the ABI puts in a GPR on entry: n is the first integer argument (x,
# the first floating-point one, is in f1).
ENTRY_GPRS = {1: "the stack pointer", 3: "n"}


def cr_name(bit):
    return f"cr{bit // 4}'s {CR_BITS[bit % 4]} bit"


def is_load(m):
    return m.startswith("l") and m not in ("li", "lis", "la")


class Walk:
    """One abstract run of the function `entry` of a module (read_module)
    from its first instruction with x in f1, for at most max_steps
    instructions.  What
    the walk cannot know keeps where it came from: a GPR's bits (Bits.why,
    or gpr_why for a register wholly unknown), an FPR (fpr_why) and a CR
    bit (cr_why, a clause after the bit's name: "set by cmpwi r3, 0 at
    0x44 from n"), so that a run that stops can say what it met."""

    def __init__(self, module, entry, x, max_steps):
        self.m = module
        self.section, self.start, self.end = module.functions[entry]
        self.max_steps = max_steps
        self.gpr, self.fpr, self.cr = {}, {1: x}, {}
        self.gpr_why, self.fpr_why, self.cr_why = {}, {}, {}
        self.lr = None
        self.pending = {}  # register: distance added by an addis @ha
        self.comparisons = 0
        self.detail = ""  # what the run met where it stopped

    @staticmethod
    def at_pc(insn):
        return f"{insn.text()} at 0x{insn.address:x}"

    def gpr_at(self, reg):
        """The address a register holds, or None."""
        value = self.gpr.get(int(reg[1:])) if reg.startswith("r") else None
        return value if isinstance(value, Address) else None

    def bits_at(self, n):
        """What the walk knows of the word in register n (Bits)."""
        value = self.gpr.get(n)
        if isinstance(value, Bits):
            return value
        if isinstance(value, Address):
            if not value.terms:
                return Bits.exact(value.constant)
            return Bits.unknown("an address in the module, known only as an "
                                "offset into its section")
        if n in self.gpr_why:
            return Bits.unknown(self.gpr_why[n])
        return Bits.unknown(ENTRY_GPRS.get(n, f"r{n} as on entry, which holds no argument"))

    def fpr_origin(self, n):
        if n in self.fpr_why:
            return self.fpr_why[n]
        return f"f{n} as on entry, which holds no argument"

    def cr_clause(self, bit):
        """Why a CR bit is not known, as a clause after its name."""
        return self.cr_why.get(bit, NOT_SET)

    def cr_origin(self, bit):
        return f"{cr_name(bit)}, {self.cr_clause(bit)}"

    def set_cr_bit(self, bit, value, why):
        self.cr[bit] = value
        if value is None:
            self.cr_why[bit] = why
        else:
            self.cr_why.pop(bit, None)

    def set_word(self, n, bits):
        """Register n holds bits: a known word is kept as a constant."""
        self.set_gpr(f"r{n}", Address({}, bits.value) if bits.full() else bits)

    def set_cr_field(self, field, lt_gt_eq, insn, origin):
        """A CR field from an integer comparison or a record form: its LT,
        GT and EQ bits as given, unknown ones from origin; the fourth bit,
        SO, is copied from XER, which the walk does not know."""
        for i, bit in enumerate(lt_gt_eq):
            self.set_cr_bit(4 * field + i, bit,
                            f"set by {self.at_pc(insn)} from {origin}")
        self.set_cr_bit(4 * field + 3, None,
                        f"copied by {self.at_pc(insn)} from XER's summary "
                        "overflow, which the walk does not know")

    def set_gpr(self, reg, value, why=None):
        """Register reg holds value (None: not known, from why)."""
        n = int(reg[1:])
        self.gpr[n] = value
        self.pending.pop(n, None)
        if value is None:
            self.gpr_why[n] = why or "a value the walk does not know"
        else:
            self.gpr_why.pop(n, None)

    def set_fpr(self, n, value, why=None):
        self.fpr[n] = value
        if value is None:
            self.fpr_why[n] = why or "a value the walk does not know"
        else:
            self.fpr_why.pop(n, None)

    def relocation_at(self, pc, offset):
        return self.m.relocations.get((self.section, pc + offset))

    def run(self):
        """(outcome, address where it ended); self.detail says more when the
        walk could not go on."""
        pc = self.start
        for _ in range(self.max_steps):
            if not self.start <= pc < self.end:
                return "left the function", pc
            insn = self.m.decode(self.section, pc)
            result = self.step(insn)
            if isinstance(result, str):
                return result, pc
            pc = result
        return f"no return within {self.max_steps} instructions", pc

    def stop(self, outcome, detail):
        self.detail = detail
        return outcome

    def condition(self, insn, bo, bi):
        """True or False for a branch's condition, or how the run ended."""
        if not bo & 0x04:
            return self.stop("a branch on the counter (CTR), which the walk "
                             "does not model", insn.text())
        if bo & 0x10:
            return True
        bit = self.cr.get(bi)
        if bit is None:
            return self.stop("a branch on a CR bit that cannot be known",
                             f"it tests {self.cr_origin(bi)}")
        return bit == bool(bo & 0x08)

    def step(self, insn):
        """The next PC, or a string: how the run ended."""
        pc, nxt, op = insn.address, insn.address + 4, insn.opcode
        link = insn.word & 1
        # A word no decoder knows, a reserved bit set included, is no
        # instruction, whatever its opcode fields would say.
        if not insn.decoded:
            return self.stop(f"cannot decode 0x{insn.word:08x}",
                             "neither capstone nor the decoder's own table knows "
                             "the word: what it does cannot be told")
        if op == 18:  # b, bl, ba, bla
            disp = insn.field(2, 24) << 2
            disp -= (1 << 26) * (disp >> 25)
            target = disp if insn.word & 2 else pc + disp
            relocation = self.relocation_at(pc, 0)
            if link:
                if target == nxt and relocation is None:  # reads the PC
                    self.lr = at(self.section, nxt)
                    return nxt
                return "call " + (relocation.symbol if relocation else f"0x{target:x}")
            if relocation is not None or not self.start <= target < self.end:
                return "jump out of the function (a tail call)"
            return target
        if op == 16:  # bc
            bo, bi = insn.field(21, 5), insn.field(16, 5)
            disp = insn.field(2, 14) << 2
            disp -= (1 << 16) * (disp >> 15)
            target = disp if insn.word & 2 else pc + disp
            if link:
                if bo & 0x14 == 0x14 and target == nxt:  # reads the PC
                    self.lr = at(self.section, nxt)
                    return nxt
                return self.stop("a call through bcl", insn.text())
            taken = self.condition(insn, bo, bi)
            if isinstance(taken, str):
                return taken
            return target if taken else nxt
        if op == 19 and insn.xo in (16, 528):  # bclr, bcctr
            if insn.xo == 528 or link:
                return self.stop("an indirect branch or call", insn.text())
            taken = self.condition(insn, insn.field(21, 5), insn.field(16, 5))
            if isinstance(taken, str):
                return taken
            return "return" if taken else nxt
        if op == 19:
            return self.cr_logic(insn) or nxt
        if op == 63 and insn.xo in (0, 32):  # fcmpu, fcmpo
            self.comparisons += 1
            field = insn.field(23, 3)
            fa, fb = insn.field(16, 5), insn.field(11, 5)
            a, b = self.fpr.get(fa), self.fpr.get(fb)
            if a is None or b is None:
                n = fa if a is None else fb
                return self.stop("a comparison of a value that cannot be known",
                                 f"{insn.text()} compares f{n}, {self.fpr_origin(n)}")
            if is_nan(a) or is_nan(b):
                result = 3
            elif order_key(a) < order_key(b):
                result = 0
            elif order_key(a) > order_key(b):
                result = 1
            else:
                result = 2
            for i in range(4):
                self.set_cr_bit(4 * field + i, i == result, None)
            return nxt
        if op in (3, 17) or (op == 31 and insn.xo == 4):  # twi, sc, tw
            return self.stop("a trap or system call", insn.text())
        if self.integer(insn) or self.cr_moves(insn):
            return nxt
        self.other(insn)
        return nxt

    # The X-form logical operations by extended opcode, on Bits.
    LOGICAL = {28: lambda a, b: a & b, 60: lambda a, b: a & ~b,
               124: lambda a, b: ~(a | b), 284: lambda a, b: ~(a ^ b),
               316: lambda a, b: a ^ b, 412: lambda a, b: a | ~b,
               444: lambda a, b: a | b, 476: lambda a, b: ~(a & b)}
    # The D-form logical operations with an unsigned immediate, by opcode:
    # the operation, the shift of the immediate, and whether it records.
    IMMEDIATE = {24: ("or", 0, False), 25: ("or", 16, False),
                 26: ("xor", 0, False), 27: ("xor", 16, False),
                 28: ("and", 0, True), 29: ("and", 16, True)}

    def integer(self, insn):
        """The integer instructions through which a comparison's result is
        tested in a GPR: mfcr, rlwinm, the logical operations, their record
        forms and the integer comparisons.  True if insn was one of them."""
        op, xo, record = insn.opcode, insn.xo, insn.word & 1
        rs, ra, rb = insn.field(21, 5), insn.field(16, 5), insn.field(11, 5)
        if op == 31 and xo == 19:  # mfcr, or mfocrf: one field, the rest undefined
            word = from_cr(self.cr, self.cr_origin)
            if insn.field(20, 1) and bin(insn.field(12, 8)).count("1") != 1:
                # Naming other than one field, it leaves all of rD undefined.
                word = Bits.unknown(f"a bit that {self.at_pc(insn)}, which names "
                                    "other than one field, leaves undefined")
            elif insn.field(20, 1):
                fxm = insn.field(12, 8)
                keep = sum(0xF << (4 * (7 - f)) for f in range(8) if fxm >> (7 - f) & 1)
                left = f"a bit of a field that {self.at_pc(insn)} does not copy, left undefined"
                word = Bits(word.known & keep, word.value,
                            tuple(left if not keep >> (31 - n) & 1 else word.origin(n)
                                  for n in range(32)))
            self.set_word(rs, word)
            return True
        if op == 21:  # rlwinm[.] (and clrlwi, srwi, slwi, rotlwi, ...)
            result = rotate_and_mask(self.bits_at(rs), rb,
                                     insn.field(6, 5), insn.field(1, 5))
        elif op in self.IMMEDIATE:
            how, shift, record = self.IMMEDIATE[op]
            imm = Bits.exact(insn.field(0, 16) << shift)
            a = self.bits_at(rs)
            result = {"or": a | imm, "xor": a ^ imm, "and": a & imm}[how]
        elif op == 31 and xo in self.LOGICAL:
            if xo == 444 and rs == rb:  # mr: the value as it is, an address too
                self.set_gpr(f"r{ra}", self.gpr.get(rs), self.gpr_why.get(rs))
                if rs not in self.gpr:  # a register as on entry
                    self.set_word(ra, self.bits_at(rs))
                if record:
                    self.set_record(self.bits_at(ra), insn)
                return True
            result = self.LOGICAL[xo](self.bits_at(rs), self.bits_at(rb))
        elif op in (10, 11) or (op == 31 and xo in (0, 32)):  # cmpli, cmpi, cmp, cmpl
            field, wide = insn.field(23, 3), insn.field(21, 1)
            a = self.bits_at(ra)
            if op in (10, 11):
                imm = insn.field(0, 16)
                if op == 11:
                    imm -= (1 << 16) * (imm >> 15)
                b = Bits.exact(imm)
            else:
                b = self.bits_at(rb)
            if wide:  # a 64-bit comparison: not of this 32-bit ABI
                self.set_cr_field(field, [None, None, None], insn,
                                  "a 64-bit comparison, which this ABI's code has none of")
            else:
                signed = op == 11 or (op == 31 and xo == 0)
                self.set_cr_field(field, compared(a, b, signed), insn,
                                  a.first_unknown() or b.first_unknown())
            return True
        else:
            return False
        self.set_word(ra, result)
        if record:
            self.set_record(result, insn)
        return True

    def set_record(self, result, insn):
        """A record form: CR0 from the result compared with 0 (signed)."""
        self.set_cr_field(0, compared(result, Bits.exact(0), True), insn,
                          result.first_unknown())

    def cr_moves(self, insn):
        """The moves into CR fields from a GPR (mtcrf, mtocrf: the fields
        FXM names), from XER (mcrxr) and from the FPSCR (mcrfs).  True if
        insn was one of them."""
        op, xo = insn.opcode, insn.xo
        if op == 31 and xo == 144:  # mtcrf, mtocrf, mtcr
            word, fxm = self.bits_at(insn.field(21, 5)), insn.field(12, 8)
            if insn.field(20, 1) and bin(fxm).count("1") != 1:
                # mtocrf naming other than one field leaves the whole CR
                # undefined, the fields it does not name too.
                for bit in range(32):
                    self.set_cr_bit(bit, None, f"left undefined by {self.at_pc(insn)}, "
                                               "which names other than one field")
                return True
            for field in range(8):
                if fxm >> (7 - field) & 1:
                    for bit in range(4 * field, 4 * field + 4):
                        known = word.known >> (31 - bit) & 1
                        self.set_cr_bit(bit, bool(word.value >> (31 - bit) & 1) if known else None,
                                        f"set by {self.at_pc(insn)} from {word.origin(bit)}")
            return True
        source = {(31, 512): "XER", (63, 64): "the FPSCR"}.get((op, xo))
        if source is None:
            return False
        field = insn.field(23, 3)
        for bit in range(4 * field, 4 * field + 4):
            self.set_cr_bit(bit, None, f"copied by {self.at_pc(insn)} from {source}, "
                                       "which the walk does not know")
        return True

    def cr_logic(self, insn):
        """The CR operations (XL form); None, or how the run ended."""
        bt, ba, bb = insn.field(21, 5), insn.field(16, 5), insn.field(11, 5)
        ops = {257: lambda a, b: a and b, 449: lambda a, b: a or b,
               193: lambda a, b: a != b, 225: lambda a, b: not (a and b),
               33: lambda a, b: not (a or b), 289: lambda a, b: a == b,
               129: lambda a, b: a and not b, 417: lambda a, b: a or not b}
        if insn.xo in ops:
            a, b = self.cr.get(ba), self.cr.get(bb)
            unknown = ba if a is None else bb
            self.set_cr_bit(bt, None if a is None or b is None else ops[insn.xo](a, b),
                            f"set by {self.at_pc(insn)} from {self.cr_origin(unknown)}")
        elif insn.xo == 0:  # mcrf
            dst, src = insn.field(23, 3), insn.field(18, 3)
            for i in range(4):
                self.set_cr_bit(4 * dst + i, self.cr.get(4 * src + i),
                                f"copied by {self.at_pc(insn)} from "
                                f"{self.cr_origin(4 * src + i)}")
        elif insn.xo == 150:  # isync
            pass
        else:
            return self.stop("an instruction the walk does not model", insn.text())
        return None

    def other(self, insn):
        """Everything that neither branches nor compares floating-point
        values: what the walk knows of the registers afterwards."""
        m, regs = insn.mnemonic.rstrip("+-"), insn.regs
        if m.endswith("."):  # record forms set CR0 (CR1 for floating point)
            floating = insn.opcode in (59, 63)
            for i in range(4):
                self.set_cr_bit(4 * int(floating) + i, None,
                                f"set by {self.at_pc(insn)}, "
                                + ("from the FPSCR's exception bits" if floating else
                                   "which the walk does not model"))
        unmodelled = f"the result of {self.at_pc(insn)}, which the walk does not model"
        if m == "mflr":
            self.set_gpr(regs[0], self.lr, "the link register as on entry")
        elif m == "mtlr":
            self.lr = self.gpr_at(regs[0])
        elif m == "li":
            self.set_gpr(regs[0], Address({}, insn.operands[1].imm & 0xFFFFFFFF))
        elif m in ("addis", "addi", "lis"):
            self.add_immediate(insn, m)
        elif m == "add":
            a, b = self.gpr_at(regs[1]), self.gpr_at(regs[2])
            self.set_gpr(regs[0], a + b if a is not None and b is not None else None,
                         unmodelled)
        elif m in ("fmr", "fabs", "fneg", "fnabs"):
            src, dst = int(regs[1][1:]), int(regs[0][1:])
            v = self.fpr.get(src)
            if v is not None:
                v = {"fmr": v, "fabs": v & 0x7FFFFFFF, "fneg": v ^ 0x80000000,
                     "fnabs": v | 0x80000000}[m]
            self.set_fpr(dst, v, self.fpr_origin(src))
        elif m in ("lwz", "lfs"):
            self.load(insn, m)
        elif m.startswith(("st", "tw", "mt")) or not regs:
            pass  # stores write memory, which the walk does not model
        elif is_load(m):
            loaded = (f"a {'value' if regs[0].startswith('f') else 'word'} loaded "
                      f"by {self.at_pc(insn)} from memory the walk does not follow")
            if regs[0].startswith("f"):
                self.set_fpr(int(regs[0][1:]), None, loaded)
            else:
                self.set_gpr(regs[0], None, loaded)
        elif regs[0].startswith("f"):
            self.set_fpr(int(regs[0][1:]), None, unmodelled)
        elif regs[0].startswith("r"):
            self.set_gpr(regs[0], None, unmodelled)
        if m.startswith(("lwzu", "lfsu", "lfdu", "stwu", "stfsu", "stfdu", "lbzu",
                         "lhzu", "lhau", "stbu", "sthu")):
            base = insn.operands[1].mem.base  # update forms write the base
            self.set_gpr(insn.insn.reg_name(base), None,
                         f"an address updated by {self.at_pc(insn)}")

    def add_immediate(self, insn, m):
        regs, pc = insn.regs, insn.address
        dst = regs[0]
        if m == "lis":
            self.set_gpr(dst, Address({}, (insn.operands[1].imm << 16) & 0xFFFFFFFF))
            return
        unfollowed = f"the result of {self.at_pc(insn)}, which the walk cannot follow"
        base = self.gpr_at(regs[1])
        relocation = self.relocation_at(pc, 2)
        if relocation is not None:
            # The PC-relative distance to the table, in two halves: the
            # addis (@ha) adds all of it, the addi (@lo) of the same
            # distance then adds nothing more.
            distance = pc_relative(relocation, self.section, pc + 2)
            src = int(regs[1][1:])
            if (m == "addis" and relocation.kind == "R_PPC_REL16_HA"
                    and base is not None):
                self.set_gpr(dst, base + distance)
                self.pending[int(dst[1:])] = distance
            elif (m == "addi" and relocation.kind == "R_PPC_REL16_LO"
                  and self.pending.get(src) == distance):
                self.set_gpr(dst, base)
            else:
                self.set_gpr(dst, None, unfollowed)
            return
        if base is None or regs[1] == "r0":
            self.set_gpr(dst, None, unfollowed)
            return
        imm = insn.operands[2].imm
        self.set_gpr(dst, base.offset((imm << 16) if m == "addis" else imm))

    def load(self, insn, m):
        dst = insn.regs[0]
        mem = insn.operands[1].mem
        base = self.gpr_at(insn.insn.reg_name(mem.base))
        value = None
        place = base.offset(mem.disp).location() if base is not None else None
        if place is not None:
            section, offset = place
            relocation = self.m.relocations.get(place)
            if relocation is not None:
                if m == "lwz":
                    value = relocated(relocation, section, offset)
            else:
                word = self.m.word(section, offset)
                if word is not None:
                    value = word if m == "lfs" else Address({}, word)
        loaded = (f"a {'value' if m == 'lfs' else 'word'} loaded by {self.at_pc(insn)}"
                  " from memory the walk does not follow")
        if m == "lfs":
            self.set_fpr(int(dst[1:]), value, loaded)
        else:
            self.set_gpr(dst, value, loaded)
