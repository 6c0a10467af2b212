#!/usr/bin/env python3
"""check_needs.py CC LIBRARY [LAYER_OBJECT...]: checks the shared objects
the shared library LIBRARY needs (its DT_NEEDED entries), read through
kit/elf.

With our own platform layer (no LAYER_OBJECT given) it needs the C library
alone, libc.so.6.  With the objects of a layer given to the build, libc.so.6
and beside it only the C library's own shared objects that the layer's
undefined symbols resolve to: glibc keeps the <fenv.h> functions in
libm.so.6, and thread-local storage is reached through the loader that
libc.so.6 itself needs (__tls_get_addr).  Each such object is allowed for
the symbols of the layer it defines, and named with them on standard
output.  The C compiler CC finds the C library's files, as it links them.
On a problem it prints one line to standard error and exits 1."""

import os
import subprocess
import sys

from elf.files import Problem, dynamic_sections, elf_file, is_symbol_table

C_LIBRARY = "libc.so.6"
MATH_LIBRARY = "libm.so.6"


def needed(path):
    with open(path, "rb") as f:
        return [tag.needed for section in dynamic_sections(elf_file(f))
                for tag in section.iter_tags() if tag.entry.d_tag == "DT_NEEDED"]


def symbols(path, table):
    """(name, defined, weak) of each global or weak symbol of a table."""
    with open(path, "rb") as f:
        section = elf_file(f).get_section_by_name(table)
        if not is_symbol_table(section):
            return []
        return [(s.name, s["st_shndx"] != "SHN_UNDEF",
                 s["st_info"]["bind"] == "STB_WEAK")
                for s in section.iter_symbols()
                if s.name and s["st_info"]["bind"] in ("STB_GLOBAL", "STB_WEAK")]


def located(cc, name):
    path = subprocess.run([cc, f"-print-file-name={name}"], check=True,
                          capture_output=True, text=True).stdout.strip()
    return os.path.realpath(path) if os.path.isabs(path) else None


def c_library(cc):
    """{name: defined dynamic symbols} of the C library's shared objects:
    libc.so.6, what it needs itself (the loader), and its math library."""
    libc = located(cc, C_LIBRARY)
    if libc is None:
        raise SystemExit(f"check_needs: {cc} finds no {C_LIBRARY}")
    objects = {}
    for name in [C_LIBRARY, MATH_LIBRARY] + needed(libc):
        path = located(cc, name)
        if path:
            objects[name] = {n for n, defined, _ in symbols(path, ".dynsym")
                             if defined}
    return objects


def layer_needs(objects):
    """{symbol: the layer's objects that need it}: undefined in one of them,
    defined in none."""
    defined, wanted = set(), {}
    for path in objects:
        for name, is_defined, weak in symbols(path, ".symtab"):
            if is_defined:
                defined.add(name)
            elif name != "_GLOBAL_OFFSET_TABLE_":
                wanted.setdefault(name, [weak, []])[1].append(
                    os.path.basename(path))
    return {name: w for name, w in wanted.items() if name not in defined}


def fail(message):
    print(f"check_needs: {message}", file=sys.stderr)
    sys.exit(1)


def main(argv):
    cc, library, layer = argv[1], argv[2], argv[3:]
    what = os.path.basename(library)
    needs = needed(library)
    listed = " ".join(needs)
    if not layer:
        if needs != [C_LIBRARY]:
            fail(f"{what} needs '{listed}', not the C library alone "
                 f"(with our platform layer)")
        return
    named = " ".join(os.path.basename(p) for p in layer)
    homes = c_library(cc)
    # Where each symbol the layer needs resolves: the C library's objects
    # that define it.  A weak one may stay undefined.
    resolved = {}
    for name, (weak, users) in sorted(layer_needs(layer).items()):
        found = [lib for lib, defs in homes.items() if name in defs]
        if not found and not weak:
            fail(f"the platform layer's {' '.join(users)} needs {name}, "
                 f"which the C library ({' '.join(homes)}) does not define: "
                 f"a layer may need nothing beyond the C library")
        resolved[name] = (found, users)
    if C_LIBRARY not in needs:
        fail(f"{what} needs '{listed}', not {C_LIBRARY}")
    for lib in needs:
        if lib == C_LIBRARY:
            continue
        served = [f"{name} ({' '.join(users)})"
                  for name, (found, users) in resolved.items() if lib in found]
        if not served:
            fail(f"{what} needs '{listed}': nothing the platform layer "
                 f"({named}) needs resolves to {lib}, so the C library "
                 f"alone should do")
        print(f"{what} needs {lib}, the C library's own, for the platform "
              f"layer's {', '.join(served)}")
    for name, (found, users) in resolved.items():
        if found and not set(found) & set(needs):
            fail(f"the platform layer's {' '.join(users)} needs {name}, "
                 f"defined in {' '.join(found)}, which {what} does not need")
    print(f"{what} needs '{listed}': the C library's own objects only, "
          f"libc.so.6 and what the platform layer ({named}) asks of them")


if __name__ == "__main__":
    try:
        main(sys.argv)
    except (OSError, Problem) as error:
        # A file that cannot be read, or is no ELF file: one line, not a
        # traceback.
        print(f"check_needs: {error}", file=sys.stderr)
        sys.exit(2)
