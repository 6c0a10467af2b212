#!/bin/sh
# report.sh [-j N] [--manifest FILE] [--results JUNIT] BUILD_DIR [CTEST_OPTION...]:
# runs the suite of a configured and built tree (host or cross, with a
# given module or platform layer or neither) and writes, in that tree,
# junit.xml (ctest's --output-junit, the file CI systems read, each
# failure's message its verdict line), report.md, the verification report
# that names the bytes verified, the verdict of each property and the tools
# that judged them (tools/verification_report.py), and report-context.json,
# what the results alone do not say, so that the report can be written
# again from the same results (report.sh --rewrite BUILD_DIR).
#   -j N              N tests at a time (default LDEXPF_TEST_JOBS, else nproc)
#   --manifest FILE   the commands that built the module and the layer, a
#                     line "what: command" each, quoted in the report
#   --results JUNIT   no run: the report of results ctest has just written
#                     for this tree (--output-junit JUNIT, every output
#                     whole), as scripts/test.sh makes them
#   --rewrite         no run: the report again from the tree's junit.xml
#                     and report-context.json
# CTEST_OPTIONs select tests (-R, -L, ...): a run so filtered is partial.
# Refuses a tree that is not built before running anything, and writes its
# three files only when all three can be written.  Exit status: 0 when the
# verdict is PASSED; 1 when FAILED; 3 when the run was partial; 2 when no
# report could be made.
set -u
usage() {
  echo "usage: report.sh [-j N] [--manifest FILE] [--results JUNIT | --rewrite] BUILD_DIR [CTEST_OPTION...]" >&2
  exit 2
}
jobs=${LDEXPF_TEST_JOBS:-$(nproc)} manifest= results= rewrite=no
while [ $# -gt 0 ]; do
  case $1 in
    -j) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    --manifest) [ $# -ge 2 ] || usage; manifest=$2; shift 2 ;;
    --results) [ $# -ge 2 ] || usage; results=$2; shift 2 ;;
    --rewrite) rewrite=yes; shift ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || usage
case $jobs in
  '' | *[!0-9]* | 0*) echo "report.sh: the job count must be a positive integer, not '$jobs'" >&2; exit 2 ;;
esac
# The sweeps' threads too (kit/harness/jobs.h).
LDEXPF_JOBS=$jobs
export LDEXPF_JOBS
[ -f "$1/CMakeCache.txt" ] || {
  echo "report.sh: $1: not a configured build tree (no CMakeCache.txt)" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift
# Results already made, or made again: no ctest option has any say.
if [ $# -gt 0 ] && { [ -n "$results" ] || [ "$rewrite" = yes ]; }; then
  echo "report.sh: ctest options with --results or --rewrite, which run nothing: $*" >&2
  exit 2
fi
if [ -n "$manifest" ]; then
  [ -f "$manifest" ] || { echo "report.sh: $manifest: no such manifest" >&2; exit 2; }
  manifest=$(cd "$(dirname "$manifest")" && pwd)/$(basename "$manifest")
fi
if [ -n "$results" ]; then
  [ -f "$results" ] || { echo "report.sh: $results: no such results file" >&2; exit 2; }
  results=$(cd "$(dirname "$results")" && pwd)/$(basename "$results")
fi
kit=$(cd "$(dirname "$0")/.." && pwd)
# The interpreter configure found with pyelftools (LDEXPF_ELF_PYTHON), not
# whichever python3 comes first on PATH.
python=$(sed -n 's/^LDEXPF_ELF_PYTHON:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$python" ] || python=/usr/bin/python3
# The ctest of the CMake that configured the tree.
ctest=$(sed -n 's/^CMAKE_CTEST_COMMAND:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$ctest" ] || ctest=ctest
PYTHONPATH="$kit/kit${PYTHONPATH:+:$PYTHONPATH}"
export PYTHONPATH
report() { "$python" -B "$kit/tools/verification_report.py" "$@"; }

if [ "$rewrite" = yes ]; then
  [ -f "$build/report-context.json" ] && [ -f "$build/junit.xml" ] || {
    echo "report.sh: $build: no report-context.json and junit.xml to write the report from" >&2; exit 2; }
fi
# Nothing is run in a tree that is not built: its tests would fail for
# want of their programs, and the report would judge nothing.
[ "$rewrite" = yes ] || report ready "$build" || exit 2
# Every file is written in a directory of its own first, then each is
# moved into place: a failed write leaves the files of the last report.
work=$(mktemp -d "$build/.report.XXXXXX") || {
  echo "report.sh: $build: cannot write there" >&2; exit 2; }
trap 'rm -rf "$work"' EXIT
# One line naming the fault; the report tool's own faults it names itself.
fail() { echo "report.sh: $*" >&2; exit 2; }

if [ "$rewrite" = yes ]; then
  cp "$build/report-context.json" "$work/report-context.json" &&
    cp "$build/junit.xml" "$work/junit.xml" || fail "cannot copy the results into $work"
else
  if [ -n "$results" ]; then
    cp "$results" "$work/ctest.xml" || fail "cannot copy $results into $work"
  else
    # Every output whole: the report quotes the coverage and the path counts.
    "$ctest" --test-dir "$build" -j "$jobs" --output-junit "$work/ctest.xml" \
      --test-output-size-passed 1048576 --test-output-size-failed 1048576 "$@"
    [ -s "$work/ctest.xml" ] || fail "ctest wrote no results"
  fi
  selection=$*
  report context "$build" ${manifest:+--manifest "$manifest"} \
    --selection "$selection" >"$work/report-context.json" || exit 2
  report junit "$work/ctest.xml" "$work/junit.xml" "$work/report-context.json" ||
    exit 2
  rm -f "$work/ctest.xml"
fi
report write "$work/report-context.json" "$work/junit.xml" >"$work/report.md"
verdict=$?
# (The tool has named the fault of its input in one line.)
[ "$verdict" -le 1 ] || [ "$verdict" -eq 3 ] || exit 2
for file in junit.xml report-context.json report.md; do
  mv -f "$work/$file" "$build/$file" || fail "cannot move $file into $build"
done
case $verdict in
  0) said=PASSED ;; 1) said=FAILED ;; *) said=partial ;;
esac
echo "report.sh: $said: $build/report.md, $build/junit.xml"
exit "$verdict"
