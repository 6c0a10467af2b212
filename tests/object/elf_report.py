"""What the ELF checks share: a report of one line per property, and the
parts of an ELF file the ELF library leaves undecoded."""

import struct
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


def _uleb128(data, pos):
    value = shift = 0
    while True:
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, pos


def gnu_attributes(section, little_endian):
    """The file-wide attributes of a .gnu.attributes section, {tag: value}.

    Layout (as binutils writes it): 'A', then per vendor a 4-byte length, the
    vendor's name and its subsections; the "gnu" vendor's Tag_File (1)
    subsection holds tag/value pairs, ULEB128 numbers except for string
    tags (Tag_compatibility, 32, is a number and a string; above 32 the odd
    tags are strings)."""
    data = section.data()
    word = "<I" if little_endian else ">I"
    attributes = {}
    if not data or data[0] != ord("A"):
        return attributes
    pos = 1
    while pos + 4 <= len(data):
        (length,) = struct.unpack_from(word, data, pos)
        end = pos + length
        name_end = data.index(b"\0", pos + 4)
        vendor = data[pos + 4:name_end]
        sub = name_end + 1
        while vendor == b"gnu" and sub < end:
            tag, after_tag = _uleb128(data, sub)
            (size,) = struct.unpack_from(word, data, after_tag)
            q, sub_end = after_tag + 4, sub + size
            while tag == 1 and q < sub_end:
                attr, q = _uleb128(data, q)
                if attr == 32 or (attr > 32 and attr % 2):
                    if attr == 32:
                        _, q = _uleb128(data, q)
                    text_end = data.index(b"\0", q)
                    attributes[attr] = data[q:text_end].decode()
                    q = text_end + 1
                else:
                    attributes[attr], q = _uleb128(data, q)
            sub = sub_end
        pos = end
    return attributes
