#!/usr/bin/env bash
# Runs the whole test suite: the host build, then the other configurations.
# Installs missing Debian packages when run as root, names them otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh build test powerpc fuzz

run_preset() {
  echo "== $1"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs" >/dev/null
  ctest --preset "$1" -j "$jobs"
}

run_preset host
# 32-bit big-endian PowerPC: cross-built, every test run under qemu-ppc.
run_preset powerpc
# The whole suite again under AddressSanitizer, then under
# UndefinedBehaviorSanitizer, with the sweep thinned out.
run_preset asan
run_preset ubsan
# A minute of libFuzzer against the model; a mismatch fails the run.
run_preset fuzz
