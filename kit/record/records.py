"""The sweeps' records read by the rules of kit/record/record.h, the one
description of the format: the same problems, the same units credited to
the same runs.  The table of record cases in tests/fixtures/records holds
this reader and the C++ one to the same verdicts."""

import os
import re
import stat

KINDS = ("full_sweep", "protocol_sweep")
HEADERS = {
    "full_sweep": "# full_sweep record: n\tmodel_n\tmode\tstride\tcases\t"
                  "mismatches\tfinished",
    "protocol_sweep": "# protocol_sweep record: sweep\theld\tstride\tcases\t"
                      "mismatches\tfinished",
}
NAMES = {"full_sweep": "full sweep", "protocol_sweep": "protocol sweep"}
RUN_STARTED = "# run started "
RUN_ENDED = "# run ended "
NOTE = "# note: "
CUT_MARK = ("# cut short: the line above was left unfinished by a run that "
            "stopped; it counts for nothing")
MODES = ("nearest", "upward", "downward", "towardzero")
BLOCK = 1 << 16
PATTERNS = 1 << 32

_HASH = re.compile(r"[0-9a-f]{64}\Z")
_TIME = re.compile(r"([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})Z\Z")


class Error(Exception):
    """A record that cannot be trusted: str() is one line naming the file,
    the line where there is one, and the fault."""


def parse_u64(text):
    """The value of a decimal field written as the writer writes it, or
    None."""
    if (not text or len(text) > 20 or not text.isascii() or not text.isdigit()
            or (len(text) > 1 and text[0] == "0")):
        return None
    value = int(text)
    return value if value < 1 << 64 else None


def parse_i32(text):
    negative = text.startswith("-")
    magnitude = parse_u64(text[1:] if negative else text)
    if magnitude is None or (negative and magnitude == 0):
        return None
    if magnitude > (2147483648 if negative else 2147483647):
        return None
    return -magnitude if negative else magnitude


def is_time(text):
    m = _TIME.match(text)
    if not m:
        return False
    _, month, day, hour, minute, second = (int(g) for g in m.groups())
    return (1 <= month <= 12 and 1 <= day <= 31 and hour <= 23
            and minute <= 59 and second <= 60)


def _is_word(text):
    return bool(text) and not any(c in text for c in " \t;")


def _count_of(text, word, least):
    tail = " " + word
    if len(text) <= len(tail) or not text.endswith(tail):
        return False
    value = parse_u64(text[:-len(tail)])
    return value is not None and value >= least


def _description(text):
    p = text.split(", ")
    if not 3 <= len(p) <= 4 or not is_time(p[0]):
        return "not '<UTC>, <T> threads, <U> units'"
    if not _count_of(p[1], "threads", 1) or not _count_of(p[2], "units", 0):
        return "not '<T> threads, <U> units' after its time"
    if len(p) == 4:
        shard = p[3]
        slash = shard.find("/")
        k = parse_u64(shard[6:slash]) if slash >= 0 else None
        n = parse_u64(shard[slash + 1:]) if slash >= 0 else None
        if (not shard.startswith("shard ") or k is None or n is None
                or not 1 <= k <= n):
            return "its shard is not 'shard K/N'"
    return None


class Identity:
    """The bytes a run ran against: the module's entry and code identity,
    the platform's entries."""

    def __init__(self, module, code, platform):
        self.module, self.code, self.platform = module, code, tuple(platform)


def parse_run(line):
    """(Identity, None) for a run line, or (None, why)."""
    p = line[len(RUN_STARTED):].split("; ")
    if len(p) < 4:
        return None, "it names no module, compiler and target"
    why = _description(p[0])
    if why:
        return None, why
    m = p[1].split(" ")
    if (len(m) != 5 or m[0] != "s_ldexpf.o" or m[1] != "sha256"
            or not _HASH.match(m[2]) or m[3] != "code" or not _HASH.match(m[4])):
        return None, ("its module is not 's_ldexpf.o sha256 <64 hex digits> "
                      "code <64 hex digits>'")
    platform = []
    for entry in p[2:-2]:
        o = entry.split(" ")
        if (len(o) != 3 or not _is_word(o[0]) or o[1] != "sha256"
                or not _HASH.match(o[2])):
            return None, (f"its entry '{entry}' is not '<object> sha256 "
                          "<64 hex digits>'")
        platform.append(entry)
    compiler, target = p[-2], p[-1]
    if not compiler or compiler[0] == " " or compiler[-1] == " ":
        return None, "it names no compiler"
    if not target.startswith("target ") or not _is_word(target[7:]):
        return None, "it does not end in 'target <triple>'"
    return Identity(p[1], m[4], platform), None


def _run_ended(line):
    rest = line[len(RUN_ENDED):]
    if len(rest) < 22 or not is_time(rest[:20]) or rest[20:22] != ": ":
        return False
    p = rest[22:].split(", ")
    if (len(p) != 4 or not _count_of(p[0], "units", 0)
            or not _count_of(p[1], "cases", 0)
            or not _count_of(p[2], "mismatches", 0)):
        return False
    s = p[3]
    dot = s.find(".")
    return (len(s) >= 5 and dot >= 0 and dot + 4 == len(s)
            and s[dot + 2:] == " s" and s[dot + 1].isdigit()
            and s[dot + 1].isascii() and parse_u64(s[:dot]) is not None)


def _key_problem(kind, f):
    if kind == "full_sweep":
        if parse_i32(f[0]) is None or parse_i32(f[1]) is None:
            return "its n or model_n is not a whole int"
        if f[2] not in MODES:
            return (f"its mode '{f[2]}' is none of nearest, upward, downward, "
                    "towardzero")
        return None
    if f[0] == "x":
        return None if parse_i32(f[1]) is not None else \
            "its held n is not a whole int"
    if f[0] in ("n", "r"):
        ok = (len(f[1]) == 10 and f[1].startswith("0x")
              and all(c in "0123456789abcdef" for c in f[1][2:]))
        return None if ok else "its held x is not 0x and 8 hex digits"
    return f"its sweep '{f[0]}' is none of x, n, r"


class Unit:
    """A unit line: its columns before cases (key), stride, cases,
    mismatches, the run it is credited to and its line number."""

    def __init__(self, fields, stride, cases, mismatches, run, line):
        self.fields, self.stride = tuple(fields), stride
        self.cases, self.mismatches = cases, mismatches
        self.run, self.line = run, line

    def key(self):
        return "\t".join(self.fields)


def _unit(kind, line):
    """(Unit without run and line, None) or (None, why)."""
    f = line.split("\t")
    width = 7 if kind == "full_sweep" else 6
    if len(f) != width:
        return None, f"{len(f)} tab-separated fields, want {width}"
    why = _key_problem(kind, f)
    if why:
        return None, why
    at = width - 4
    stride = parse_u64(f[at])
    if stride is None or stride < 1:
        return None, (f"its stride '{f[at]}' is not a whole number of at "
                      "least 1")
    cases, mismatches = parse_u64(f[at + 1]), parse_u64(f[at + 2])
    if cases is None or mismatches is None:
        return None, "its cases or mismatches are not whole numbers"
    if mismatches > cases:
        return None, "more mismatches than cases"
    if not is_time(f[at + 3]):
        return None, (f"its finish time '{f[at + 3]}' is not "
                      "YYYY-MM-DDTHH:MM:SSZ")
    return Unit(f[:at + 1], stride, cases, mismatches, None, None), None


# The blocks of 2^16 every strided protocol sweep keeps whatever its
# stride (always_kept in tools/protocol_sweep.cpp, which holds itself to
# this count).
PROTOCOL_KEPT_BLOCKS = 10


def possible_cases(kind, stride, cases):
    """Whether a unit of this kind and stride can have this many cases: a
    whole number of blocks, every stride-th of the 2^16 blocks (one more or
    one less as the unit's place falls), and for the protocol sweep the
    blocks it always keeps besides.  The tool's own check, knowing the
    unit's place, holds it to its one count."""
    blocks, part = divmod(cases, BLOCK)
    all_blocks = PATTERNS // BLOCK
    least, most = all_blocks // stride, -(-all_blocks // stride)
    if kind == "protocol_sweep":
        least = max(least, PROTOCOL_KEPT_BLOCKS)
        most = min(all_blocks, most + PROTOCOL_KEPT_BLOCKS)
    return part == 0 and least <= blocks <= most


class Reading:
    """What a record holds: its problems ((line, what), line 0 for the file
    as a whole), an unfinished last line, the lines marked cut short, the
    runs and the units credited to them."""

    def __init__(self, path, kind):
        self.path, self.kind = path, kind
        self.fresh, self.unfinished, self.size = False, 0, 0
        # Nothing but the start of this kind's first line, no newline.
        self.first_line_cut = False
        self.problems, self.cut, self.runs, self.units = [], [], [], []

    def sound(self):
        return not self.problems

    def describe(self, problem):
        line, what = problem
        return f"{self.path}: {what}" if line == 0 else \
            f"{self.path}:{line}: {what}"


def _starts_header(kind, data):
    """Whether data, holding no newline, is the start of kind's first line."""
    return bool(data) and HEADERS[kind].encode().startswith(data)


def kind_of(path):
    """The kind a record's first line names, or None.  A record cut within
    its first line is of the kind whose first line it starts (of the
    first of KINDS when it starts both, a byte or two: it holds no unit
    either way)."""
    try:
        with open(path, "rb") as f:
            first = f.readline()
    except OSError:
        return None
    for kind in KINDS:
        # A first line of CRLF's is still of its kind, and faulted as CRLF.
        if first in ((HEADERS[kind] + end).encode() for end in ("\n", "\r\n")):
            return kind
        if not first.endswith(b"\n") and _starts_header(kind, first):
            return kind
    return None


def _file_kind(mode):
    for test, words in ((stat.S_ISDIR, "a directory"),
                        (stat.S_ISCHR, "a character device"),
                        (stat.S_ISBLK, "a block device"),
                        (stat.S_ISFIFO, "a pipe"), (stat.S_ISSOCK, "a socket")):
        if test(mode):
            return words
    return "not a plain file"


def read(path, kind):
    """The Reading of the record at path, expected to be of kind."""
    r = Reading(path, kind)
    try:
        st = os.stat(path)
    except OSError as e:
        r.problems.append((0, f"cannot read: {e.strerror}"))
        return r
    if not stat.S_ISREG(st.st_mode):
        r.problems.append((0, f"not a regular file ({_file_kind(st.st_mode)}):"
                              " a record is a regular file"))
        return r
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        r.problems.append((0, f"cannot read: {e.strerror}"))
        return r
    _parse(r, data)
    return r


def _parse(r, data):
    r.size = len(data)
    if not data:
        r.fresh = True
        return
    # Bytes, not text: a byte that is not UTF-8 is a fault of its line,
    # not of the reader.
    lines = data.split(b"\n")
    if lines[-1] == b"":
        lines.pop()
    else:
        r.unfinished = len(lines)
        lines.pop()
    lines = [l.decode("utf-8", "replace") for l in lines]
    other = "protocol_sweep" if r.kind == "full_sweep" else "full_sweep"
    # No newline at all: the start of a first line the run that wrote it
    # did not finish.  Its own header's start holds no unit and is no
    # fault; the start of the other kind's header, or of anything else, is
    # not this kind's record.
    if not lines and _starts_header(r.kind, data):
        r.first_line_cut, r.unfinished = True, 0
        return
    if not lines or lines[0] != HEADERS[r.kind]:
        if not lines and _starts_header(other, data):
            what = (f"a {other} record cut within its first line, not a "
                    f"{r.kind} record")
        elif not lines:
            what = "its first line is unfinished: not a record"
        elif lines[0].endswith("\r"):
            what = "ends in a carriage return (a CRLF line end)"
        elif lines[0] == HEADERS[other]:
            what = f"a {other} record, not a {r.kind} record"
        else:
            what = (f"not a {r.kind} record: its first line is not "
                    f"'{HEADERS[r.kind]}'")
        r.problems.append((1, what))
        return
    current, current_bad, after_cut = None, False, False
    for i in range(1, len(lines)):
        line, number = lines[i], i + 1

        def problem(what):
            r.problems.append((number, what))

        marks = after_cut and line == CUT_MARK
        after_cut = False
        if marks:
            continue
        if i + 1 < len(lines) and lines[i + 1] == CUT_MARK:
            r.cut.append(number)
            after_cut = True
            if line.startswith(RUN_STARTED):
                current, current_bad = None, True
            continue
        if line.endswith("\r"):
            problem("ends in a carriage return (a CRLF line end)")
            continue
        if "\0" in line:
            problem("holds a NUL byte")
            continue
        if line.startswith(RUN_STARTED):
            identity, why = parse_run(line)
            if identity:
                r.runs.append(identity)
                current, current_bad = len(r.runs) - 1, False
            else:
                problem("a run line that does not parse: " + why)
                current, current_bad = None, True
            continue
        if line.startswith(RUN_ENDED):
            if not _run_ended(line):
                problem("a run-ended line that does not parse")
            continue
        if line.startswith(NOTE):
            continue
        if line == CUT_MARK:
            problem("a cut-short mark after the first line or another mark")
            continue
        if line.startswith("#"):
            problem("a comment of no known kind (# run started, # run ended, "
                    "# note:)")
            continue
        unit, why = _unit(r.kind, line)
        if unit is None:
            problem("not a unit line: " + why)
            continue
        if current is None:
            if not current_bad:
                problem("a unit line before any run line")
            continue
        unit.run, unit.line = current, number
        r.units.append(unit)


def worst_units(r, code):
    """{key: (worst unit line, failed)} of the units run against the module
    code `code`: a unit's worst line stands, a line of mismatches or of a
    count of cases no unit of its stride can have failing it."""
    worst = {}
    for u in r.units:
        if r.runs[u.run].code != code:
            continue
        failed = (u.mismatches > 0
                  or not possible_cases(r.kind, u.stride, u.cases))
        kept = worst.get(u.key())
        if kept is None or (failed and not kept[1]):
            worst[u.key()] = (u, failed)
    return worst
