"""code_identity.py OBJECT...: prints the code identity of each object
(elf_identity.code_identity), one "<sha256>  <path>" line each, as sha256sum
does; exit status 1, with the reason on standard error, for a file whose
identity cannot be taken."""

import sys

from elf import code_identity as elf_identity
from elf import files as elf_files


def main(paths):
    status = 0
    for path in paths:
        try:
            elf = elf_files.elf_of(elf_files.read_file(path), path)
            print(f"{elf_identity.code_identity(elf)}  {path}")
        except elf_files.Problem as problem:
            print(f"code_identity: {path}: {problem}", file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print("usage: code_identity.py OBJECT...", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1:]))
