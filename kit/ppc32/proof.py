"""A proof of ldexpf's machine code by symbolic execution with z3: for
every binary32 x, every 32-bit n and every binary32 r that _scalbnf may
return, every path of the module's ldexpf keeps the routine's contract.

The module is laid out as a loader would (layout()): each allocated section
at an address of its own, every relocation applied to its bytes, the
undefined symbols at PLT entries of their own.  The code is then run on
symbolic state (semantics.py) from the entry, with x in f1, n in r3 and
every other register, the CR, XER, CTR, the FPSCR and memory as the
caller may leave them; each conditional branch whose condition the path
does not fix forks it.  The two callees are their contract: _scalbnf
returns a fresh r in f1 and may change every volatile register, the
memory below its stack pointer and the caller's LR save word, and raise
floating-point exceptions; __errno returns a fresh word-aligned address
that is none of the module's sections and none of the stack in use.

Each property is a formula over one path; a path that can break one gives
a counterexample from the solver's model: x, n, r, the FPSCR on entry and
the branches the path took.  An instruction the semantics do not model, a
branch to a target the proof cannot tell, a loop it cannot bound: the
proof says it cannot prove, with the instruction and its address.
"""

import hashlib
from dataclasses import dataclass, field

import z3

from ppc32 import semantics as sem
from ppc32.semantics import CannotModel, bv

ENTRY = "ldexpf"
ERANGE = 34
IMAGE_BASE = 0x10000000
IMAGE_LIMIT = 0x10100000
PLT_BASE = 0x0F000000
# Where the stack may be: the caller's stack pointer lies in this range,
# 16-byte aligned; the routine's frame is at most FRAME_LIMIT bytes below
# it.
STACK_LOW, STACK_HIGH = 0x70000000, 0x7F000000
FRAME_LIMIT = 0x10000
MAX_VISITS = 64  # visits of one instruction on one path before it is a loop
# Paths followed, and instructions over all of them: a module with more
# (branches upon branches, each way possible) is not proved.  ldexpf's
# modules have five to seven paths.
MAX_PATHS = 128
MAX_STEPS = 20000
# The sections the loader fills and nothing writes after: the address table
# of position-independent code.
LOADER_TABLES = (".got2",)
VOLATILE_GPRS = (0,) + tuple(range(3, 13))
VOLATILE_FPRS = tuple(range(0, 14))
VOLATILE_CR_FIELDS = (0, 1, 5, 6, 7)
NONVOLATILE_GPRS = (1, 2) + tuple(range(13, 32))
NONVOLATILE_FPRS = tuple(range(14, 32))
NONVOLATILE_CR_FIELDS = (2, 3, 4)

PROPERTIES = (
    ("fast", "a NaN, an infinity or a zero x is returned bit for bit with no "
             "call and at most two floating-point comparisons"),
    ("call", "a finite non-zero x makes exactly one call _scalbnf(x, n), x's "
             "bits and n unchanged, before any other call"),
    ("errno", "__errno is called and ERANGE stored through its address "
              "exactly when r is an infinity, a zero or a NaN, the error number "
              "never read"),
    ("store", "nothing else is stored outside the routine's own frame"),
    ("result", "r is returned bit for bit"),
    ("fpscr", "the FPSCR is changed only by invalid for a signalling NaN"),
    ("abi", "the stack pointer, the callee-saved registers and the return "
            "address are as the ABI asks"),
)
BOUND = 2  # comparisons on the way out for a NaN, an infinity or a zero

# Relocation types by name (the decoder names those of the ABI's table;
# "type N" for the others).
RELOCATION_NUMBERS = {"R_PPC_NONE": 0, "R_PPC_ADDR32": 1, "R_PPC_ADDR24": 2,
                      "R_PPC_ADDR16": 3, "R_PPC_ADDR16_LO": 4, "R_PPC_ADDR16_HI": 5,
                      "R_PPC_ADDR16_HA": 6, "R_PPC_REL24": 10, "R_PPC_REL14": 11,
                      "R_PPC_PLTREL24": 18, "R_PPC_LOCAL24PC": 23, "R_PPC_REL32": 26,
                      "R_PPC_REL16": 249, "R_PPC_REL16_LO": 250, "R_PPC_REL16_HI": 251,
                      "R_PPC_REL16_HA": 252}


class Refused(Exception):
    """The module cannot be laid out or has no ldexpf: one line says why."""


def _kind_number(kind):
    if kind.startswith("type "):
        return int(kind[5:])
    return RELOCATION_NUMBERS.get(kind, -1)


def _ha(v):
    return ((v + 0x8000) >> 16) & 0xFFFF


@dataclass
class Layout:
    base: dict  # section name -> address
    sizes: dict
    writable: set
    data: dict  # section name -> patched bytes
    plt: dict  # address -> symbol name, for calls to outside
    executable: set
    entry: int
    entry_section: str
    plt_addend: dict = field(default_factory=dict)  # call place -> addend

    def where(self, address):
        """'ldexpf+0x30' or 'section+0x..' for an address of the image."""
        for name, start in self.base.items():
            if start <= address < start + self.sizes[name]:
                if name == self.entry_section:
                    return f"{ENTRY}+0x{address - self.entry:x}"
                return f"{name}+0x{address - start:x}"
        return f"0x{address:x}"

    def in_code(self, address):
        return any(self.base[s] <= address < self.base[s] + self.sizes[s]
                   for s in self.executable)

    def section_of(self, address):
        for name, start in self.base.items():
            if start <= address < start + self.sizes[name]:
                return name, address - start
        return None


def layout(module, sections):
    """The module at the proof's layout.  sections: (name, allocated,
    writable, size) of every section (the decoder's module holds the bytes
    of those with contents)."""
    base, sizes, writable, data = {}, {}, set(), {}
    at = IMAGE_BASE
    for name, allocated, is_writable, size in sections:
        if not allocated:
            continue
        base[name], sizes[name] = at, size
        if is_writable:
            writable.add(name)
        data[name] = bytearray(module.sections.get(name, bytes(size)))
        at = (at + size + 0xFF) & ~0xFF
        at += 0x100  # a gap: no section runs into the next
    if at > IMAGE_LIMIT:
        raise Refused("the module's sections do not fit the proof's layout")
    if ENTRY not in module.functions:
        raise Refused(f"no function {ENTRY} in the module")
    entry_section, start, _ = module.functions[ENTRY]
    if entry_section not in base:
        raise Refused(f"{ENTRY} is in {entry_section}, which is not loaded")
    plt, plt_of = {}, {}
    addends = {}
    for (where, offset), r in sorted(module.relocations.items()):
        if where not in base:
            continue
        kind = _kind_number(r.kind)
        place = base[where] + offset
        if r.section and r.section in base:
            symbol = base[r.section] + r.value
        elif r.section:
            raise Refused(f"a relocation at {where}+0x{offset:x} against {r.symbol}, "
                          f"in {r.section}, which is not loaded")
        else:  # undefined: a PLT entry of its own
            if r.symbol not in plt_of:
                plt_of[r.symbol] = PLT_BASE + 16 * len(plt_of)
                plt[plt_of[r.symbol]] = r.symbol
            symbol = plt_of[r.symbol]
        target = (symbol + r.addend) & 0xFFFFFFFF
        buf = data[where]

        def word(v):
            buf[offset:offset + 4] = (v & 0xFFFFFFFF).to_bytes(4, "big")

        def half(v):
            buf[offset:offset + 2] = (v & 0xFFFF).to_bytes(2, "big")

        def branch24(distance):
            if not -(1 << 25) <= distance < (1 << 25) or distance & 3:
                raise Refused(f"a branch at {where}+0x{offset:x} that cannot reach")
            old = int.from_bytes(buf[offset:offset + 4], "big")
            word((old & ~0x03FFFFFC) | (distance & 0x03FFFFFC))
        if kind == 0:
            continue
        if kind == 1:
            word(target)
        elif kind in (4, 5, 6):
            half({4: target, 5: target >> 16, 6: _ha(target)}[kind])
        elif kind in (249, 250, 251, 252):
            d = target - place
            half({249: d, 250: d, 251: d >> 16, 252: _ha(d)}[kind])
        elif kind == 26:
            word(target - place)
        elif kind in (10, 23):
            branch24(target - place)
        elif kind == 18:  # the PLT: the addend names the GOT pointer, not the target
            if r.section and r.section in base:
                # A defined global called through the PLT: another object may
                # interpose it, so it is a call out, by name.
                if r.symbol not in plt_of:
                    plt_of[r.symbol] = PLT_BASE + 16 * len(plt_of)
                    plt[plt_of[r.symbol]] = r.symbol
                symbol = plt_of[r.symbol]
            addends[place] = r.addend
            branch24(symbol - place)
        else:
            raise Refused(f"a relocation the proof does not lay out: {r.kind} at "
                          f"{where}+0x{offset:x} against {r.symbol}")
    executable = {s for s in module.executable if s in base}
    return Layout(base, sizes, writable, {k: bytes(v) for k, v in data.items()},
                  plt, executable, base[entry_section] + start, entry_section, addends)


# ---------------------------------------------------------------------------

@dataclass
class Finding:
    prop: str
    text: str


class PathContext:
    """What the semantics ask of the path's solver."""

    def __init__(self, prover):
        self.p = prover

    def value(self, term):
        term = z3.simplify(term)
        if z3.is_bv_value(term):
            return term.as_long()
        solver = self.p.solver
        if solver.check() != z3.sat:
            return None
        v = solver.model().eval(term, model_completion=True).as_long()
        solver.push()
        solver.add(term != v)
        unique = solver.check() == z3.unsat
        solver.pop()
        return v if unique else None

    def possible(self, condition):
        return self.p.possible(condition)

    def stored(self, address, size, value, new_sp=None):
        self.p.check_store(address, size, new_sp)

    def loaded(self, address, size):
        self.p.check_load(address, size)


class Path:
    def __init__(self, state, pc):
        self.s = state
        self.pc = pc
        self.calls = []  # (name, address, r or E)
        self.comparisons = 0
        self.trace = []
        self.visits = {}
        self.r = None
        self.errno_addresses = []
        self.fpscr_after_call = None

    def fork(self):
        other = Path.__new__(Path)
        other.__dict__.update(self.__dict__)
        other.s = self.s.copy()
        other.calls, other.trace = list(self.calls), list(self.trace)
        other.visits = dict(self.visits)
        other.errno_addresses = list(self.errno_addresses)
        return other


class Region:
    """What a callee may write: below its stack pointer (FRAME_LIMIT bytes)
    and the caller's LR save word above it."""

    def __init__(self, sp, split):
        self.sp, self.split = sp, split

    def contains(self, a):
        return z3.Or(z3.And(z3.ULT(a, self.sp), z3.UGE(a, self.sp - FRAME_LIMIT)),
                     z3.And(z3.UGE(a, self.sp + 4), z3.ULT(a, self.sp + 8)))


class Places:
    """Addresses as a base and a constant: absolute (the image's and the PLT's),
    the caller's stack pointer plus a constant, or an address __errno
    returned plus a constant; what the proof's constraints say of them tells
    two bytes apart without the solver."""

    def __init__(self, prover):
        self.p = prover

    def split(self, a):
        a = z3.simplify(a)
        if z3.is_bv_value(a):
            return (None, a.as_long())
        for key, base in [("sp", self.p.sp0)] + list(enumerate(self.p.errno_bases)):
            d = z3.simplify(a - base)
            if z3.is_bv_value(d):
                v = d.as_long()
                return (key, v - (1 << 32) * (v >> 31))
        return None

    @staticmethod
    def _image(c):
        return PLT_BASE <= c < IMAGE_LIMIT

    def disjoint(self, sa, sb):
        (ka, ca), (kb, cb) = sa, sb
        if ka == kb:
            return (ca - cb) % (1 << 32) != 0
        kinds = {ka, kb}
        if None in kinds and "sp" in kinds:
            c = ca if ka is None else cb
            d = cb if ka is None else ca
            return self._image(c) and -2 * FRAME_LIMIT <= d < FRAME_LIMIT
        if "sp" in kinds:  # an errno byte and a stack byte
            e = ca if ka != "sp" else cb
            d = cb if ka != "sp" else ca
            return 0 <= e < 4 and -2 * FRAME_LIMIT <= d < 8
        if None in kinds:  # an errno byte and an absolute one
            e = ca if ka is not None else cb
            c = cb if ka is not None else ca
            return 0 <= e < 4 and self._image(c)
        return False  # two addresses from __errno may be the same

    def relation(self, a, b):
        sa, sb = self.split(a), self.split(b)
        if sa is None or sb is None:
            return "same" if z3.eq(a, b) else "unknown"
        if sa[0] == sb[0] and (sa[1] - sb[1]) % (1 << 32) == 0:
            return "same"
        return "other" if self.disjoint(sa, sb) else "unknown"

    def inside(self, a, region):
        sa, sr = self.split(a), region.split
        if sa is None or sr is None:
            return None
        if sa[0] == sr[0] == "sp":
            c, k = sa[1], sr[1]
            return k - FRAME_LIMIT <= c < k or k + 4 <= c < k + 8
        if sr[0] == "sp" and -FRAME_LIMIT <= sr[1] <= 0:
            if sa[0] is None and self._image(sa[1]):
                return False
            if sa[0] not in (None, "sp") and 0 <= sa[1] < 4:
                return False
        return None

    def initial_byte(self, a):
        """A byte of memory on entry: the loader's where it fixed one (known
        here for a known address, else by the axioms of Prover.entry)."""
        if z3.is_bv_value(a) and a.as_long() in self.p.fixed:
            return bv(self.p.fixed[a.as_long()], 8)
        return z3.Select(self.p.memory0, a)

class Prover:
    def __init__(self, module, lay):
        self.m, self.lay = module, lay
        self.solver = z3.Solver()
        self.findings = {}  # prop -> Finding (the first counterexample)
        self.cannot = []  # lines
        self.paths = 0
        self.steps = self.forks = 0
        self.exhausted = False
        self.ctx = PathContext(self)
        self.machine = sem.Machine(self.ctx)
        self.path = None
        self.x = z3.BitVec("x", 32)
        self.n = z3.BitVec("n", 32)
        self.r_vars = []

    # -- solver
    def possible(self, condition):
        self.solver.push()
        self.solver.add(condition)
        result = self.solver.check()
        self.solver.pop()
        if result == z3.unknown:
            raise CannotModel("the solver could not decide a condition")
        return result == z3.sat

    def violated(self, prop, bad, what):
        """If the path can make bad hold: a counterexample for prop (the
        first one kept), and the path goes on where bad does not hold.
        False if the path cannot go on."""
        self.solver.push()
        self.solver.add(bad)
        result = self.solver.check()
        if result == z3.sat:
            if prop not in self.findings:
                self.findings[prop] = Finding(prop, f"{what}: {self.counterexample()}")
        self.solver.pop()
        if result == z3.unknown:
            raise CannotModel("the solver could not decide a property")
        if result == z3.sat:
            self.solver.add(z3.Not(bad))
            return self.solver.check() == z3.sat
        return True

    def counterexample(self):
        model = self.solver.model()
        x = model.eval(self.x, model_completion=True).as_long()
        n = model.eval(self.n, model_completion=True).as_long()
        n -= (1 << 32) * (n >> 31)
        text = f"x=0x{x:08x} ({describe(x)}) n={n}"
        if self.path.r is not None:
            r = model.eval(self.path.r, model_completion=True).as_long()
            text += f" r=0x{r:08x} ({describe(r)})"
        fpscr = model.eval(self.fpscr0, model_completion=True).as_long()
        text += f" fpscr=0x{fpscr:08x}"
        steps = []  # the branches and calls, a step repeated in a loop once
        for step in self.path.trace:
            if steps and steps[-1][0] == step:
                steps[-1][1] += 1
            else:
                steps.append([step, 1])
        shown = [step if times == 1 else f"{step} {times} times" for step, times in steps]
        return text + " path " + (", ".join(shown) if shown else "straight")

    # -- the entry state
    def entry(self):
        s = sem.State()
        s.gpr = [z3.BitVec(f"r{i}_0", 32) for i in range(32)]
        s.fpr = [z3.BitVec(f"f{i}_0", 64) for i in range(32)]
        s.cr = [z3.Bool(f"cr{i}_0") for i in range(32)]
        s.so, s.ov, s.ca = z3.Bool("so_0"), z3.Bool("ov_0"), z3.Bool("ca_0")
        s.ctr = z3.BitVec("ctr_0", 32)
        self.sp0 = s.gpr[1]
        self.lr0 = z3.BitVec("lr_0", 32)
        s.lr = self.lr0
        s.gpr[3] = self.n
        s.fpr[1] = sem.single_to_double(self.x)
        self.fpscr0 = z3.BitVec("fpscr_0", 32)
        s.fpscr = self.fpscr0
        self.entry_state = s.copy()
        self.memory0 = z3.Array("memory_0", z3.BitVecSort(32), z3.BitVecSort(8))
        self.fixed = {}
        for name, start in self.lay.base.items():
            if name in self.lay.writable and name not in LOADER_TABLES:
                continue  # what earlier calls may have left there
            for i, byte in enumerate(self.lay.data[name]):
                self.fixed[start + i] = byte
        self.errno_bases = []
        self.places = Places(self)
        # The loader's bytes, for a load whose address the path does not fix.
        self.solver.add(*(z3.Select(self.memory0, bv(a)) == bv(byte, 8)
                          for a, byte in self.fixed.items()))
        s.mem = sem.Memory(self.places)
        add = self.solver.add
        add(self.sp0 & 15 == 0, z3.UGE(self.sp0, STACK_LOW), z3.ULE(self.sp0, STACK_HIGH))
        add(self.lr0 & 3 == 0, z3.Or(z3.ULT(self.lr0, PLT_BASE), z3.UGE(self.lr0, IMAGE_LIMIT)))
        # The caller's environment: no exception enabled as a trap, IEEE mode,
        # the summaries as the other bits make them.
        add(self.fpscr0 & bv(sem.mask(sem.VE, sem.OE, sem.UE, sem.ZE, sem.XE, sem.NI)) == 0)
        add(sem.with_summaries(self.fpscr0) == self.fpscr0)
        return s

    # -- stores
    def in_frame(self, address, size, new_sp=None):
        sp0 = self.sp0
        sp = self.path.s.gpr[1] if new_sp is None else new_sp
        end = address + size
        frame = z3.And(z3.UGE(address, sp), z3.ULE(end, sp0), z3.ULT(address, end),
                       z3.UGE(address, sp0 - FRAME_LIMIT))
        lr_word = z3.And(z3.UGE(address, sp0 + 4), z3.ULE(end, sp0 + 8),
                         z3.ULT(address, end))
        return z3.Or(frame, lr_word)

    def in_errno(self, address, size):
        end = address + size
        return z3.Or(*(z3.And(z3.UGE(address, e), z3.ULE(end, e + 4), z3.ULT(address, end))
                       for e in self.path.errno_addresses))

    def check_store(self, address, size, new_sp=None):
        split = self.places.split(address)
        sp = self.places.split(self.path.s.gpr[1] if new_sp is None else new_sp)
        if split is not None and split[0] == "sp" and sp is not None and sp[0] == "sp":
            c, k = split[1], sp[1]
            if (k <= c and c + size <= 0 and c >= -FRAME_LIMIT) or (4 <= c and c + size <= 8):
                return
        if split is not None and split[0] not in (None, "sp") and \
                any(z3.eq(self.errno_bases[split[0]], e) for e in self.path.errno_addresses):
            if 0 <= split[1] and split[1] + size <= 4:
                return
        allowed = z3.Or(self.in_frame(address, size, new_sp), self.in_errno(address, size))
        # A path that can store elsewhere ends there: what it does after a
        # store that may have hit anything is not worth following.
        if self.possible(z3.Not(allowed)):
            self.violated("store", z3.Not(allowed),
                          f"a store of {size} byte(s) at {self.here()} outside the frame "
                          "and the error number")
            raise _PathEnds()

    def check_load(self, address, size):
        """The error number is only ever written: a load that may read a
        byte of a word __errno returned is a fault of the routine."""
        if not self.path.errno_addresses:
            return
        split = self.places.split(address)
        if split is not None and (split[0] is None or split[0] == "sp") and \
                (split[0] is None and self.places._image(split[1])
                 or split[0] == "sp" and -2 * FRAME_LIMIT <= split[1] < 8 - size):
            return  # the image or the stack in use: never the error number
        end = address + size
        overlaps = z3.Or(*(z3.And(z3.ULT(address, e + 4), z3.UGT(end, e))
                           for e in self.path.errno_addresses))
        if not self.violated("errno", overlaps,
                             f"a load at {self.here()} that reads the error number"):
            raise _PathEnds()

    def here(self):
        return self.lay.where(self.path.pc)

    # -- calls
    def call(self, target, pc):
        path, s = self.path, self.path.s
        name = self.lay.plt.get(target)
        where = self.lay.where(pc)
        if name is None:
            if self.lay.in_code(target):  # a call within the module: followed
                return target
            raise CannotModel(f"a call to 0x{target:x}, which is nothing of the module's")
        path.trace.append(f"call {name} at {where}")
        finite = finite_nonzero32(self.x)
        if name not in ("_scalbnf", "__errno"):
            self.violated("call", z3.BoolVal(True),
                          f"a call to {name} at {where}, which the routine may not make")
            raise _PathEnds()
        addend = self.lay.plt_addend.get(pc, 0)
        if addend >= 0x8000 and ".got2" in self.lay.base:
            got = bv(self.lay.base[".got2"] + addend)
            if not self.violated("abi", s.gpr[30] != got,
                                 f"the call to {name} at {where} through the PLT stub "
                                 f"of position-independent code without r30 = .got2+0x{addend:x}"):
                raise _PathEnds()
        scalbnf_calls = sum(1 for c in path.calls if c[0] == "_scalbnf")
        if name == "_scalbnf":
            if path.calls:
                self.violated("call", z3.BoolVal(True),
                              f"a call to _scalbnf at {where} after a call to "
                              f"{path.calls[0][0]}")
                raise _PathEnds()
            if not self.violated("fast", z3.Not(finite),
                                 f"_scalbnf called at {where} for a NaN, an infinity or a zero"):
                raise _PathEnds()
            ok = z3.And(s.fpr[1] == sem.single_to_double(self.x), s.gpr[3] == self.n)
            if not self.violated("call", z3.Not(ok),
                                 f"_scalbnf called at {where} with other than x and n"):
                raise _PathEnds()
            if not self.violated("fpscr", masked(s.fpscr) != masked(self.fpscr0),
                                 f"the FPSCR changed before the call at {where}"):
                raise _PathEnds()
        else:
            if scalbnf_calls == 0:
                self.violated("call" if self.possible(finite) else "fast",
                              z3.BoolVal(True), f"__errno called at {where} before _scalbnf")
                raise _PathEnds()
            if any(c[0] == "__errno" for c in path.calls):
                self.violated("errno", z3.BoolVal(True), f"__errno called again at {where}")
                raise _PathEnds()
        sp = s.gpr[1]
        for reg in VOLATILE_GPRS:
            s.gpr[reg] = s.fresh(f"{name}_r{reg}", 32)
        for reg in VOLATILE_FPRS:
            s.fpr[reg] = s.fresh(f"{name}_f{reg}", 64)
        for f in VOLATILE_CR_FIELDS:
            s.set_cr_field(f, [s.fresh_bool(f"{name}_cr{4 * f + k}") for k in range(4)])
        s.so, s.ov, s.ca = (s.fresh_bool(f"{name}_xer{k}") for k in range(3))
        s.ctr = s.fresh(f"{name}_ctr", 32)
        s.lr = s.fresh(f"{name}_lr", 32)
        clobber = z3.Array(f"{name}_frame!{s.fresh_count}", z3.BitVecSort(32), z3.BitVecSort(8))
        s.fresh_count += 1
        s.mem = s.mem.clobber(Region(sp, self.places.split(sp)), clobber)
        if name == "_scalbnf":
            r = z3.BitVec("r" if not self.r_vars else f"r{len(self.r_vars) + 1}", 32)
            self.r_vars.append(r)
            path.r = r if path.r is None else path.r
            s.fpr[1] = sem.single_to_double(r)
            # Exceptions it raises stay raised; the modes are kept; the
            # result bits are its own.
            raised = s.fresh(f"{name}_raised", 32) & bv(sem.mask(*sem.EXCEPTION_BITS))
            result_bits = bv(sem.mask(*sem.RESULT_BITS))
            fpscr = (s.fpscr & bv(~sem.mask(*sem.RESULT_BITS))) | raised | \
                (s.fresh(f"{name}_result_bits", 32) & result_bits)
            fpscr = fpscr | z3.If((raised & ~(s.fpscr & raised)) != 0,
                                  bv(sem.mask(sem.FX)), bv(0))
            s.fpscr = sem.with_summaries(fpscr)
            path.fpscr_after_call = s.fpscr
            path.calls.append((name, pc, r))
        else:
            e = s.fresh("errno_address", 32)
            self.solver.add(e & 3 == 0, z3.UGE(e, 0x1000), z3.ULE(e, bv(0xFFFFFFF0)),
                            z3.Or(z3.ULT(e + 4, PLT_BASE), z3.UGE(e, IMAGE_LIMIT)),
                            z3.Or(z3.ULE(e + 4, self.sp0 - 2 * FRAME_LIMIT),
                                  z3.UGE(e, self.sp0 + 8)))
            s.gpr[3] = e
            path.errno_addresses.append(e)
            self.errno_bases.append(e)
            path.calls.append((name, pc, e))
        return pc + 4

    # -- the end of a path
    def returned(self):
        path, s = self.path, self.path.s
        self.paths += 1
        x = self.x
        finite = finite_nonzero32(x)
        called = [c for c in path.calls if c[0] == "_scalbnf"]
        errno_calls = [c for c in path.calls if c[0] == "__errno"]
        where = self.here()
        # The ABI.
        regs = [s.gpr[i] != self.entry_state.gpr[i] for i in NONVOLATILE_GPRS]
        regs += [s.fpr[i] != self.entry_state.fpr[i] for i in NONVOLATILE_FPRS]
        regs += [s.cr[4 * f + k] != self.entry_state.cr[4 * f + k]
                 for f in NONVOLATILE_CR_FIELDS for k in range(4)]
        names = [f"r{i}" for i in NONVOLATILE_GPRS] + [f"f{i}" for i in NONVOLATILE_FPRS]
        names += [f"cr{4 * f + k}" for f in NONVOLATILE_CR_FIELDS for k in range(4)]
        for bad, name in zip(regs, names):
            if not self.violated("abi", bad, f"{name} not as on entry at the return at {where}"):
                return
        if not called:
            if not self.violated("call", finite,
                                 f"a finite non-zero x returned at {where} without the call"):
                return
            expected = sem.raise_exceptions(self.fpscr0, {sem.VXSNAN: sem.is_snan32(x)})
            checks = [("fast", s.fpr[1] != sem.single_to_double(x),
                       f"x not returned bit for bit at {where}")]
            if path.comparisons > BOUND:
                checks.append(("fast", z3.BoolVal(True),
                               f"{path.comparisons} comparisons on the way to {where}"))
            if path.calls:
                checks.append(("fast", z3.BoolVal(True), f"a call before the return at {where}"))
            checks.append(("fpscr", masked(s.fpscr) != masked(expected),
                           f"the FPSCR at the return at {where} is not the caller's"
                           " with invalid for a signalling x"))
        else:
            r = path.r
            exceptional = z3.Not(finite_nonzero32(r))
            expected = sem.raise_exceptions(path.fpscr_after_call, {sem.VXSNAN: sem.is_snan32(r)})
            checks = [("result", s.fpr[1] != sem.single_to_double(r),
                       f"r not returned bit for bit at {where}")]
            if len(called) > 1:
                checks.append(("call", z3.BoolVal(True), f"_scalbnf called {len(called)} times"))
            if errno_calls:
                e = errno_calls[0][2]
                word = s.load(e, 4)
                checks.append(("errno", z3.Not(exceptional),
                               f"__errno called for a finite non-zero r, returning at {where}"))
                checks.append(("errno", z3.And(exceptional, word != ERANGE),
                               f"the error number not ERANGE at the return at {where}"))
            else:
                checks.append(("errno", exceptional,
                               f"no ERANGE stored for an infinity, a zero or a NaN r, "
                               f"returning at {where}"))
            checks.append(("fpscr", masked(s.fpscr) != masked(expected),
                           f"the FPSCR at the return at {where} is not _scalbnf's"
                           " with invalid for a signalling r"))
        for prop, bad, what in checks:
            self.solver.push()
            self.violated(prop, bad, what)
            self.solver.pop()

    # -- the walk
    def run(self):
        start = self.entry()
        self.explore(Path(start, self.lay.entry))

    def explore(self, path):
        while True:
            self.path = path
            try:
                nxt = self.step(path)
            except _PathEnds:
                return
            except CannotModel as why:
                if not (self.exhausted and self.cannot and "more paths" in self.cannot[-1]):
                    self.cannot.append(self.cannot_line(path, str(why)))
                return
            if nxt is None:
                return
            if isinstance(nxt, tuple):  # a fork: (condition, taken pc, fallthrough pc)
                condition, taken, fallthrough = nxt
                where = self.lay.where(path.pc)
                sides = [(condition, taken, "taken"), (z3.Not(condition), fallthrough,
                                                       "not taken")]
                feasible = []
                path.branch_pc = path.pc
                for cond, pc, how in sides:
                    if self.possible(cond):
                        feasible.append((cond, pc, how))
                if len(feasible) == 1:
                    cond, pc, how = feasible[0]
                    self.solver.add(cond)
                    path.trace.append(f"{where} {how}")
                    path.pc = pc
                    continue
                self.forks += 1
                for cond, pc, how in feasible:
                    if self.exhausted:
                        return
                    other = path.fork()
                    other.trace.append(f"{where} {how}")
                    other.pc = pc
                    self.solver.push()
                    self.solver.add(cond)
                    self.explore(other)
                    self.solver.pop()
                return
            path.pc = nxt

    def cannot_line(self, path, why):
        loc = self.lay.section_of(path.pc)
        text = "no instruction"
        if loc is not None and loc[0] in self.lay.executable:
            insn = self.m.decode(loc[0], loc[1])
            text = insn.text()
        return f"{text} at {self.lay.where(path.pc)}: {why}"

    def fetch(self, pc):
        loc = self.lay.section_of(pc)
        if loc is None or loc[0] not in self.lay.executable:
            raise CannotModel(f"0x{pc:x} is outside the module's code")
        section, offset = loc
        original = self.m.sections[section]
        patched = self.lay.data[section]
        # The decoder reads the section's bytes: the relocated ones here.
        self.m.sections[section] = patched
        try:
            insn = self.m.decode(section, offset)
        finally:
            self.m.sections[section] = original
        return insn

    def step(self, path):
        pc = path.pc
        self.steps += 1
        if self.steps > MAX_STEPS or self.forks >= MAX_PATHS:
            self.exhausted = True
            raise CannotModel(f"more paths than the proof follows ({MAX_PATHS} paths, "
                              f"{MAX_STEPS} instructions over all of them)")
        if isinstance(pc, tuple):  # the taken side of a conditional bclr/bcctr
            path.pc = path.branch_pc
            return self.indirect(pc[1], pc[2])
        path.visits[pc] = path.visits.get(pc, 0) + 1
        if path.visits[pc] > MAX_VISITS:
            raise CannotModel(f"a loop the proof cannot bound (run {MAX_VISITS} times)")
        insn = self.fetch(pc)
        if not insn.decoded:
            raise CannotModel(f"a word no decoder knows (0x{insn.word:08x})")
        if insn.opcode == 63 and insn.xo in (0, 32):
            path.comparisons += 1
        out = self.machine.execute(path.s, insn, pc)
        if out.kind == "next":
            return pc + 4
        if out.kind == "jump":
            if out.target in self.lay.plt:
                raise CannotModel(f"a tail call to {self.lay.plt[out.target]}")
            return out.target
        if out.kind == "branch":
            return (out.condition, out.target, pc + 4)
        if out.kind == "call":
            if out.target == pc + 4 and out.target not in self.lay.plt:
                return pc + 4  # reads the PC (bcl 20,31 or bl .+4)
            return self.call(out.target, pc)
        # indirect: bclr or bcctr, perhaps conditional
        if out.link:
            raise CannotModel("an indirect call")
        if not z3.is_true(z3.simplify(out.condition)):
            return (out.condition, ("indirect", out.target, out.through_ctr), pc + 4)
        return self.indirect(out.target, out.through_ctr)

    def indirect(self, target, through_ctr):
        """A branch to the LR's or the CTR's address: within the module's
        code, a jump; to the caller's return address, the return."""
        value = self.ctx.value(target)
        if value is not None and self.lay.in_code(value):
            return value
        if through_ctr:
            raise CannotModel("an indirect branch through CTR to a target the "
                              "proof cannot tell")
        if not self.violated("abi", target != (self.lr0 & bv(~3)),
                             f"a branch at {self.here()} to other than the caller's "
                             "return address"):
            return None
        self.returned()
        return None


class _PathEnds(Exception):
    pass


def finite_nonzero32(w):
    return z3.Not(z3.Or(sem.is_nan32(w), sem.is_inf32(w), sem.is_zero32(w)))


# The FPSCR as the C environment reads it: the five exception flags, invalid
# as the VX summary of its causes, and every mode bit.  FX, the causes of
# invalid one by one, FR, FI and FPRF are left out: fcmpo and fcmpu differ
# in the causes they set for a signalling NaN, both raising invalid.
UNREAD_BITS = (sem.FX,) + sem.VX_BITS + sem.RESULT_BITS


def masked(fpscr):
    return fpscr & bv(~sem.mask(*UNREAD_BITS))


def describe(w):
    e, f = (w >> 23) & 0xFF, w & 0x7FFFFF
    sign = "-" if w >> 31 else "+"
    if e == 0xFF:
        if f == 0:
            return f"{sign}infinity"
        return ("quiet" if f & 0x400000 else "signalling") + " NaN"
    if e == 0:
        return f"{sign}zero" if f == 0 else f"{sign}subnormal"
    return f"{sign}normal"


@dataclass
class Verdict:
    findings: list
    cannot: list
    paths: int


def prove(module, sections):
    """The proof of a decoded module (module: the decoder's Module;
    sections: (name, allocated, writable, size) of each section)."""
    lay = layout(module, sections)
    prover = Prover(module, lay)
    prover.run()
    order = [p for p, _ in PROPERTIES]
    findings = sorted(prover.findings.values(), key=lambda f: order.index(f.prop))
    return Verdict(findings, prover.cannot, prover.paths), prover


def sha256_of(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()
