#!/bin/sh
# configure_verdict.sh COMMAND...: runs a configure (COMMAND, cmake and its
# arguments) expected to stop on a file it was given.  Passes on all it
# wrote, then ends with configure's own verdict as one line: the message of
# its first error, with CMake's wrapping at spaces undone, as
# "configure stopped: MESSAGE"; or "configure went through" when it
# reported no error.  Exits with configure's status.
out=$("$@" 2>&1)
status=$?
printf '%s\n' "$out"
message=$(printf '%s\n' "$out" |
  awk '/^CMake Error/ { on = 1; next }
       on && /^(Call Stack|CMake |-- )/ { exit }
       on { print }' | tr -s ' \n' '  ' | sed 's/^ //; s/ $//')
if [ -n "$message" ]; then
  echo "configure stopped: $message"
else
  echo "configure went through"
fi
exit "$status"
