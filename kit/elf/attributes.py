"""The GNU attributes of an ELF object (.gnu.attributes), which the ELF
library leaves undecoded, and the PowerPC float ABI they declare."""

import struct

from elf.files import uleb128


# Tag_GNU_Power_ABI_FP (.gnu.attributes, tag 4): its two low bits say how
# floating-point values are passed.  GCC writes it for code that passes
# them; Clang writes none.
POWER_ABI_FP = {1: "hard float", 2: "soft float",
                3: "single-precision hard float"}


def gnu_attributes(elf):
    """The file-wide attributes of the "gnu" vendor in .gnu.attributes,
    {tag: value}: 'A', then per vendor a 4-byte length, the vendor's name
    and its subsections; Tag_File (1) holds tag/value pairs, ULEB128 numbers
    except for string tags (Tag_compatibility, 32, is a number and a string;
    above 32 the odd tags are strings)."""
    section = elf.get_section_by_name(".gnu.attributes")
    data = section.data() if section is not None else b""
    word = "<I" if elf.little_endian else ">I"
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
            tag, after_tag = uleb128(data, sub)
            (size,) = struct.unpack_from(word, data, after_tag)
            q, sub_end = after_tag + 4, sub + size
            while tag == 1 and q < sub_end:
                attr, q = uleb128(data, q)
                if attr == 32 or (attr > 32 and attr % 2):
                    if attr == 32:
                        _, q = uleb128(data, q)
                    text_end = data.index(b"\0", q)
                    attributes[attr] = data[q:text_end].decode()
                    q = text_end + 1
                else:
                    attributes[attr], q = uleb128(data, q)
            sub = sub_end
        pos = end
    return attributes


def power_float_abi(elf):
    """The PowerPC float ABI an object declares (1, 2 or 3), or None."""
    if elf["e_machine"] not in ("EM_PPC", "EM_PPC64"):
        return None
    value = gnu_attributes(elf).get(4)
    return value & 0x3 if isinstance(value, int) and value & 0x3 else None
