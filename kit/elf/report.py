"""What the ELF checks share: a report of one line per property, and the
header's checks."""

import sys


class Report:
    """Prints "ok: ..." or "FAIL: ... (detail)" per property."""

    def __init__(self):
        self.failures = 0

    def check(self, passed, what, detail=""):
        if passed:
            print(f"ok: {what}")
        else:
            print(f"FAIL: {what}" + (f" ({detail})" if detail else ""))
            self.failures += 1
        return passed

    def expect(self, what, want, got):
        return self.check(want == got, what, f"want {want!r}, got {got!r}")

    def finish(self):
        if self.failures:
            print(f"{self.failures} check(s) failed")
            sys.exit(1)
        print("all checks passed")


def check_file_kind(elf, abi, file_type, report):
    """The ELF header says what the file is: the ABI's class, byte order and
    machine, and the file type wanted (ET_REL, ET_DYN)."""
    report.expect("ELF class", abi.elfclass, elf.elfclass)
    report.expect("byte order", "little" if abi.little_endian else "big",
                  "little" if elf.little_endian else "big")
    report.expect("machine", abi.machine, elf["e_machine"])
    report.expect("file type", file_type, elf["e_type"])
