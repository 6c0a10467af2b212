#!/usr/bin/env python3
"""verification_report.py: the verification report of one build tree, in
two steps, so that the report can be written again from the same results.

  verification_report.py context BUILD_DIR >CONTEXT.json
      What the results alone do not say, taken from the build tree right
      after its suite ran: the module's and the platform layer's files with
      their sha256 (and the module's code identity and identification
      lines), the target and the core the tests ran under, the versions of
      the tools that judged it, the kit's commit, the records in
      verification/ whose run lines name the module, and the date.

  verification_report.py write CONTEXT.json JUNIT.xml >report.md
      The report: the verdict first, naming every failure; then the
      identities, each property of the routine's contract with the tests
      that check it and their verdicts, the records, the object-code
      coverage and the instructions per path (the outputs of the tests that
      measured them), the tools and the commit.  It depends on nothing but
      its two files, and on neither's order of tests: given the same
      results it is the same, but for the date line.

The JUnit file is ctest's (--output-junit), with each test's output.
"""

import datetime
import glob
import hashlib
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

from elf import code_identity as elf_identity
from elf import files as elf_files
from record import covering_records

# The properties of the contract, each with the tests that check it (a
# pattern of test names).  A test may check several.
PROPERTIES = [
    ("x·2^n rounded once, correctly, in each of the four rounding modes, "
     "with the flags of that one rounding",
     r"outcome_table_test|sweep_test|full_sweep_slice|model_vs_mpfr_test|"
     r"board_.*"),
    ("A NaN, an infinity or a zero x comes back unchanged, bit for bit, "
     "with no call and errno untouched",
     r"outcome_table_test|protocol_test|sweep_test|protocol_sweep_slice"),
    ("ERANGE stored for a result that is infinite, zero or a NaN from a "
     "finite non-zero x, and errno left as it was otherwise",
     r"outcome_table_test|protocol_test|sweep_test|protocol_sweep_slice|"
     r"thread_stress_test|board_.*"),
    ("_scalbnf called once, with x and n as received, for a finite "
     "non-zero x only; __errno only after it, at most once, never read",
     r"protocol_test|protocol_sweep_slice"),
    ("Quiet comparisons: invalid raised only for a signalling NaN",
     r"outcome_table_test|sweep_test|protocol_sweep_slice"),
    ("No state: any number of threads at once, each with its own errno",
     r"thread_stress_test|object_module_test"),
    ("A NaN, an infinite or a zero x returns after at most two "
     "comparisons, without a call (32-bit PowerPC)",
     r"fast_path_test"),
    ("The object module: ldexpf its one global symbol, _scalbnf and "
     "__errno all it needs, position-independent, its two read-only "
     "constants, one identification line in .ident",
     r"object_module_test|shared_library_test|ident_test|"
     r"clang_module_options_test"),
    ("Only instructions of the core it is for (32-bit PowerPC)",
     r"instruction_set_test"),
    ("Every instruction executed and every conditional branch taken both "
     "ways by the tables of cases (32-bit PowerPC)",
     r"object_code_coverage_test"),
    ("Instructions per path, within the bounds of the module built here "
     "(32-bit PowerPC)",
     r"path_counts_test"),
    ("The platform layer (_scalbnf, __errno) against what the module asks "
     "of it",
     r"platform_scalbnf|platform_errno"),
    ("The platform the tests run on: byte order, floats through the ABI, "
     "the floating-point environment",
     r"system_test|fp_env_test"),
    ("The interface: the header from C and C++, the libraries, the example "
     "program, the installed package",
     r"header_test|example_.*|package_.*|consumer_.*"),
]
# The tests of the checking tools themselves: fixtures that a check must
# reject, and the tools' command lines, records and resumes.
CHECKS_OF_THE_CHECKS = (r"fixture_.*|option_.*|.*_rejects_.*|"
                        r"instruction_set_(isel|unknown|e500mc|440fp|base_set).*|"
                        r".*_record|.*_resumed.*|full_sweep_.*|"
                        r"protocol_sweep_(record|resumed).*|bare_metal_.*|"
                        r"report_test|code_identity_test|"
                        r"sweep_record_names_platform")
# The checks of the records in verification/ against the domains they
# cover, and the checks of other compilers' modules of the same source,
# which are not the module this report names.
RECORD_CHECKS = (r"full_sweep_check_.*_record.*|module_covered_by_records|"
                 r"records_cover_.*")
OTHER_MODULES = r"clang\d+_.*"
MODULE_LINE = re.compile(r"^module: (.*) sha256 ([0-9a-f]{64})$", re.M)


def code_identity(path):
    """The module's code identity (elf_identity.code_identity), or why it
    cannot be taken."""
    try:
        return elf_identity.code_identity(elf_files.elf_of(elf_files.read_file(path), path))
    except elf_files.Problem as problem:
        return f"(cannot be taken: {problem})"


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def cache(build):
    values = {}
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^([A-Za-z_0-9]+):[A-Z_]+=(.*)$", line.rstrip("\n"))
            if m:
                values[m.group(1)] = m.group(2)
    return values


def first_line(command):
    try:
        run = subprocess.run(command, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, check=False, text=True)
    except OSError as error:
        return f"(cannot run {command[0]}: {error.strerror})"
    lines = run.stdout.strip().splitlines()
    return lines[0] if lines else "(no version given)"


def identification_lines(path):
    """{section: [strings]} of .ident and .comment, where present."""
    found = {}
    with open(path, "rb") as f:
        elf = elf_files.elf_file(f)
        for name in (".ident", ".comment"):
            section = elf.get_section_by_name(name)
            if section is not None:
                found[name] = [s.decode(errors="replace")
                               for s in section.data().split(b"\0") if s]
    return found


def configured(build, file, variable):
    """A value that CMake's platform files of the build set: the compilers
    and the target processor are not in the cache of a cross build."""
    for path in sorted(glob.glob(os.path.join(build, "CMakeFiles", "*", file))):
        with open(path, encoding="utf-8") as f:
            m = re.search(r'set\(' + variable + r' "([^"]*)"\)', f.read())
        if m:
            return m.group(1)
    return ""


def record_summary(path, code):
    """What a record of verification/ holds for the module's code: the
    units of its runs whose run lines name that code identity
    (covering_records.py); None when it holds none."""
    found = covering_records.covering(path, code)
    if found is None:
        return None
    kind, strides, files = found
    return {"record": os.path.basename(path), "kind": kind,
            "units by stride": [[k, *strides[k]] for k in sorted(strides)],
            "run against": sorted(files)}


def context(build):
    build = os.path.abspath(build)
    values = cache(build)
    source = values.get("CMAKE_HOME_DIRECTORY", "")
    given = values.get("LDEXPF_MODULE", "")
    module = given or os.path.join(build, "s_ldexpf.o")
    module_hash = sha256(module)
    identity = code_identity(module)
    platform = values.get("LDEXPF_PLATFORM", "")
    if platform:
        layer = platform.split(";")
    else:
        layer = sorted(glob.glob(os.path.join(
            build, "CMakeFiles", "ldexpf_platform.dir", "platform", "*.o")))
    python = values.get("LDEXPF_ELF_PYTHON", sys.executable)
    compiler = [configured(build, "CMakeCXXCompiler.cmake", "CMAKE_CXX_COMPILER")]
    c_compiler = [configured(build, "CMakeCCompiler.cmake", "CMAKE_C_COMPILER")]
    # Clang is told the target of a cross build, and names it only when
    # told it again.
    if values.get("LDEXPF_CROSS_COMPILER") == "clang":
        compiler.append("--target=" + values["LDEXPF_CROSS_TRIPLE"])
        c_compiler.append("--target=" + values["LDEXPF_CROSS_TRIPLE"])
    tools = [
        ("C++ compiler", f"{compiler[0]}: " + first_line(compiler + ["--version"])),
        ("C compiler", f"{c_compiler[0]}: " + first_line(c_compiler + ["--version"])),
        ("compilers' target", first_line(compiler + ["-dumpmachine"])),
    ]
    if values.get("LDEXPF_QEMU"):
        tools.append(("qemu (user mode)", first_line([values["LDEXPF_QEMU"],
                                                      "--version"])))
    if values.get("LDEXPF_QEMU_SYSTEM_PPC"):
        tools.append(("qemu (boards)", first_line(
            [values["LDEXPF_QEMU_SYSTEM_PPC"], "--version"])))
    tools += [
        ("capstone", first_line([python, "-c", "import capstone; print(capstone.__version__)"])),
        ("pyelftools", first_line([python, "-c", "import elftools; print(elftools.__version__)"])),
        ("Python", first_line([python, "--version"])),
        ("CMake", first_line([values.get("CMAKE_COMMAND", "cmake"), "--version"])),
    ]
    commit = first_line(["git", "-C", source, "rev-parse", "HEAD"])
    changed = subprocess.run(["git", "-C", source, "status", "--porcelain",
                              "--untracked-files=no"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True, check=False)
    if changed.stdout.strip():
        commit += ", with changes not committed"
    records = []
    for path in sorted(glob.glob(os.path.join(source, "verification", "*.tsv"))):
        summary = record_summary(path, identity)
        if summary:
            records.append(summary)
    return {
        "date": datetime.datetime.now(datetime.timezone.utc).strftime(
            "%Y-%m-%dT%H:%M:%SZ"),
        "build": build,
        "module": {"path": module,
                   "origin": "given (LDEXPF_MODULE)" if given else
                             "built here from math/s_ldexpf.cpp",
                   "sha256": module_hash, "code identity": identity,
                   "identification": identification_lines(module)},
        "platform": {"origin": "given (LDEXPF_PLATFORM)" if platform else
                               "ours (platform/)",
                     "files": [{"path": p, "sha256": sha256(p)} for p in layer]},
        "target": {"processor": configured(build, "CMakeSystem.cmake",
                                            "CMAKE_SYSTEM_PROCESSOR"),
                   "emulator": values.get("LDEXPF_QEMU", ""),
                   "run core": os.environ.get("QEMU_CPU", ""),
                   "module core": values.get("LDEXPF_PPC_CPU", "")},
        "tools": tools,
        "commit": commit,
        "records": records,
    }


def results(junit):
    """{test name: (verdict, output)}: verdict passed, FAILED or skipped."""
    found = {}
    for case in ElementTree.parse(junit).getroot().iter("testcase"):
        out = case.findtext("system-out") or ""
        if case.find("failure") is not None or case.get("status") == "fail":
            verdict = "FAILED"
        elif (case.find("skipped") is not None
              or case.get("status") in ("notrun", "disabled")):
            verdict = "skipped"
        else:
            verdict = "passed"
        found[case.get("name")] = (verdict, out)
    return found


def matching(pattern, names):
    return [n for n in sorted(names) if re.fullmatch(pattern, n)]


def output_of(tests, name):
    """A test's output without the line naming the module."""
    out = tests[name][1]
    return "\n".join(l for l in out.splitlines() if not MODULE_LINE.match(l))


def write(ctx, tests):
    lines = []
    add = lines.append
    module = ctx["module"]
    failed = [n for n in sorted(tests) if tests[n][0] == "FAILED"]
    skipped = [n for n in sorted(tests) if tests[n][0] == "skipped"]
    other_bytes = sorted({(n, h) for n in tests
                          for _, h in MODULE_LINE.findall(tests[n][1])
                          if h != module["sha256"]})
    uncovered = [p for p, pattern in PROPERTIES[:6]
                 if not any(tests[n][0] == "passed"
                            for n in matching(pattern, tests))]
    add("# Verification report: ldexpf")
    add("")
    problems = []
    if not tests:
        problems.append("no test ran")
    if failed:
        problems.append(f"{len(failed)} of {len(tests)} tests failed: "
                        + ", ".join(f"`{n}`" for n in failed))
    if other_bytes:
        problems.append("tests ran against other bytes than the module named "
                        "below: " + ", ".join(f"`{n}` (sha256 {h})"
                                              for n, h in other_bytes))
    mismatched = [r["record"] for r in ctx["records"]
                  if any(u[3] for u in r["units by stride"])]
    if mismatched:
        problems.append("records of this code hold mismatches: "
                        + ", ".join(f"`verification/{r}`" for r in mismatched))
    if uncovered:
        problems.append("no test that passed checks: "
                        + "; ".join(uncovered))
    if problems:
        add("**Verdict: FAILED.** " + " ".join(p[0].upper() + p[1:] + "."
                                               for p in problems))
    else:
        add(f"**Verdict: passed.** All {len(tests) - len(skipped)} tests that "
            f"ran passed, against the module of sha256 {module['sha256']}.")
    if skipped:
        add("")
        add(f"Skipped ({len(skipped)}): " + ", ".join(f"`{n}`" for n in skipped) + ".")
    add("")
    add(f"Date: {ctx['date']}")
    add("")
    add("## Identities")
    add("")
    add("| what | identity |")
    add("|---|---|")
    add(f"| module | `{module['path']}`, {module['origin']} |")
    add(f"| module sha256 | `{module['sha256']}` |")
    add(f"| module code identity | `{module['code identity']}` |")
    for section, strings in sorted(module["identification"].items()):
        for s in strings:
            add(f"| module {section} | `{s}` |")
    if not module["identification"]:
        add("| module .ident | (none) |")
    platform = ctx["platform"]
    add(f"| platform layer | {platform['origin']} |")
    for f in platform["files"]:
        add(f"| `{os.path.basename(f['path'])}` sha256 | `{f['sha256']}` |")
    target = ctx["target"]
    add(f"| target processor | {target['processor']} |")
    if target["emulator"]:
        add(f"| tests run under | `{os.path.basename(target['emulator'])}`, core "
            + (f"`{target['run core']}` (QEMU_CPU)" if target["run core"]
               else "qemu's default") + " |")
    else:
        add("| tests run under | the build machine itself |")
    if target["processor"] in ("powerpc", "ppc"):
        add("| module is for | "
            + (f"core `{target['module core']}`" if target["module core"]
               else "every core (the set they all share)") + " |")
    boards = sorted({n[len("board_"):] for n in tests if n.startswith("board_")})
    if boards:
        add("| boards (qemu-system-ppc) | " + ", ".join(f"`{b}`" for b in boards) + " |")
    add(f"| kit's commit | `{ctx['commit']}` |")
    add("")
    add("## The contract, property by property")
    add("")
    add("| property | tests and their verdicts |")
    add("|---|---|")
    claimed = set()
    for text, pattern in PROPERTIES:
        names = matching(pattern, tests)
        claimed.update(names)
        verdicts = ", ".join(f"`{n}` {tests[n][0]}" for n in names) or "no test in this build"
        add(f"| {text} | {verdicts} |")
    add("")
    records = matching(RECORD_CHECKS, tests)
    others = matching(OTHER_MODULES, tests)
    claimed.update(records + others)
    checks = [n for n in matching(CHECKS_OF_THE_CHECKS, tests) if n not in claimed]
    claimed.update(checks)
    rest = [n for n in sorted(tests) if n not in claimed]
    for title, names in (("The checks of the checks (fixtures each must "
                          "reject, the tools' own behaviour)", checks),
                         ("Other compilers' modules of the same source, not "
                          "the module named above", others),
                         ("Other tests", rest)):
        if names:
            add(f"{title}: " + ", ".join(f"`{n}` {tests[n][0]}" for n in names) + ".")
            add("")
    add("## Records that cover the module's code")
    add("")
    if ctx["records"]:
        add("The records whose runs name this module's code identity, "
            "whatever the sha256 of the file they ran against:")
        add("")
        add("| record | kind | units | calls | mismatches | run against |")
        add("|---|---|---|---|---|---|")
        for r in ctx["records"]:
            for stride, units, cases, mismatches in r["units by stride"]:
                how = "whole" if stride == 1 else f"at stride {stride}"
                add(f"| `verification/{r['record']}` | {r['kind']} | {units} "
                    f"{how} | {cases} | {mismatches} | "
                    + "; ".join(f"`{f}`" for f in r["run against"]) + " |")
    else:
        add("No record in `verification/` names this module's code identity: "
            "no sweep covers it. A whole protocol sweep makes one: "
            "`tools/protocol_sweep --record FILE` in a build given this "
            "module (docs/sweeps.md).")
    if records:
        add("")
        add("The checks of the records (against the domains they cover, and "
        "of which records cover a module's code): "
            + ", ".join(f"`{n}` {tests[n][0]}" for n in records) + ".")
    add("")
    for title, name, absent in (
            ("Object-code coverage", "object_code_coverage_test",
             "not measured in this build (32-bit PowerPC only)"),
            ("Instructions per path", "path_counts_test",
             "not counted in this build (32-bit PowerPC only)")):
        add(f"## {title}")
        add("")
        if name in tests:
            add(f"From `{name}` ({tests[name][0]}):")
            add("")
            add("```")
            add(output_of(tests, name))
            add("```")
        else:
            add(absent[0].upper() + absent[1:] + ".")
        add("")
    add("## Tools")
    add("")
    add("| tool | version |")
    add("|---|---|")
    for tool, version in ctx["tools"]:
        add(f"| {tool} | `{version}` |")
    add("")
    return "\n".join(lines)


def main(argv):
    if len(argv) == 3 and argv[1] == "context":
        json.dump(context(argv[2]), sys.stdout, indent=1, sort_keys=True)
        print()
        return 0
    if len(argv) == 4 and argv[1] == "write":
        with open(argv[2], encoding="utf-8") as f:
            ctx = json.load(f)
        print(write(ctx, results(argv[3])))
        return 0
    print("usage: verification_report.py context BUILD_DIR\n"
          "       verification_report.py write CONTEXT.json JUNIT.xml",
          file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
