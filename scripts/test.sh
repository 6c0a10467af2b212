#!/usr/bin/env bash
# test.sh [-j N] [--all-targets]: runs the whole test suite, every target
# and core of the test matrix (docs/checks.md, "Where each suite runs"):
# the host with our platform layer, a fixture's and Clang; PowerPC under
# the oldest, an embedded and the newest of the classic cores (603e, e300c3,
# e600) and a Book E core with the classic FPU (e500mc), with three modules
# built by hand and with Clang; s390x and riscv64; the sanitizers; a minute
# of fuzzing.  --all-targets adds the opt-in targets and every core of the
# kit's list.
# Builds and tests run N jobs at a time: -j N, or LDEXPF_TEST_JOBS=N, or
# else one for each core (nproc).
# Installs missing Debian packages when run as root, names them otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${LDEXPF_TEST_JOBS:-$(nproc)}

targets=(powerpc s390x riscv64)
cores=(603e e300c3 e600 e500mc)
all_cores=no
usage() { echo "usage: $0 [-j N] [--all-targets]" >&2; exit 2; }
while [[ $# -gt 0 ]]; do
  case $1 in
    -j) [[ $# -ge 2 ]] || usage; jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    --all-targets) targets+=(aarch64 armhf ppc64 ppc64le mips)
                   all_cores=yes
                   shift ;;
    *) usage ;;
  esac
done
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "$0: the job count must be a positive integer, not '$jobs'" >&2; exit 2; }
# The sweeps' threads keep to it too (kit/harness/jobs.h).
export LDEXPF_JOBS=$jobs

deps=(build test slurm "${targets[@]}" host-clang powerpc-clang clang-versions fuzz)
# New build trees are made for Ninja where it is installed (as root it is
# asked for): it spends less than make on every step, some 13 % of a
# build's time.  A tree made before keeps its generator.
[[ $(id -u) -ne 0 ]] || deps+=(ninja)
scripts/install-deps.sh "${deps[@]}"
if [[ -z ${CMAKE_GENERATOR-} ]] && command -v ninja >/dev/null; then
  export CMAKE_GENERATOR=Ninja
fi
# Every core: the kit's list of them and qemu's other names for them
# (kit/elf/abis.py).
if [[ $all_cores == yes ]]; then
  read -r -a cores < <(PYTHONPATH=kit python3 -B -c \
    'from elf.abis import PPC32_CORES, PPC32_QEMU_NAMES
print(*PPC32_CORES, *PPC32_QEMU_NAMES)')
fi

run_preset() {  # run_preset <preset> [-D<variable>=<value>...] [ctest options...]
  local preset=$1 configure=()
  shift
  while [[ ${1-} == -D* ]]; do configure+=("$1"); shift; done
  echo "== $preset${QEMU_CPU:+ (QEMU_CPU=$QEMU_CPU)}"
  cmake --preset "$preset" "${configure[@]}" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" >/dev/null
  ctest --preset "$preset" -j "$jobs" "$@"
}

# Tests are selected by their labels (cmake/TestLabels.cmake).  The kit's
# own checks (fixture layers and modules, configure's checks, faulty
# engines, the walk's and the instruction-set check's fixtures, records and
# resumes, the identification line, the board harness's own faults), label
# kit, run the module of no build: on PowerPC they run in the first run of
# GCC's build only.
kit='^kit$'
# The builds whose runs leave them out (against another layer, Clang's)
# do not build those of them that make programs of their own: the faulty
# engines, the fixture modules, the fixture layers' checks
# (LDEXPF_KIT_CHECKS, tests/CMakeLists.txt).
no_kit=-DLDEXPF_KIT_CHECKS=OFF

# Every label the runs below leave tests out by must select some test of
# the build it is used on: an exclusion by a label that selects nothing (a
# folder of tests no longer added, a label renamed) would pass unnoticed.
selects_tests() {  # selects_tests <preset> <ctest selection option> <value>...
  local listed preset=$1
  shift
  while [[ $# -ge 2 ]]; do
    listed=$(ctest --preset "$preset" -N "$1" "$2")
    grep -q '^Total Tests: [1-9]' <<<"$listed" ||
      { echo "$0: no test of the $preset build matches $1 '$2'" >&2; return 1; }
    shift 2
  done
}

run_preset host
# The host suite once more, with a platform layer not ours in place of
# platform/: the sound fixture of tests/fixtures/platforms, as the host run
# built it.  Its flags go through <cfenv>, several times slower than the
# direct reads, so the sweep is thinned out as under emulation and for the
# sanitizers, to every 127th block (every binade, every place within a
# binade and every mode are still met: docs/arguments.md), and the slice of
# the full sweep runs every 32771st block instead of every 4099th: still
# every unit, every n in every mode.  The Slurm tests are left to the
# first host run: they test the cluster's handling of the sweep, whatever
# layer the sweep links; so are the kit's own checks, which link fixture
# layers, the recording stand-ins or none, never the layer given, and the
# checks of the modules Clang 15 and 16 make of our source, which hold no
# layer: the same bytes the first host run checked.
echo "== host with the platform layer tests/fixtures/platforms"
fixture=$PWD/build/host/tests/fixtures/platforms
cmake --preset host -B build/foreign "$no_kit" \
  "-DLDEXPF_PLATFORM=$fixture/scalbnf.o;$fixture/errno.o" >/dev/null
cmake --build build/foreign -j "$jobs" >/dev/null
selects_tests host -L '^checks:other_compilers$'
LDEXPF_SWEEP_STRIDE=127 ctest --test-dir build/foreign -j "$jobs" \
  --output-on-failure --no-tests=error \
  -LE '^(full_sweep|kit|checks:other_compilers)$'
build/foreign/tools/full_sweep --stride 32771 --beyond 4 --threads "$jobs"
# Clang's builds run what judges the module and the layer; the kit's own
# checks run in GCC's builds.
run_preset host-clang "$no_kit" -LE "$kit"
# Cross-built, every test run on the target under qemu's user-mode
# emulation: 32-bit big-endian PowerPC (the delivery target) first, under
# the first core; the same build's suite then runs under each other core.
# Its results, every output whole, are the verification report's
# (scripts/report.sh --results): the report of this run, boards and the
# kit's own checks included, must say PASSED, as the results do.
ran=$PWD/build/powerpc/junit-run.xml
QEMU_CPU=${cores[0]} run_preset powerpc --output-junit "$ran" \
  --test-output-size-passed 1048576 --test-output-size-failed 1048576
QEMU_CPU=${cores[0]} scripts/report.sh --results "$ran" build/powerpc
selects_tests powerpc -L "$kit" -L '^board$' -L '^trace$' \
  -L '^checks:path_counts$' -L '^checks:fast_path$' -L '^checks:object$' \
  -L '^checks:records$'
# The runs under the other cores leave out, beside those, the board tests,
# which choose their boards' cores themselves, whatever QEMU_CPU says, the
# instruction count and the object-code coverage, the same on every core,
# and the checks that read the module's files without running them (its
# object and the shared library, the fast-path walk, the records that
# cover its code): the same bytes, whatever the core.  Their sweeps are
# thinned, sweep_test to every 1021st block and the protocol slice to every
# 8191st, the ends of every class still whole in both: the first core's
# run swept these bytes at the preset's strides, and the instruction-set
# check holds them to what every core executes.  (Configure alone sets the
# strides: nothing is rebuilt.)
thinned=(-DLDEXPF_CROSS_SWEEP_STRIDE=1021 -DLDEXPF_CROSS_PROTOCOL_STRIDE=8191)
not_the_core='^(board|trace|kit|checks:object|checks:fast_path|checks:records)$'
cmake --preset powerpc "${thinned[@]}" >/dev/null
for core in "${cores[@]:1}"; do
  echo "== powerpc (QEMU_CPU=$core)"
  QEMU_CPU=$core ctest --preset powerpc -j "$jobs" -LE "$not_the_core"
done
# Modules built elsewhere, as integrators build theirs: this tree's source
# compiled by hand, outside the preset's options (docs/integration.md), and
# given to the PowerPC build through LDEXPF_MODULE, which then links and
# checks them in place of its own.  The build is configured again for each
# and relinked; the whole suite runs, its sweeps thinned as for the other
# cores (the preset's own run above sweeps at its strides), each under the
# core it is for; at the end the build is given back its own module and
# strides (the presets name them, so a run stopped halfway leaves no
# module behind for the next).
own_module() {  # own_module <name> <compiler and options...>
  local out=$PWD/build/own-modules/$1.o
  shift
  mkdir -p build/own-modules
  "$@" -std=c++20 -fPIC -fno-exceptions -fno-rtti -frounding-math \
       -Iinclude -Iplatform -Ibuild/powerpc/generated \
       -c math/s_ldexpf.cpp -o "$out"
  echo "$out"
}
# GCC's -Os saves registers through libgcc's out-of-line routines, a call
# on every path, unless the two options that keep the constants from living
# across the call are given; at -O2 they only make it faster.
own_size=$(own_module gcc-Os powerpc-linux-gnu-g++ -Os -fsignaling-nans \
           -fno-gcse -fno-cse-follow-jumps)
own_e500mc=$(own_module gcc-e500mc powerpc-linux-gnu-g++ -O2 -mcpu=e500mc \
             -fsignaling-nans)
own_clang=$(own_module clang-16 clang++-16 --target=powerpc-linux-gnu -O2 \
            -msecure-plt -ffp-exception-behavior=strict)
# Each runs what runs or reads the module (path counts reported, not held
# to ours), and the board tests where the module is for every core; not the
# platform layer's own tests, whose programs hold no ldexpf (the same bytes
# whatever the module) and ran under these cores above.
selects_tests powerpc -L '^platform$'
for given in "$own_size ${cores[0]} ^(kit|platform)$" \
             "$own_e500mc e500mc ^(board|kit|platform)$" \
             "$own_clang ${cores[0]} ^(kit|platform)$"; do
  read -r module core exclude <<<"$given"
  echo "== powerpc with the module $module (QEMU_CPU=$core)"
  cmake --preset powerpc "-DLDEXPF_MODULE=$module" "${thinned[@]}" >/dev/null
  cmake --build --preset powerpc -j "$jobs" >/dev/null
  QEMU_CPU=$core ctest --preset powerpc -j "$jobs" -LE "$exclude"
done
cmake --preset powerpc >/dev/null
cmake --build --preset powerpc -j "$jobs" >/dev/null
run_preset powerpc-clang "$no_kit" -LE "$kit"
for target in "${targets[@]:1}"; do
  run_preset "$target"
done
# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# together, with the sweep thinned out: one instrumented build in place of
# one for each (the presets asan and ubsan run either alone).
run_preset sanitizers
# A minute of libFuzzer against the model; a mismatch fails the run.
run_preset fuzz
