#!/usr/bin/env bash
# preload.sh PROBE LIBRARY: runs PROBE, a program linked against the C
# library's -lm only, with LIBRARY preloaded, and checks with the loader's
# own account (LD_DEBUG=bindings) that every reference PROBE makes to ldexpf
# bound to LIBRARY.  PROBE itself checks the binding again and the results.
set -euo pipefail
export LC_ALL=C
probe=$1 library=$2
fail() { echo "preload: $*" >&2; exit 1; }

needed=$(readelf -dW "$probe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
[[ $needed == *libm.so.6* && $needed != *ldexpf* ]] ||
  fail "the probe must link the C library's -lm and nothing of ours: '$needed'"

log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
LD_PRELOAD=$library LD_DEBUG=bindings LD_DEBUG_OUTPUT=$log/ld "$probe" "$library"

bindings=$(cat "$log"/ld.* | grep "binding file $probe .*symbol \`ldexpf'" || true)
[[ -n $bindings ]] || fail "the loader reports no binding of ldexpf"
if grep -v -F "to $library [" <<<"$bindings"; then
  fail "ldexpf bound elsewhere (above)"
fi
echo "preload: $(wc -l <<<"$bindings") binding(s) of ldexpf, all to $library"
