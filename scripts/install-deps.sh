#!/usr/bin/env bash
# install-deps.sh GROUP...: makes sure the Debian packages a build needs are
# installed.  As root it installs what is missing with apt-get; otherwise it
# names the missing packages and fails.
#   build    the library and its example
#   test     the test suites (GoogleTest, MPFR, pkg-config, pyelftools, groff)
#   powerpc  the cross compiler and the emulator
#   fuzz     clang with libFuzzer's runtime
#   bench    Google Benchmark and valgrind
set -euo pipefail

declare -A packages=(
  [build]="cmake make g++ git"
  [test]="libgtest-dev libmpfr-dev libgmp-dev pkg-config python3-pyelftools groff-base"
  [powerpc]="g++-powerpc-linux-gnu binutils-powerpc-linux-gnu qemu-user googletest"
  [fuzz]="clang libclang-rt-14-dev"
  [bench]="libbenchmark-dev valgrind pkg-config python3-pyelftools"
)

wanted=()
for group in "$@"; do
  [[ -n "${packages[$group]+set}" ]] || { echo "install-deps: unknown group '$group'" >&2; exit 2; }
  read -r -a list <<<"${packages[$group]}"
  wanted+=("${list[@]}")
done

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "install-deps: missing Debian packages: ${missing[*]}" >&2
  echo "install-deps: install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
