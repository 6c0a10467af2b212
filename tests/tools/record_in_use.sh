#!/bin/sh
# record_in_use.sh RECORD TOOL [OPTION...]: two runs of TOOL appending to
# RECORD at once.  The first sweeps TOOL's whole default domain, hours of
# work, on one thread; once its run line is in RECORD, the second runs with
# the OPTIONs given and the same RECORD, and must be refused, writing
# nothing, for the first holds the record from its start.  The first is then
# stopped by its pid.  Passes on the second run's standard output, error and
# exit status, for the caller to judge; exit status 1, with a line saying
# why, when the first run stopped early or the second wrote to RECORD.
set -u
record=$1 tool=$2
shift 2
rm -f -- "$record"
"$tool" --threads 1 --record "$record" >/dev/null 2>&1 &
first=$!
tries=0
until grep -q '^# run started' "$record" 2>/dev/null; do
  if ! kill -0 "$first" 2>/dev/null || [ "$tries" -ge 600 ]; then
    kill "$first" 2>/dev/null
    echo "record_in_use: FAIL: the first run wrote no run line to $record"
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done
"$tool" "$@" --record "$record"
status=$?
kill "$first"
# (the shell's word of the job it killed is no line of the second run's)
wait "$first" 2>/dev/null
runs=$(grep -c '^# run started' "$record")
if [ "$runs" -ne 1 ]; then
  echo "record_in_use: FAIL: $record holds $runs run lines: the second run appended to it"
  exit 1
fi
exit "$status"
