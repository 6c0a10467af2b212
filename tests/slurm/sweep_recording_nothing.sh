#!/bin/sh
# A stand-in for full_sweep in slurm_sweep_test.sh: it runs and records
# nothing, as a sweep that hangs: the test's wait must end when no unit has
# been recorded for its stall limit.  Its tasks are cancelled then; a
# minute's end bounds one that is not.
exec sleep 60
