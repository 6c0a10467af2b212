"""covering_records.py [--expect RECORD,...] MODULE RECORD...: says which of
the sweep records (full_sweep's or protocol_sweep's, verification/) cover
the code of the object module MODULE: the records whose run lines name its
code identity (elf_identity.code_identity), whatever the sha256 of the file
they ran against.  A module that differs from a recorded one only in its
identification line, its compiler's banner or its debug information has
the same code, and the record's runs are runs of it.

Records are read by kit/record/records.py, by the rules every reader of
them keeps.  For each covering record it prints one line: the kind of
sweep, its distinct units whole (stride 1) or strided, each unit's worst
line standing, the calls and the mismatches, and the module file the runs
named.  When none covers it, one line says so and how to make a record.
Exit status 1 when a record cannot be trusted (a line that does not parse,
named by file and line, or a record cut within its first line), when a covering record holds a failed unit, or
when a record named by --expect (its file name) does not cover the module;
2 for a module whose code identity cannot be taken."""

import hashlib
import os
import sys

from elf import code_identity as elf_identity
from elf import files as elf_files
from record import records


def read_any(path):
    """The Reading of path as the kind its first line names (as a
    full_sweep record when it names neither, which says so)."""
    kind = records.kind_of(path)
    r = records.read(path, kind or "full_sweep")
    if kind is None and r.problems and r.problems[0][0] == 1:
        r.problems[0] = (1, "not a sweep record: its first line is the first "
                            "line of neither a full_sweep nor a "
                            "protocol_sweep record")
    return r


def covering(record_path, code):
    """(kind, {stride: [units, cases, mismatches]}, the module entries the
    runs named) of the distinct units of record_path run against code, each
    by its worst line; None if it holds none.  Raises records.Error, naming
    the file and line, for a record that cannot be trusted."""
    r = read_any(record_path)
    if not r.sound():
        more = len(r.problems) - 1
        raise records.Error(r.describe(r.problems[0])
                           + (f" (and {more} more problem(s))" if more else ""))
    if r.first_line_cut:
        # Sound, but a run stopped while writing its first line: the run
        # it was for recorded nothing, so it verifies nothing.
        raise records.Error(r.describe((1, "cut within its first line, left "
                                           "by a run that stopped while "
                                           "writing it: it holds no unit")))
    worst = records.worst_units(r, code)
    if not worst:
        return None
    strides, files = {}, set()
    for unit, failed in worst.values():
        tally = strides.setdefault(unit.stride, [0, 0, 0])
        tally[0] += 1
        tally[1] += unit.cases
        tally[2] += unit.mismatches
        files.add(r.runs[unit.run].module)
    return records.NAMES[r.kind], strides, files


def failed_units(record_path, code):
    """The worst lines of the units of code that failed, by line number."""
    r = read_any(record_path)
    return sorted((u for u, failed in records.worst_units(r, code).values()
                   if failed), key=lambda u: u.line)


def describe(strides):
    parts = []
    for stride in sorted(strides):
        units, cases, mismatches = strides[stride]
        how = "whole" if stride == 1 else f"at stride {stride}"
        parts.append(f"{units} unit(s) {how}, {cases} calls, "
                     f"{mismatches} mismatches")
    return "; ".join(parts)


def main(argv):
    expected = []
    if len(argv) > 2 and argv[1] == "--expect":
        expected = argv[2].split(",")
        argv = argv[:1] + argv[3:]
    if len(argv) < 3:
        print("usage: covering_records.py [--expect RECORD,...] MODULE RECORD...",
              file=sys.stderr)
        return 2
    module, paths = argv[1], argv[2:]
    try:
        data = elf_files.read_file(module)
        code = elf_identity.code_identity(elf_files.elf_of(data, module))
    except elf_files.Problem as problem:
        # The problem names the file.
        print(f"covering_records: {problem}", file=sys.stderr)
        return 2
    print(f"module: {module} sha256 {hashlib.sha256(data).hexdigest()} "
          f"code {code}")
    status, covered = 0, []
    for path in paths:
        try:
            found = covering(path, code)
        except records.Error as error:
            print(f"FAIL: {error}")
            status = 1
            continue
        if found is None:
            continue
        unfinished = read_any(path).unfinished
        if unfinished:
            print(f"unfinished: {path}:{unfinished}, left by a run that "
                  "stopped, counts for nothing")
        name, strides, files = found
        covered.append(os.path.basename(path))
        print(f"covered: {path}: {name}, {describe(strides)}; run against "
              + ", ".join(sorted(files)))
        failed = failed_units(path, code)
        if failed:
            first = failed[0]
            print(f"FAIL: {path} records {len(failed)} failed unit(s) for "
                  f"this code, the first at line {first.line}: "
                  f"{first.cases} cases, {first.mismatches} mismatches")
            status = 1
    if not covered:
        print("not covered: no record names this code; a whole protocol "
              "sweep makes one: tools/protocol_sweep --record FILE in a "
              "build given this module (LDEXPF_MODULE), resumable in pieces "
              "(docs/sweeps.md)")
    for name in expected:
        if name not in covered:
            print(f"FAIL: {name} does not cover this code: its runs name "
                  "another code identity")
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
