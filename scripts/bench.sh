#!/usr/bin/env bash
# bench.sh [ROUNDS]: builds the benchmarks (preset bench) and prints one
# table: for each class of input, ldexpf through the static and the shared
# library, _scalbnf alone and the cost floors, with instructions per call
# (callgrind) and ns per call for independent and for chained calls, as
# medians over ROUNDS interleaved runs (default 21) with their ratios to the
# floors; then the instructions of each path on both targets, the delivery
# target's counted on a qemu trace (kit/object/path_counts.py, preset powerpc).
# Raw lines are kept in build/bench/bench-lines.tsv.
#   BENCH_MIN_TIME  seconds per measurement (default 0.02)
#   BENCH_CPU       pin every run to this CPU (taskset), e.g. an idle one
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-21}
min_time=${BENCH_MIN_TIME:-0.02}

scripts/install-deps.sh build bench test powerpc
cmake --preset bench >/dev/null
cmake --build --preset bench -j 4 >/dev/null
cmake --preset powerpc >/dev/null
cmake --build --preset powerpc --target path_driver -j 4 >/dev/null
bin=build/bench/bench
lines=build/bench/bench-lines.tsv
pin=()
[[ -n ${BENCH_CPU:-} ]] && pin=(taskset -c "$BENCH_CPU")

: >"$lines"
# Instructions per call: callgrind counts only while inside the contender's
# symbol (--toggle-collect), so the driver's loop is left out; every symbol
# is bound at load time so that no lazy binding is counted either.
contenders=(ldexpf:ldexpf _scalbnf:_scalbnf floor1:floor_scale floor2:floor_outer)
classes=(normal subnormal overflow underflow zero infinity nan)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for link in static shared; do
  for entry in "${contenders[@]}"; do
    who=${entry%%:*} symbol=${entry#*:}
    [[ $link == shared && $who == _scalbnf ]] && continue
    for class in "${classes[@]}"; do
      report=$(LD_BIND_NOW=1 valgrind --tool=callgrind --toggle-collect="$symbol" \
        --callgrind-out-file="$out/cg" "$bin/count_$link" "$class" "$who" 2>/dev/null)
      calls=$(awk '{print $2}' <<<"$report")
      total=$(awk '$1 == "totals:" {print $2}' "$out/cg")
      awk -v l="$link" -v c="$class" -v w="$who" -v t="$total" -v n="$calls" \
        'BEGIN {printf "instr\t%s\t%s\t%s\t%.2f\n", l, c, w, t / n}' >>"$lines"
    done
  done
done

# Instructions on each path of the delivery target: one call per class,
# traced under qemu, split by routine.
build/powerpc/path_counts.sh |
  awk '{ for (i = 2; i < NF; i += 2) print "path", $1, $i, $(i + 1) }' >>"$lines"

# Timings: each round runs both programs, in alternating order, each
# measuring every contender and class once in a shuffled order.
for ((r = 1; r <= rounds; ++r)); do
  order=(static shared)
  ((r % 2 == 0)) && order=(shared static)
  for link in "${order[@]}"; do
    "${pin[@]}" "$bin/bench_$link" --benchmark_min_time="$min_time" \
      --benchmark_enable_random_interleaving=true | sed "s/^/$r\t/" >>"$lines"
  done
done

model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
echo "$model, $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg), $(uname -sr)"
"$bin/bench_table" <"$lines"
