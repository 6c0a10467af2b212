"""Running a program under qemu user-mode emulation with its execution
traced, one guest instruction at a time: one instruction per translation
block and every block logged as it executes (-singlestep -d exec,nochain),
so that each trace line of qemu's log is one instruction executed, in
order.  The log is kept in a temporary directory and read once the run
has ended.

qemu also logs where it loaded the program (-d page: start_code), so that
a position-independent program's trace can be mapped onto its symbol
table: loaded_at() reads it from a run that is not traced, and the traced
run logs it too, so that a caller can check the program was loaded at the
same place both times.  An emulator that cannot be started raises
TraceError."""

import os
import re
import subprocess
import tempfile
from dataclasses import dataclass

# Trace 0: <host address> [<tb flags>/<guest pc>/...] [symbol]
TRACE = re.compile(rb"^Trace \d+: \S+ \[[0-9a-f]+/([0-9a-f]+)/")
START_CODE = re.compile(rb"^start_code\s+0x([0-9a-f]+)$", re.M)


class TraceError(Exception):
    """A run that could not be traced: the emulator could not be started.
    Its text is one line naming the emulator and the system's reason."""


def _run(command, **options):
    try:
        return subprocess.run(command, check=False, **options)
    except OSError as error:
        raise TraceError(f"cannot run {command[0]}: {error.strerror}") from None


@dataclass
class Traced:
    """One traced run: its exit status, its standard output and error (the
    error in the output when they were merged, else its own), the guest
    PCs executed in order, and where qemu loaded the program (None when
    its log does not say)."""

    status: int
    output: bytes
    errors: bytes
    pcs: list
    start_code: int


def _log(path):
    """qemu's log, empty when qemu wrote none (it could not start)."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


def _start_code(log):
    found = START_CODE.search(log)
    return int(found.group(1), 16) if found else None


def loaded_at(emulator, command):
    """Where qemu loads command's program (start_code), from a run whose
    output is discarded (give the program arguments that make it do little,
    such as listing its tests), or None when qemu's log does not say."""
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "page")
        _run(emulator + ["-d", "page", "-D", log] + command,
             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return _start_code(_log(log))


def traced(emulator, command, address_range=None, environment=None,
           merge_output=False):
    """Traced: command (the program and its arguments) run once under
    emulator (qemu's command and its options), every instruction executed
    logged; with address_range (first, last), only those whose address lies
    within it (-dfilter).  environment ({name: value}) is set in the guest's
    environment (-E); merge_output keeps the program's standard error in its
    output, in the order written."""
    options = []
    for name, value in (environment or {}).items():
        options += ["-E", f"{name}={value}"]
    options += ["-singlestep", "-d", "page,exec,nochain"]
    if address_range is not None:
        first, last = address_range
        options += ["-dfilter", f"0x{first:x}..0x{last:x}"]
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "trace")
        run = _run(emulator + options + ["-D", log] + command,
                   stdout=subprocess.PIPE,
                   stderr=subprocess.STDOUT if merge_output else subprocess.PIPE)
        text = _log(log)
    pcs = [int(m.group(1), 16) for m in map(TRACE.match, text.splitlines())
           if m]
    return Traced(run.returncode, run.stdout, run.stderr or b"", pcs,
                  _start_code(text))
