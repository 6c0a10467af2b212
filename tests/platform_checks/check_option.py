#!/usr/bin/env python3
"""check_option.py NAME=VALUE...: configure's checks of the files an
integrator gives, run on files made from sound ones: each bad input is
refused with one line naming the file and the problem, and good input is
taken.

  python=      the interpreter with pyelftools
  platform=    cmake/check_platform.py, the check of LDEXPF_PLATFORM
  module=      cmake/check_given_module.py, the check of LDEXPF_MODULE
  reference=   an object of the build's target that passes a float
  ar=, objcopy=  the target's binutils
  scalbnf=, errno=  a sound layer's two objects
  not_pic_errno=    (where the ABI's non-PIC code takes absolute addresses) an
                    __errno object built without position-independent code
  soft_float_scalbnf=  (32-bit PowerPC, GCC) _scalbnf built soft float
  sound_module=     the routine's module built here
  data_ldexpf=      an object that defines ldexpf as data
  shared=      a shared library of the target (an ELF file not relocatable)
  work=        a directory for the files made"""

import hashlib
import os
import shutil
import struct
import subprocess
import sys



def header_only(image, little_endian=None, elfclass=None):
    """An ELF header alone, for the machine of image (an ELF file), with its
    byte order or word size changed: what the reader of a file sees first,
    and all a check of them needs."""
    order = "<" if image[5] == 1 else ">"
    machine = struct.unpack(order + "H", image[18:20])[0]
    if little_endian is not None:
        order = "<" if little_endian else ">"
    width = elfclass or (32 if image[4] == 1 else 64)
    ident = b"\x7fELF" + bytes([1 if width == 32 else 2,
                                1 if order == "<" else 2, 1]) + bytes(9)
    address = "I" if width == 32 else "Q"
    size = 52 if width == 32 else 64
    return ident + struct.pack(order + "HHI" + address * 3 + "IHHHHHH",
                               1, machine, 1, 0, 0, 0, 0, size, 0, 0, 0, 0, 0)


def main(argv):
    given = dict(arg.split("=", 1) for arg in argv[1:])
    python, work = given["python"], given["work"]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    out = os.path.join(work, "objects")

    def made(name, data):
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def renamed(path, name, old, new):
        target = os.path.join(work, name)
        subprocess.run([given["objcopy"], f"--redefine-sym={old}={new}", path,
                        target], check=True)
        return target

    scalbnf, errno, module = given["scalbnf"], given["errno"], given["sound_module"]
    with open(scalbnf, "rb") as f:
        image = bytearray(f.read())
    little = image[5] == 1
    # The same object with another e_machine (bytes 18-19 of the ELF
    # header, in the object's byte order): for the file's reader, an object
    # of another machine.
    order = "little" if little else "big"
    machine = int.from_bytes(image[18:20], order)
    other = bytearray(image)
    other[18:20] = (0xB7 if machine != 0xB7 else 0x3E).to_bytes(2, order)
    other_machine = made("other_machine.o", bytes(other))
    other_order = made("other_byte_order.o", header_only(image, little_endian=not little))
    other_width = made("other_word_size.o",
                       header_only(image, elfclass=64 if image[4] == 1 else 32))
    not_elf = made("notes.o", b"just text\n")
    archive = os.path.join(work, "libplatform.a")
    subprocess.run([given["ar"], "qc", archive, scalbnf, errno], check=True)
    scalbnf_cxx = renamed(scalbnf, "scalbnf_cxx.o", "_scalbnf", "_Z8_scalbnffi")
    module_cxx = renamed(module, "module_cxx.o", "ldexpf", "_Z6ldexpffi")
    # The module calling the C library's public names in place of the
    # platform's: a test program linked with it would run the C library's
    # scaling, or its errno accessor, in the routine's place.
    public_scalbnf = renamed(module, "module_public_scalbnf.o", "_scalbnf", "scalbnf")
    libc_errno = renamed(module, "module_libc_errno.o", "__errno", "__errno_location")
    # _scalbnf declared without extern "C": its C++ name is needed instead.
    scalbnf_cxx_call = renamed(module, "module_scalbnf_cxx.o", "_scalbnf", "_Z8_scalbnffi")
    module_archive = os.path.join(work, "libmodule.a")
    subprocess.run([given["ar"], "qc", module_archive, module], check=True)
    with open(module, "rb") as f:
        module_sha256 = hashlib.sha256(f.read()).hexdigest()
    byte_order = "little-endian" if not little else "big-endian"

    platform_cases = [
        ("an object alone, lacking _scalbnf", [errno], 1,
         "no file given defines _scalbnf"),
        ("an object alone, lacking __errno", [scalbnf], 1,
         "no file given defines __errno"),
        ("_scalbnf given twice", [scalbnf, errno, scalbnf], 1,
         "_scalbnf is defined more than once"),
        ("an object for another machine", [other_machine, errno], 1,
         f"{other_machine}: the wrong machine: an object for EM_"),
        ("an object of the same machine in the other byte order",
         [other_order, errno], 1,
         f"{other_order}: the wrong byte order: an object for "),
        ("an object of the same machine and the other word size",
         [other_width, errno], 1, f"{other_width}: the wrong word size: "),
        ("_scalbnf defined with C++ linkage alone", [scalbnf_cxx, errno], 1,
         f"no file given defines _scalbnf: given {scalbnf_cxx} {errno}; "
         f"{scalbnf_cxx} defines it with C++ linkage (_Z8_scalbnffi)"),
        ("a file that is no object", [not_elf, errno], 1,
         f"{not_elf}: neither an ELF object nor an ar archive"),
        ("an empty archive",
         [made("empty.a", b"!<arch>\n"), scalbnf, errno], 1,
         "an archive with no members"),
        ("the two objects", [scalbnf, errno], 0, scalbnf),
        ("an archive of them", [archive], 0, os.path.join(out, "0_1_")),
    ]
    module_cases = [
        ("a file that is no object", not_elf, 1, f"{not_elf}: not an ELF file"),
        ("an archive holding the module", module_archive, 1,
         f"{module_archive}: an archive, not an object module"),
        ("a shared library", given["shared"], 1,
         f"{given['shared']}: an ELF file of type ET_DYN, not a relocatable object"),
        ("an object for another machine", other_machine, 1,
         f"{other_machine}: the wrong machine: "),
        ("an object in the other byte order", other_order, 1,
         f"{other_order}: the wrong byte order: an object for "),
        ("an object of the other word size", other_width, 1,
         f"{other_width}: the wrong word size: "),
        ("an object that does not define ldexpf", scalbnf, 1,
         f"{scalbnf}: does not define ldexpf"),
        ("ldexpf defined with C++ linkage", module_cxx, 1,
         f"{module_cxx}: does not define ldexpf; it defines _Z6ldexpffi"),
        ("ldexpf defined as data", given["data_ldexpf"], 1,
         f"{given['data_ldexpf']}: ldexpf is not a function (STT_OBJECT)"),
        ("a module that calls the public scalbnf", public_scalbnf, 1,
         f"{public_scalbnf}: needs symbols beyond _scalbnf and __errno, which "
         "the link would take from another library or not find: scalbnf (the "
         "C library's public scaling routine: call _scalbnf, the platform's); "
         "and does not call _scalbnf\n"),
        ("a module that calls _scalbnf with C++ linkage", scalbnf_cxx_call, 1,
         f"{scalbnf_cxx_call}: needs symbols beyond _scalbnf and __errno, which "
         "the link would take from another library or not find: _Z8_scalbnffi "
         "(_scalbnf with C++ linkage: declare it extern \"C\"); and does not "
         "call _scalbnf\n"),
        ("a module that calls the C library's errno accessor", libc_errno, 1,
         f"{libc_errno}: needs symbols beyond _scalbnf and __errno, which the "
         "link would take from another library or not find: __errno_location "
         "(the C library's own errno accessor: reach errno through __errno, "
         "the platform's); and does not call __errno\n"),
        ("the module built here", module, 0, f"{module}\n{module_sha256}\n"),
    ]

    if given.get("not_pic_errno"):
        not_pic = given["not_pic_errno"]
        platform_cases.append(
            ("an object built without position-independent code",
             [scalbnf, not_pic], 1,
             f"{not_pic}: not position-independent: absolute relocation in code, "))
        module_cases.append(("an object built without position-independent code",
                             not_pic, 1, f"{not_pic}: not position-independent"))
    if given.get("soft_float_scalbnf"):
        soft = given["soft_float_scalbnf"]
        platform_cases.append(
            ("_scalbnf built soft float", [soft, errno], 1,
             f"{soft}: the wrong float ABI, Tag_GNU_Power_ABI_FP: soft float, "
             "but this build is for hard float"))

    # Files cut short, as a copy or download stopped halfway leaves them:
    # each read whole or refused with one line, at every cut point (within
    # the ELF header, at its end, within the section data, at half the
    # file, near its end) and for an archive cut within its last member.
    def cut_points(data):
        return sorted({n for n in (10, 64, 400, len(data) // 2, 1200)
                       if n < len(data)})

    with open(module, "rb") as f:
        module_image = f.read()
    for n in cut_points(module_image):
        cut = made(f"module_cut_{n}.o", module_image[:n])
        module_cases.append((f"the module cut at {n} bytes", cut, 1,
                             f"{cut}: cut short: {n} bytes"))
    for n in cut_points(image):
        cut = made(f"scalbnf_cut_{n}.o", bytes(image[:n]))
        platform_cases.append((f"_scalbnf's object cut at {n} bytes",
                               [cut, errno], 1, f"{cut}: cut short: {n} bytes"))
    with open(archive, "rb") as f:
        archive_image = f.read()
    cut_archive = made("libplatform_cut.a", archive_image[:len(archive_image) - 100])
    platform_cases.append(("an archive cut short", [cut_archive], 1,
                           f"{cut_archive}: cut short: "))

    failed = 0

    def judge(what, run, status, text, linked_count=None):
        said = run.stderr if status else run.stdout
        ok = run.returncode == status and text in said
        if status:  # one line naming the problem
            ok = ok and run.stderr.count("\n") == 1 and not run.stdout
        if linked_count is not None:
            linked = run.stdout.split()
            ok = ok and len(linked) == linked_count and all(
                os.path.isfile(p) for p in linked)
        print(f"{'ok  ' if ok else 'FAIL'} {what}: exit {run.returncode}; "
              f"{(run.stderr or run.stdout).strip()}")
        return not ok

    print(f"LDEXPF_PLATFORM ({given['platform']}):")
    for what, files, status, text in platform_cases:
        run = subprocess.run([python, "-B", given["platform"], "--position-independent",
                              given["reference"], out] + files,
                             capture_output=True, text=True)
        failed += judge(what, run, status, text, None if status else 2)
    print(f"LDEXPF_MODULE ({given['module']}):")
    for what, path, status, text in module_cases:
        run = subprocess.run([python, "-B", given["module"], given["reference"],
                              os.path.join(work, "module_link"), path],
                             capture_output=True, text=True)
        failed += judge(what, run, status, text)
    if failed:
        print(f"{failed} case(s) failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
