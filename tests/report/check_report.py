#!/usr/bin/env python3
"""check_report.py REPORT_TOOL BUILD_DIR RESULTS.xml WORK_DIR: the
verification report, written twice from one saved set of results, is the
same but for its date; and it names a failure at its top.

The results are a saved JUnit file of ctest's.  Their lines naming the
module ("module: PATH sha256 HASH") are given this build's module hash, so
that they are results of the bytes the report names.  The context of the
build is taken twice; the report is written from the first with the
results as saved and from the second with their tests in reverse order.
Then a copy in which one test failed and another names other bytes must
be reported FAILED, both named in the verdict."""

import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

failures = []


def check(condition, what):
    print(("ok: " if condition else "FAIL: ") + what)
    if not condition:
        failures.append(what)


def run(tool, *args, out):
    with open(out, "w", encoding="utf-8") as f:
        subprocess.run([sys.executable, "-B", tool, *args], stdout=f, check=True)
    with open(out, encoding="utf-8") as f:
        return f.read()


def rewrite(results, out, module_hash, reverse=False, fail=None, other=None):
    tree = ElementTree.parse(results)
    suite = tree.getroot()
    cases = list(suite.iter("testcase"))
    for case in cases:
        element = case.find("system-out")
        if element is not None and element.text:
            text = element.text
            if case.get("name") == other:
                text = re.sub(r"^(module: .* sha256 )[0-9a-f]{64}$",
                              r"\g<1>" + "c" * 64, text, flags=re.M)
            else:
                text = re.sub(r"^(module: .* sha256 )[0-9a-f]{64}$",
                              r"\g<1>" + module_hash, text, flags=re.M)
            element.text = text
        if case.get("name") == fail:
            case.set("status", "fail")
            ElementTree.SubElement(case, "failure", message="Failed")
    if reverse:
        for case in cases:
            suite.remove(case)
        for case in reversed(cases):
            suite.append(case)
    tree.write(out, encoding="UTF-8", xml_declaration=True)
    return [c.get("name") for c in cases]


def main(argv):
    if len(argv) != 5:
        print("usage: check_report.py REPORT_TOOL BUILD_DIR RESULTS.xml WORK_DIR",
              file=sys.stderr)
        return 2
    tool, build, results, work = argv[1:]
    os.makedirs(work, exist_ok=True)
    at = lambda name: os.path.join(work, name)
    run(tool, "context", build, out=at("context1.json"))
    run(tool, "context", build, out=at("context2.json"))
    with open(at("context1.json"), encoding="utf-8") as f:
        module_hash = re.search(r'"sha256": "([0-9a-f]{64})"', f.read()).group(1)
    names = rewrite(results, at("results.xml"), module_hash)
    rewrite(results, at("reversed.xml"), module_hash, reverse=True)
    first = run(tool, "write", at("context1.json"), at("results.xml"),
                out=at("report1.md")).splitlines()
    second = run(tool, "write", at("context2.json"), at("reversed.xml"),
                 out=at("report2.md")).splitlines()
    dated = [l for l in first if l.startswith("Date: ")]
    check(len(dated) == 1, "the report has one date line")
    undated = lambda lines: [l for l in lines if not l.startswith("Date: ")]
    differ = [(a, b) for a, b in zip(undated(first), undated(second)) if a != b]
    check(len(first) == len(second) and not differ,
          "the second report, of a second context and the tests in reverse "
          "order, is the first but for the date"
          + (f" (first difference: {differ[0]!r})" if differ else ""))
    check(first[2].startswith("**Verdict: passed.**"),
          f"the saved results are reported passed at the top: {first[2]!r}")
    check(f"| module sha256 | `{module_hash}` |" in first,
          "the module is named by its sha256")
    for name in names:
        check(any(f"`{name}` passed" in l for l in first),
              f"{name} is reported with its verdict")
    failed, other = names[0], names[-1]
    rewrite(results, at("tampered.xml"), module_hash, fail=failed, other=other)
    tampered = run(tool, "write", at("context1.json"), at("tampered.xml"),
                   out=at("tampered.md")).splitlines()
    top = tampered[2]
    check(top.startswith("**Verdict: FAILED.**") and f"`{failed}`" in top
          and f"`{other}` (sha256 {'c' * 64})" in top,
          f"a failed test and a test of other bytes are named at the top: {top!r}")
    check(any(f"`{failed}` FAILED" in l for l in tampered),
          f"{failed} is reported FAILED in its property")
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
