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

namespace {

// The two read-only constants the screens compare against.
const float largest_finite = 0x1.fffffep127f;  // bits 0x7f7fffff
const float zero = 0.0f;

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
inline bool finite_nonzero(float v) {
  const float magnitude = __builtin_fabsf(v);
#if defined(__clang__)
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

extern "C" float ldexpf(float x, int n) noexcept {
  // NaN, infinity, zero: x is its own result, every bit of it.
  if (__builtin_expect(!finite_nonzero(x), 0)) return x;

  // Every finite non-zero x is scaled, n = 0 included, with n as received.
  const float r = _scalbnf(x, n);

  // An infinity or a zero from a finite non-zero x is a range error.
  if (__builtin_expect(!finite_nonzero(r), 0)) *__errno() = ERANGE;
  return r;
}
