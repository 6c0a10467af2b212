// ldexpf(x, n): x * 2^n for a binary32 x, with ERANGE for a result that
// overflows to an infinity or underflows to a zero.
//
// The routine screens, hands over and screens again; the scaling itself,
// with its rounding and its flags, belongs to _scalbnf.  It keeps no state:
// the only memory it writes is the calling thread's errno.

#include <errno.h>

#include "ldexpf.h"
#include "platform.h"
#include "s_ldexpf_ident.h"

static_assert(ERANGE == 34, "the error value stored is 34");

// The version-control identification line of this file, in a section of its
// own.  Written as assembly so that it adds no symbol to the module.
asm(".pushsection .ident,\"MS\",@progbits,1\n\t"
    ".asciz \"" LDEXPF_IDENT "\"\n\t"
    ".popsection");

// Clang on 32-bit PowerPC takes the forms below that are marked for it:
// each undoes a habit of Clang's that costs that target's paths
// instructions GCC does not spend (docs/instructions.md has the counts).
// Elsewhere, and for GCC, the source is the plain one.
#if defined(__clang__) && defined(__powerpc__) && !defined(__powerpc64__)
#define LDEXPF_CLANG_PPC32 1
// From Clang 15 on, each comparison's result is moved into a general
// register (mfcr, two to four instructions to pick the bit, then a
// compare) before it is branched on, unless the condition register's bits
// are allocated as boolean values, as Clang 14 did by default.  On the
// functions that compare, that is their own choice, asked of no build:
// the CR logical instructions it brings (cror) are in every core's base
// set.
#define LDEXPF_SCREENS __attribute__((target("crbits")))
#else
#define LDEXPF_CLANG_PPC32 0
#define LDEXPF_SCREENS
#endif

namespace {

#if LDEXPF_CLANG_PPC32
// The two read-only constants the screens compare against, as one object:
// Clang would otherwise copy each into a constant-pool word of its own,
// each reached through a .got2 word of its own and that address loaded
// again for each comparison.  One object is reached through one .got2
// word, loaded once per screen, as GCC lays the two out.  The asm label,
// local to the assembler, keeps the object out of the symbol table: its
// relocation names the .rodata section.
struct screen_constants {
  float largest_finite;  // bits 0x7f7fffff
  float zero;
};
const screen_constants constants asm(".Lldexpf_constants") = {
    0x1.fffffep127f, 0.0f};
#else
// The two read-only constants the screens compare against.
const float largest_finite = 0x1.fffffep127f;  // bits 0x7f7fffff
const float zero = 0.0f;
#endif

// True for a finite, non-zero v, decided by quiet comparisons of its
// magnitude.  The first test asks the one comparison with largest_finite
// both whether it was greater (an infinity) and whether it was unordered (a
// NaN), so an infinity leaves on the first branch and a NaN on the second.
// Past it, v is ordered and |v| > 0 is exactly v != 0, either zero's sign
// included.  Every comparison raises invalid only for a signalling NaN,
// which never reaches the zero test.  fabs only clears the sign bit and
// never signals.  As one expression, rather than an early return, it lets
// GCC put a range error's store where the result's screen falls through,
// which saves that path a branch and costs the others nothing.
LDEXPF_SCREENS inline bool finite_nonzero(float v) {
  const float magnitude = __builtin_fabsf(v);
#if LDEXPF_CLANG_PPC32
  // The constants' address through an asm statement that emits nothing:
  // Clang cannot see the values behind it, so it reads both from the one
  // object rather than folding them into words of its own, and, the
  // statement being volatile, it takes the address afresh in each screen
  // rather than keeping it in a callee-saved register over the call.  (A
  // volatile object instead costs a load of the address per comparison.)
  const screen_constants* c = &constants;
  asm volatile("" : "+r"(c));
  return __builtin_islessequal(magnitude, c->largest_finite) &&
         __builtin_isgreater(magnitude, c->zero);
#elif defined(__clang__)
  // The same screen asked as the one quiet question it is: "ordered and
  // not greater" is exactly islessequal.  Under strict exception behaviour
  // Clang merges no comparison, so the two-question form costs it a
  // second fcmpu and a zero would meet three comparisons; this form gives
  // it one for the screen and one for the zero test.
  return __builtin_islessequal(magnitude, largest_finite) &&
         __builtin_isgreater(magnitude, zero);
#else
  // GCC asks both questions of one fcmpu already, and lays out the
  // branches of this form as the paths above want them.
  return !(__builtin_isgreater(magnitude, largest_finite) ||
           __builtin_isunordered(magnitude, largest_finite)) &&
         __builtin_isgreater(magnitude, zero);
#endif
}

}  // namespace

extern "C" LDEXPF_SCREENS float ldexpf(float x, int n) noexcept {
  // NaN, infinity, zero: x is its own result, every bit of it.
  if (__builtin_expect(!finite_nonzero(x), 0)) return x;

  // Every finite non-zero x is scaled, n = 0 included, with n as received.
  const float r = _scalbnf(x, n);

  // An infinity or a zero from a finite non-zero x is a range error.
#if LDEXPF_CLANG_PPC32
  // Clang keeps r over the call to __errno in the callee-saved f31, which
  // every path, the early returns included, then saves and restores; a
  // volatile copy keeps it in the frame on this path alone, a store and a
  // load.  Without the hint that the error is rare, Clang puts the store
  // of ERANGE where the result's screen falls through into the common
  // return, as GCC does, rather than out of line with a branch back.
  if (!finite_nonzero(r)) {
    volatile float kept = r;
    *__errno() = ERANGE;
    return kept;
  }
#else
  if (__builtin_expect(!finite_nonzero(r), 0)) *__errno() = ERANGE;
#endif
  return r;
}
