#!/usr/bin/env bash
# check_installed.sh PREFIX LIBDIR CC PYTHON LAYER SOURCES...: checks what
# `cmake --install` left in PREFIX (LIBDIR relative to it), then builds the
# C consumer SOURCES with plain compiler lines from pkg-config, statically
# and dynamically, and runs them.  LAYER is the platform layer's objects
# given to the build, separated by ';', or empty for ours: what the
# libraries need beyond themselves is what the layer needs.  PYTHON has
# pyelftools, and the kit on PYTHONPATH, for check_needs.py.
set -euo pipefail
export LC_ALL=C
prefix=$1 libdir=$prefix/$2 cc=$3 python=$4
IFS=';' read -r -a layer <<<"$5"
shift 5
fail() { echo "check_installed: $*" >&2; exit 1; }

# The shared library: versioned file name, SONAME link, linker link.
real=$libdir/libldexpf.so.1.0.0
[[ -f $real && ! -L $real ]] || fail "missing $real"
[[ $(readlink "$libdir/libldexpf.so.1") == libldexpf.so.1.0.0 ]] || fail "libldexpf.so.1 link"
[[ $(readlink "$libdir/libldexpf.so") == libldexpf.so.1 ]] || fail "libldexpf.so link"
soname=$(readelf -dW "$real" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ $soname == libldexpf.so.1 ]] || fail "SONAME is '$soname'"
# It needs the C library alone; with a layer given, also the C library's own
# objects that the layer's symbols resolve to (libm.so.6 for <fenv.h>, say).
"$python" -B "$(dirname "$0")/check_needs.py" "$cc" "$real" "${layer[@]}"

# It defines one dynamic symbol, ldexpf, with no version: an unversioned
# definition satisfies a program's versioned reference to the C library's
# ldexpf, which is what lets it stand in when preloaded.
exported=$(readelf -W --dyn-syms "$real" |
  awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && $8 != "" {print $5, $8}' | tr '\n' ' ')
[[ $exported == "GLOBAL ldexpf " ]] || fail "exports '$exported', not ldexpf alone, unversioned"
readelf -W -V "$real" | grep -q 'Version definition' && fail "defines symbol versions"

# The archive needs nothing beyond itself but the C library's errno, with
# our layer; with a layer given, nothing but what that layer needs.
outside() {
  comm -23 <(nm -u "$@" | awk 'NF == 2 {print $2}' | sort -u) \
           <(nm --defined-only "$@" | awk 'NF == 3 {print $3}' | sort -u) |
    tr '\n' ' '
}
archive=$libdir/libldexpf.a
needs=$(outside "$archive")
if (( ${#layer[@]} == 0 )); then
  [[ $needs == "__errno_location " ]] || fail "archive needs '$needs'"
else
  layer_needs=$(outside "${layer[@]}")
  [[ $needs == "$layer_needs" ]] ||
    fail "archive needs '$needs', the platform layer '$layer_needs'"
fi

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
