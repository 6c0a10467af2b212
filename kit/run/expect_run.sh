#!/bin/sh
# expect_run.sh [CHECK...] -- COMMAND...: runs COMMAND and checks how it
# answered.  Each CHECK is one of
#   status=N        the exit status is N (default 0)
#   status=nonzero  the exit status is not 0
#   out=REGEX       a line of standard output matches REGEX (grep -E)
#   err=REGEX       a line of standard error matches REGEX
#   out= or err=    standard output (error) is empty
#   stdout=FILE     standard output goes to FILE (/dev/full, say)
#   fresh=FILE      FILE is removed before COMMAND runs
# Shows what the command wrote, then exits 1 if any check failed.
set -u
want_status=0 stdout_to= checks=
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  case $1 in
    status=*) want_status=${1#status=} ;;
    stdout=*) stdout_to=${1#stdout=} ;;
    fresh=*) rm -f -- "${1#fresh=}" ;;
    out=* | err=*) checks="$checks$1
" ;;
    *) echo "expect_run: unknown check '$1'" >&2; exit 2 ;;
  esac
  shift
done
[ $# -ge 2 ] || { echo "usage: expect_run.sh [CHECK...] -- COMMAND..." >&2; exit 2; }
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
case $want_status in
  nonzero) [ "$status" -ne 0 ] || { echo "FAIL: exit status 0, want non-zero"; failures=1; } ;;
  *) [ "$status" -eq "$want_status" ] || { echo "FAIL: exit status $status, want $want_status"; failures=1; } ;;
esac
# One check a line; a here-document keeps the loop in this shell.
while IFS= read -r check; do
  [ -n "$check" ] || continue
  case ${check%%=*} in out) file=$work/out name=output ;; *) file=$work/err name=error ;; esac
  regex=${check#*=}
  if [ -z "$regex" ]; then
    [ ! -s "$file" ] || { echo "FAIL: standard $name is not empty"; failures=1; }
  elif ! grep -Eq -- "$regex" "$file"; then
    echo "FAIL: no line of standard $name matches '$regex'"; failures=1
  fi
done <<CHECKS
$checks
CHECKS
[ "$failures" -eq 0 ] || exit 1
echo "as expected"
