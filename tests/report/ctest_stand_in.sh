#!/bin/sh
# ctest_stand_in.sh ARG...: stands in for ctest in report.sh's checks.
# Listing the tests (--show-only=json-v1), it prints STAND_IN_LISTING;
# running them, it writes STAND_IN_RESULTS where --output-junit says,
# notes in STAND_IN_RAN that it ran, and exits with STAND_IN_STATUS.
set -u
junit=
while [ $# -gt 0 ]; do
  case $1 in
    --show-only=json-v1) cat "$STAND_IN_LISTING"; exit 0 ;;
    --output-junit) junit=$2; shift ;;
  esac
  shift
done
[ -n "$junit" ] || { echo "ctest stand-in: no --output-junit" >&2; exit 2; }
echo ran >"$STAND_IN_RAN"
cp "$STAND_IN_RESULTS" "$junit" || exit 2
exit "$STAND_IN_STATUS"
