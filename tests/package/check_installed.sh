#!/usr/bin/env bash
# check_installed.sh PREFIX LIBDIR CC SOURCES...: checks what `cmake --install`
# left in PREFIX (LIBDIR relative to it), then builds the C consumer SOURCES
# with plain compiler lines from pkg-config, statically and dynamically, and
# runs them.
set -euo pipefail
export LC_ALL=C
prefix=$1 libdir=$prefix/$2 cc=$3
shift 3
fail() { echo "check_installed: $*" >&2; exit 1; }

# The shared library: versioned file name, SONAME link, linker link.
real=$libdir/libldexpf.so.1.0.0
[[ -f $real && ! -L $real ]] || fail "missing $real"
[[ $(readlink "$libdir/libldexpf.so.1") == libldexpf.so.1.0.0 ]] || fail "libldexpf.so.1 link"
[[ $(readlink "$libdir/libldexpf.so") == libldexpf.so.1 ]] || fail "libldexpf.so link"
soname=$(readelf -dW "$real" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ $soname == libldexpf.so.1 ]] || fail "SONAME is '$soname'"
needed=$(readelf -dW "$real" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
[[ $needed == "libc.so.6 " ]] || fail "needs '$needed', not the C library alone"

# It defines one dynamic symbol, ldexpf, with no version: an unversioned
# definition satisfies a program's versioned reference to the C library's
# ldexpf, which is what lets it stand in when preloaded.
exported=$(readelf -W --dyn-syms "$real" |
  awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && $8 != "" {print $5, $8}' | tr '\n' ' ')
[[ $exported == "GLOBAL ldexpf " ]] || fail "exports '$exported', not ldexpf alone, unversioned"
readelf -W -V "$real" | grep -q 'Version definition' && fail "defines symbol versions"

# The archive needs nothing beyond itself but the C library's errno.
archive=$libdir/libldexpf.a
outside=$(comm -23 <(nm -u "$archive" | awk 'NF == 2 {print $2}' | sort -u) \
                   <(nm --defined-only "$archive" | awk 'NF == 3 {print $3}' | sort -u) |
  tr '\n' ' ')
[[ $outside == "__errno_location " ]] || fail "archive needs '$outside'"

# The bare object module: ldexpf, with the platform's two services open.
# Its global symbols only: the local ones (clang's constant labels) are
# object_module_test's to judge, per compiler.
module=$(nm -g "$libdir/ldexpf/s_ldexpf.o" | awk '{print $(NF-1), $NF}' | sort | tr '\n' ' ')
[[ $module == "T ldexpf U __errno U _scalbnf " ]] || fail "s_ldexpf.o symbols '$module'"

[[ -f $prefix/include/ldexpf.h ]] || fail "missing header"

# pkg-config, and the plain compiler lines the README gives.
export PKG_CONFIG_PATH=$libdir/pkgconfig
flags=$(pkg-config --cflags --libs ldexpf | sed 's/ *$//')
[[ $flags == "-I$prefix/include -L$libdir -lldexpf" ]] || fail "pkg-config gives '$flags'"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
"$cc" -fno-builtin -Wall -Wextra -Werror $(pkg-config --cflags ldexpf) "$@" \
  $(pkg-config --libs ldexpf) -lm -Wl,-rpath,"$libdir" -o "$work/shared"
# shellcheck disable=SC2046
"$cc" -fno-builtin -Wall -Wextra -Werror $(pkg-config --cflags ldexpf) "$@" \
  "$(pkg-config --variable=libdir ldexpf)/libldexpf.a" -lm -o "$work/static"
"$work/shared" "$real"
"$work/static" static
