#!/bin/sh
# check_fast_path.sh READELF OBJDUMP OBJECT: on 32-bit PowerPC, follows
# ldexpf's machine code from its entry for a zero, an infinite and a NaN x and
# checks that each returns after at most two floating-point comparisons
# (fcmpu/fcmpo) and without any call.  As a control, a few finite non-zero x
# must reach the call to _scalbnf, so the branches are really told apart.
#
# The code is run abstractly on the disassembly: the FPRs hold binary32 bit
# patterns (x, and constants loaded with lfs, whose addresses are found by
# following the PC-relative setup of the table pointer, the table's
# relocations and the read-only data's bytes), the CR bits are set by the
# comparisons and combined by the cr* instructions, and each conditional
# branch goes the way those bits say.  Anything the interpreter cannot
# decide on the path (a comparison of an unknown value, a branch on a CR bit
# it cannot know, an instruction it does not model that a branch depends on)
# fails the check rather than guess.
set -u
[ $# -eq 3 ] || { echo "usage: $0 READELF OBJDUMP OBJECT" >&2; exit 2; }
readelf=$1 objdump=$2 obj=$3
export LC_ALL=C
[ -r "$obj" ] || { echo "FAIL: no object module at $obj"; exit 1; }

{
  # R section offset type symbol addend: every relocation, offsets in hex.
  "$readelf" -rW "$obj" | awk '
    /^Relocation section/ { t = $3; gsub(/\047/, "", t); sub(/^\.rela?/, "", t); next }
    t != "" && NF >= 5 && $1 ~ /^[0-9a-f]+$/ {
      a = "0x0"; if (NF >= 7) a = ($6 == "-" ? "-" : "") "0x" $7
      print "R", t, $1, $3, $5, a
    }'
  # B section byte...: the read-only data's contents.
  "$readelf" -SW "$obj" | awk '
    /^ *\[ *[0-9]+\] / { sub(/^ *\[ *[0-9]+\] */, ""); if ($1 ~ /^\.rodata/ && $2 == "PROGBITS") print $1, $4, $5 }' |
  while read -r name off size; do
    printf 'B %s ' "$name"
    od -An -v -tx1 -j "0x$off" -N "0x$size" "$obj" | tr -s ' \n' '  '
    echo
  done
  # D address mnemonic operands: ldexpf's instructions.
  "$objdump" -d --no-show-raw-insn -j .text "$obj" | awk '
    /^[0-9a-f]+ <.*>:$/ { inside = ($2 == "<ldexpf>:"); next }
    inside && /^ *[0-9a-f]+:\t/ {
      line = $0; sub(/<[^>]*>/, "", line)
      split(line, field, "\t"); addr = field[1]; sub(/:$/, "", addr); gsub(/ /, "", addr)
      ins = field[2]; for (i = 3; i in field; ++i) ins = ins " " field[i]
      n = split(ins, w, " "); ops = ""; for (i = 2; i <= n; ++i) ops = ops w[i]
      print "D", addr, w[1], (ops == "" ? "-" : ops)
    }'
} | awk '
function hex(h,   i, v, neg) {
  h = tolower(h); neg = sub(/^-/, "", h); sub(/^0x/, "", h); v = 0
  for (i = 1; i <= length(h); ++i) v = v * 16 + index("0123456789abcdef", substr(h, i, 1)) - 1
  return neg ? -v : v
}
function num(s) { return s ~ /^-?0x/ ? hex(s) : s + 0 }
function reg(s) { sub(/^[rf]/, "", s); return s + 0 }

# binary32 bit patterns held as numbers 0 .. 2^32-1
function is_nan(v) { return v % 2147483648 > 2139095040 }
function key(v) { return v >= 2147483648 ? -(v - 2147483648) : v }
function abs_(v) { return v >= 2147483648 ? v - 2147483648 : v }
function neg_(v) { return v >= 2147483648 ? v - 2147483648 : v + 2147483648 }

# A CR bit operand: lt gt eq so un (field 0), 4*crN+xx, or a number.
function crbit(s,   f, b) {
  if (s ~ /^[0-9]+$/) return s + 0
  f = 0
  if (s ~ /^4\*cr[0-7]\+/) { f = substr(s, 5, 1) + 0; s = substr(s, 7) }
  b = (index("lt gt eq so un", s) - 1) / 3  # un names the so bit
  return 4 * f + (b == 4 ? 3 : b)
}
function crfield(s) { return s ~ /^cr[0-7]$/ ? substr(s, 3) + 0 : -1 }
function unknown_field(f,   i) { for (i = 0; i < 4; ++i) C[4 * f + i] = "" }

function stop(result) { outcome = result; running = 0 }

# Runs ldexpf from its entry with x = bits; sets outcome, compares, pc.
function run(bits,   steps, pc, m, o, n, op, a, b, t, target, bo, bi, cond, sense, i, r, d, base, s, field, res, why) {
  split("", G); split("", F); split("", C); split("", PEND); LR = ""
  F[1] = bits; compares = 0; running = 1; outcome = ""
  pc = entry
  for (steps = 0; running; ++steps) {
    if (steps > 10000) { stop("no return within 10000 instructions"); break }
    if (!(pc in M)) { stop(sprintf("left the function at 0x%x", pc)); break }
    m = M[pc]; o = O[pc]; n = split(o, op, ","); next_pc = pc + 4
    sub(/[+-]$/, "", m)   # branch prediction hints

    if (m == "blr") { stop("return"); break }
    if (m == "bl" || m == "bla") {
      r = (pc, "text") in SYMAT ? SYMAT[pc, "text"] : "?"
      stop("call " r); break
    }
    if (m == "b" || m == "ba") {
      target = hex(op[1])
      if (!(target in M)) { stop("jump out of the function (a tail call)"); break }
      pc = target; continue
    }
    if (m == "bctr" || m == "bctrl" || m == "blrl" || m == "bcctrl" || m == "bclrl") {
      stop("indirect branch or call: " m); break
    }

    # Conditional branches: bc BO,BI,target and the extended mnemonics.
    cond = ""
    if (m ~ /^bcl?$/) {
      bo = op[1] + 0; bi = crbit(op[2]); target = hex(op[3])
      if (bo == 20 && m == "bcl" && target == next_pc) {  # reads the PC, calls nothing
        LR = "text:" next_pc; pc = next_pc; continue
      }
      if (m == "bcl") { stop("call through bcl"); break }
      if (bo == 20) { pc = target; continue }
      if (bo >= 12 && bo <= 15) sense = 1
      else if (bo >= 4 && bo <= 7) sense = 0
      else { stop("bc with BO=" bo " (counter) not modelled"); break }
      cond = bi
    } else if (m ~ /^b(lt|le|eq|ge|gt|nl|ne|ng|so|ns|un|nu)(lr|ctr)?l?$/) {
      t = substr(m, 2, 2)
      if (m ~ /l$/ && m !~ /lr$/ || m ~ /lrl$/ || m ~ /ctr/) { stop("conditional call or indirect branch: " m); break }
      field = 0; i = 1
      if (crfield(op[1]) >= 0) { field = crfield(op[1]); i = 2 }
      bi = 4 * field + (t == "lt" || t == "ge" || t == "nl" ? 0 : t == "gt" || t == "le" || t == "ng" ? 1 : t == "eq" || t == "ne" ? 2 : 3)
      sense = (t == "lt" || t == "gt" || t == "eq" || t == "so" || t == "un")
      target = (m ~ /lr$/) ? "lr" : hex(op[i])
      cond = bi
    }
    if (cond != "") {
      if (C[cond] == "") { stop(sprintf("branch at 0x%x on a CR bit that cannot be known", pc)); break }
      if ((C[cond] == 1) != sense) { pc = next_pc; continue }
      if (target == "lr") { stop("return"); break }
      pc = target; continue
    }

    # Floating-point comparisons: the operation being counted.
    if (m == "fcmpu" || m == "fcmpo") {
      ++compares
      field = crfield(op[1]); a = F[reg(op[2])]; b = F[reg(op[3])]
      if (a == "" || b == "") { stop(sprintf("comparison at 0x%x of a value that cannot be known", pc)); break }
      if (is_nan(a) || is_nan(b)) res = 3
      else if (key(a) < key(b)) res = 0
      else if (key(a) > key(b)) res = 1
      else res = 2
      for (i = 0; i < 4; ++i) C[4 * field + i] = (i == res)
      pc = next_pc; continue
    }
    # Condition-register logic.
    if (m ~ /^cr(and|or|xor|nand|nor|eqv|andc|orc)$/) {
      a = C[crbit(op[2])]; b = C[crbit(op[3])]; t = crbit(op[1])
      if (a == "" || b == "") C[t] = ""
      else if (m == "crand") C[t] = a && b
      else if (m == "cror") C[t] = a || b
      else if (m == "crxor") C[t] = a != b
      else if (m == "crnand") C[t] = !(a && b)
      else if (m == "crnor") C[t] = !(a || b)
      else if (m == "creqv") C[t] = a == b
      else if (m == "crandc") C[t] = a && !b
      else C[t] = a || !b
      pc = next_pc; continue
    }
    if (m == "crmove") { C[crbit(op[1])] = C[crbit(op[2])]; pc = next_pc; continue }
    if (m == "crnot") { a = C[crbit(op[2])]; C[crbit(op[1])] = (a == "" ? "" : !a); pc = next_pc; continue }
    if (m == "crset" || m == "crclr") { C[crbit(op[1])] = (m == "crset"); pc = next_pc; continue }
    if (m ~ /^(mtcrf|mtcr|mtocrf|mcrf|mcrfs|mcrxr)$/) { split("", C); pc = next_pc; continue }
    if (m ~ /^cmp/) { unknown_field(n == 3 || (n == 4 && crfield(op[1]) >= 0) ? crfield(op[1]) : 0); pc = next_pc; continue }

    # The table pointer: PC, then the PC-relative distance to the table.
    if (m == "mflr") { G[reg(op[1])] = LR; pc = next_pc; continue }
    if (m == "mtlr") { LR = G[reg(op[1])]; pc = next_pc; continue }
    if (m == "addis" || m == "addi") {
      d = reg(op[1]); base = G[reg(op[2])]; r = REL["text", pc + 2]
      split(r, s, " ")
      if (m == "addis" && s[1] == "R_PPC_REL16_HA" && base ~ /^text:/) {
        # the register becomes base + (S + A - P); the matching addi adds
        # the low half of the same distance, already counted here
        t = num(s[3]) - (pc + 2)
        G[d] = s[2] ":" (t + substr(base, 6)); PEND[d] = t
      } else if (m == "addi" && s[1] == "R_PPC_REL16_LO" && (reg(op[2]) in PEND) && num(s[3]) - (pc + 2) == PEND[reg(op[2])]) {
        G[d] = base; delete PEND[reg(op[2])]
      } else if (m == "addi" && r == "" && base != "" && reg(op[2]) != 0) {
        split(base, s, ":"); G[d] = s[1] ":" (s[2] + num(op[3]))
      } else G[d] = ""
      pc = next_pc; continue
    }
    # Memory operands d(rA).
    if (o ~ /\(r[0-9]+\)$/) {
      t = op[n]; d = t; sub(/\(.*/, "", d); d = num(d); a = t; sub(/.*\(/, "", a); sub(/\)/, "", a); a = reg(a)
      base = G[a]
      if (m == "lwz") {
        G[reg(op[1])] = ""
        if (base != "") {
          split(base, s, ":"); r = REL[s[1], s[2] + d]; split(r, s, " ")
          if (s[1] == "R_PPC_ADDR32") G[reg(op[1])] = s[2] ":" num(s[3])
        }
      } else if (m == "lfs") {
        F[reg(op[1])] = ""
        if (base != "") {
          split(base, s, ":"); t = s[2] + d
          if ((s[1], t) in BYTE && (s[1], t + 3) in BYTE)
            F[reg(op[1])] = hex(BYTE[s[1], t] BYTE[s[1], t + 1] BYTE[s[1], t + 2] BYTE[s[1], t + 3])
        }
      } else if (m ~ /^l/) {  # other loads: the target register is not known
        if (op[1] ~ /^f/) F[reg(op[1])] = ""; else G[reg(op[1])] = ""
      }
      if (m ~ /u$/) G[a] = ""  # update forms write the base register
      pc = next_pc; continue
    }
    # Moves of binary32 values between FPRs, exact and quiet.
    if (m == "fmr" || m == "fabs" || m == "fneg" || m == "fnabs") {
      a = F[reg(op[2])]
      if (a != "") a = (m == "fmr") ? a : (m == "fabs") ? abs_(a) : (m == "fneg") ? neg_(a) : neg_(abs_(a))
      F[reg(op[1])] = a; pc = next_pc; continue
    }
    # Anything else: its result is not modelled.
    if (m ~ /\.$/) unknown_field(m ~ /^f/ ? 1 : 0)
    if (op[1] ~ /^f[0-9]+$/ && m ~ /^f|^mffs/) F[reg(op[1])] = ""
    else if (op[1] ~ /^r[0-9]+$/ && m !~ /^(st|tw|mt)/) { G[reg(op[1])] = ""; delete PEND[reg(op[1])] }
    if (m ~ /^(tw|twi|trap|sc)$/ || m ~ /^tw/) { stop(sprintf("trap or system call at 0x%x", pc)); break }
    pc = next_pc
  }
  return pc
}

$1 == "R" {
  REL[$2 == ".text" ? "text" : $2, hex($3)] = $4 " " $5 " " $6
  if ($2 == ".text") SYMAT[hex($3), "text"] = $5
  next
}
$1 == "B" { for (i = 3; i <= NF; ++i) BYTE[$2, i - 3] = $i; next }
$1 == "D" {
  a = hex($2); M[a] = $3; O[a] = ($4 == "-" ? "" : $4)
  if (!have_entry) { entry = a; have_entry = 1 }
  next
}
END {
  if (!have_entry) { print "FAIL: no ldexpf in the disassembly"; exit 1 }
  failed = 0
  # x that must return at once: name, bit pattern
  nf = split("+0 0x00000000 -0 0x80000000 +inf 0x7f800000 -inf 0xff800000 " \
             "+qnan 0x7fc00000 -qnan 0xffc00000 +snan 0x7fa00000 -snan 0xff800001", fast, " ")
  for (i = 1; i < nf; i += 2) {
    at = run(hex(fast[i + 1]))
    ok = (outcome == "return" && compares <= 2)
    printf "%s: x=%s %s at 0x%x after %d comparison(s)%s\n", ok ? "ok" : "FAIL", fast[i], outcome, at,
           compares, ok ? "" : " (want a return, no call, at most 2 comparisons)"
    failed += !ok
  }
  # Controls: finite non-zero x must reach _scalbnf.
  nc = split("1 0x3f800000 -max 0xff7fffff +min_subnormal 0x00000001 -min_normal 0x80800000", ctl, " ")
  for (i = 1; i < nc; i += 2) {
    at = run(hex(ctl[i + 1]))
    ok = (outcome == "call _scalbnf")
    printf "%s: x=%s %s at 0x%x after %d comparison(s)%s\n", ok ? "ok" : "FAIL", ctl[i], outcome, at,
           compares, ok ? "" : " (want the call to _scalbnf)"
    failed += !ok
  }
  if (failed) { print failed " check(s) failed"; exit 1 }
  print "all checks passed"
}'
