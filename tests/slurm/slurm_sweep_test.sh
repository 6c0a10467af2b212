#!/usr/bin/env bash
# slurm_sweep_test.sh SBATCH_SCRIPT FULL_SWEEP: a thinned full sweep as a
# 4-task Slurm job array on a single-node cluster of its own, started here
# (munged, slurmctld, slurmd on 127.0.0.1, configuration and state in a
# temporary folder) and stopped by pid at the end, whatever happens.  One
# task is cancelled while it runs and submitted again; the records of the
# four tasks must then pass full_sweep --check, every unit once.
# Exit 77 (skipped) where the daemons cannot be started.
#
# No wait has a deadline of its own: each lasts as long as the cluster
# makes progress (a unit recorded, or while the daemons start, their logs
# growing) and ends the test at once when a daemon dies or a task fails,
# or when nothing has moved for $stall seconds.  A slow platform layer on a
# loaded machine only makes the test longer.  LDEXPF_SLURM_STALL=S sets
# that limit for the waits on the sweep (default 120 s); the cluster's
# start and stop keep theirs.  LDEXPF_SLURM_STOP=DAEMON (munged,
# slurmctld or slurmd) stops that daemon by its pid once the cluster is up,
# before anything is submitted: the first wait on the sweep must then end
# on the dead daemon.
set -euo pipefail
script=$1 sweep=$2
domain=(--stride 4093 --beyond 4)   # 2288 units, 16 or 17 blocks of x each
shards=4 victim=2 units_per_shard=572
stall=120   # seconds without progress that end a wait; a unit takes ~1 s
sweep_stall=${LDEXPF_SLURM_STALL:-$stall}

say() { echo "slurm_sweep_test: $*"; }
skip() { say "skipped: $*"; exit 77; }
verdict=
fail() { verdict="FAIL: $*"; say "$verdict"; exit 1; }

[[ $(id -u) -eq 0 ]] ||
  skip "starting munged, slurmctld and slurmd needs root (uid $(id -u))"
for command in munged mungekey slurmctld slurmd sbatch squeue scancel scontrol python3; do
  command -v "$command" >/dev/null ||
    skip "no $command (scripts/install-deps.sh slurm installs munge and slurm-wlm)"
done

work=$(mktemp -d /tmp/ldexpf-slurm.XXXXXX)
# munged wants its socket's folders searchable by all.
chmod 755 "$work"
mkdir -p "$work"/{munge,state,spool,log,jobs,records}
chmod 755 "$work/munge"
pids=() daemons=() submitted=()

finished() { [[ -z $(squeue -h -j "$1" 2>/dev/null) ]]; }

stop() {
  local status=$?
  set +e
  stall=120
  # Jobs first, so that no task outlives the node daemon; a task that has
  # failed ends no wait here.
  watch_tasks=0
  for job in "${submitted[@]}"; do
    scancel "$job" 2>/dev/null
    wait_until log_growth "job $job to end" finished "$job"
  done
  # Daemons last started first.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null
    wait "${pids[i]}" 2>/dev/null
  done
  if [[ $status -ne 0 && $status -ne 77 ]]; then
    for log in "$work"/log/* "$work"/jobs/*; do
      [[ -f $log ]] && { echo "--- $log"; tail -n 20 "$log"; }
    done
    # The verdict again, as the last line, below the logs that explain it.
    [[ -z $verdict ]] || say "$verdict"
  fi
  rm -rf "$work"
  exit "$status"
}
trap stop EXIT
trap "exit 1" HUP INT TERM

# What shows the cluster at work: the daemons' logs while they start, the
# units recorded once the sweep runs.
log_growth() { cat "$work"/log/* 2>/dev/null | wc -c; }
units_recorded() { cat "$records"/*.tsv 2>/dev/null | grep -c -v '^#' || true; }

# The tasks of the submitted jobs that ended in failure, if any, as
# "<job>_<task> <state>"; none once watch_tasks is 0.
watch_tasks=1
failed_tasks() {
  ((watch_tasks)) || return 0
  local job
  for job in "${submitted[@]}"; do
    squeue -h -t all -j "$job" -o '%i %T' 2>/dev/null |
      grep -E ' (BOOT_FAIL|DEADLINE|FAILED|NODE_FAIL|OUT_OF_MEMORY|TIMEOUT)$' || true
  done
}

# wait_until PROGRESS WHAT COMMAND...: waits for COMMAND to succeed while
# PROGRESS (a command printing a measure of the work done) keeps changing.
# Returns 1, with the reason in $why, when a daemon has died, a task has
# failed, or PROGRESS has stood still for $stall seconds.
wait_until() {
  local progress=$1 what=$2 last now moved=$SECONDS i failed
  shift 2
  last=$($progress)
  while ! "$@"; do
    for i in "${!pids[@]}"; do
      kill -0 "${pids[i]}" 2>/dev/null ||
        { why="${daemons[i]} died while waiting for $what"; return 1; }
    done
    failed=$(failed_tasks | tr '\n' ' ')
    [[ -z $failed ]] || { why="a task failed while waiting for $what: $failed"; return 1; }
    now=$($progress)
    if [[ $now != "$last" ]]; then
      last=$now moved=$SECONDS
    elif ((SECONDS - moved > stall)); then
      why="no progress in $stall s while waiting for $what ($progress: $now)"
      return 1
    fi
    sleep 0.2
  done
}

# Munge, with a key of its own.
mungekey -c -k "$work/munge/key"
munged -F --socket="$work/munge/socket" --key-file="$work/munge/key" \
       --pid-file="$work/munge/pid" --seed-file="$work/munge/seed" \
       --log-file="$work/log/munged.log" >"$work/log/munged.out" 2>&1 &
pids+=($!) daemons+=(munged)
wait_until log_growth "munged's socket" test -S "$work/munge/socket" ||
  fail "munged did not start: $why"

# Two free ports on localhost, for slurmctld and slurmd.
read -r ctld_port node_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
host=$(hostname -s)
cpus=$(nproc)
if ((cpus > 4)); then cpus=4; fi
export SLURM_CONF=$work/slurm.conf
cat >"$SLURM_CONF" <<EOF
ClusterName=ldexpf
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
KillWait=5
NodeName=ldexpf-node NodeHostname=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=sweep Nodes=ldexpf-node Default=YES MaxTime=INFINITE State=UP
EOF
slurmctld -D -f "$SLURM_CONF" >"$work/log/slurmctld.out" 2>&1 &
pids+=($!) daemons+=(slurmctld)
slurmd -D -N ldexpf-node -f "$SLURM_CONF" >"$work/log/slurmd.out" 2>&1 &
pids+=($!) daemons+=(slurmd)
node_idle() { [[ $(sinfo -h -n ldexpf-node -o %T 2>/dev/null) == idle ]]; }
wait_until log_growth "the node to come up idle" node_idle ||
  fail "the node did not come up idle: $why"
say "cluster up: slurmctld on 127.0.0.1:$ctld_port, slurmd on :$node_port, $cpus CPUs"
if [[ -n ${LDEXPF_SLURM_STOP-} ]]; then
  for i in "${!daemons[@]}"; do
    [[ ${daemons[i]} == "$LDEXPF_SLURM_STOP" ]] || continue
    kill "${pids[i]}"
    say "stopped $LDEXPF_SLURM_STOP (pid ${pids[i]})"
  done
fi

records=$work/records
submit() {
  sbatch --parsable --cpus-per-task=1 --output="$work/jobs/%A_%a.out" "$@" \
         "$script" "$records" "$sweep" "${domain[@]}"
}
units_in() { if [[ -f $1 ]]; then grep -c -v '^#' "$1" || true; else echo 0; fi; }
has_a_unit() { (($(units_in "$1") >= 1)); }
check() { "$sweep" --check "$records"/shard-*-of-$shards.tsv "${domain[@]}"; }

stall=$sweep_stall
job=$(submit --array=1-$shards)
submitted+=("$job")
say "submitted array job $job, tasks 1-$shards"

# Task $victim is cancelled once it has recorded a unit, long before its
# last.
victim_record=$records/shard-$victim-of-$shards.tsv
wait_until units_recorded "task $victim's first unit" has_a_unit "$victim_record" ||
  fail "task $victim recorded no unit: $why"
scancel "${job}_$victim"
wait_until units_recorded "the array to finish" finished "$job" ||
  fail "the array did not finish: $why"
state=$(scontrol -o show job "${job}_$victim" | grep -o 'JobState=[A-Z]*')
[[ $state == JobState=CANCELLED ]] || fail "task $victim ended $state, not cancelled"
done_before=$(units_in "$victim_record")
say "task $victim cancelled after $done_before of its $units_per_shard units"
((done_before < units_per_shard)) ||
  fail "task $victim finished before it was cancelled"

# The check must now name the units the cancelled task did not reach.
set +e
answer=$(check)
status=$?
set -e
echo "$answer" | tail -n 3
missing=$(grep -c '^missing: ' <<<"$answer" || true)
[[ $status -eq 1 && $missing -eq $((units_per_shard - done_before)) ]] ||
  fail "with task $victim cancelled, the check said $status and named $missing missing units; want 1 and $((units_per_shard - done_before))"

# The cancelled task again, alone: it skips the units it passed.
again=$(submit --array=$victim --export=ALL,SWEEP_SHARDS=$shards)
submitted+=("$again")
wait_until units_recorded "the resubmitted task to finish" finished "$again" ||
  fail "the resubmitted task did not finish: $why"
grep -E "^sweep: $done_before unit\(s\) already passed in .* skipped, $((units_per_shard - done_before)) to run$" \
     "$work/jobs/${again}_$victim.out" ||
  fail "the resubmitted task did not skip the $done_before units passed"

answer=$(check) || { echo "$answer"; fail "the check rejects the records"; }
echo "$answer"
grep -q '^check: 2288 passed (.*), 0 missing, 0 failed, 0 under other bytes only, 0 recorded more than once$' <<<"$answer" ||
  fail "a unit lost or recorded twice"
say "passed: 4 tasks, one cancelled and run again, every unit once"
