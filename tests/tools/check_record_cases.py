"""check_record_cases.py TABLE CASE FULL_SWEEP PROTOCOL_SWEEP COVERING MODULE
WORK [EMULATOR...]: makes the record of one row of the table of record
cases (tests/fixtures/records/record_cases.txt) from fresh records of this
build's tools, and holds every reader to the row's verdict: the tool's
--check, its resume (--record, on a copy, which is then checked again) and
the coverage reader COVERING (covering_records.py, run as configure runs
it) on MODULE.  Prints what each reader said and one line per failed
expectation; exit status 1 if any failed."""

import os
import re
import shutil
import subprocess
import sys

DOMAINS = {"full": ["--n", "0", "--modes", "nearest,upward", "--stride", "65536"],
           "protocol": ["--sweeps", "r", "--stride", "65536"]}
NAMES = {"full": "full sweep", "protocol": "protocol sweep"}


def row(table, name):
    with open(table, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            fields = [field.strip() for field in line.rstrip("\n").split("|", 3)]
            if fields[0] == name:
                return fields
    sys.exit(f"check_record_cases: {table}: no case '{name}'")


def run(command):
    p = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       stdin=subprocess.DEVNULL, check=False)
    return (p.returncode, p.stdout.decode(errors="replace"),
            p.stderr.decode(errors="replace"))


def unescape(text):
    return text.replace("\\t", "\t")


def edit(lines, ends, op, other):
    """Applies one edit to the record's lines; ends: whether the last line
    has its newline.  Returns (lines, ends)."""
    what, _, arg = op.partition("=")
    if what == "kill":
        assert lines[-1].startswith("# run ended"), lines[-1]
        return lines[:-1], True
    if what == "cut":
        last = lines[-1]
        if arg != "end":
            fields = last.split("\t")
            k = int(arg)
            field = fields[k - 1]
            last = "\t".join(fields[:k - 1] + [field[:max(1, len(field) // 2)]])
        return lines[:-1] + [last], False
    if what == "first":
        # What a run that stopped while writing the first line leaves: its
        # first K bytes (half of it, or all but its newline), no newline.
        first = lines[0]
        k = {"half": len(first) // 2, "all": len(first)}.get(arg)
        return [first[:int(arg) if k is None else k]], False
    if what == "glue":
        assert not ends
        return lines[:-1] + [lines[-1] + lines[1]], True
    if what == "sub":
        where, pattern, text = arg.split("/", 2)
        text = text[:-1] if text.endswith("/") else text
        at = len(lines) - 1 if where == "$" else int(where) - 1
        lines = list(lines)
        lines[at] = re.sub(unescape(pattern), unescape(text), lines[at], count=1)
        return lines, ends
    if what == "dup":
        return lines + [lines[int(arg) - 1]], ends
    if what == "swap":
        a, b = (int(v) - 1 for v in arg.split(","))
        lines = list(lines)
        lines[a], lines[b] = lines[b], lines[a]
        return lines, ends
    if what == "other":
        if arg == "all":
            return list(other), ends
        return lines + other[1:], ends
    raise SystemExit(f"check_record_cases: unknown edit '{op}'")


def main(argv):
    table, name, full_sweep, protocol_sweep = argv[1:5]
    covering, module, work = argv[5:8]
    emulator = argv[8:]
    _, kind_text, edits, verdict = row(table, name)
    kind, *options = kind_text.split()
    tools = {"full": emulator + [full_sweep], "protocol": emulator + [protocol_sweep]}
    tool_name = {"full": "full_sweep", "protocol": "protocol_sweep"}
    domain = options or DOMAINS[kind]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    # Fresh records of both kinds, by this build's tools.
    fresh = {}
    for k in ("full", "protocol"):
        path = os.path.join(work, f"fresh_{k}.tsv")
        status, out, err = run(tools[k] + DOMAINS[k] + ["--threads", "1",
                                                        "--record", path])
        if status != 0:
            print(out + err)
            sys.exit(f"check_record_cases: the fresh {k} record failed")
        with open(path, encoding="utf-8") as f:
            fresh[k] = f.read().split("\n")[:-1]

    case = os.path.join(work, f"{name}.tsv")
    lines, ends = fresh[kind], True
    other = fresh["protocol" if kind == "full" else "full"]
    ops = [op for op in edits.split(" & ") if op]
    if ops == ["folder"]:
        os.makedirs(case)
    elif ops == ["empty"]:
        open(case, "w").close()
    else:
        crlf = "crlf" in ops
        for op in ops:
            if op != "crlf":
                lines, ends = edit(lines, ends, op, other)
        end = "\r\n" if crlf else "\n"
        with open(case, "w", encoding="utf-8", newline="") as f:
            f.write(end.join(lines) + (end if ends else ""))
    print(f"case {name}: {kind} record, edits '{edits}', want '{verdict}'")
    if os.path.isfile(case):
        with open(case, encoding="utf-8", errors="replace", newline="") as f:
            print(f.read().replace("\r", "\\r"), end="" if ends else "<no newline>\n")

    failures = []

    def expect(reader, ok, what):
        if not ok:
            failures.append(f"{reader}: {what}")

    def has(text, regex):
        return re.search(regex, text, re.MULTILINE) is not None

    # A reader that fails ends with its verdict: the last line that is not
    # blank is the one wanted, so that a crash after it never passes.
    def ends(text, regex):
        lines = [line for line in text.splitlines() if line.strip()]
        return bool(lines) and re.search(regex, lines[-1]) is not None

    quoted = re.escape(case)
    copy = os.path.join(work, f"{name}_resumed.tsv")
    if os.path.isdir(case):
        os.makedirs(copy)
    elif os.path.exists(case):
        shutil.copyfile(case, copy)
    before = open(copy, "rb").read() if os.path.isfile(copy) else None
    tool = tools[kind]
    prefix = tool_name[kind]
    check = run(tool + ["--check", case] + domain)
    resume = run(tool + domain + ["--threads", "1", "--record", copy])
    for reader, (status, out, err) in (("check", check), ("resume", resume)):
        print(f"--- {reader}: exit status {status}\n{out}{err}", end="")
    word, _, rest = verdict.partition(" ")

    if word == "usage":
        for reader, (status, out, err) in (("check", check), ("resume", resume)):
            expect(reader, status == 2 and ends(err, f"^{prefix}: {rest}$"),
                   f"want exit status 2 and '{prefix}: {rest}'")
        return report(failures)

    cover = run([sys.executable, "-B", covering, module, case])
    print(f"--- coverage: exit status {cover[0]}\n{cover[1]}{cover[2]}", end="")
    c_status, c_out, _ = cover
    status, out, err = check
    r_status, r_out, r_err = resume
    after = open(copy, "rb").read() if os.path.isfile(copy) else None

    # The tool refuses the record at a line, as not its own or malformed:
    # its --check names the line and verifies nothing, its resume names it
    # and leaves the record as it was.
    def refused_at(line, text):
        expect("check", status == 1 and has(out, f"^malformed: {quoted}:{line}: {text}")
               and ends(out, "^check: NOT verified"),
               f"want exit status 1, 'malformed: {case}:{line}: {text}' and NOT verified")
        expect("resume", r_status == 2 and ends(r_err, f"^{prefix}: {re.escape(copy)}:{line}: {text}"),
               f"want exit status 2 and '{prefix}: {copy}:{line}: {text}'")
        expect("resume", after == before, "the refused record was changed")

    if word == "refused":
        expect("check", status == 2 and ends(err, f"^{prefix}: {quoted}: {rest}"),
               f"want exit status 2 and '{prefix}: {case}: {rest}'")
        expect("resume", r_status == 2 and ends(r_err, f"^{prefix}: {re.escape(copy)}: {rest}"),
               f"want exit status 2 and '{prefix}: {copy}: {rest}'")
        expect("coverage", c_status == 1 and has(c_out, f"^FAIL: {quoted}: {rest}")
               and ends(c_out, "^not covered: "),
               f"want exit status 1, 'FAIL: {case}: {rest}' and not covered")
    elif word == "foreign":
        other_kind = "protocol" if kind == "full" else "full"
        refused_at(1, rest)
        expect("coverage", c_status == 0 and has(
            c_out, f"^covered: {quoted}: {NAMES[other_kind]}, "),
            f"want it covered as a {NAMES[other_kind]} record")
    elif word == "first_line_cut":
        # Nothing but the start of the tool's own first line: no unit, no
        # fault, verified by no reader; the resume writes the record anew.
        cut = f"{quoted}:1, left by a run that stopped while writing it: it holds no unit$"
        expect("check", status == 1 and not has(out, "^malformed:")
               and has(out, f"^cut within its first line: {cut}")
               and has(out, "^check: 0 passed .*, 0 failed,")
               and ends(out, "^check: NOT verified.*; a record is cut within its first line$"),
               f"want exit status 1, 'cut within its first line: {case}:1', "
               "0 passed and NOT verified")
        expect("resume", r_status == 0 and has(
            r_out, f": {re.escape(copy)}:1 is cut within its first line, left by a "
            "run that stopped while writing it: it holds no unit; starting it afresh$")
            and has(r_out, f"^[a-z ]+: 0 unit\\(s\\) already passed in {re.escape(copy)} skipped"),
            f"want exit status 0 and '{copy}:1 is cut within its first line ... "
            "starting it afresh'")
        header = fresh[kind][0]
        expect("resume", after is not None
               and after.startswith((header + "\n# run started ").encode()),
               "want the record written anew: its first line whole, then the run line")
        again = run(tool + ["--check", copy] + domain)
        print(f"--- check after the resume: exit status {again[0]}\n{again[1]}", end="")
        expect("check after the resume", again[0] == 0 and not has(again[1], "^cut within")
               and ends(again[1], "^check: every unit passed, under one module and one platform$"),
               "want every unit passed, exit status 0")
        expect("coverage", c_status == 1 and has(
            c_out, f"^FAIL: {quoted}:1: cut within its first line, left by a run that "
            "stopped while writing it: it holds no unit$")
            and not has(c_out, "^covered:") and ends(c_out, "^not covered: "),
            f"want exit status 1, 'FAIL: {case}:1: cut within its first line' "
            "and not covered")
    elif word == "foreign_cut":
        # The start of the other kind's first line: the tool refuses it as
        # not its own; the coverage reader reads it as what it is, a record
        # cut within its first line.
        refused_at(1, rest)
        expect("coverage", c_status == 1 and has(
            c_out, f"^FAIL: {quoted}:1: cut within its first line")
            and ends(c_out, "^not covered: "),
            f"want exit status 1, 'FAIL: {case}:1: cut within its first line' "
            "and not covered")
    elif word == "malformed":
        line, _, text = rest.partition(" ")
        refused_at(line, text)
        expect("coverage", c_status == 1 and has(c_out, f"^FAIL: {quoted}:{line}: {text}")
               and ends(c_out, "^not covered: "),
               f"want exit status 1, 'FAIL: {case}:{line}: {text}' and not covered")
    elif word == "sound":
        parts = [p.split() for p in verdict.split(";")]
        passed, failed = int(parts[0][1]), int(parts[0][2])
        flags = {p[0]: int(p[1]) for p in parts[1:]}
        others, unfinished = flags.get("others", 0), flags.get("unfinished", 0)
        m = re.search(r"^check: (\d+) units in the domain", out, re.MULTILINE)
        size = int(m.group(1)) if m else -1
        verified = failed == 0 and passed == size and others == 0
        expect("check", not has(out, "^malformed:"), "names a malformed line")
        expect("check", has(out, f"^check: {passed} passed .*, {failed} failed,"),
               f"want {passed} passed and {failed} failed")
        expect("check", has(out, "^check: every unit passed") == verified
               and status == (0 if verified else 1),
               "verified" if verified else "want NOT verified, exit status 1")
        if not verified:
            expect("check", ends(out, "^check: NOT verified"),
                   "want NOT verified as its last line")
        if others:
            expect("check", has(out, f"^other bytes: {others} unit line"),
                   f"want {others} unit line(s) under other bytes")
        if unfinished:
            expect("check", has(out, f"^unfinished: {quoted}:{unfinished},"),
                   f"want line {unfinished} named unfinished")
        expect("resume", r_status == 0 and has(
            r_out, f"^[a-z ]+: {passed} unit\\(s\\) already passed in {re.escape(copy)} skipped"),
            f"want {passed} unit(s) skipped")
        if failed:
            expect("resume", has(r_out, f": {failed} unit\\(s\\) failed in {re.escape(copy)}"),
                   f"want {failed} unit(s) named failed")
        if unfinished:
            expect("resume", has(r_out, f"{re.escape(copy)}:{unfinished} is unfinished"),
                   f"want line {unfinished} named unfinished")
        # The resume appends: what the record held stays as it was, an
        # unfinished line ended and marked.
        kept = before if not unfinished else before + b"\n# cut short: "
        expect("resume", after is not None and after.startswith(kept),
               "the record's lines before the resume were changed")
        # After the resume every unit of the domain is in the record, whole:
        # those that failed still failed.
        again = run(tool + ["--check", copy] + domain)
        print(f"--- check after the resume: exit status {again[0]}\n{again[1]}", end="")
        expect("check after the resume", not has(again[1], "^malformed:")
               and has(again[1], f"^check: {size - failed} passed .*, 0 missing, {failed} failed,"),
               f"want {size - failed} passed, {failed} failed, nothing malformed")
        units = passed + failed
        if units:
            expect("coverage", has(c_out, f"^covered: {quoted}: {NAMES[kind]}, {units} unit\\(s\\) at stride 65536"),
                   f"want {units} unit(s) covered")
        else:
            expect("coverage", not has(c_out, "^covered:") and has(c_out, "^not covered"),
                   "want not covered")
        expect("coverage", c_status == (1 if failed else 0)
               and (ends(c_out, f"^FAIL: {quoted} records {failed} failed unit")
                    if failed else not has(c_out, "failed unit")),
               f"want {failed} failed unit(s), exit status {1 if failed else 0}")
        expect("coverage", not has(c_out, "^FAIL: .*:[0-9]+: "), "names a malformed line")
        if unfinished:
            expect("coverage", has(c_out, f"^unfinished: {quoted}:{unfinished}"),
                   f"want line {unfinished} named unfinished")
    else:
        raise SystemExit(f"check_record_cases: unknown verdict '{verdict}'")
    return report(failures)


def report(failures):
    for failure in failures:
        print(f"FAIL: {failure}")
    if not failures:
        print("as expected: every reader gave the verdict")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
