#!/bin/sh
# report.sh BUILD_DIR [CTEST_OPTION...]: runs the suite of a configured and
# built tree (host or cross, with a given module or platform layer or
# neither) and writes, in that tree, junit.xml (ctest's --output-junit, the
# file CI systems read) and report.md, the verification report that names
# the bytes verified, the verdict of each property and the tools that
# judged them (tools/verification_report.py).  report-context.json keeps
# what the results alone do not say, so that the report can be written
# again from the same results.  Exits with ctest's status.
set -u
[ $# -ge 1 ] && [ -f "$1/CMakeCache.txt" ] || {
  echo "usage: report.sh BUILD_DIR [CTEST_OPTION...] (a configured and built tree)" >&2
  exit 2; }
build=$(cd "$1" && pwd)
shift
kit=$(cd "$(dirname "$0")/.." && pwd)
python=$(sed -n 's/^LDEXPF_ELF_PYTHON:[A-Z]*=//p' "$build/CMakeCache.txt")
# Every output whole: the report quotes the coverage and the path counts.
ctest --test-dir "$build" -j "$(nproc)" --output-junit "$build/junit.xml" \
  --test-output-size-passed 1048576 --test-output-size-failed 1048576 "$@"
status=$?
# The report reads ELF files and records with the kit's Python package.
PYTHONPATH="$kit/kit${PYTHONPATH:+:$PYTHONPATH}"
export PYTHONPATH
report="${python:-python3} -B $kit/tools/verification_report.py"
$report context "$build" >"$build/report-context.json" &&
  $report write "$build/report-context.json" "$build/junit.xml" >"$build/report.md" || {
  echo "report.sh: could not write the report" >&2; exit 2; }
echo "report.sh: $build/report.md, $build/junit.xml"
exit "$status"
