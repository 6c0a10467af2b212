#!/usr/bin/env python3
"""check_report.py REPORT_TOOL REPORT_SCRIPT CTEST_STAND_IN BUILD_DIR WORK_DIR:
the verification report's judgement, on results made to measure for this
build's own tests (their names and labels as ctest lists them), and
scripts/report.sh's exit status, refusals and files, with a stand-in for
ctest.

The writer: results in which every test passed are PASSED, and the report
is the same, but for its date, from a second context and the tests in
reverse order; every record of the context is listed.  Then each of a
table of results and contexts, one thing changed, must be judged as it
says: a failed test (named at the top with its verdict line, and in
JUnit's failure message), a test of a fixture that failed (counted failed,
as ctest counts it), a test of other bytes, a kit check of other bytes
(the kit's business, no failure), a skipped test (reported skipped, never
passed; a property whose one test was skipped is not shown), a record of
this code with mismatches, a test not run here (partial).

The script: on a tree whose files are this build's context, with the
stand-in in ctest's place, a failing run exits 1, a filtered one 3, a
passing one 0; a tree not built is refused before ctest runs; a malformed
manifest leaves the files of the last report as they were."""

import copy
import json
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

failures = []


def check(condition, what):
    print(("ok: " if condition else "FAIL: ") + what)
    if not condition:
        failures.append(what)
    return condition


def run(argv, out=None, env=None):
    """(exit status, standard output, standard error)."""
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, check=False, env=env)
    if out:
        with open(out, "w", encoding="utf-8") as f:
            f.write(done.stdout)
    return done.returncode, done.stdout, done.stderr


def junit(path, cases):
    """A JUnit file as ctest writes it; cases: [(name, status, output,
    skipped message or None)]."""
    suite = ElementTree.Element("testsuite", name="(empty)", tests=str(len(cases)))
    for name, status, output, skipped in cases:
        case = ElementTree.SubElement(suite, "testcase", name=name,
                                      classname=name, time="0.1", status=status)
        if status == "fail":
            ElementTree.SubElement(case, "failure", message="")
        if skipped is not None:
            ElementTree.SubElement(case, "skipped", message=skipped)
        ElementTree.SubElement(case, "system-out").text = output
    ElementTree.ElementTree(suite).write(path, encoding="UTF-8", xml_declaration=True)


def main(argv):
    if len(argv) != 6:
        print("usage: check_report.py REPORT_TOOL REPORT_SCRIPT CTEST_STAND_IN "
              "BUILD_DIR WORK_DIR", file=sys.stderr)
        return 2
    tool, script, stand_in, build, work = argv[1:]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    at = lambda name: os.path.join(work, name)
    report = lambda *args, out=None: run([sys.executable, "-B", tool, *args], out=out)

    status, _, err = report("context", build, out=at("context1.json"))
    if not check(status == 0, f"the context of {build} is taken ({err.strip()})"):
        return 1
    report("context", build, out=at("context2.json"))
    # Besides the records of verification/ that cover this build's module,
    # if any do, one made up for it, so that the records' cases never go
    # without a record.
    made_up = {"record": "made_up_for_report_test.tsv", "kind": "protocol sweep",
               "units by stride": [[1, 21, 90194313216, 0], [127, 3, 1000, 0]],
               "run against": ["s_ldexpf.o sha256 " + "d" * 64]}
    for name in ("context1.json", "context2.json"):
        with open(at(name), encoding="utf-8") as f:
            c = json.load(f)
        c["records"].append(made_up)
        with open(at(name), "w", encoding="utf-8") as f:
            json.dump(c, f)
    with open(at("context1.json"), encoding="utf-8") as f:
        ctx = json.load(f)
    module = ctx["module"]["sha256"]
    tests = ctx["tests"]
    kit = sorted(n for n in tests if "kit" in tests[n]["labels"])
    judged = sorted(n for n in tests if n not in kit
                    and any(l.startswith("checks:") for l in tests[n]["labels"]))
    check(len(kit) > 0 and len(judged) > 0,
          f"the build declares kit checks ({len(kit)}) and tests of properties "
          f"({len(judged)})")
    line = f"module: s_ldexpf.o sha256 {module}\n"
    passing = [(n, "run", line + "ok: all\n", None) for n in sorted(tests)]
    junit(at("passed.xml"), passing)
    junit(at("reversed.xml"), list(reversed(passing)))
    status, text, _ = report("write", at("context1.json"), at("passed.xml"),
                             out=at("report1.md"))
    first = text.splitlines()
    _, text, _ = report("write", at("context2.json"), at("reversed.xml"))
    second = text.splitlines()
    check(status == 0 and first[2].startswith("**Verdict: PASSED.** 0 of "
                                              f"{len(tests)} tests failed"),
          f"every test passed: PASSED, exit status 0 ({status}): {first[2]!r}")
    undated = lambda lines: [l for l in lines if not l.startswith("Date: ")]
    differ = [(a, b) for a, b in zip(undated(first), undated(second)) if a != b]
    check(len([l for l in first if l.startswith("Date: ")]) == 1
          and len(first) == len(second) and not differ,
          "the report of a second context and the tests in reverse order is "
          "the first but for its one date line"
          + (f" (first difference: {differ[0]!r})" if differ else ""))
    check(f"| module sha256 | `{module}` |" in first, "the module is named by its sha256")
    for name in judged:
        check(any(f"`{name}` passed" in l and l.startswith("| ") for l in first),
              f"{name} is reported passed in its property's row")
    for record in ctx["records"]:
        check(any(l.startswith(f"| `verification/{record['record']}` |") for l in first),
              f"the record {record['record']}, which covers the module's code, is listed")
    # What the evidence does not cover names every sweep's stride as the
    # build runs it.
    check(len(ctx["sweep strides"]) > 0, "the context names the sweeps' strides "
          f"({ctx['sweep strides']})")
    for name, stride in ctx["sweep strides"]:
        said = "at no stride." if stride == 1 else f"(stride {stride}): not every pattern."
        check(any(l.startswith(f"- `{name}` runs every ") and l.endswith(said)
                  for l in first),
              f"what the evidence does not cover names {name}'s stride, {stride}")

    # One thing changed at a time: the results (or the context), what the
    # top line must say, and the verdict's exit status.
    ours = [n for n in judged if "checks:other_compilers" not in tests[n]["labels"]]
    failed, other, kit_check = ours[0], ours[-1], kit[0]
    verdict_line = "FAIL: the planted fault of this case"
    # GoogleTest's output: the message of its last failure is the verdict.
    gtest_output = ("[ RUN      ] A.B\nx.cpp:1: Failure\nFailed\nplatform p: one call\n"
                    "[  FAILED  ] A.B (1 ms)\n[ RUN      ] A.C\nx.cpp:2: Failure\n"
                    "Failed\nplatform p: 2 of 9 call(s) break the contract, the fault: f\n"
                    "[  FAILED  ] A.C (1 ms)\n 2 FAILED TESTS\n")

    def changed(results=None, context=None):
        cases = copy.deepcopy(passing)
        for i, (name, _, out, _) in enumerate(cases):
            if results and name in results:
                cases[i] = (name, *results[name])
        c = copy.deepcopy(ctx)
        if context:
            context(c)
        return cases, c

    def mismatch(c):
        c["records"][0]["units by stride"][0][3] = 1

    def miscounted(c):
        c["records"][0]["failed units"] = 1

    def not_declared_run(c):
        c["tests"]["test_of_no_run"] = {"labels": ["module", "checks:rounding"],
                                        "timeout": 60}

    def unknown_property(c):
        c["tests"][failed]["labels"] = c["tests"][failed]["labels"] + ["checks:nonesuch"]

    only_platform = [m for m in judged if "checks:platform" in tests[m]["labels"]]
    cases = [
        ("a failed test", changed({failed: ("fail", line + verdict_line + "\n1 check(s) failed\n", None)}),
         1, [f"`{failed}` ({verdict_line})", "1 of "]),
        ("a failed GoogleTest program", changed({failed: ("fail", line + gtest_output, None)}),
         1, [f"`{failed}` (platform p: 2 of 9 call(s) break the contract, the fault: f)"]),
        ("a test not run: its fixture failed", changed({failed: ("notrun", "Failed test dependencies: x", "Fixture dependency failed")}),
         1, [f"`{failed}` (Failed test dependencies: x)", "1 of "]),
        ("a test of other bytes", changed({other: ("run", f"module: m sha256 {'c' * 64}\n", None)}),
         1, [f"`{other}` (sha256 {'c' * 64})"]),
        ("a kit check of other bytes", changed({kit_check: ("run", f"module: m sha256 {'c' * 64}\n", None)}),
         0, ["**Verdict: PASSED.**"]),
        ("a record of this code with mismatches", changed(context=mismatch),
         1, ["records of this code hold mismatches: `verification/"
             + ctx["records"][0]["record"] + "`"]),
        ("a record of this code with a unit of a count no unit can have",
         changed(context=miscounted),
         1, ["records of this code hold failed units: `verification/"
             + ctx["records"][0]["record"] + "`"]),
        ("a test of a property the report does not know", changed(context=unknown_property),
         1, [f"`{failed}` (checks:nonesuch)"]),
        ("a test not run here", changed(context=not_declared_run),
         3, ["**Verdict: partial.**", "1 of the build's"]),
        ("the one test of a property skipped"
         if len(only_platform) == 1 else "every test of a property skipped",
         changed({n: ("notrun", "skipped: no such thing\n", "SKIP_REGULAR_EXPRESSION_MATCHED")
                  for n in only_platform}),
         1, ["no test that passed checks: The platform the tests run on"]),
    ]
    for title, made, want_status, wanted in cases:
        if made is None:
            continue
        results, c = made
        name = title.replace(" ", "_").replace(":", "")
        junit(at(name + ".xml"), results)
        with open(at(name + ".json"), "w", encoding="utf-8") as f:
            json.dump(c, f)
        status, text, err = report("write", at(name + ".json"), at(name + ".xml"),
                                   out=at(name + ".md"))
        lines = text.splitlines()
        top = lines[2] if len(lines) > 2 else err
        check(status == want_status and all(w.lower() in top.lower() for w in wanted),
              f"{title}: exit status {status} (want {want_status}), the top "
              f"says {wanted}: {top!r}")
        if title == "a failed test":
            report("junit", at(name + ".xml"), at(name + "_messages.xml"), at(name + ".json"))
            message = [e.get("message") for e in ElementTree.parse(
                at(name + "_messages.xml")).getroot().iter("failure")]
            check(message == [verdict_line],
                  f"JUnit's failure message is the verdict line: {message!r}")
        if title.endswith("skipped"):
            check(all(any(f"`{n}` skipped" in l for l in lines) for n in only_platform)
                  and not any(f"`{n}` passed" in l for n in only_platform for l in lines),
                  f"{', '.join(only_platform)} reported skipped, never passed")

    # Bad input: each refused with one line naming the file and the fault,
    # exit status 2, never a traceback.
    with open(at("passed.xml"), "rb") as f:
        whole = f.read()
    with open(at("context1.json"), "rb") as f:
        context_bytes = f.read()
    bad = {"cut.xml": whole[:len(whole) // 2], "empty.xml": b"",
           "foreign.xml": b"just text\n", "cut.json": context_bytes[:100],
           "list.json": b"[]\n"}
    for name, data in bad.items():
        with open(at(name), "wb") as f:
            f.write(data)
    for what, args, said in (
            ("results cut short", ("write", at("context1.json"), at("cut.xml")), at("cut.xml")),
            ("empty results", ("write", at("context1.json"), at("empty.xml")), at("empty.xml")),
            ("results that are no JUnit file", ("write", at("context1.json"), at("foreign.xml")), at("foreign.xml")),
            ("results that do not exist", ("write", at("context1.json"), at("none.xml")), at("none.xml")),
            ("a context cut short", ("write", at("cut.json"), at("passed.xml")), at("cut.json")),
            ("a context of another shape", ("write", at("list.json"), at("passed.xml")), at("list.json")),
            ("a tree that is not configured", ("context", work), work)):
        status, out, err = report(*args)
        check(status == 2 and err.count("\n") == 1 and said in err
              and "Traceback" not in err and not out,
              f"{what}: exit status {status}, one line naming it: {err.strip()!r}")
    with open("/dev/full", "w", encoding="utf-8") as full:
        done = subprocess.run([sys.executable, "-B", tool, "write", at("context1.json"),
                               at("passed.xml")], stdout=full, stderr=subprocess.PIPE,
                              text=True, check=False)
    check(done.returncode == 2 and done.stderr.count("\n") == 1
          and "cannot write the report" in done.stderr,
          f"a full disk: exit status {done.returncode}, one line: {done.stderr.strip()!r}")

    # report.sh on a tree of this build's files, with the stand-in for
    # ctest: its exit status is the verdict's.
    tree = at("tree")
    os.makedirs(os.path.join(tree, "CMakeFiles"))
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        cache = [l for l in f if not l.startswith("CMAKE_CTEST_COMMAND:")]
    with open(os.path.join(tree, "CMakeCache.txt"), "w", encoding="utf-8") as f:
        f.writelines(cache)
        f.write(f"CMAKE_CTEST_COMMAND:INTERNAL={stand_in}\n")
    shutil.copy(ctx["module"]["path"], os.path.join(tree, "s_ldexpf.o"))
    os.makedirs(os.path.join(tree, "CMakeFiles", "a_program.dir"))
    listing = {"kind": "ctestInfo", "tests": [
        {"name": n, "command": [os.path.join(tree, "a_program")],
         "properties": [{"name": "LABELS", "value": tests[n]["labels"]},
                        {"name": "TIMEOUT", "value": 60}]} for n in sorted(tests)]}
    with open(at("listing.json"), "w", encoding="utf-8") as f:
        json.dump(listing, f)
    junit(at("failing.xml"), [(failed, "fail", line + verdict_line + "\n", None)]
          + [p for p in passing if p[0] != failed])
    junit(at("selected.xml"), [p for p in passing if p[0] == failed])
    ran = at("ctest_ran.txt")

    def script_run(results, status, *args):
        if os.path.exists(ran):
            os.remove(ran)
        env = dict(os.environ, STAND_IN_LISTING=at("listing.json"),
                   STAND_IN_RESULTS=results, STAND_IN_STATUS=str(status),
                   STAND_IN_RAN=ran)
        return run(["sh", script, "-j", "2", *args], env=env)

    status, out, err = script_run(at("selected.xml"), 8, tree)
    check(status == 2 and "not built: " + os.path.join(tree, "a_program") in err
          and not os.path.exists(ran)
          and not os.path.exists(os.path.join(tree, "report.md")),
          f"a tree not built is refused before ctest runs, no file written: "
          f"exit status {status}, {err.strip()!r}")
    with open(os.path.join(tree, "a_program"), "w", encoding="utf-8") as f:
        f.write("")
    for title, results, ctest_status, args, want in (
            ("a failing run", at("failing.xml"), 8, (), 1),
            ("a filtered run that passed", at("selected.xml"), 0, ("-R", f"^{failed}$"), 3),
            ("a whole run that passed", at("passed.xml"), 0, (), 0)):
        status, out, err = script_run(results, ctest_status, tree, *args)
        with open(os.path.join(tree, "report.md"), encoding="utf-8") as f:
            top = f.read().splitlines()[2]
        check(status == want and os.path.exists(ran),
              f"report.sh, {title} (ctest's status {ctest_status}): exit status "
              f"{status}, want {want}: {top!r} {err.strip()}")
        if title == "a failing run":
            message = [e.get("message") for e in ElementTree.parse(
                os.path.join(tree, "junit.xml")).getroot().iter("failure")]
            check(message == [verdict_line], f"its junit.xml's failure message: {message!r}")
    with open(os.path.join(tree, "report.md"), encoding="utf-8") as f:
        before = f.read()
    with open(at("manifest.txt"), "w", encoding="utf-8") as f:
        f.write("module: powerpc-linux-gnu-g++ -O2 -c s_ldexpf.cpp\nno colon here\n")
    status, out, err = script_run(at("failing.xml"), 8, "--manifest", at("manifest.txt"), tree)
    with open(os.path.join(tree, "report.md"), encoding="utf-8") as f:
        after = f.read()
    check(status == 2 and "manifest.txt:2: not a line 'what: command'" in err
          and err.count("\n") == 1 and after == before,
          f"a malformed manifest: exit status {status}, one line naming it, the "
          f"last report left as it was: {err.strip()!r}")
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
