#!/usr/bin/env bash
# One shard of the full sweep as a task of a Slurm job array:
#   sbatch --array=1-N --cpus-per-task=T tools/full_sweep.sbatch \
#          RECORD_DIR COMMAND...
# COMMAND is full_sweep with the options of the domain, the same for every
# task, e.g.
#   build/host/tools/full_sweep --beyond 4
#   qemu-ppc -L /usr/powerpc-linux-gnu build/powerpc/tools/full_sweep \
#       --stride 127 --beyond 4
# Task K of the N runs shard K/N with T threads (SLURM_CPUS_PER_TASK, else
# 1) and keeps its record in RECORD_DIR/shard-K-of-N.tsv.  A task run again
# with the same record skips the units it has passed; to run one task
# again alone, give the array's size, which a one-task array cannot know:
#   sbatch --array=K --export=ALL,SWEEP_SHARDS=N ... (same arguments)
# Then: full_sweep --check RECORD_DIR/shard-*-of-N.tsv (domain options).
#SBATCH --job-name=full_sweep
set -euo pipefail

[[ $# -ge 2 ]] || { echo "usage: sbatch --array=1-N $0 RECORD_DIR COMMAND..." >&2; exit 2; }
: "${SLURM_ARRAY_TASK_ID:?not a task of a job array (sbatch --array=1-N)}"
dir=$1
shift
shards=${SWEEP_SHARDS:-${SLURM_ARRAY_TASK_COUNT:?}}
shard=$SLURM_ARRAY_TASK_ID
threads=${SLURM_CPUS_PER_TASK:-1}
mkdir -p "$dir"
echo "full_sweep shard $shard/$shards, $threads threads, on $(hostname)"
exec "$@" --shard "$shard/$shards" --threads "$threads" \
     --record "$dir/shard-$shard-of-$shards.tsv"
