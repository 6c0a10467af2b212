#!/bin/sh
# check_module.sh ARCH READELF NM OBJECT: checks the routine's relocatable
# object module as delivered, with the binutils of its own target.
#   ARCH  ppc32 (32-bit big-endian PowerPC, hard float, SysV ELF) or x86_64
# Prints one line per property, "ok" or "FAIL", and exits 1 if any failed.
set -u
[ $# -eq 4 ] || { echo "usage: $0 ppc32|x86_64 READELF NM OBJECT" >&2; exit 2; }
arch=$1 readelf=$2 nm=$3 obj=$4
export LC_ALL=C

failures=0
report() {  # report STATUS WHAT [DETAIL]
  if [ "$1" = ok ]; then
    echo "ok: $2"
  else
    echo "FAIL: $2${3:+ ($3)}"
    failures=$((failures + 1))
  fi
}
expect() {  # expect WHAT WANT GOT
  if [ "$2" = "$3" ]; then report ok "$1"; else report fail "$1" "want '$2', got '$3'"; fi
}

[ -r "$obj" ] || { echo "FAIL: no object module at $obj"; exit 1; }

case $arch in
  ppc32)
    want_class=ELF32 want_data="big endian" want_machine=PowerPC
    # The code reaches its constants through the module's own table (.got2,
    # addressed from the PC: R_PPC_REL16_HA/LO), whose words hold their
    # addresses; the calls go through the PLT with the secure-PLT addend.
    text_data_rel=R_PPC_REL16_HA,R_PPC_REL16_LO data_via=.got2
    call_rel=R_PPC_PLTREL24 table_rel=R_PPC_ADDR32 pc_rel=R_PPC_REL32
    writable=.got2
    # Both constants live in memory: a PowerPC FPR can only be loaded.
    want_rodata="00000000 7f7fffff" rodata_exact=yes ;;
  x86_64)
    want_class=ELF64 want_data="little endian"
    want_machine="Advanced Micro Devices X86-64"
    # x86-64 addresses its read-only data from the instruction pointer: no
    # table is needed.
    text_data_rel=R_X86_64_PC32 data_via=.rodata
    call_rel=R_X86_64_PLT32 table_rel=none pc_rel=R_X86_64_PC32
    writable=
    # GCC makes the zero with pxor: only the largest finite value is data
    # (beside it sits the 16-byte sign mask for andps, whose upper lanes are
    # zero words, so the absence of a zero word is not checked).
    want_rodata="7f7fffff" rodata_exact=no ;;
  *) echo "unknown ARCH '$arch'" >&2; exit 2 ;;
esac

# --- The ELF header --------------------------------------------------------
header=$("$readelf" -h "$obj")
field() { printf '%s\n' "$header" | sed -n "s/^ *$1: *//p"; }
expect "ELF class" "$want_class" "$(field Class)"
expect "byte order" "$want_data" "$(field Data | sed 's/.*, //')"
expect "machine" "$want_machine" "$(field Machine)"
expect "file type" "REL" "$(field Type | sed 's/ .*//')"

if [ "$arch" = ppc32 ]; then
  fp=$("$readelf" -A "$obj" | sed -n 's/^ *Tag_GNU_Power_ABI_FP: *//p')
  case $fp in
    "hard float"*) report ok "Tag_GNU_Power_ABI_FP: hard float" ;;
    *) report fail "Tag_GNU_Power_ABI_FP: hard float" "got '$fp'" ;;
  esac
fi

# --- Symbols ---------------------------------------------------------------
# Global (and weak) symbols: defined ones with their type, undefined ones.
symbols=$("$readelf" -sW "$obj" | awk '$5 == "GLOBAL" || $5 == "WEAK"')
defined=$(printf '%s\n' "$symbols" | awk '$7 != "UND" {print $8, $4}' | sort | tr '\n' ' ')
undefined=$(printf '%s\n' "$symbols" | awk '$7 == "UND" {print $8}' | sort | tr '\n' ' ')
expect "defined global symbols" "ldexpf FUNC " "$defined"
expect "undefined symbols" "__errno _scalbnf " "$undefined"
# What nm lists (no local labels, no _GLOBAL_OFFSET_TABLE_): exactly these.
listed=$("$nm" "$obj" | awk '{print $(NF-1), $NF}' | sort | tr '\n' ' ')
expect "nm lists" "T ldexpf U __errno U _scalbnf " "$listed"

# --- Sections --------------------------------------------------------------
# name type offset size flags, one line each (flags "-" when there are none).
sections=$("$readelf" -SW "$obj" | awk '
  /^ *\[ *[0-9]+\] / {
    sub(/^ *\[ *[0-9]+\] */, "")
    if ($2 == "NULL") next
    print $1, $2, $4, $5, (NF == 10 ? $7 : "-")
  }')
# bytes NAME: the section's contents as hex bytes, one line.
bytes() {
  set -- $(printf '%s\n' "$sections" | awk -v n="$1" '$1 == n && $2 == "PROGBITS" {print $3, $4}')
  [ $# -eq 2 ] || return 0
  od -An -v -tx1 -j "0x$1" -N "0x$2" "$obj" | tr -s ' \n' '  '
}

# The module keeps no state: no writable data beyond the address table.
state=$(printf '%s\n' "$sections" | awk -v allowed="$writable" '
  $5 ~ /W/ && $5 ~ /A/ && $4 !~ /^0+$/ && $1 != allowed {print $1}' | tr '\n' ' ')
expect "no writable data${writable:+ beyond $writable}" "" "$state"
for s in .data .bss; do
  size=$(printf '%s\n' "$sections" | awk -v n="$s" '$1 == n {print $4}')
  if [ -z "$size" ]; then
    report ok "$s absent"
  elif [ -z "$(printf '%s' "$size" | tr -d 0)" ]; then
    report ok "$s empty"
  else
    report fail "$s empty" "size 0x$size"
  fi
done
comment=$(printf '%s\n' "$sections" | awk '$1 == ".comment"')
expect "no .comment section" "" "$comment"

# --- The identification string ---------------------------------------------
ident=$(bytes .ident | awk '
  function hexval(h,   i, v) {
    v = 0
    for (i = 1; i <= length(h); ++i)
      v = v * 16 + index("0123456789abcdef", substr(h, i, 1)) - 1
    return v
  }
  {
    s = ""; n = 0; open = 0
    for (i = 1; i <= NF; ++i) {
      c = hexval($i)
      if (c == 0) { strings[++n] = s; s = ""; open = 0 }
      else { s = s sprintf("%c", c); open = 1 }
    }
    if (open) strings[++n] = s " (not terminated)"
    for (i = 1; i <= n; ++i) print strings[i]
  }')
count=$(printf '%s' "$ident" | awk 'END {print NR}')
expect "strings in .ident" 1 "$count"
hex='[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]*'
d='[0-9]'
form="^[\$]Id: s_ldexpf[.]cpp $hex $d$d$d$d-$d$d-$d$d $d$d:$d$d:$d${d}Z [^ ].* Exp [\$]\$"
if printf '%s\n' "$ident" | grep -q "$form" && [ "$count" = 1 ]; then
  report ok "identification string: $ident"
else
  report fail "identification string of the form \$Id: s_ldexpf.cpp <hash> <date> <time>Z <committer> Exp \$" "got '$ident'"
fi

# --- Relocations: position-independent code ---------------------------------
# target-section type symbol, one line per relocation.
relocations=$("$readelf" -rW "$obj" | awk '
  /^Relocation section/ { target = $3; gsub(/\047/, "", target); sub(/^\.rela?/, "", target); next }
  target != "" && NF >= 3 && $1 ~ /^[0-9a-f]+$/ { print target, $3, (NF >= 5 ? $5 : "-") }')
bad=$(printf '%s\n' "$relocations" | awk -v data_rel="$text_data_rel" -v via="$data_via" \
    -v call_rel="$call_rel" -v table_rel="$table_rel" -v pc_rel="$pc_rel" '
  BEGIN { split(data_rel, d, ","); for (i in d) data[d[i]] = 1 }
  NF == 0 { next }
  $1 == ".text" && ($2 in data) && $3 == via { next }
  $1 == ".text" && $2 == call_rel && ($3 == "_scalbnf" || $3 == "__errno") { next }
  $1 == ".got2" && $2 == table_rel && $3 ~ /^\.rodata/ { next }
  $1 != ".text" && $1 != ".got2" && $2 == pc_rel { next }
  { print $1 ":" $2 ":" $3 }' | tr '\n' ' ')
expect "relocations all position-independent and expected" "" "$bad"
for callee in _scalbnf __errno; do
  n=$(printf '%s\n' "$relocations" | awk -v c="$callee" -v r="$call_rel" '$1 == ".text" && $2 == r && $3 == c' | wc -l)
  [ "$n" -ge 1 ] && report ok "$callee called through the PLT ($call_rel)" \
                 || report fail "$callee called through the PLT ($call_rel)" "no such relocation"
done
n=$(printf '%s\n' "$relocations" | awk -v via="$data_via" '$1 == ".text" && $3 == via' | wc -l)
[ "$n" -ge 1 ] && report ok "constants reached through $data_via" \
               || report fail "constants reached through $data_via" "no relocation against it"
if [ "$arch" = ppc32 ]; then
  n=$(printf '%s\n' "$relocations" | awk -v r="$table_rel" '$1 == ".got2" && $2 == r && $3 ~ /^\.rodata/' | wc -l)
  [ "$n" -ge 1 ] && report ok ".got2 holds the address of the read-only data" \
                 || report fail ".got2 holds the address of the read-only data" "no $table_rel to .rodata"
fi

# --- The read-only constants -----------------------------------------------
rodata=""
for s in $(printf '%s\n' "$sections" | awk '$1 ~ /^\.rodata/ && $2 == "PROGBITS" {print $1}'); do
  rodata="$rodata $(bytes "$s")"
done
words=$(printf '%s\n' "$rodata" | awk -v little="$([ "$want_data" = "little endian" ] && echo 1)" '
  { for (i = 1; i + 3 <= NF; i += 4)
      print little ? $(i+3) $(i+2) $(i+1) $i : $i $(i+1) $(i+2) $(i+3)
    if (NF % 4) print "ragged" }' | sort)
if [ "$rodata_exact" = yes ]; then
  expect "read-only data is exactly the words $want_rodata" "$want_rodata " "$(printf '%s\n' "$words" | tr '\n' ' ')"
else
  for w in $want_rodata; do
    printf '%s\n' "$words" | grep -qx "$w" && report ok "read-only data holds 0x$w" \
                                          || report fail "read-only data holds 0x$w" "words: $(echo $words)"
  done
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
