"""The 32-bit PowerPC user machine as z3 terms, one instruction at a time:
the state (GPRs, FPRs, CR, XER, LR, CTR, the FPSCR and memory) and the
exact effect of each instruction the module's compilers emit, as the
Power ISA (Book I, 32-bit implementations) defines it.

Registers are bit vectors: a GPR 32 bits, an FPR the 64 bits of a double,
the FPSCR its 32 bits, each CR bit a Boolean.  Memory is an array from
32-bit addresses to bytes, big-endian, so that any two addresses alias
exactly when they are equal, whatever the solver chooses for them.

Where the ISA leaves a result undefined (stfs of a double below the
single range, mffs's upper word, divw by zero) the result is a fresh
value: any value the hardware may give.  An instruction whose effect is
not modelled exactly raises CannotModel naming it: the proof then says it
cannot prove, never guesses.

Bits are numbered as the ISA numbers them where it matters (FPSCR bit 0
is the most significant of its word, CR bit 0 is cr0's LT).
"""

from fractions import Fraction

import z3


class CannotModel(Exception):
    """An instruction, or a use of one, that is not modelled exactly."""


def bv(value, width=32):
    return z3.BitVecVal(value & ((1 << width) - 1), width)


def sext16(value):
    return value - 0x10000 if value & 0x8000 else value


# ---------------------------------------------------------------------------
# Binary32 and binary64 bits

def single_to_double(w):
    """The double an FPR holds after lfs of the binary32 bits w: every value
    exactly, a NaN with its payload (a signalling one stays signalling),
    a subnormal normalised."""
    s, e, f = z3.Extract(31, 31, w), z3.Extract(30, 23, w), z3.Extract(22, 0, w)
    frac = z3.Concat(f, bv(0, 29))
    normal = z3.Concat(s, z3.ZeroExt(3, e) + bv(896, 11), frac)
    special = z3.Concat(s, bv(0x7FF, 11), frac)
    zero = z3.Concat(s, bv(0, 63))
    subnormal = zero
    f64 = z3.ZeroExt(41, f)
    for k in range(23):  # the leading one of f at bit k, highest wins
        dk = z3.Concat(s, bv(k + 874, 11), z3.Extract(51, 0, f64 << (52 - k)))
        subnormal = z3.If(z3.Extract(k, k, f) == 1, dk, subnormal)
    return z3.If(e == 255, special,
                 z3.If(e != 0, normal, z3.If(f == 0, zero, subnormal)))


def double_to_single(d, fresh):
    """The word stfs stores for the double d: exact for every double of the
    single range, denormalised below it down to 2^-149 (truncating), and
    the ISA's undefined word (fresh) for a smaller non-zero double."""
    big = z3.Extract(62, 52, d)
    plain = z3.Or(z3.UGT(big, 896), z3.Extract(62, 0, d) == 0)
    word = z3.Concat(z3.Extract(63, 62, d), z3.Extract(58, 29, d))
    significand = z3.Concat(bv(1, 1), z3.Extract(51, 0, d))
    m = z3.LShR(significand, z3.ZeroExt(42, bv(926, 11) - big))
    denormal = z3.Concat(z3.Extract(63, 63, d), bv(0, 8), z3.Extract(22, 0, m))
    in_range = z3.And(z3.UGE(big, 874), z3.ULE(big, 896))
    return z3.If(plain, word, z3.If(in_range, denormal, fresh))


def is_nan64(d):
    return z3.And(z3.Extract(62, 52, d) == 0x7FF, z3.Extract(51, 0, d) != 0)


def is_snan64(d):
    return z3.And(is_nan64(d), z3.Extract(51, 51, d) == 0)


def is_inf64(d):
    return z3.Extract(62, 0, d) == 0x7FF0000000000000


def is_zero64(d):
    return z3.Extract(62, 0, d) == 0


def is_nan32(w):
    return z3.And(z3.Extract(30, 23, w) == 0xFF, z3.Extract(22, 0, w) != 0)


def is_snan32(w):
    return z3.And(is_nan32(w), z3.Extract(22, 22, w) == 0)


def is_inf32(w):
    return z3.Extract(30, 0, w) == 0x7F800000


def is_zero32(w):
    return z3.Extract(30, 0, w) == 0


def _order_key(d):
    magnitude = z3.ZeroExt(1, z3.Extract(62, 0, d))
    return z3.If(z3.Extract(63, 63, d) == 1, -magnitude, magnitude)


def compare64(a, b):
    """(lt, gt, eq, unordered) of two doubles, as fcmpu and fcmpo order
    them: -0 equals +0, a NaN is unordered with everything."""
    unordered = z3.Or(is_nan64(a), is_nan64(b))
    ka, kb = _order_key(a), _order_key(b)
    ordered = z3.Not(unordered)
    return (z3.And(ordered, ka < kb), z3.And(ordered, ka > kb),
            z3.And(ordered, ka == kb), unordered)


# ---------------------------------------------------------------------------
# The FPSCR

FX, FEX, VX, OX, UX, ZX, XX = 0, 1, 2, 3, 4, 5, 6
VXSNAN, VXISI, VXIDI, VXZDZ, VXIMZ, VXVC = 7, 8, 9, 10, 11, 12
FR, FI, FPRF_C = 13, 14, 15
VXSOFT, VXSQRT, VXCVI = 21, 22, 23
VE, OE, UE, ZE, XE, NI = 24, 25, 26, 27, 28, 29
FPSCR_NAMES = ("FX", "FEX", "VX", "OX", "UX", "ZX", "XX", "VXSNAN", "VXISI",
               "VXIDI", "VXZDZ", "VXIMZ", "VXVC", "FR", "FI", "C", "FL", "FG",
               "FE", "FU", "bit 20", "VXSOFT", "VXSQRT", "VXCVI", "VE", "OE",
               "UE", "ZE", "XE", "NI", "RN0", "RN1")
VX_BITS = (VXSNAN, VXISI, VXIDI, VXZDZ, VXIMZ, VXVC, VXSOFT, VXSQRT, VXCVI)
# The exception bits whose change from 0 to 1 sets FX.
EXCEPTION_BITS = (OX, UX, ZX, XX) + VX_BITS
# FR, FI and FPRF describe the last result; every other bit is a flag or
# a mode of the floating-point environment.
RESULT_BITS = (FR, FI, 15, 16, 17, 18, 19)


def mask(*bits):
    return sum(1 << (31 - b) for b in bits)


def fbit(fpscr, b):
    return z3.Extract(31 - b, 31 - b, fpscr) == 1


def with_summaries(fpscr):
    """FEX and VX as the ISA derives them from the other bits."""
    vx = z3.Or(*(fbit(fpscr, b) for b in VX_BITS))
    fex = z3.Or(z3.And(vx, fbit(fpscr, VE)),
                *(z3.And(fbit(fpscr, e), fbit(fpscr, en))
                  for e, en in ((OX, OE), (UX, UE), (ZX, ZE), (XX, XE))))
    keep = fpscr & bv(~mask(FEX, VX))
    return (keep | z3.If(vx, bv(mask(VX)), bv(0))
            | z3.If(fex, bv(mask(FEX)), bv(0)))


def raise_exceptions(fpscr, conditions):
    """The FPSCR after an instruction that sets each exception bit b for
    which conditions[b] holds: FX set if any of them goes from 0 to 1,
    the summaries recomputed."""
    new = fpscr
    rising = []
    for b, cond in conditions.items():
        rising.append(z3.And(cond, z3.Not(fbit(fpscr, b))))
        new = new | z3.If(cond, bv(mask(b)), bv(0))
    new = new | z3.If(z3.Or(*rising) if rising else z3.BoolVal(False),
                      bv(mask(FX)), bv(0))
    return with_summaries(new)


def set_fpcc(fpscr, lt, gt, eq, un):
    cc = z3.Concat(*(z3.If(c, bv(1, 1), bv(0, 1)) for c in (lt, gt, eq, un)))
    return z3.Concat(z3.Extract(31, 16, fpscr), cc, z3.Extract(11, 0, fpscr))


# FPRF of a result: C FL FG FE FU.
FPRF_OF = {"qnan": 0b10001, "-inf": 0b01001, "-normal": 0b01000,
           "-denormal": 0b11000, "-zero": 0b10010, "+zero": 0b00010,
           "+denormal": 0b10100, "+normal": 0b00100, "+inf": 0b00101}


# ---------------------------------------------------------------------------
# Exact arithmetic on known operands (fadd, fsub, fmul, fdiv, frsp)

def _decode_double(bits):
    """('nan', bits) / ('inf', sign) / ('num', Fraction) of a double."""
    sign = bits >> 63
    e, f = (bits >> 52) & 0x7FF, bits & ((1 << 52) - 1)
    if e == 0x7FF:
        return ("nan", bits) if f else ("inf", sign)
    if e == 0:
        value = Fraction(f, 1 << 1074)
    else:
        value = Fraction((1 << 52) | f) * Fraction(2) ** (e - 1075)
    return ("num", -value if sign else value, sign)


def _encode(value, sign, single):
    """The double bits of a value already representable in the format."""
    if value == 0:
        return sign << 63
    negative = value < 0
    value = abs(value)
    e = value.numerator.bit_length() - value.denominator.bit_length()
    while Fraction(2) ** e > value:
        e -= 1
    while Fraction(2) ** (e + 1) <= value:
        e += 1
    if e < -1022:  # a double denormal (never for a single's value)
        f = int(value * (1 << 1074))
        return (negative << 63) | f
    f = int((value / Fraction(2) ** e - 1) * (1 << 52))
    return (negative << 63) | ((e + 1023) << 52) | f


def _round(value, mode, single):
    """(rounded value or 'inf', inexact, overflow, tiny, increased) of an
    exact non-zero rational in the format, by rounding mode (0 nearest even,
    1 toward zero, 2 toward +inf, 3 toward -inf)."""
    p, emin, emax = (24, -126, 127) if single else (53, -1022, 1023)
    negative = value < 0
    a = abs(value)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    while Fraction(2) ** e > a:
        e -= 1
    while Fraction(2) ** (e + 1) <= a:
        e += 1
    tiny = e < emin
    quantum = Fraction(2) ** (max(e, emin) - p + 1)
    q = a / quantum
    low = q.numerator // q.denominator
    rest = q - low
    if rest == 0:
        n = low
    elif mode == 0:
        n = low + (rest > Fraction(1, 2) or (rest == Fraction(1, 2) and low % 2))
    elif mode == 1:
        n = low
    elif (mode == 2) != negative:
        n = low + 1
    else:
        n = low
    r = n * quantum
    inexact = rest != 0
    largest = (2 - Fraction(2) ** (1 - p)) * Fraction(2) ** emax
    if r > largest:
        away = mode == 0 or (mode == 2 and not negative) or (mode == 3 and negative)
        return ("inf" if away else largest * (-1 if negative else 1), True, True,
                tiny, away)
    return (-r if negative else r, inexact, False, tiny, r > a)


def _quiet(bits):
    return bits | (1 << 51)


DEFAULT_NAN = 0x7FF8000000000000


def concrete_arith(op, a, b, mode, single):
    """(result bits, exception bits set, FR, FI, class) of fadd/fsub/fmul/
    fdiv (and frsp with op 'rsp', b unused) on known double operands, under
    rounding mode `mode`, the enabled exceptions all disabled."""
    da, db = _decode_double(a), _decode_double(b) if op != "rsp" else None
    raised = set()
    operands = [da] + ([db] if db else [])
    nans = [o for o in operands if o[0] == "nan"]
    for o in nans:
        if not (o[1] >> 51) & 1:
            raised.add(VXSNAN)
    if nans:
        bits = _quiet(nans[0][1])
        if single:
            bits &= ~((1 << 29) - 1)
        return bits, raised, 0, 0, "qnan"

    def value_sign(o):
        if o[0] == "inf":
            return None, o[1]
        return o[1], o[2]
    va, sa = value_sign(da)
    if op == "rsp":
        if va is None:
            return a, raised, 0, 0, ("-inf" if sa else "+inf")
        exact, sign = va, sa
    else:
        vb, sb = value_sign(db)
        if op in ("add", "sub"):
            if op == "sub":
                sb ^= 1
                vb = -vb if vb is not None else None
            if va is None or vb is None:
                if va is None and vb is None and sa != sb:
                    raised.add(VXISI)
                    return DEFAULT_NAN, raised, 0, 0, "qnan"
                s = sa if va is None else sb
                return (s << 63) | 0x7FF0000000000000, raised, 0, 0, ("-inf" if s else "+inf")
            exact = va + vb
            if exact == 0:
                sign = sa if sa == sb else int(mode == 3)
            else:
                sign = int(exact < 0)
        elif op == "mul":
            s = sa ^ sb
            if va is None or vb is None:
                other = vb if va is None else va
                if other == 0:
                    raised.add(VXIMZ)
                    return DEFAULT_NAN, raised, 0, 0, "qnan"
                return (s << 63) | 0x7FF0000000000000, raised, 0, 0, ("-inf" if s else "+inf")
            exact, sign = va * vb, s
        elif op == "div":
            s = sa ^ sb
            if va is None and vb is None:
                raised.add(VXIDI)
                return DEFAULT_NAN, raised, 0, 0, "qnan"
            if va is None:
                return (s << 63) | 0x7FF0000000000000, raised, 0, 0, ("-inf" if s else "+inf")
            if vb is None:
                return s << 63, raised, 0, 0, ("-zero" if s else "+zero")
            if vb == 0:
                if va == 0:
                    raised.add(VXZDZ)
                    return DEFAULT_NAN, raised, 0, 0, "qnan"
                raised.add(ZX)
                return (s << 63) | 0x7FF0000000000000, raised, 0, 0, ("-inf" if s else "+inf")
            exact, sign = va / vb, s
        else:
            raise ValueError(op)
    if exact == 0:
        return sign << 63, raised, 0, 0, ("-zero" if sign else "+zero")
    r, inexact, overflow, tiny, increased = _round(exact, mode, single)
    if inexact:
        raised.add(XX)
    if overflow:
        raised.add(OX)
    if tiny and inexact:
        raised.add(UX)
    s = "-" if exact < 0 else "+"
    if r == "inf":
        return ((exact < 0) << 63) | 0x7FF0000000000000, raised, int(increased), 1, s + "inf"
    bound = Fraction(2) ** (-126 if single else -1022)
    cls = s + ("zero" if r == 0 else "denormal" if abs(r) < bound else "normal")
    return _encode(r, sign, single), raised, int(increased), int(inexact), cls


# ---------------------------------------------------------------------------
# Memory

class Memory:
    """Memory as the stores and clobbers made since entry, newest first,
    over the memory on entry (places.initial_byte).  A load walks back
    through them: an entry whose address the places tell apart from the
    load's (places.relation: the same byte, another one, or unknown) is
    resolved in Python, any other becomes an If on the addresses' equality,
    so that the term is the array's Select over those stores, only
    smaller."""

    def __init__(self, places, entries=None):
        self.places = places
        self.entries = entries  # (entry, older) or None

    def store(self, address, byte):
        return Memory(self.places, (("store", z3.simplify(address), byte), self.entries))

    def clobber(self, region, array):
        """Memory after a callee that may write the region (with contains(a),
        a predicate on an address) with anything: the bytes of array."""
        return Memory(self.places, (("clobber", region, array), self.entries))

    def load(self, address):
        address = z3.simplify(address)
        pending = []  # (condition, byte) of the entries left undecided
        node = self.entries
        result = None
        while node is not None:
            entry, node = node
            if entry[0] == "store":
                relation = self.places.relation(address, entry[1])
                if relation == "same":
                    result = entry[2]
                    break
                if relation == "other":
                    continue
                pending.append((address == entry[1], entry[2]))
            else:
                region, array = entry[1], entry[2]
                inside = self.places.inside(address, region)
                if inside is True:
                    result = z3.Select(array, address)
                    break
                if inside is False:
                    continue
                pending.append((region.contains(address), z3.Select(array, address)))
        if result is None:
            result = self.places.initial_byte(address)
        for condition, byte in reversed(pending):
            result = z3.If(condition, byte, result)
        return result


# ---------------------------------------------------------------------------
# The state

class State:
    """One machine state; copy() before a fork."""

    def __init__(self):
        self.gpr = [None] * 32
        self.fpr = [None] * 32
        self.cr = [None] * 32
        self.so = self.ov = self.ca = None
        self.lr = self.ctr = self.fpscr = None
        self.mem = None
        self.fresh_count = 0

    def copy(self):
        other = State.__new__(State)
        other.__dict__.update(self.__dict__)
        other.gpr, other.fpr, other.cr = list(self.gpr), list(self.fpr), list(self.cr)
        return other

    def fresh(self, name, width):
        self.fresh_count += 1
        return z3.BitVec(f"{name}!{self.fresh_count}", width)

    def fresh_bool(self, name):
        self.fresh_count += 1
        return z3.Bool(f"{name}!{self.fresh_count}")

    # memory, big-endian
    def load(self, address, size):
        data = [self.mem.load(address + i) for i in range(size)]
        return z3.Concat(*data) if size > 1 else data[0]

    def store(self, address, size, value):
        for i in range(size):
            hi = 8 * (size - i) - 1
            self.mem = self.mem.store(address + i, z3.Extract(hi, hi - 7, value))

    def cr_field(self, field):
        return self.cr[4 * field:4 * field + 4]

    def set_cr_field(self, field, bits):
        self.cr[4 * field:4 * field + 4] = list(bits)

    def cr_word(self):
        return z3.Concat(*(z3.If(b, bv(1, 1), bv(0, 1)) for b in self.cr))

    def xer_word(self):
        return z3.Concat(*(z3.If(b, bv(1, 1), bv(0, 1)) for b in (self.so, self.ov, self.ca)),
                         bv(0, 29))


# ---------------------------------------------------------------------------
# One instruction

class Outcome:
    """What an instruction did to the flow: kind is 'next', 'jump'
    (target), 'branch' (condition, target: else the next), 'call'
    (target, LR already set), 'indirect' (condition, target term, link)."""

    def __init__(self, kind, target=None, condition=None, link=False, through_ctr=False):
        self.kind, self.target, self.condition, self.link = kind, target, condition, link
        self.through_ctr = through_ctr


NEXT = Outcome("next")


def _field(word, shift, width):
    return (word >> shift) & ((1 << width) - 1)


def ppc_mask(mb, me):
    """MASK(mb, me) of rlwinm, ISA bit numbering."""
    bits = 0
    i = mb
    while True:
        bits |= 1 << (31 - i)
        if i == me:
            break
        i = (i + 1) % 32
    return bits


def cntlzw(v):
    result = bv(32)
    for k in range(32):  # bit k from the least significant: 31 - k zeros above it
        result = z3.If(z3.Extract(k, k, v) == 1, bv(31 - k), result)
    return result


def _bit(value, cond):
    return z3.If(cond, bv(value), bv(0))


class Machine:
    """Executes one decoded instruction on a State.  ctx answers what only
    the path's solver knows: ctx.value(term) gives the one value a term can
    take on the path, or None; ctx.possible(condition) whether it can hold.
    Stores are reported to ctx.stored(address, size, value) before they
    change memory, loads to ctx.loaded(address, size)."""

    def __init__(self, ctx):
        self.ctx = ctx

    def execute(self, s, insn, pc):
        w = insn.word
        op = w >> 26
        handler = getattr(self, f"op{op}", None)
        if handler is None:
            raise CannotModel("an instruction the proof does not model")
        return handler(s, insn, w, pc)

    # -- helpers
    @staticmethod
    def ra0(s, ra):
        return bv(0) if ra == 0 else s.gpr[ra]

    def record(self, s, result):
        s.set_cr_field(0, (result < 0, result > 0, result == 0, s.so))

    def compare_field(self, s, field, a, b, signed):
        if signed:
            bits = (a < b, a > b, a == b, s.so)
        else:
            bits = (z3.ULT(a, b), z3.UGT(a, b), a == b, s.so)
        s.set_cr_field(field, bits)

    # -- D-form integer
    def op7(self, s, i, w, pc):  # mulli
        s.gpr[_field(w, 21, 5)] = s.gpr[_field(w, 16, 5)] * bv(sext16(w & 0xFFFF))
        return NEXT

    def op8(self, s, i, w, pc):  # subfic
        a = s.gpr[_field(w, 16, 5)]
        total = z3.ZeroExt(1, ~a) + z3.ZeroExt(1, bv(sext16(w & 0xFFFF))) + bv(1, 33)
        s.gpr[_field(w, 21, 5)] = z3.Extract(31, 0, total)
        s.ca = z3.Extract(32, 32, total) == 1
        return NEXT

    def op10(self, s, i, w, pc):  # cmpli
        if _field(w, 21, 1):
            raise CannotModel("a 64-bit comparison")
        self.compare_field(s, _field(w, 23, 3), s.gpr[_field(w, 16, 5)], bv(w & 0xFFFF), False)
        return NEXT

    def op11(self, s, i, w, pc):  # cmpi
        if _field(w, 21, 1):
            raise CannotModel("a 64-bit comparison")
        self.compare_field(s, _field(w, 23, 3), s.gpr[_field(w, 16, 5)],
                           bv(sext16(w & 0xFFFF)), True)
        return NEXT

    def _addic(self, s, w, record):
        a = s.gpr[_field(w, 16, 5)]
        total = z3.ZeroExt(1, a) + z3.ZeroExt(1, bv(sext16(w & 0xFFFF)))
        result = z3.Extract(31, 0, total)
        s.gpr[_field(w, 21, 5)] = result
        s.ca = z3.Extract(32, 32, total) == 1
        if record:
            self.record(s, result)
        return NEXT

    def op12(self, s, i, w, pc):
        return self._addic(s, w, False)

    def op13(self, s, i, w, pc):
        return self._addic(s, w, True)

    def op14(self, s, i, w, pc):  # addi, li
        s.gpr[_field(w, 21, 5)] = self.ra0(s, _field(w, 16, 5)) + bv(sext16(w & 0xFFFF))
        return NEXT

    def op15(self, s, i, w, pc):  # addis, lis
        s.gpr[_field(w, 21, 5)] = self.ra0(s, _field(w, 16, 5)) + bv((w & 0xFFFF) << 16)
        return NEXT

    # -- branches
    def _condition(self, s, bo, bi, uses_ctr=True):
        conds = []
        if not bo & 0x04:
            if not uses_ctr:
                raise CannotModel("an invalid form: bcctr that decrements CTR")
            s.ctr = s.ctr - 1
            conds.append(s.ctr == 0 if bo & 0x02 else s.ctr != 0)
        if not bo & 0x10:
            conds.append(s.cr[bi] if bo & 0x08 else z3.Not(s.cr[bi]))
        return z3.And(*conds) if conds else z3.BoolVal(True)

    def op16(self, s, i, w, pc):  # bc
        bo, bi = _field(w, 21, 5), _field(w, 16, 5)
        disp = sext16(w & 0xFFFC)
        target = (disp if w & 2 else pc + disp) & 0xFFFFFFFF
        cond = self._condition(s, bo, bi)
        if w & 1:
            s.lr = bv(pc + 4)
            if z3.is_true(z3.simplify(cond)):
                return Outcome("call", target)
            raise CannotModel("a conditional call")
        return Outcome("branch", target, cond)

    def op17(self, s, i, w, pc):
        raise CannotModel("a system call")

    def op18(self, s, i, w, pc):  # b, bl
        disp = _field(w, 2, 24) << 2
        disp -= (1 << 26) * (disp >> 25)
        target = (disp if w & 2 else pc + disp) & 0xFFFFFFFF
        if w & 1:
            s.lr = bv(pc + 4)
            return Outcome("call", target)
        return Outcome("jump", target)

    CR_OPS = {257: z3.And, 449: z3.Or, 193: z3.Xor,
              225: lambda a, b: z3.Not(z3.And(a, b)),
              33: lambda a, b: z3.Not(z3.Or(a, b)),
              289: lambda a, b: a == b,
              129: lambda a, b: z3.And(a, z3.Not(b)),
              417: lambda a, b: z3.Or(a, z3.Not(b))}

    def op19(self, s, i, w, pc):
        xo = _field(w, 1, 10)
        bt, ba, bb = _field(w, 21, 5), _field(w, 16, 5), _field(w, 11, 5)
        if xo in self.CR_OPS:
            s.cr[bt] = self.CR_OPS[xo](s.cr[ba], s.cr[bb])
            return NEXT
        if xo == 0:  # mcrf
            s.set_cr_field(_field(w, 23, 3), s.cr_field(_field(w, 18, 3)))
            return NEXT
        if xo == 150:  # isync
            return NEXT
        if xo in (16, 528):  # bclr, bcctr
            bo = _field(w, 21, 5)
            target = (s.lr if xo == 16 else s.ctr) & bv(~3)
            cond = self._condition(s, bo, _field(w, 16, 5), uses_ctr=xo == 16)
            if w & 1:
                s.lr = bv(pc + 4)
            return Outcome("indirect", target, cond, bool(w & 1), xo == 528)
        raise CannotModel("an instruction the proof does not model")

    # -- rotates and logic with immediates
    def op20(self, s, i, w, pc):  # rlwimi
        rs, ra = _field(w, 21, 5), _field(w, 16, 5)
        m = bv(ppc_mask(_field(w, 6, 5), _field(w, 1, 5)))
        result = (z3.RotateLeft(s.gpr[rs], _field(w, 11, 5)) & m) | (s.gpr[ra] & ~m)
        s.gpr[ra] = result
        if w & 1:
            self.record(s, result)
        return NEXT

    def op21(self, s, i, w, pc):  # rlwinm
        rs, ra = _field(w, 21, 5), _field(w, 16, 5)
        m = bv(ppc_mask(_field(w, 6, 5), _field(w, 1, 5)))
        result = z3.RotateLeft(s.gpr[rs], _field(w, 11, 5)) & m
        s.gpr[ra] = result
        if w & 1:
            self.record(s, result)
        return NEXT

    def op23(self, s, i, w, pc):  # rlwnm
        rs, ra, rb = _field(w, 21, 5), _field(w, 16, 5), _field(w, 11, 5)
        m = bv(ppc_mask(_field(w, 6, 5), _field(w, 1, 5)))
        result = z3.RotateLeft(s.gpr[rs], s.gpr[rb] & bv(31)) & m
        s.gpr[ra] = result
        if w & 1:
            self.record(s, result)
        return NEXT

    def _logical_immediate(self, s, w, how, shift, record):
        rs, ra = _field(w, 21, 5), _field(w, 16, 5)
        imm = bv((w & 0xFFFF) << shift)
        a = s.gpr[rs]
        result = {"or": a | imm, "xor": a ^ imm, "and": a & imm}[how]
        s.gpr[ra] = result
        if record:
            self.record(s, result)
        return NEXT

    def op24(self, s, i, w, pc):
        return self._logical_immediate(s, w, "or", 0, False)

    def op25(self, s, i, w, pc):
        return self._logical_immediate(s, w, "or", 16, False)

    def op26(self, s, i, w, pc):
        return self._logical_immediate(s, w, "xor", 0, False)

    def op27(self, s, i, w, pc):
        return self._logical_immediate(s, w, "xor", 16, False)

    def op28(self, s, i, w, pc):
        return self._logical_immediate(s, w, "and", 0, True)

    def op29(self, s, i, w, pc):
        return self._logical_immediate(s, w, "and", 16, True)

    # -- loads and stores, D-form
    def _ea(self, s, w, update):
        ra = _field(w, 16, 5)
        if update and ra == 0:
            raise CannotModel("an invalid form: an update with rA = 0")
        return self.ra0(s, ra) + bv(sext16(w & 0xFFFF)), ra

    def _load_int(self, s, w, size, signed=False, update=False, ea=None, ra=None):
        if ea is None:
            ea, ra = self._ea(s, w, update)
        rd = _field(w, 21, 5)
        if update and ra == rd:
            raise CannotModel("an invalid form: a load with update into its base")
        self.ctx.loaded(ea, size)
        v = s.load(ea, size)
        if size < 4:
            v = z3.SignExt(32 - 8 * size, v) if signed else z3.ZeroExt(32 - 8 * size, v)
        s.gpr[rd] = v
        if update:
            s.gpr[ra] = ea
        return NEXT

    def _store(self, s, ea, size, value, new_sp=None):
        self.ctx.stored(ea, size, value, new_sp)
        s.store(ea, size, value)

    def _store_int(self, s, w, size, update=False, ea=None, ra=None):
        if ea is None:
            ea, ra = self._ea(s, w, update)
        v = s.gpr[_field(w, 21, 5)]
        # A store with update through r1 allocates a frame: the stack pointer
        # it leaves is the address stored at.
        self._store(s, ea, size, z3.Extract(8 * size - 1, 0, v),
                    ea if update and ra == 1 else None)
        if update:
            s.gpr[ra] = ea
        return NEXT

    def op32(self, s, i, w, pc):
        return self._load_int(s, w, 4)

    def op33(self, s, i, w, pc):
        return self._load_int(s, w, 4, update=True)

    def op34(self, s, i, w, pc):
        return self._load_int(s, w, 1)

    def op35(self, s, i, w, pc):
        return self._load_int(s, w, 1, update=True)

    def op36(self, s, i, w, pc):
        return self._store_int(s, w, 4)

    def op37(self, s, i, w, pc):
        return self._store_int(s, w, 4, update=True)

    def op38(self, s, i, w, pc):
        return self._store_int(s, w, 1)

    def op39(self, s, i, w, pc):
        return self._store_int(s, w, 1, update=True)

    def op40(self, s, i, w, pc):
        return self._load_int(s, w, 2)

    def op41(self, s, i, w, pc):
        return self._load_int(s, w, 2, update=True)

    def op42(self, s, i, w, pc):
        return self._load_int(s, w, 2, signed=True)

    def op43(self, s, i, w, pc):
        return self._load_int(s, w, 2, signed=True, update=True)

    def op44(self, s, i, w, pc):
        return self._store_int(s, w, 2)

    def op45(self, s, i, w, pc):
        return self._store_int(s, w, 2, update=True)

    def op46(self, s, i, w, pc):  # lmw
        ea, ra = self._ea(s, w, False)
        rd = _field(w, 21, 5)
        if ra >= rd and ra != 0:
            raise CannotModel("an invalid form: lmw over its own base")
        for k, r in enumerate(range(rd, 32)):
            self.ctx.loaded(ea + 4 * k, 4)
            s.gpr[r] = s.load(ea + 4 * k, 4)
        return NEXT

    def op47(self, s, i, w, pc):  # stmw
        ea, _ = self._ea(s, w, False)
        for k, r in enumerate(range(_field(w, 21, 5), 32)):
            self._store(s, ea + 4 * k, 4, s.gpr[r])
        return NEXT

    def _lfs(self, s, w, update=False, ea=None, ra=None):
        if ea is None:
            ea, ra = self._ea(s, w, update)
        self.ctx.loaded(ea, 4)
        s.fpr[_field(w, 21, 5)] = single_to_double(s.load(ea, 4))
        if update:
            s.gpr[ra] = ea
        return NEXT

    def _lfd(self, s, w, update=False, ea=None, ra=None):
        if ea is None:
            ea, ra = self._ea(s, w, update)
        self.ctx.loaded(ea, 8)
        s.fpr[_field(w, 21, 5)] = s.load(ea, 8)
        if update:
            s.gpr[ra] = ea
        return NEXT

    def _stfs(self, s, w, update=False, ea=None, ra=None):
        if ea is None:
            ea, ra = self._ea(s, w, update)
        value = double_to_single(s.fpr[_field(w, 21, 5)], s.fresh("stfs_undefined", 32))
        self._store(s, ea, 4, value)
        if update:
            s.gpr[ra] = ea
        return NEXT

    def _stfd(self, s, w, update=False, ea=None, ra=None):
        if ea is None:
            ea, ra = self._ea(s, w, update)
        self._store(s, ea, 8, s.fpr[_field(w, 21, 5)])
        if update:
            s.gpr[ra] = ea
        return NEXT

    def op48(self, s, i, w, pc):
        return self._lfs(s, w)

    def op49(self, s, i, w, pc):
        return self._lfs(s, w, update=True)

    def op50(self, s, i, w, pc):
        return self._lfd(s, w)

    def op51(self, s, i, w, pc):
        return self._lfd(s, w, update=True)

    def op52(self, s, i, w, pc):
        return self._stfs(s, w)

    def op53(self, s, i, w, pc):
        return self._stfs(s, w, update=True)

    def op54(self, s, i, w, pc):
        return self._stfd(s, w)

    def op55(self, s, i, w, pc):
        return self._stfd(s, w, update=True)

    # -- opcode 31
    LOGICAL = {28: lambda a, b: a & b, 60: lambda a, b: a & ~b,
               124: lambda a, b: ~(a | b), 284: lambda a, b: ~(a ^ b),
               316: lambda a, b: a ^ b, 412: lambda a, b: a | ~b,
               444: lambda a, b: a | b, 476: lambda a, b: ~(a & b)}
    LOADS_X = {23: (4, False, False), 55: (4, False, True), 87: (1, False, False),
               119: (1, False, True), 279: (2, False, False), 311: (2, False, True),
               343: (2, True, False), 375: (2, True, True)}
    STORES_X = {151: (4, False), 183: (4, True), 215: (1, False), 247: (1, True),
                407: (2, False), 439: (2, True)}
    FP_X = {535: ("lfs", False), 567: ("lfs", True), 599: ("lfd", False),
            631: ("lfd", True), 663: ("stfs", False), 695: ("stfs", True),
            727: ("stfd", False), 759: ("stfd", True)}

    def op31(self, s, i, w, pc):
        xo = _field(w, 1, 10)
        rd, ra, rb = _field(w, 21, 5), _field(w, 16, 5), _field(w, 11, 5)
        rc = w & 1
        if _field(w, 1, 5) == 15:  # isel
            a = self.ra0(s, ra)
            s.gpr[rd] = z3.If(s.cr[_field(w, 6, 5)], a, s.gpr[rb])
            return NEXT
        if xo in (0, 32):  # cmp, cmpl
            if _field(w, 21, 1):
                raise CannotModel("a 64-bit comparison")
            self.compare_field(s, _field(w, 23, 3), s.gpr[ra], s.gpr[rb], xo == 0)
            return NEXT
        if xo in self.LOGICAL:  # rS is the field at 21, rA the result
            result = self.LOGICAL[xo](s.gpr[rd], s.gpr[rb])
            s.gpr[ra] = result
            if rc:
                self.record(s, result)
            return NEXT
        if xo in (24, 536, 792, 824, 26, 922, 954):  # shifts, cntlzw, exts
            v = s.gpr[rd]
            if xo == 24 or xo == 536:
                amount = s.gpr[rb] & bv(63)
                shifted = v << amount if xo == 24 else z3.LShR(v, amount)
                result = z3.If(z3.UGE(amount, 32), bv(0), shifted)
            elif xo == 792:  # sraw
                amount = s.gpr[rb] & bv(63)
                big = z3.UGE(amount, 32)
                result = z3.If(big, v >> 31, v >> amount)
                lost = z3.If(big, v, v & ~(bv(0xFFFFFFFF) << amount))
                s.ca = z3.And(v < 0, lost != 0)
            elif xo == 824:  # srawi
                sh = rb
                result = v >> sh
                s.ca = z3.And(v < 0, (v & bv((1 << sh) - 1)) != 0) if sh else z3.BoolVal(False)
            elif xo == 26:
                result = cntlzw(v)
            elif xo == 922:
                result = z3.SignExt(16, z3.Extract(15, 0, v))
            else:
                result = z3.SignExt(24, z3.Extract(7, 0, v))
            s.gpr[ra] = result
            if rc:
                self.record(s, result)
            return NEXT
        xo9, oe = _field(w, 1, 9), _field(w, 10, 1)
        if xo9 in (266, 10, 138, 234, 202, 40, 8, 136, 232, 200, 104, 235, 491, 459, 11, 75) \
                and xo not in (144,):
            if oe:
                raise CannotModel("an XO-form with OE set, whose overflow the proof does not model")
            return self.arith(s, xo9, rd, ra, rb, rc)
        if xo == 19:  # mfcr, mfocrf
            word = s.cr_word()
            if _field(w, 20, 1):
                fxm = _field(w, 12, 8)
                keep = sum(0xF << (4 * (7 - f)) for f in range(8) if fxm >> (7 - f) & 1)
                if bin(fxm).count("1") != 1:
                    raise CannotModel("mfocrf naming other than one field")
                word = (word & bv(keep)) | (s.fresh("mfocrf_undefined", 32) & bv(~keep))
            s.gpr[rd] = word
            return NEXT
        if xo == 144:  # mtcrf, mtocrf
            fxm = _field(w, 12, 8)
            if _field(w, 20, 1) and bin(fxm).count("1") != 1:
                raise CannotModel("mtocrf naming other than one field")
            v = s.gpr[rd]
            for field in range(8):
                if fxm >> (7 - field) & 1:
                    for b in range(4 * field, 4 * field + 4):
                        s.cr[b] = z3.Extract(31 - b, 31 - b, v) == 1
            return NEXT
        if xo == 512:  # mcrxr
            s.set_cr_field(_field(w, 23, 3), (s.so, s.ov, s.ca, z3.BoolVal(False)))
            s.so = s.ov = s.ca = z3.BoolVal(False)
            return NEXT
        if xo in (339, 467):  # mfspr, mtspr
            spr = _field(w, 16, 5) | (_field(w, 11, 5) << 5)
            if spr not in (1, 8, 9):
                raise CannotModel(f"a move of special register {spr}")
            if xo == 339:
                s.gpr[rd] = {1: s.xer_word(), 8: s.lr, 9: s.ctr}[spr]
            elif spr == 1:
                v = s.gpr[rd]
                s.so, s.ov, s.ca = (z3.Extract(31 - k, 31 - k, v) == 1 for k in range(3))
            elif spr == 8:
                s.lr = s.gpr[rd]
            else:
                s.ctr = s.gpr[rd]
            return NEXT
        if xo in self.LOADS_X:
            size, signed, update = self.LOADS_X[xo]
            ea = self.ra0(s, ra) + s.gpr[rb]
            if update and ra == 0:
                raise CannotModel("an invalid form: an update with rA = 0")
            return self._load_int(s, w, size, signed, update, ea, ra)
        if xo in self.STORES_X:
            size, update = self.STORES_X[xo]
            if update and ra == 0:
                raise CannotModel("an invalid form: an update with rA = 0")
            return self._store_int(s, w, size, update, self.ra0(s, ra) + s.gpr[rb], ra)
        if xo in self.FP_X:
            kind, update = self.FP_X[xo]
            if update and ra == 0:
                raise CannotModel("an invalid form: an update with rA = 0")
            return getattr(self, f"_{kind}")(s, w, update, self.ra0(s, ra) + s.gpr[rb], ra)
        if xo == 983:  # stfiwx
            v = z3.Extract(31, 0, s.fpr[rd])
            self._store(s, self.ra0(s, ra) + s.gpr[rb], 4, v)
            return NEXT
        if xo in (598, 854):  # sync, eieio
            return NEXT
        if xo == 4:
            raise CannotModel("a trap")
        raise CannotModel("an instruction the proof does not model")

    def arith(self, s, xo, rd, ra, rb, rc):
        a, b = s.gpr[ra], s.gpr[rb]
        ca = z3.If(s.ca, bv(1, 33), bv(0, 33)) if s.ca is not None else None

        def carry(x, y, c):
            total = z3.ZeroExt(1, x) + z3.ZeroExt(1, y) + c
            s.ca = z3.Extract(32, 32, total) == 1
            return z3.Extract(31, 0, total)
        one, zero33, ones = bv(1, 33), bv(0, 33), bv(0xFFFFFFFF)
        if xo == 266:
            result = a + b
        elif xo == 10:
            result = carry(a, b, zero33)
        elif xo == 138:
            result = carry(a, b, ca)
        elif xo == 234:
            result = carry(a, ones, ca)
        elif xo == 202:
            result = carry(a, bv(0), ca)
        elif xo == 40:
            result = b - a
        elif xo == 8:
            result = carry(~a, b, one)
        elif xo == 136:
            result = carry(~a, b, ca)
        elif xo == 232:
            result = carry(~a, ones, ca)
        elif xo == 200:
            result = carry(~a, bv(0), ca)
        elif xo == 104:
            result = -a
        elif xo == 235:
            result = a * b
        elif xo == 11:
            result = z3.Extract(63, 32, z3.ZeroExt(32, a) * z3.ZeroExt(32, b))
        elif xo == 75:
            result = z3.Extract(63, 32, z3.SignExt(32, a) * z3.SignExt(32, b))
        elif xo == 491:  # divw: undefined for /0 and INT_MIN/-1
            undefined = z3.Or(b == 0, z3.And(a == bv(0x80000000), b == bv(0xFFFFFFFF)))
            result = z3.If(undefined, s.fresh("divw_undefined", 32), a / b)
        else:  # divwu
            result = z3.If(b == 0, s.fresh("divwu_undefined", 32), z3.UDiv(a, b))
        s.gpr[rd] = result
        if rc:
            self.record(s, result)
        return NEXT

    # -- floating point
    def fp_record(self, s, w):
        if w & 1:
            s.set_cr_field(1, tuple(fbit(s.fpscr, b) for b in (FX, FEX, VX, OX)))

    def op63(self, s, i, w, pc):
        xo = _field(w, 1, 10)
        frd, fra, frb = _field(w, 21, 5), _field(w, 16, 5), _field(w, 11, 5)
        a5 = _field(w, 1, 5)
        if xo in (0, 32):  # fcmpu, fcmpo
            if w & 1 or _field(w, 21, 2):
                raise CannotModel("an invalid form of a comparison")
            self.fcmp(s, _field(w, 23, 3), s.fpr[fra], s.fpr[frb], ordered=xo == 32)
            return NEXT
        moves = {72: lambda v: v, 264: lambda v: v & bv(~(1 << 63), 64),
                 40: lambda v: v ^ bv(1 << 63, 64), 136: lambda v: v | bv(1 << 63, 64)}
        if xo in moves:  # fmr, fabs, fneg, fnabs: bits only, no exception
            s.fpr[frd] = moves[xo](s.fpr[frb])
            self.fp_record(s, w)
            return NEXT
        if xo == 583:  # mffs: the FPSCR in the low word, the high undefined
            s.fpr[frd] = z3.Concat(s.fresh("mffs_high", 32), s.fpscr)
            self.fp_record(s, w)
            return NEXT
        if xo == 711:  # mtfsf
            flm = _field(w, 17, 8)
            if _field(w, 25, 1) or _field(w, 16, 1):
                raise CannotModel("mtfsf with L or W set")
            keep = sum(0xF << (4 * (7 - f)) for f in range(8) if flm >> (7 - f) & 1)
            new = (s.fpscr & bv(~keep)) | (z3.Extract(31, 0, s.fpr[frb]) & bv(keep))
            s.fpscr = with_summaries(new)
            self.fp_record(s, w)
            return NEXT
        if xo == 134:  # mtfsfi
            field, imm = _field(w, 23, 3), _field(w, 12, 4)
            if _field(w, 16, 1):
                raise CannotModel("mtfsfi with W set")
            keep = 0xF << (4 * (7 - field))
            new = (s.fpscr & bv(~keep)) | bv(imm << (4 * (7 - field)))
            s.fpscr = with_summaries(new)
            self.fp_record(s, w)
            return NEXT
        if xo in (38, 70):  # mtfsb1, mtfsb0
            bt = frd
            if bt in (FEX, VX):
                s.fpscr = s.fpscr  # cannot be set or cleared explicitly
            elif xo == 70:
                s.fpscr = with_summaries(s.fpscr & bv(~mask(bt)))
            elif bt in EXCEPTION_BITS:
                s.fpscr = raise_exceptions(s.fpscr, {bt: z3.BoolVal(True)})
            else:
                s.fpscr = with_summaries(s.fpscr | bv(mask(bt)))
            self.fp_record(s, w)
            return NEXT
        if xo == 64:  # mcrfs: copy a field, clear its exception bits
            bf, bfa = _field(w, 23, 3), _field(w, 18, 3)
            bits = tuple(fbit(s.fpscr, 4 * bfa + k) for k in range(4))
            s.set_cr_field(bf, bits)
            clear = sum(mask(b) for b in range(4 * bfa, 4 * bfa + 4)
                        if b in EXCEPTION_BITS or b == FX)
            s.fpscr = with_summaries(s.fpscr & bv(~clear))
            return NEXT
        if xo == 12:  # frsp
            return self.farith(s, w, "rsp", s.fpr[frb], None, single=True)
        if a5 == 23:  # fsel: no exception, NaN selects frB
            c = _field(w, 6, 5)
            a = s.fpr[fra]
            ge = z3.And(z3.Not(is_nan64(a)), z3.Or(is_zero64(a), z3.Extract(63, 63, a) == 0))
            s.fpr[frd] = z3.If(ge, s.fpr[c], s.fpr[frb])
            self.fp_record(s, w)
            return NEXT
        if a5 in (18, 20, 21, 25):
            return self.arith_a(s, w, single=False)
        raise CannotModel("a floating-point instruction the proof does not model")

    def op59(self, s, i, w, pc):
        if _field(w, 1, 5) in (18, 20, 21, 25):
            return self.arith_a(s, w, single=True)
        raise CannotModel("a floating-point instruction the proof does not model")

    def arith_a(self, s, w, single):
        a5 = _field(w, 1, 5)
        fra, frb, frc = _field(w, 16, 5), _field(w, 11, 5), _field(w, 6, 5)
        op = {18: "div", 20: "sub", 21: "add", 25: "mul"}[a5]
        if op == "mul":
            if frb:
                raise CannotModel("an invalid form of a multiplication")
            b = s.fpr[frc]
        else:
            if frc:
                raise CannotModel("an invalid form of an A-form operation")
            b = s.fpr[frb]
        return self.farith(s, w, op, s.fpr[fra], b, single)

    def fcmp(self, s, field, a, b, ordered):
        lt, gt, eq, un = compare64(a, b)
        s.set_cr_field(field, (lt, gt, eq, un))
        snan = z3.Or(is_snan64(a), is_snan64(b))
        raised = {VXSNAN: snan}
        if ordered:  # VXVC for any NaN (a signalling one with VE clear)
            raised[VXVC] = z3.Or(z3.And(snan, z3.Not(fbit(s.fpscr, VE))),
                                 z3.And(un, z3.Not(snan)))
        s.fpscr = set_fpcc(raise_exceptions(s.fpscr, raised), lt, gt, eq, un)

    def farith(self, s, w, op, a, b, single):
        """fadd/fsub/fmul/fdiv (single or double) and frsp, exactly: on
        operands the path fixes (every rounding mode), or on operands that
        are all NaNs, infinities and zeros (no rounding), else not modelled.
        The exceptions are taken as disabled (VE..XE clear), as the proof
        assumes of the caller's environment."""
        frd = _field(w, 21, 5)
        ctx = self.ctx
        values = [ctx.value(a)] + ([ctx.value(b)] if b is not None else [])
        if all(v is not None for v in values):
            mode_value = ctx.value(z3.Extract(1, 0, s.fpscr))
            modes = [mode_value] if mode_value is not None else [0, 1, 2, 3]
            result, fpscr = None, None
            for mode in modes:
                bits, raised, fr, fi, cls = concrete_arith(
                    op, values[0], values[1] if b is not None else 0, mode, single)
                new = raise_exceptions(s.fpscr, {x: z3.BoolVal(True) for x in raised})
                keep = ~(mask(FR, FI, 15, 16, 17, 18, 19))
                new = (new & bv(keep)) | bv((fr << 18) | (fi << 17) | (FPRF_OF[cls] << 12))
                r = bv(bits, 64)
                if result is None:
                    result, fpscr = r, new
                else:
                    is_mode = z3.Extract(1, 0, s.fpscr) == mode
                    result, fpscr = z3.If(is_mode, r, result), z3.If(is_mode, new, fpscr)
            s.fpr[frd], s.fpscr = result, fpscr
            self.fp_record(s, w)
            return NEXT
        return self.special_arith(s, w, op, a, b, single)

    def special_arith(self, s, w, op, a, b, single):
        operands = [a] + ([b] if b is not None else [])
        special = z3.And(*(z3.Or(is_nan64(v), is_inf64(v), is_zero64(v)) for v in operands))
        if self.ctx.possible(z3.Not(z3.Or(special, *(is_nan64(v) for v in operands)))):
            raise CannotModel("arithmetic on a finite non-zero operand the path does "
                              "not fix, whose rounding the proof does not model")
        frd = _field(w, 21, 5)
        snan = z3.Or(*(is_snan64(v) for v in operands))
        # The NaN returned: frA's if it is one, else frB's (frC's for fmul).
        first_nan = z3.If(is_nan64(a), a, b) if len(operands) > 1 else a
        nan_result = first_nan | bv(1 << 51, 64)
        if single:
            nan_result = nan_result & bv(~((1 << 29) - 1), 64)
        any_nan = z3.Or(*(is_nan64(v) for v in operands))
        inf = bv(0x7FF0000000000000, 64)
        sign = lambda v: z3.Extract(63, 63, v)  # noqa: E731
        raised = {VXSNAN: snan}
        if op == "rsp":
            result = z3.If(any_nan, nan_result, a)
        elif op in ("add", "sub"):
            bb = b ^ bv(1 << 63, 64) if op == "sub" else b
            both_inf = z3.And(is_inf64(a), is_inf64(bb))
            isi = z3.And(z3.Not(any_nan), both_inf, sign(a) != sign(bb))
            raised[VXISI] = isi
            zero_sign = z3.If(sign(a) == sign(bb), sign(a),
                              z3.If(z3.Extract(1, 0, s.fpscr) == 3, bv(1, 1), bv(0, 1)))
            result = z3.If(any_nan, nan_result,
                     z3.If(isi, bv(DEFAULT_NAN, 64),
                     z3.If(is_inf64(a), a, z3.If(is_inf64(bb), bb,
                           z3.Concat(zero_sign, bv(0, 63))))))
        else:
            s_ = z3.Concat(sign(a) ^ sign(b), bv(0, 63))
            if op == "mul":
                invalid = z3.And(z3.Not(any_nan), z3.Or(
                    z3.And(is_inf64(a), is_zero64(b)), z3.And(is_zero64(a), is_inf64(b))))
                raised[VXIMZ] = invalid
                result = z3.If(any_nan, nan_result, z3.If(invalid, bv(DEFAULT_NAN, 64),
                         z3.If(z3.Or(is_inf64(a), is_inf64(b)), s_ | inf, s_)))
            else:
                idi = z3.And(z3.Not(any_nan), is_inf64(a), is_inf64(b))
                zdz = z3.And(z3.Not(any_nan), is_zero64(a), is_zero64(b))
                raised.update({VXIDI: idi, VXZDZ: zdz})
                # inf / 0 is an exact infinity (no ZX), 0 / inf a zero.
                result = z3.If(any_nan, nan_result, z3.If(z3.Or(idi, zdz), bv(DEFAULT_NAN, 64),
                         z3.If(is_inf64(a), s_ | inf, s_)))
        fpscr = raise_exceptions(s.fpscr, raised)
        cls = z3.If(is_nan64(result), bv(FPRF_OF["qnan"], 5),
              z3.If(is_inf64(result), z3.If(sign(result) == 1, bv(FPRF_OF["-inf"], 5),
                                            bv(FPRF_OF["+inf"], 5)),
                    z3.If(sign(result) == 1, bv(FPRF_OF["-zero"], 5), bv(FPRF_OF["+zero"], 5))))
        fpscr = z3.Concat(z3.Extract(31, 19, fpscr), bv(0, 2), cls, z3.Extract(11, 0, fpscr))
        s.fpr[frd], s.fpscr = result, fpscr
        self.fp_record(s, w)
        return NEXT
