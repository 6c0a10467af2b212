#!/bin/sh
# qemu_stand_in.sh STATUS QEMU-OPTION...: a stand-in for qemu-system-ppc, to
# show what run_board.sh makes of a run: it prints the file its -kernel
# option names, as if that were what the board wrote on its console, and
# exits with STATUS.
status=$1
shift
while [ $# -gt 0 ]; do
  [ "$1" = -kernel ] && { cat "$2"; break; }
  shift
done
exit "$status"
