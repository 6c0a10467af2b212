#!/usr/bin/env bash
# Builds the library and runs its example on a few telling inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake --preset example >/dev/null
cmake --build --preset example -j "$(nproc)" >/dev/null
example=build/example/examples/ldexpf_example
for args in "1 127" "1 128" "-1 128" "0x1p-149 -1" "0x3p-149 -1" "-0 5" "nan 1"; do
  # shellcheck disable=SC2086
  "$example" $args
done
