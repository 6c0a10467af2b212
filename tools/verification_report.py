#!/usr/bin/env python3
"""verification_report.py: the verification report of one build tree, in
steps, so that the report can be written again from the same results.

  verification_report.py ready BUILD_DIR
      Whether the tree is built: every file inside it that a test's command
      names exists.  One line naming the first missing file, and exit
      status 1, when not; nothing is run.

  verification_report.py context BUILD_DIR [--manifest FILE] [--selection TEXT]
      What the results alone do not say, taken from the build tree right
      after its suite ran: the module's and the platform layer's files with
      their sha256 (and the module's code identity and identification
      lines), the boards' own layer, the target and the core the tests ran
      under, every test of the build with its labels and timeout (ctest
      --show-only=json-v1: which property of the contract each checks is
      said where the test is declared, cmake/TestLabels.cmake), the ctest
      options the run was given, the build commands of the module and the
      layer (the manifest, when given), the versions of the tools that
      judged it, the kit's commit, the records in verification/ whose run
      lines name the module, and the date.

  verification_report.py write CONTEXT.json JUNIT.xml >report.md
      The report: the verdict first, naming every failure with its verdict
      line; then the identities, each property of the routine's contract
      with the tests that check it and their verdicts, the records, the
      object-code coverage and the instructions per path (the outputs of
      the tests that measured them), what the evidence does not cover, the
      build commands, the tools and the commit.  It depends on nothing but
      its two files, and on neither's order of tests: given the same
      results it is the same, but for the date line.  Exit status 0 when
      the verdict is PASSED, 1 when FAILED, 3 when the run was partial.

  verification_report.py junit JUNIT.xml OUT.xml
      ctest's JUnit file with each failure's message its verdict line.

The JUnit file is ctest's (--output-junit), with each test's output.  Every
fault of the input is one line naming the file and the fault, exit status 2.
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


class Refused(Exception):
    """A fault of the input: one line naming the file and the fault."""


# The properties of the contract, by the label that names each
# (checks:<key>, cmake/TestLabels.cmake), with what applies where: "all"
# targets, "ppc32" alone, or "declared" (wherever the build declares a test
# of it).  Only tests that are not the kit's own checks (label kit) judge
# a property.
PROPERTIES = [
    ("rounding", "all",
     "x·2^n rounded once, correctly, in each of the four rounding modes, "
     "with the flags of that one rounding"),
    ("specials", "all",
     "A NaN, an infinity or a zero x comes back unchanged, bit for bit, "
     "with no call and errno untouched"),
    ("erange", "all",
     "ERANGE stored for a result that is infinite, zero or a NaN from a "
     "finite non-zero x, and errno left as it was otherwise"),
    ("calls", "all",
     "_scalbnf called once, with x and n as received, for a finite "
     "non-zero x only; __errno only after it, at most once, never read"),
    ("quiet", "all",
     "Quiet comparisons: invalid raised only for a signalling NaN"),
    ("threads", "all",
     "No state: any number of threads at once, each with its own errno"),
    ("fast_path", "ppc32",
     "A NaN, an infinite or a zero x returns after at most two "
     "comparisons, without a call (32-bit PowerPC)"),
    ("object", "all",
     "The object module: ldexpf its one global symbol, _scalbnf and "
     "__errno all it needs, position-independent, its two read-only "
     "constants, one identification line in .ident"),
    ("isa", "ppc32",
     "Only instructions of the core it is for (32-bit PowerPC)"),
    ("coverage", "ppc32",
     "Every instruction executed and every conditional branch taken both "
     "ways by the tables of cases (32-bit PowerPC)"),
    ("path_counts", "ppc32",
     "Instructions per path, within the bounds of the module built here "
     "(32-bit PowerPC)"),
    ("proof", "ppc32",
     "The machine-code proof: every path of the module's code, for every x, "
     "n and r, keeps the outcome table, the calls and the ABI (32-bit "
     "PowerPC)"),
    ("layer", "all",
     "The platform layer (_scalbnf, __errno) against what the module asks "
     "of it"),
    ("platform", "all",
     "The platform the tests run on: byte order, floats through the ABI, "
     "the floating-point environment"),
    ("interface", "all",
     "The interface: the header from C and C++, the libraries, the example "
     "program, the installed package"),
    ("boards", "declared",
     "The module on qemu-system-ppc's boards, with no operating system: "
     "the outcome table and the protocol sweeps, linked with the boards' "
     "own freestanding layer (under Identities), not the layer given"),
    ("records", "declared",
     "The records of verification/ that cover the module's code, and the "
     "code identity that tells which do"),
    ("other_compilers", "declared",
     "Other compilers' modules of the same source, not the module named "
     "above"),
]
MODULE_LINE = re.compile(r"^module: (.*) sha256 ([0-9a-f]{64})$", re.M)
# with_module.sh's last line, which repeats the module beside the status.
TRAILER = re.compile(r"^FAILED \(exit status -?[0-9]+\) for module ")
# A line of the kit's checks that names a fault.
FAIL_LINE = re.compile(r"^(.*: )?FAIL: |^FAIL ")
PPC32 = ("powerpc", "ppc")


def read_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except OSError as error:
        raise Refused(f"{path}: cannot read: {error.strerror}") from None
    except (ValueError, UnicodeDecodeError) as error:
        raise Refused(f"{path}: not a context of this tool: {error}") from None


def build_tests(build, ctest):
    """{name: {"labels": [...], "timeout": seconds, "command": [...]}} of
    every test the build declares, from ctest's own listing."""
    try:
        run = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, check=False)
    except OSError as error:
        raise Refused(f"{build}: cannot run {ctest}: {error.strerror}") from None
    try:
        listing = json.loads(run.stdout)
    except ValueError:
        raise Refused(f"{build}: ctest lists no tests: "
                      + (run.stderr.strip().splitlines() or ["no output"])[0]) from None
    tests = {}
    for test in listing.get("tests", []):
        found = {"labels": [], "timeout": 0, "command": test.get("command", []),
                 "environment": []}
        for prop in test.get("properties", []):
            if prop.get("name") == "ENVIRONMENT":
                found["environment"] = list(prop["value"])
            elif prop.get("name") == "LABELS":
                found["labels"] = sorted(prop["value"])
            elif prop.get("name") == "TIMEOUT":
                found["timeout"] = prop["value"]
            elif prop.get("name") == "DISABLED" and prop["value"]:
                found["disabled"] = True
        tests[test["name"]] = found
    return tests


# The sweeps whose results are the evidence, and the unit of their stride.
SWEEPS = {"sweep_test": "block of x for each of its eight exponents",
          "protocol_sweep_slice": "block of x in each unit of its sweeps",
          "full_sweep_slice": "block of x in each of its units, an exponent "
                              "in a rounding mode"}


def sweep_strides(tests):
    """[[name, stride], ...] of the build's evidential sweeps, as their
    tests run them: the --stride of a slice's command; for sweep_test,
    LDEXPF_SWEEP_STRIDE, as the test's environment sets it or else the run's
    (a ctest preset's), 1 (every block) when neither does."""
    strides = []
    for name in sorted(SWEEPS):
        test = tests.get(name)
        if test is None:
            continue
        stride = "1"
        command = test["command"]
        if "--stride" in command[:-1]:
            stride = command[command.index("--stride") + 1]
        else:
            stride = os.environ.get("LDEXPF_SWEEP_STRIDE", "") or "1"
            for setting in test.get("environment", []):
                if setting.startswith("LDEXPF_SWEEP_STRIDE="):
                    stride = setting.split("=", 1)[1]
        strides.append([name, int(stride) if stride.isdigit() else stride])
    return strides


def built_here(path):
    """Whether a file is one the build makes: an object of a target
    (.../CMakeFiles/<target>.dir/...o) or a target's own file, beside the
    directory CMake keeps for that target."""
    if "/CMakeFiles/" in path and path.endswith(".o"):
        return True
    stem = os.path.basename(path).split(".")[0]
    return bool(stem) and os.path.isdir(os.path.join(
        os.path.dirname(path), "CMakeFiles", stem + ".dir"))


def ready(build):
    """None when every file the build makes that a test's command names
    exists; else the line that says which does not.  (The files the tests
    make themselves, their work directories and outputs, are not asked
    for.)"""
    values = cache(build)
    tests = build_tests(build, values.get("CMAKE_CTEST_COMMAND", "ctest"))
    if not tests:
        return f"{build}: no test in this build"
    inside = os.path.realpath(build) + os.sep
    missing = []
    for name in sorted(tests):
        for word in tests[name]["command"]:
            for part in str(word).split(";"):
                if (part.startswith(inside) and not os.path.exists(part)
                        and built_here(part) and (name, part) not in missing):
                    missing.append((name, part))
    module = values.get("LDEXPF_MODULE") or os.path.join(build, "s_ldexpf.o")
    if not os.path.exists(module):
        missing.insert(0, ("", module))
    if missing:
        name, part = missing[0]
        return (f"{build}: not built: {part}"
                + (f" (of {name})" if name else " (the module)") + " does not exist"
                + (f", nor {len(missing) - 1} more file(s) the tests need"
                   if len(missing) > 1 else "")
                + "; build it first (cmake --build)")
    return None


def read_manifest(path):
    """[[what, command]] of a manifest: a line "what: command" for each
    build command, the module's and the layer's; blank lines and lines
    beginning with # are skipped."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as error:
        raise Refused(f"{path}: cannot read the manifest: {error.strerror}") from None
    except UnicodeDecodeError:
        raise Refused(f"{path}: the manifest is not UTF-8 text") from None
    entries = []
    for number, line in enumerate(lines, 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        what, colon, command = line.partition(":")
        if not colon or not what.strip() or not command.strip():
            raise Refused(f"{path}:{number}: not a line 'what: command': {line!r}")
        entries.append([what.strip(), command.strip()])
    if not entries:
        raise Refused(f"{path}: the manifest names no build command")
    return entries


def code_identity(path):
    """The module's code identity (elf_identity.code_identity), or why it
    cannot be taken."""
    try:
        return elf_identity.code_identity(elf_files.elf_of(elf_files.read_file(path), path))
    except elf_files.Problem as problem:
        return f"(cannot be taken: {problem})"


def sha256(path):
    try:
        with open(path, "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()
    except OSError as error:
        raise Refused(f"{path}: cannot read: {error.strerror}") from None


def cache(build):
    values = {}
    path = os.path.join(build, "CMakeCache.txt")
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                m = re.match(r"^([A-Za-z_0-9]+):[A-Z_]+=(.*)$", line.rstrip("\n"))
                if m:
                    values[m.group(1)] = m.group(2)
    except OSError as error:
        raise Refused(f"{path}: cannot read: {error.strerror} "
                      "(not a configured build tree)") from None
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
    try:
        elf = elf_files.elf_of(elf_files.read_file(path), path)
    except elf_files.Problem:
        return found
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
    try:
        found = covering_records.covering(path, code)
    except covering_records.records.Error as error:
        sys.exit(f"verification_report: {error}")
    if found is None:
        return None
    kind, strides, files = found
    # Failed units, a mismatch or a count of cases no unit can have: the
    # latter shows no mismatch in the table.
    return {"record": os.path.basename(path), "kind": kind,
            "units by stride": [[k, *strides[k]] for k in sorted(strides)],
            "failed units": len(covering_records.failed_units(path, code)),
            "run against": sorted(files)}


def boards_layer(build):
    """The files of the freestanding layer the board images link, in place
    of the layer given: [{path, sha256}], empty without board tests."""
    found = sorted(glob.glob(os.path.join(
        build, "tests", "board", "CMakeFiles", "ldexpf_board_platform.dir",
        "**", "*.o"), recursive=True))
    return [{"path": p, "sha256": sha256(p)} for p in found]


def context(build, manifest=None, selection=""):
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
    tests = build_tests(build, values.get("CMAKE_CTEST_COMMAND", "ctest"))
    strides = sweep_strides(tests)
    for test in tests.values():
        del test["command"]
        del test["environment"]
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
        "boards layer": boards_layer(build),
        "target": {"processor": configured(build, "CMakeSystem.cmake",
                                            "CMAKE_SYSTEM_PROCESSOR"),
                   "emulator": values.get("LDEXPF_QEMU", ""),
                   "run core": os.environ.get("QEMU_CPU", ""),
                   "module core": values.get("LDEXPF_PPC_CPU", ""),
                   "sweep stride": values.get("LDEXPF_CROSS_SWEEP_STRIDE", "")
                                   if values.get("LDEXPF_QEMU") else ""},
        "tests": tests,
        "sweep strides": strides,
        "selection": selection,
        "manifest": read_manifest(manifest) if manifest else [],
        "tools": tools,
        "commit": commit,
        "records": records,
    }


def read_results(junit):
    try:
        return ElementTree.parse(junit).getroot()
    except OSError as error:
        raise Refused(f"{junit}: cannot read: {error.strerror}") from None
    except ElementTree.ParseError as error:
        raise Refused(f"{junit}: not a JUnit file of ctest's: {error}") from None


def verdict_line(out):
    """The line of a failed test's output that says what failed: the last
    line of the kit's checks that names a fault (FAIL: ...); or else the
    message of the last failed GoogleTest expectation (the kit's checks
    written with GoogleTest end with the line that sums up their
    failures), its lines joined; or else the last line the test wrote."""
    lines = [l.rstrip() for l in out.splitlines()
             if l.strip() and not MODULE_LINE.match(l) and not TRAILER.match(l)]
    fails = [l for l in lines if FAIL_LINE.match(l)]
    if fails:
        return fails[-1]
    starts = [i for i, l in enumerate(lines) if re.search(r": Failure$", l)]
    if starts:
        block = []
        for line in lines[starts[-1] + 1:]:
            if line.startswith("[") or re.search(r": Failure$", line):
                break
            if line.strip() != "Failed":
                block.append(line.strip())
        if block:
            text = " ".join(block)
            return text if len(text) <= 400 else text[:397] + "..."
    return lines[-1] if lines else "(no output)"


def results(junit, declared=None):
    """{test name: (verdict, output, verdict line)}: verdict passed, FAILED,
    "not run" (a fixture it needs failed: ctest counts it failed),
    skipped, or disabled."""
    declared = declared or {}
    found = {}
    for case in read_results(junit).iter("testcase"):
        name = case.get("name")
        if not name:
            raise Refused(f"{junit}: a testcase without a name")
        out = case.findtext("system-out") or ""
        skipped = case.find("skipped")
        line = ""
        if case.find("failure") is not None or case.get("status") == "fail":
            verdict = "FAILED"
            line = verdict_line(out)
            timeout = declared.get(name, {}).get("timeout", 0)
            try:
                took = float(case.get("time", "0"))
            except ValueError:
                took = 0.0
            if timeout and took >= timeout:
                line = f"timed out after {timeout:g} s; its last line: {line}"
        elif case.get("status") == "disabled":
            verdict = "disabled"
        elif skipped is not None or case.get("status") == "notrun":
            why = skipped.get("message", "") if skipped is not None else ""
            if why == "Fixture dependency failed" or out.startswith("Failed test dependencies"):
                verdict = "not run"
                line = out.strip().splitlines()[0] if out.strip() else why
            else:
                verdict = "skipped"
                line = why
        else:
            verdict = "passed"
        found[name] = (verdict, out, line)
    return found


def junit_with_messages(junit, out_path, declared=None):
    """ctest's JUnit file with each failure's message its verdict line."""
    tree = ElementTree.ElementTree(read_results(junit))
    verdicts = results(junit, declared)
    for case in tree.getroot().iter("testcase"):
        verdict, _, line = verdicts[case.get("name")]
        failure = case.find("failure")
        if failure is not None and verdict == "FAILED":
            failure.set("message", line)
    tree.write(out_path, encoding="UTF-8", xml_declaration=True)


def output_of(tests, name):
    """A test's output without the line naming the module."""
    out = tests[name][1]
    return "\n".join(l for l in out.splitlines() if not MODULE_LINE.match(l))


def names(found):
    return ", ".join(f"`{n}`" for n in found)


def judge(ctx, tests):
    """The verdict, its problems and each property's tests and verdict."""
    declared = ctx.get("tests") or {n: {"labels": []} for n in tests}
    labels = lambda n: declared.get(n, {}).get("labels", [])
    module = ctx["module"]
    ppc32 = ctx["target"]["processor"] in PPC32
    counted = [n for n in sorted(tests) if tests[n][0] != "disabled"]
    failed = [n for n in counted if tests[n][0] in ("FAILED", "not run")]
    skipped = [n for n in counted if tests[n][0] == "skipped"]
    absent = [n for n in sorted(declared) if n not in tests
              and not declared[n].get("disabled")]
    kit = lambda n: "kit" in labels(n)
    other_bytes = sorted({(n, h) for n in tests if not kit(n)
                          and "checks:other_compilers" not in labels(n)
                          for _, h in MODULE_LINE.findall(tests[n][1])
                          if h != module["sha256"]})
    props = []
    for key, where, text in PROPERTIES:
        mine = [n for n in sorted(declared)
                if f"checks:{key}" in labels(n) and not kit(n)]
        applies = (where == "all" or (where == "ppc32" and ppc32)
                   or bool(mine))
        if not applies:
            continue
        ran = [n for n in mine if n in tests]
        if any(tests[n][0] in ("FAILED", "not run") for n in ran):
            state = "FAILED"
        elif not mine:
            state = "FAILED: no test in this build checks it"
        elif not ran:
            state = "not run here"
        elif not any(tests[n][0] == "passed" for n in ran):
            state = "FAILED: no test of it passed (" + ", ".join(
                f"`{n}` {tests[n][0]}" for n in ran) + ")"
        elif len(ran) < len(mine):
            state = "passed where run; not run here: " + names(
                n for n in mine if n not in tests)
        else:
            state = "passed"
        props.append((key, text, state, mine))
    known = {key for key, _, _ in PROPERTIES}
    unknown = sorted({(n, label[len("checks:"):]) for n in declared
                      for label in labels(n) if label.startswith("checks:")
                      and label[len("checks:"):] not in known})
    problems = []
    if not counted:
        problems.append("no test ran")
    # The build's labels and this report's properties are two lists of one
    # set: a test of a property the report does not know would be judged
    # by no property at all.
    if unknown:
        problems.append("tests check properties this report does not know: "
                        + ", ".join(f"`{n}` (checks:{k})" for n, k in unknown))
    if failed:
        problems.append(f"{len(failed)} of {len(counted)} tests failed: "
                        + "; ".join(f"`{n}` ({tests[n][2] or tests[n][0]})"
                                    for n in failed))
    if other_bytes:
        problems.append("tests ran against other bytes than the module named "
                        "below: " + ", ".join(f"`{n}` (sha256 {h})"
                                              for n, h in other_bytes))
    mismatched = [r["record"] for r in ctx["records"]
                  if any(u[3] for u in r["units by stride"])]
    if mismatched:
        problems.append("records of this code hold mismatches: "
                        + ", ".join(f"`verification/{r}`" for r in mismatched))
    miscounted = [r["record"] for r in ctx["records"]
                  if r.get("failed units") and r["record"] not in mismatched]
    if miscounted:
        problems.append("records of this code hold failed units: "
                        + ", ".join(f"`verification/{r}`" for r in miscounted))
    unchecked = [text for key, text, state, _ in props
                 if state.startswith("FAILED: ")]
    if unchecked:
        problems.append("no test that passed checks: " + "; ".join(unchecked))
    if problems:
        verdict = "FAILED"
    elif absent:
        verdict = "PARTIAL"
    else:
        verdict = "PASSED"
    return {"verdict": verdict, "problems": problems, "properties": props,
            "counted": counted, "failed": failed, "skipped": skipped,
            "absent": absent, "labels": labels}


def sentence(text):
    return text[0].upper() + text[1:] + "."


def write(ctx, tests):
    """(the report's text, its verdict)."""
    lines = []
    add = lines.append
    module = ctx["module"]
    j = judge(ctx, tests)
    labels = j["labels"]
    add("# Verification report: ldexpf")
    add("")
    counts = (f"{len(j['failed'])} of {len(j['counted'])} tests failed"
              + (f", {len(j['skipped'])} skipped" if j["skipped"] else ""))
    if j["verdict"] == "FAILED":
        add("**Verdict: FAILED.** " + " ".join(sentence(p) for p in j["problems"]))
    elif j["verdict"] == "PARTIAL":
        add(f"**Verdict: partial.** {counts}, against the module of sha256 "
            f"{module['sha256']}; but {len(j['absent'])} of the build's "
            f"{len(j['absent']) + len(j['counted'])} tests were not run here"
            + (f" (ctest {ctx['selection']})" if ctx.get("selection") else "")
            + ": this is no verdict on the properties they check.")
    else:
        add(f"**Verdict: PASSED.** {counts}, against the module of sha256 "
            f"{module['sha256']}.")
    add("")
    add(f"Counts, as ctest counts them: {len(j['counted'])} tests, "
        f"{len(j['counted']) - len(j['failed']) - len(j['skipped'])} passed, "
        f"{len(j['failed'])} failed"
        + (f" ({sum(tests[n][0] == 'not run' for n in j['failed'])} of them "
           "not run because a fixture they need failed)"
           if any(tests[n][0] == "not run" for n in j["failed"]) else "")
        + f", {len(j['skipped'])} skipped"
        + (f"; {len(j['absent'])} not run here" if j["absent"] else "") + ".")
    if j["failed"]:
        add("")
        add("Failed, each with its verdict line:")
        add("")
        for n in j["failed"]:
            add(f"- `{n}`: {tests[n][2] or tests[n][0]}")
    if j["skipped"]:
        add("")
        add(f"Skipped ({len(j['skipped'])}): " + "; ".join(
            f"`{n}`" + (f" ({tests[n][2]})" if tests[n][2] else "")
            for n in j["skipped"]) + ".")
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
    if target["processor"] in PPC32:
        add("| module is for | "
            + (f"core `{target['module core']}`" if target["module core"]
               else "every core (the set they all share)") + " |")
    boards = sorted(n[len("board_"):] for n in ctx.get("tests", tests)
                    if "checks:boards" in labels(n) and n.startswith("board_"))
    if boards:
        add("| boards (qemu-system-ppc) | " + ", ".join(f"`{b}`" for b in boards) + " |")
        add("| boards' own layer | freestanding `platform/scalbnf.cpp` and the "
            "boards' `errno.cpp`, not the layer above |")
        for f in ctx.get("boards layer", []):
            add(f"| boards' `{os.path.basename(f['path'])}` sha256 | `{f['sha256']}` |")
    add(f"| kit's commit | `{ctx['commit']}` |")
    add("")
    add("## The contract, property by property")
    add("")
    add("| property | verdict | tests and their verdicts |")
    add("|---|---|---|")
    claimed = set()
    for key, text, state, mine in j["properties"]:
        claimed.update(mine)
        verdicts = ", ".join(f"`{n}` {tests[n][0] if n in tests else 'not run here'}"
                             for n in mine) or "none"
        add(f"| {text} | {state} | {verdicts} |")
    add("")
    everything = sorted(set(tests) | set(j["absent"]))
    shown = lambda n: tests[n][0] if n in tests else "not run here"
    checks = [n for n in everything if "kit" in labels(n)]
    rest = [n for n in everything if n not in claimed and n not in checks]
    for title, group in (("The kit's own checks (fixtures each check must "
                          "reject, with other bytes than the module's on "
                          "purpose; the tools' own behaviour)", checks),
                         ("Other tests", rest)):
        if group:
            add(f"{title}: " + ", ".join(f"`{n}` {shown(n)}" for n in group) + ".")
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
    add("")
    for title, name, absent in (
            ("Object-code coverage", "object_code_coverage_test",
             "not measured in this build (32-bit PowerPC only)"),
            ("Instructions per path", "path_counts_test",
             "not counted in this build (32-bit PowerPC only)"),
            ("The machine-code proof", "machine_code_proof",
             "not run in this build (32-bit PowerPC only)")):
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
    add("## What this evidence does not cover")
    add("")
    for item in limits(ctx, tests, labels):
        add(f"- {item}")
    add("")
    add("## How the module and the layer were built")
    add("")
    if ctx.get("manifest"):
        add("As the integrator's manifest gives them:")
        add("")
        add("| what | command |")
        add("|---|---|")
        for what, command in ctx["manifest"]:
            add(f"| {what} | `{command}` |")
    elif module["origin"].startswith("built here"):
        add("Built here by this tree's build, with the options of "
            "`cmake/ModuleOptions.cmake` (the compiler is named under Tools).")
    else:
        add("Not given: no manifest names the commands that built the given "
            "files (`scripts/report.sh --manifest FILE`, docs/report.md).")
    add("")
    add("## Tools")
    add("")
    add("| tool | version |")
    add("|---|---|")
    for tool, version in ctx["tools"]:
        add(f"| {tool} | `{version}` |")
    add("")
    return "\n".join(lines), j["verdict"]


def ordinal(k):
    """127th, 4099th, 1021st, 32771st, 2nd, 3rd."""
    k = int(k)
    if k % 100 in (11, 12, 13):
        return f"{k}th"
    return f"{k}{ {1: 'st', 2: 'nd', 3: 'rd'}.get(k % 10, 'th')}"


def limits(ctx, tests, labels):
    """What the evidence of this build does not cover, and what it assumes."""
    target = ctx["target"]
    found = []
    if "object_code_coverage_test" in tests:
        found.append("The object-code coverage is of `ldexpf`'s own "
                     "instructions alone: every instruction executed and "
                     "every conditional branch both ways, which is not MC/DC; "
                     "the platform layer's code is not measured.")
    if target["emulator"]:
        found.append(f"The tests ran under qemu's user-mode emulation "
                     f"(`{os.path.basename(target['emulator'])}`"
                     + (f", core `{target['run core']}`" if target["run core"] else "")
                     + "), a model of the core, not the silicon; the boards "
                     "are qemu-system-ppc's models too.")
    if "sweep strides" in ctx:
        for name, stride in ctx["sweep strides"]:
            if name not in tests:
                continue
            if stride == 1:
                found.append(f"`{name}` runs every {SWEEPS[name]}, at no "
                             "stride.")
            else:
                found.append(f"`{name}` runs every {ordinal(stride)} "
                             f"{SWEEPS[name]}"
                             + (" and the ends of every class"
                                if name == "sweep_test" else "")
                             + f" (stride {stride}): not every pattern.")
    elif target["emulator"] and target.get("sweep stride"):
        found.append(f"`sweep_test` under emulation keeps every "
                     f"{ordinal(target['sweep stride'])} block of x "
                     "(LDEXPF_CROSS_SWEEP_STRIDE) and the ends of every "
                     "class: not every pattern.")
    strided = [r["record"] for r in ctx["records"]
               if any(u[0] != 1 for u in r["units by stride"])]
    if strided:
        found.append("Records with strided units cover those units' blocks "
                     "only: " + names(f"verification/{r}" for r in strided) + ".")
    found.append("The protocol sweeps and `protocol_test` run the module with "
                 "the kit's recording stand-ins for `_scalbnf` and `__errno`, "
                 "which answer as the model does (and with NaNs the real "
                 "scaling never returns): they show the module's calls and "
                 "its use of their answers, not the layer's scaling.")
    if any("checks:boards" in labels(n) for n in ctx.get("tests", {})):
        found.append("The board tests link the boards' own freestanding layer "
                     "(identified above), not the platform layer given: their "
                     "rounding and ERANGE are of the module with that layer.")
    found.append("The platform layer is judged by the `platform_*` checks "
                 "against what the module asks of it (docs/contract.md): "
                 "finite non-zero x, in tables of cases, not exhaustively.")
    return found


def main(argv):
    try:
        if len(argv) == 3 and argv[1] == "ready":
            problem = ready(argv[2])
            if problem:
                print(f"verification_report: {problem}", file=sys.stderr)
                return 1
            return 0
        if len(argv) >= 3 and argv[1] == "context":
            manifest, selection, rest = None, "", argv[3:]
            while rest:
                if rest[0] == "--manifest" and len(rest) >= 2:
                    manifest, rest = rest[1], rest[2:]
                elif rest[0] == "--selection" and len(rest) >= 2:
                    selection, rest = rest[1], rest[2:]
                else:
                    break
            if not rest:
                json.dump(context(argv[2], manifest, selection), sys.stdout,
                          indent=1, sort_keys=True)
                print()
                return 0
        if len(argv) == 4 and argv[1] == "write":
            ctx = read_json(argv[2])
            if not isinstance(ctx, dict) or "module" not in ctx:
                raise Refused(f"{argv[2]}: not a context of this tool: no module")
            text, verdict = write(ctx, results(argv[3], ctx.get("tests")))
            try:
                sys.stdout.write(text + "\n")
                sys.stdout.flush()
            except OSError as error:
                raise Refused(f"standard output: cannot write the report: "
                              f"{error.strerror}") from None
            return {"PASSED": 0, "FAILED": 1, "PARTIAL": 3}[verdict]
        if len(argv) == 5 and argv[1] == "junit":
            ctx = read_json(argv[4]) if argv[4] != "-" else {}
            junit_with_messages(argv[2], argv[3], ctx.get("tests"))
            return 0
    except Refused as refused:
        print(f"verification_report: {refused}", file=sys.stderr)
        return 2
    print("usage: verification_report.py ready BUILD_DIR\n"
          "       verification_report.py context BUILD_DIR [--manifest FILE] "
          "[--selection TEXT]\n"
          "       verification_report.py write CONTEXT.json JUNIT.xml\n"
          "       verification_report.py junit JUNIT.xml OUT.xml CONTEXT.json|-",
          file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
