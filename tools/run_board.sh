#!/bin/sh
# run_board.sh TIMEOUT QEMU MACHINE-OPTION... -- [--module FILE] IMAGE...:
# boots each image on the board qemu models, with the serial console on
# stdout and no display, network or reboot, and passes only if every run
# ends by itself (exit status 0) within TIMEOUT seconds with a last line
# beginning "PASS: ".  qemu's exit status alone does not tell: a run that
# faults and resets ends with status 0 too.  Every image is run, so that a
# failure shows what each of them said.  --module names the object module
# linked into the images after it: its path and sha256 are printed first,
# "module: FILE sha256 HASH", so that a run says what it verified.
set -u
timeout_s=$1
shift
machine=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  machine="$machine $1"
  shift
done
[ $# -gt 1 ] || { echo "usage: run_board.sh TIMEOUT QEMU OPTION... -- [--module FILE] IMAGE..." >&2; exit 2; }
shift
# An image at least: --module names the object linked into the images
# after it, and boots nothing itself.
images=0 module_next=0
for arg in "$@"; do
  if [ "$module_next" -eq 1 ]; then module_next=0
  elif [ "$arg" = --module ]; then module_next=1
  else images=$((images + 1))
  fi
done
[ "$module_next" -eq 0 ] || { echo "run_board.sh: --module names no file" >&2; exit 2; }
[ "$images" -gt 0 ] || { echo "run_board.sh: no image to boot" >&2; exit 2; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
failed=0
module_next=0
for image in "$@"; do
  if [ "$module_next" -eq 1 ]; then
    module_next=0
    hash=$(sha256sum <"$image") || { echo "board run: no module $image"; exit 2; }
    echo "module: $image sha256 ${hash%% *}"
    continue
  elif [ "$image" = --module ]; then
    module_next=1
    continue
  fi
  # shellcheck disable=SC2086  # the machine's options are words
  timeout "$timeout_s" $machine -nographic -monitor none -no-reboot \
    -net none -vga none -kernel "$image" </dev/null >"$out" 2>&1
  status=$?
  tr -d '\r' <"$out"
  last=$(tr -d '\r' <"$out" | grep -v '^[[:space:]]*$' | tail -n 1)
  name=${image##*/}
  if [ "$status" -eq 124 ]; then
    echo "board run: $name: FAIL: no end within $timeout_s s"
    failed=1
  elif [ "$status" -ne 0 ]; then
    echo "board run: $name: FAIL: qemu exit status $status"
    failed=1
  elif [ "${last#PASS: }" = "$last" ]; then
    echo "board run: $name: FAIL: the last line is not a PASS line"
    failed=1
  else
    echo "board run: $name: passed"
  fi
done
exit "$failed"
