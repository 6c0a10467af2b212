"""covering_records.py [--expect RECORD,...] MODULE RECORD...: says which of
the sweep records (full_sweep's or protocol_sweep's, verification/) cover
the code of the object module MODULE: the records whose run lines name its
code identity (elf_identity.code_identity), whatever the sha256 of the file
they ran against.  A module that differs from a recorded one only in its
identification line or its compiler's banner has the same code, and the
record's runs are runs of it.

For each covering record it prints one line: the kind of sweep, its units
whole (stride 1) or strided, the calls and the mismatches, and the module
file the runs named.  When none covers it, one line says so and how to make
a record.  Exit status 1 when a covering record holds a mismatch, or when a
record named by --expect (its file name) does not cover the module; 2 for
a module whose code identity cannot be taken."""

import os
import sys

from elf import code_identity as elf_identity
from elf import files as elf_files

RUN_STARTED = "# run started "
# The columns of a unit line, by the record's first line: the stride,
# cases and mismatches columns.
KINDS = {"# full_sweep record": ("full sweep", 7, 3, 4, 5),
         "# protocol_sweep record": ("protocol sweep", 6, 2, 3, 4)}


def objects_of(run_line):
    """The object entries of a run line, the module's first ("<name> sha256
    <hex>[ code <hex>]"), and the module's code identity ("" when the line
    names none)."""
    entries = [e.strip() for e in run_line.split(";")[1:]]
    objects = [e for e in entries
               if len(e.split()) in (3, 5) and e.split()[1] == "sha256"]
    words = objects[0].split() if objects else []
    code = words[4] if len(words) == 5 and words[3] == "code" else ""
    return "; ".join(objects), code


def covering(record_path, code):
    """(kind, {stride: [units, cases, mismatches]}, the objects the runs
    named) of the
    units of record_path run against code; None if it holds none."""
    with open(record_path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    kind = next((k for k in KINDS if lines and lines[0].startswith(k)), None)
    if kind is None:
        return None
    name, width, stride_at, cases_at, mismatches_at = KINDS[kind]
    ours, strides, files = False, {}, set()
    for line in lines:
        if line.startswith(RUN_STARTED):
            entry, run_code = objects_of(line)
            ours = run_code == code
            if ours:
                files.add(entry)
            continue
        fields = line.split("\t")
        if not ours or line.startswith("#") or len(fields) != width:
            continue
        tally = strides.setdefault(int(fields[stride_at]), [0, 0, 0])
        tally[0] += 1
        tally[1] += int(fields[cases_at])
        tally[2] += int(fields[mismatches_at])
    return (name, strides, files) if strides else None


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
    module, records = argv[1], argv[2:]
    try:
        data = elf_files.read_file(module)
        code = elf_identity.code_identity(elf_files.elf_of(data, module))
    except elf_files.Problem as problem:
        print(f"covering_records: {module}: {problem}", file=sys.stderr)
        return 2
    import hashlib
    print(f"module: {module} sha256 {hashlib.sha256(data).hexdigest()} "
          f"code {code}")
    status, covered = 0, []
    for path in records:
        found = covering(path, code)
        if found is None:
            continue
        name, strides, files = found
        covered.append(os.path.basename(path))
        print(f"covered: {path}: {name}, {describe(strides)}; run against "
              + ", ".join(sorted(files)))
        if any(tally[2] for tally in strides.values()):
            print(f"FAIL: {path} records mismatches for this code")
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
