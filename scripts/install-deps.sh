#!/usr/bin/env bash
# install-deps.sh GROUP...: makes sure the Debian packages a build needs are
# installed.  As root it installs what is missing with apt-get; otherwise it
# names the missing packages and fails.
#   build    the library and its example
#   test     the test suites (GoogleTest, MPFR, pkg-config, pyelftools, groff)
#   fuzz     clang with libFuzzer's runtime
#   bench    Google Benchmark and valgrind
#   slurm    Slurm and munge, for the test that runs the sweep on a
#            single-node cluster of its own
#   ninja    Ninja, which scripts/test.sh makes its build trees for where
#            it is installed (as root it asks for it)
# and one group per cross target, named as its preset: the cross compiler
# and binutils, qemu's user-mode emulator, GoogleTest's source (built for
# the target) and pyelftools for the object checks:
#   powerpc s390x riscv64 aarch64 armhf ppc64 ppc64le mips
#   targets  all eight of them
# (powerpc adds capstone, which the checks of its machine code read it
# with, z3, with which the machine-code proof runs it on symbolic values,
# and qemu-system-ppc, whose boards run the module with no operating
# system), and the clang builds:
#   host-clang     clang
#   powerpc-clang  clang and the powerpc group's packages
#   clang-versions Debian's clang-15 and clang-16, with the PowerPC C
#                  and C++ libraries, qemu-ppc and capstone: the host
#                  suite builds the PowerPC module with each, checks its
#                  machine code and counts its paths, and scripts/test.sh
#                  builds a module by hand with clang-16
set -euo pipefail

declare -A triples=(
  [powerpc]=powerpc-linux-gnu [s390x]=s390x-linux-gnu
  [riscv64]=riscv64-linux-gnu [aarch64]=aarch64-linux-gnu
  [armhf]=arm-linux-gnueabihf [ppc64]=powerpc64-linux-gnu
  [ppc64le]=powerpc64le-linux-gnu [mips]=mips-linux-gnu
)
declare -A packages=(
  [build]="cmake make g++ git"
  [test]="libgtest-dev libmpfr-dev libgmp-dev pkg-config python3-pyelftools groff-base"
  [fuzz]="clang libclang-rt-14-dev"
  [bench]="libbenchmark-dev valgrind pkg-config python3-pyelftools"
  [slurm]="slurm-wlm munge python3"
  [ninja]="ninja-build"
)
for target in "${!triples[@]}"; do
  triple=${triples[$target]}
  packages[$target]="g++-$triple binutils-$triple qemu-user googletest python3-pyelftools"
  packages[targets]+=" ${packages[$target]}"
done
packages[powerpc]+=" python3-capstone python3-z3 qemu-system-ppc"
packages[targets]+=" python3-capstone python3-z3 qemu-system-ppc"
packages[host-clang]="clang"
packages[powerpc-clang]="clang ${packages[powerpc]}"
packages[clang-versions]="clang-15 clang-16 libc6-dev-powerpc-cross g++-powerpc-linux-gnu qemu-user python3-capstone python3-pyelftools"

wanted=()
for group in "$@"; do
  [[ -n "${packages[$group]+set}" ]] || { echo "install-deps: unknown group '$group'" >&2; exit 2; }
  read -r -a list <<<"${packages[$group]}"
  wanted+=("${list[@]}")
done

missing=()
for p in $(printf '%s\n' "${wanted[@]}" | sort -u); do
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
