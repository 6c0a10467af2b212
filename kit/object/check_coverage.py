#!/usr/bin/env python3
"""check_coverage.py OBJECT PROGRAM... -- EMULATOR [ARG...]: on 32-bit
PowerPC, the object-code coverage of ldexpf in OBJECT by the GoogleTest
programs given, each run once under qemu user-mode emulation with its
execution traced.

Each program must be linked with OBJECT.  The trace (kit/ppc32/trace.py)
is kept to ldexpf's own address range, so that each instruction traced is
one of ldexpf's, in order.  Where qemu loaded the program is read from its
own log, in a first run that only lists the program's tests, and checked
again in the traced run.  The program's copy of ldexpf must be OBJECT's: the same size
and the same words, save those a relocation of OBJECT patches.

Each trace address is mapped onto ldexpf's instructions as the kit's
machine-code reader decodes them (kit/ppc32/decoder.py).  The nops that only
align a branch target (after an instruction that never falls through, and
the target of no branch or relocation) are named and left out: no path
runs them.  A conditional branch (bc, bclr or bcctr whose BO does not say
"always") was taken when the next instruction traced is not the one after
it, and fell through when it is.

Prints, for each program, its exit status, what it reached and what it
alone did not reach; then each
instruction with the times it ran and, for a conditional branch, the times
taken and fallen through; then the totals: instructions executed, out of
all, and conditional branches taken both ways, out of all.  Every
instruction not executed, and every way a branch that ran never went, is
a FAIL line naming its address and disassembly, as is a program that
fails; what a failing program ran is shown but not counted, since a run
that fails is no evidence of the tests reaching the code.
Exits 0 only when every instruction ran and every conditional branch went
both ways; 1 otherwise; 2 for a wrong command line or a trace that cannot
be read."""

import os
import sys

from elf.files import Problem, elf_file
from ppc32.decoder import Module
from ppc32.trace import TraceError, loaded_at, traced

ENTRY = "ldexpf"


def fail_usage(message):
    print(f"check_coverage: {message}", file=sys.stderr)
    sys.exit(2)


def conditional_branch(insn):
    """For a conditional branch, its target in the module (None for one to
    LR or CTR); False for any other instruction."""
    bo = insn.field(21, 5)
    if insn.opcode == 16:
        if bo & 0x14 == 0x14:
            return False
        displacement = insn.word & 0xFFFC
        if displacement & 0x8000:
            displacement -= 0x10000
        absolute = insn.word & 2
        return displacement & 0xFFFFFFFF if absolute else insn.address + displacement
    if insn.opcode == 19 and insn.xo in (16, 528):
        return None if bo & 0x14 != 0x14 else False
    return False


NOP = 0x60000000  # ori r0, r0, 0


def branch_target(insn):
    """Where b or bc goes, None for any other instruction."""
    if insn.opcode == 18:
        displacement = insn.word & 0x03FFFFFC
        if displacement & 0x02000000:
            displacement -= 0x04000000
    elif insn.opcode == 16:
        displacement = insn.word & 0xFFFC
        if displacement & 0x8000:
            displacement -= 0x10000
    else:
        return None
    return displacement & 0xFFFFFFFF if insn.word & 2 else insn.address + displacement


def falls_through(insn):
    """False for a branch that always goes elsewhere and does not link."""
    if insn.word & 1:  # LK: a call comes back
        return True
    if insn.opcode == 18:
        return False
    always = insn.field(21, 5) & 0x14 == 0x14
    if insn.opcode == 16 or (insn.opcode == 19 and insn.xo in (16, 528)):
        return not always
    return True


def alignment_padding(module, section, instructions):
    """The nops that align a branch target: each lies after an
    instruction that never falls through, or after another such nop, and
    no branch and no relocation leads to it, so no path can run it."""
    targets = {branch_target(i) for i in instructions}
    targets |= {r.value + r.addend for r in module.relocations.values()
                if r.section == section}
    padding, previous = set(), None
    for i in instructions:
        if (i.word == NOP and previous is not None and i.address not in targets
                and (previous.address in padding or not falls_through(previous))):
            padding.add(i.address)
        previous = i
    return padding


def linked_function(program):
    """(load-time start address of the lowest executable segment, ldexpf's
    address, its bytes) in PROGRAM as linked."""
    try:
        with open(program, "rb") as f:
            elf = elf_file(f)
    except (OSError, Problem) as error:
        fail_usage(f"cannot read the program {program} ({error})")
    code = [s["p_vaddr"] for s in elf.iter_segments()
            if s["p_type"] == "PT_LOAD" and s["p_flags"] & 1]
    symtab = elf.get_section_by_name(".symtab")
    if symtab is None or not code:
        fail_usage(f"{program} has no symbol table or no code")
    for sym in symtab.iter_symbols():
        if (sym.name == ENTRY and sym["st_info"]["type"] == "STT_FUNC"
                and isinstance(sym["st_shndx"], int)):
            section = elf.get_section(sym["st_shndx"])
            at = sym["st_value"] - section["sh_addr"]
            data = section.data()[at:at + sym["st_size"]]
            return min(code), sym["st_value"], data
    fail_usage(f"{program} does not define {ENTRY}")


def same_code(module, section, start, size, linked):
    """Whether the linked bytes are the module's, the words a relocation
    patches left out; None if so, else the first offset that differs."""
    if len(linked) != size:
        return f"{ENTRY} is {len(linked)} bytes, the module's {size}"
    patched = {offset for (where, offset) in module.relocations if where == section}
    for at in range(0, size, 4):
        if any(start + at + b in patched for b in range(4)):
            continue
        if module.word(section, start + at) != int.from_bytes(linked[at:at + 4], "big"):
            return f"the word at {ENTRY}+0x{at:x} differs from the module's"
    return None


def trace(program, emulator, lowest, entry, size):
    """(exit status, output, the instructions executed within ldexpf in
    order as offsets from its start) of one run of PROGRAM, whose lowest
    executable segment is linked at lowest and ldexpf at entry."""
    try:
        loaded = loaded_at(emulator, [program, "--gtest_list_tests"])
        if loaded is None:
            fail_usage(f"qemu's log of {program} names no start_code")
        bias = loaded - lowest
        first = entry + bias
        last = first + size - 1
        run = traced(emulator, [program], (first, last), merge_output=True)
    except TraceError as error:
        fail_usage(str(error))
    if run.start_code != loaded:
        fail_usage(f"{program} was loaded at another address when traced")
    return run.status, run.output, [pc - first for pc in run.pcs]


class Coverage:
    """Times each instruction ran and each branch went either way, keyed by
    the instruction's offset in ldexpf."""

    def __init__(self, instructions, start, padding):
        self.instructions = instructions
        self.start = start
        self.padding = padding  # offsets of the alignment nops
        self.executed = dict.fromkeys(range(0, 4 * len(instructions), 4), 0)
        self.branches = {}  # offset -> target offset or None
        for i in instructions:
            target = conditional_branch(i)
            if target is not False:
                self.branches[i.address - start] = (
                    None if target is None else target - start)
        self.taken = dict.fromkeys(self.branches, 0)
        self.fell = dict.fromkeys(self.branches, 0)

    def add(self, pcs):
        for k, pc in enumerate(pcs):
            if pc not in self.executed:
                fail_usage(f"trace address {ENTRY}+0x{pc:x} is no instruction")
            self.executed[pc] += 1
            if pc in self.branches:
                following = pcs[k + 1] if k + 1 < len(pcs) else None
                if following == pc + 4:
                    self.fell[pc] += 1
                else:
                    self.taken[pc] += 1

    def merged(self, other):
        both = Coverage(self.instructions, self.start, self.padding)
        for table in ("executed", "taken", "fell"):
            for k in getattr(both, table):
                getattr(both, table)[k] = getattr(self, table)[k] + getattr(other, table)[k]
        return both

    def missed(self):
        """What was not reached: each instruction not executed, and each
        way a branch that ran never went, with its address and
        disassembly.  (A branch that never ran is named as not executed
        alone: neither of its ways was taken.)"""
        found = []
        for i in self.instructions:
            at = i.address - self.start
            where = f"{ENTRY}+0x{at:x} (0x{i.address:x}): {i.text()}"
            if not self.executed[at]:
                if at not in self.padding:
                    found.append(f"not executed: {where}")
            elif at in self.branches:
                # A branch that ran but went one way only: the way it never
                # went is a path no test takes.
                if not self.taken[at]:
                    found.append(f"branch never taken: {where}")
                if not self.fell[at]:
                    found.append(f"branch never fell through: {where}")
        return found

    def summary(self):
        ran = sum(1 for at, v in self.executed.items()
                  if v and at not in self.padding)
        both = sum(1 for b in self.branches if self.taken[b] and self.fell[b])
        outcomes = sum(1 for b in self.branches if self.taken[b]) + \
            sum(1 for b in self.branches if self.fell[b])
        return ran, len(self.executed) - len(self.padding), both, len(self.branches), outcomes


def percent(part, whole):
    return f"{100.0 * part / whole:.1f} %" if whole else "none to cover"


def main(argv):
    if "--" not in argv or argv.index("--") < 3 or argv.index("--") == len(argv) - 1:
        fail_usage("usage: check_coverage.py OBJECT PROGRAM... -- EMULATOR [ARG...]")
    split = argv.index("--")
    path, programs, emulator = argv[1], argv[2:split], argv[split + 1:]
    try:
        module = Module(path)
    except (OSError, ValueError, Problem) as error:
        fail_usage(f"cannot read the object module ({error})")
    if ENTRY not in module.functions:
        fail_usage(f"{path} does not define {ENTRY}")
    section, start, end = module.functions[ENTRY]
    instructions = module.instructions(ENTRY)
    padding = {a - start for a in alignment_padding(module, section, instructions)}
    total = Coverage(instructions, start, padding)
    failed = 0
    print(f"coverage of {ENTRY} in {path}: {len(instructions) - len(padding)} "
          f"instructions, {len(total.branches)} conditional branches")
    for at in sorted(padding):
        print(f"left out: {ENTRY}+0x{at:x} (0x{at + start:x}): nop, alignment "
              "padding that no path reaches")
    for program in programs:
        name = os.path.basename(program)
        lowest, entry, linked = linked_function(program)
        differs = same_code(module, section, start, end - start, linked)
        if differs:
            print(f"FAIL: {name} does not hold this module's {ENTRY}: {differs}")
            failed += 1
            continue
        status, output, pcs = trace(program, emulator, lowest, entry, len(linked))
        own = Coverage(instructions, start, padding)
        own.add(pcs)
        if status != 0:
            # A program that fails does not show that the routine behaves
            # on what it ran: what it reached is shown, but not counted.
            print(f"FAIL: {name} exited with status {status}: its coverage is "
                  "no evidence and is not counted; its output:")
            lines = output.decode(errors="replace").splitlines()
            for line in lines[:60]:
                print(f"  | {line}")
            if len(lines) > 60:
                print(f"  | ... and {len(lines) - 60} more lines")
            failed += 1
        else:
            total = total.merged(own)
        ran, n, both, branches, outcomes = own.summary()
        print(f"program {name}: exit status {status}, {len(pcs)} instructions "
              f"traced; reached {ran} of {n} instructions, {outcomes} of "
              f"{2 * branches} branch outcomes")
        for what in own.missed():
            print(f"  not reached by {name} alone: {what}")
    print(f"{'instruction':48} executed  taken  fell through")
    for i in instructions:
        at = i.address - start
        text = i.text()
        for b in range(4):
            relocation = module.relocations.get((section, i.address + b))
            if relocation:
                text += f" <{relocation.symbol}>"
        line = f"  {ENTRY}+0x{at:03x}  {text:34} {total.executed[at]:7}"
        if at in padding:
            line += "  (padding)"
        elif at in total.branches:
            line += f"  {total.taken[at]:5}  {total.fell[at]:5}"
        print(line)
    ran, n, both, branches, _ = total.summary()
    print(f"instructions executed: {ran} of {n} ({percent(ran, n)})")
    print(f"conditional branches taken both ways: {both} of {branches} "
          f"({percent(both, branches)})")
    for what in total.missed():
        print(f"FAIL: {what}")
        failed += 1
    if failed:
        print(f"{failed} failure(s): the tests do not reach the whole of {ENTRY}")
        return 1
    print(f"ok: every instruction of {ENTRY} executed and every conditional "
          "branch taken both ways")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
