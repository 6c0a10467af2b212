#!/bin/sh
# with_module.sh MODULE -- COMMAND...: runs COMMAND, a check of the object
# module MODULE (or of a program linked with it), and says which bytes it
# checked: a first line naming MODULE and its sha256, and, when COMMAND
# fails, a last line naming them again beside its exit status, so that a
# failure read on its own says whose bytes failed.  Exits with COMMAND's
# status.
set -u
[ $# -ge 3 ] && [ "$2" = -- ] || {
  echo "usage: with_module.sh MODULE -- COMMAND..." >&2; exit 2; }
module=$1
shift 2
hash=$(sha256sum "$module" 2>/dev/null) || hash="(unreadable)"
hash=${hash%% *}
echo "module: $module sha256 $hash"
"$@"
status=$?
[ "$status" -eq 0 ] ||
  echo "FAILED (exit status $status) for module $module sha256 $hash"
exit "$status"
