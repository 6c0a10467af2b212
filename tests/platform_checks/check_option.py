#!/usr/bin/env python3
"""check_option.py PYTHON CHECKER REFERENCE AR SCALBNF ERRNO WORKDIR: the
checks of LDEXPF_PLATFORM (cmake/check_platform.py, run by PYTHON) on files
made from a sound layer's two objects SCALBNF and ERRNO: each bad input is
refused with one line naming the file and the problem, and good input,
objects or an archive made with AR, gives the objects to link.  REFERENCE
is an object of the build's target."""

import os
import shutil
import subprocess
import sys


def main(argv):
    python, checker, reference, ar, scalbnf, errno, work = argv[1:8]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    out = os.path.join(work, "objects")

    def made(name, data):
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    # The same object with another e_machine (bytes 18-19 of the ELF
    # header, in the object's byte order): for the file's reader, an object
    # of another machine.
    with open(scalbnf, "rb") as f:
        image = bytearray(f.read())
    order = "little" if image[5] == 1 else "big"
    machine = int.from_bytes(image[18:20], order)
    image[18:20] = (0xB7 if machine != 0xB7 else 0x3E).to_bytes(2, order)
    other_machine = made("other_machine.o", bytes(image))
    not_elf = made("notes.o", b"just text\n")
    archive = os.path.join(work, "libplatform.a")
    subprocess.run([ar, "qc", archive, scalbnf, errno], check=True)

    cases = [
        ("an object alone, lacking _scalbnf", [errno], 1,
         "no file given defines _scalbnf"),
        ("an object alone, lacking __errno", [scalbnf], 1,
         "no file given defines __errno"),
        ("_scalbnf given twice", [scalbnf, errno, scalbnf], 1,
         "_scalbnf is defined more than once"),
        ("an object for another machine", [other_machine, errno], 1,
         f"{other_machine}: an object for EM_"),
        ("a file that is no object", [not_elf, errno], 1,
         f"{not_elf}: neither an ELF object nor an ar archive"),
        ("an empty archive",
         [made("empty.a", b"!<arch>\n"), scalbnf, errno], 1,
         "an archive with no members"),
        ("the two objects", [scalbnf, errno], 0, scalbnf),
        ("an archive of them", [archive], 0, os.path.join(out, "0_1_")),
    ]
    failed = 0
    for what, files, status, text in cases:
        run = subprocess.run([python, "-B", checker, reference, out] + files,
                             capture_output=True, text=True)
        said = run.stderr if status else run.stdout
        ok = run.returncode == status and text in said
        if status == 0:
            linked = run.stdout.split()
            ok = ok and len(linked) == 2 and all(os.path.isfile(p) for p in linked)
        print(f"{'ok  ' if ok else 'FAIL'} {what}: exit {run.returncode}; "
              f"{(run.stderr or run.stdout).strip()}")
        failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
