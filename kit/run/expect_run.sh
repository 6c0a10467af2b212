#!/bin/sh
# expect_run.sh [CHECK...] -- COMMAND...: runs COMMAND and checks how it
# answered.  Each CHECK is one of
#   status=N        the exit status is N (default 0)
#   status=nonzero  the exit status is not 0
#   out=REGEX       a line of standard output matches REGEX (grep -E)
#   err=REGEX       a line of standard error matches REGEX
#   out= or err=    standard output (error) is empty
#   last=REGEX      the last line that is not blank, of standard output (of
#                   standard error when standard output is empty), matches
#                   REGEX: the command's own verdict line
#   last_err=REGEX  the last line that is not blank, of standard error: the
#                   verdict of a command that reports its results on
#                   standard output and its failure on standard error
#   stdout=FILE     standard output goes to FILE (/dev/full, say)
#   fresh=FILE      FILE is removed before COMMAND runs
# A command expected to fail is asked for its verdict line with last= (or
# last_err=): a run that wants a status other than 0 and neither is
# refused, so that no test passes on a failure it never looked at.
# Whatever the checks, a crash is never the
# answer wanted: a Python traceback, a sanitizer's report, death by a
# signal (status 129 and above, unless that status is the one asked for)
# or a command that could not be run (126, 127) fails the run, so that a
# check that fails by crashing never passes for one that found the fault.
# Shows what the command wrote, then exits 1 if any check failed.
set -u
want_status=0 stdout_to= checks= last= last_err=
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  case $1 in
    status=*) want_status=${1#status=} ;;
    stdout=*) stdout_to=${1#stdout=} ;;
    fresh=*) rm -f -- "${1#fresh=}" ;;
    last=*) last=${1#last=} ;;
    last_err=*) last_err=${1#last_err=} ;;
    out=* | err=*) checks="$checks$1
" ;;
    *) echo "expect_run: unknown check '$1'" >&2; exit 2 ;;
  esac
  shift
done
[ $# -ge 2 ] || { echo "usage: expect_run.sh [CHECK...] -- COMMAND..." >&2; exit 2; }
if [ "$want_status" != 0 ] && [ -z "$last$last_err" ]; then
  echo "expect_run: status=$want_status with no last= nor last_err=: a failure is asked for its own verdict line" >&2
  exit 2
fi
shift
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
: >"$work/out"
"$@" >"${stdout_to:-$work/out}" 2>"$work/err" </dev/null
status=$?

echo "exit status $status; standard output:"
cat "$work/out"
echo "standard error:"
cat "$work/err"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
case $want_status in
  nonzero) [ "$status" -ne 0 ] || fail "exit status 0, want non-zero" ;;
  *) [ "$status" -eq "$want_status" ] || fail "exit status $status, want $want_status" ;;
esac
if [ "$status" -ne "$want_status" ] 2>/dev/null || [ "$want_status" = nonzero ]; then
  if [ "$status" -gt 128 ]; then
    fail "killed by signal $((status - 128)): a crash, not a verdict"
  elif [ "$status" -eq 126 ] || [ "$status" -eq 127 ]; then
    fail "exit status $status: the command could not be run"
  fi
fi
if grep -q '^Traceback (most recent call last):' "$work/out" "$work/err"; then
  fail "a Python traceback: a crash, not a verdict ($(grep -h -A 200 '^Traceback' "$work/out" "$work/err" | grep -v '^[[:space:]]' | grep -v '^Traceback' | head -n 1))"
fi
if grep -Eq '^(==[0-9]+==ERROR: [A-Za-z]+Sanitizer|SUMMARY: [A-Za-z]+Sanitizer)|: runtime error: ' "$work/out" "$work/err"; then
  fail "a sanitizer's report: a fault of the command, not its verdict"
fi
# One check a line; a here-document keeps the loop in this shell.
while IFS= read -r check; do
  [ -n "$check" ] || continue
  case ${check%%=*} in out) file=$work/out name=output ;; *) file=$work/err name=error ;; esac
  regex=${check#*=}
  if [ -z "$regex" ]; then
    [ ! -s "$file" ] || fail "standard $name is not empty"
  elif ! grep -Eq -- "$regex" "$file"; then
    fail "no line of standard $name matches '$regex'"
  fi
done <<CHECKS
$checks
CHECKS
# The verdict line: the last line that is not blank.
final=$work/out
grep -q '[^[:space:]]' "$final" 2>/dev/null || final=$work/err
final_line=$(grep -v '^[[:space:]]*$' "$final" 2>/dev/null | tail -n 1)
if [ -n "$last" ]; then
  printf '%s\n' "$final_line" | grep -Eq -- "$last" ||
    fail "the last line, '$final_line', does not match '$last'"
fi
if [ -n "$last_err" ]; then
  err_line=$(grep -v '^[[:space:]]*$' "$work/err" | tail -n 1)
  printf '%s\n' "$err_line" | grep -Eq -- "$last_err" ||
    fail "the last line of standard error, '$err_line', does not match '$last_err'"
fi
[ "$failures" -eq 0 ] || exit 1
echo "as expected"
