// The routine with one fault, chosen by the macro that names it: faulty
// modules that the suite must reject, each by the check that owns its
// fault (CMakeLists.txt says which).  Apart from the fault, each is the
// sound routine of math/s_ldexpf.cpp: the same screens, the same calls,
// one identification string.
//
//   FAULT_SIGNALLING_SCREEN   the argument's screen asks an ordered
//                             (signalling) comparison, which raises invalid
//                             for a quiet NaN
//   FAULT_NEGATIVE_ZERO       the zero test reads the bits, so -0 is taken
//                             for a non-zero and scaled
//   FAULT_ERRNO_FIRST         __errno is called before the scaling, on
//                             every scaled call
//   FAULT_WRITABLE_STATIC     the bound is made on first use and kept in a
//                             writable static: state, and a race
//   FAULT_HIDDEN_PATH         one exact argument pair, x = pi (0x40490fdb)
//                             and n = 7, stores ERANGE for a result in
//                             range: a path of its own that no table of
//                             cases enters, so only a whole sweep of n = 7
//                             or the object-code coverage shows it
//   FAULT_EXPONENT_SCREEN     finiteness read from the exponent bits, not
//                             by comparing the magnitude with the largest
//                             finite value: the bound is gone from the
//                             module's constants, and on PowerPC the bits
//                             go through memory to reach a GPR
//   FAULT_EXPORTED_SCREEN     the screen is a function of its own, with C
//                             linkage and global: a second global symbol
//   FAULT_LIBC_ERRNO          the ERANGE of a zero or NaN result stored in
//                             the C library's errno directly (<errno.h>'s
//                             errno, through the C library's own
//                             accessor), an overflow's through __errno():
//                             a third symbol needed from outside
//   FAULT_SKIP_N_ZERO         no call for n = 0, x*2^0 taken for x: the
//                             routine branches on n
//   FAULT_QUIETS_SIGNALLING   a NaN, an infinity or a zero is returned
//                             through an addition, x + x, which is x for all
//                             of them but a signalling NaN: that comes back
//                             quiet

#include <errno.h>

#include "ldexpf.h"
#include "platform.h"
#include "s_ldexpf_ident.h"

asm(".pushsection .ident,\"MS\",@progbits,1\n\t"
    ".asciz \"" LDEXPF_IDENT "\"\n\t"
    ".popsection");

namespace {

#if defined(FAULT_WRITABLE_STATIC)
float kept_bound;
inline float largest_finite() {
  if (!__builtin_isgreater(kept_bound, 0.0f)) kept_bound = 0x1.fffffep127f;
  return kept_bound;
}
#else
// (Unused where finiteness is read from the bits.)
[[maybe_unused]] inline float largest_finite() { return 0x1.fffffep127f; }
#endif

#if defined(FAULT_SIGNALLING_SCREEN)
// |v| <= largest finite, asked as an ordered comparison.  PowerPC's
// compilers ask every comparison with the quiet fcmpu, <= included, so
// there the ordered fcmpo is written out.
inline bool at_most_largest_signalling(float magnitude) {
#if defined(__powerpc__) && !defined(__powerpc64__)
  unsigned cr;
  asm("fcmpo 7,%1,%2\n\tmfcr %0" : "=r"(cr) : "f"(magnitude), "f"(largest_finite()) : "cr7");
  return cr & 0xa;  // CR7's LT or EQ
#else
  return magnitude <= largest_finite();
#endif
}
#endif

#if defined(FAULT_EXPORTED_SCREEN)
}  // namespace
extern "C" bool ldexpf_finite_nonzero(float v) noexcept {
#else
inline bool finite_nonzero(float v) {
#endif
  const float magnitude = __builtin_fabsf(v);
#if defined(FAULT_SIGNALLING_SCREEN)
  return at_most_largest_signalling(magnitude) &&
         __builtin_isgreater(magnitude, 0.0f);
#elif defined(FAULT_NEGATIVE_ZERO)
  return !(__builtin_isgreater(magnitude, largest_finite()) ||
           __builtin_isunordered(magnitude, largest_finite())) &&
         __builtin_bit_cast(unsigned, v) != 0;
#elif defined(FAULT_EXPONENT_SCREEN)
  return (__builtin_bit_cast(unsigned, v) & 0x7f800000u) != 0x7f800000u &&
         __builtin_isgreater(magnitude, 0.0f);
#else
  return !(__builtin_isgreater(magnitude, largest_finite()) ||
           __builtin_isunordered(magnitude, largest_finite())) &&
         __builtin_isgreater(magnitude, 0.0f);
#endif
}

#if defined(FAULT_EXPORTED_SCREEN)
namespace {
inline bool finite_nonzero(float v) { return ldexpf_finite_nonzero(v); }
#endif

}  // namespace

extern "C" float ldexpf(float x, int n) noexcept {
#if defined(FAULT_QUIETS_SIGNALLING)
  if (__builtin_expect(!finite_nonzero(x), 0)) return x + x;
#else
  if (__builtin_expect(!finite_nonzero(x), 0)) return x;
#endif
#if defined(FAULT_SKIP_N_ZERO)
  if (n == 0) return x;
#endif
#if defined(FAULT_ERRNO_FIRST)
  int* const error_number = __errno();
  const float r = _scalbnf(x, n);
  if (__builtin_expect(!finite_nonzero(r), 0)) *error_number = ERANGE;
#elif defined(FAULT_HIDDEN_PATH)
  const float r = _scalbnf(x, n);
  if (__builtin_expect(!finite_nonzero(r), 0) ||
      (x == 0x1.921fb6p+1f && n == 7))
    *__errno() = ERANGE;
#elif defined(FAULT_LIBC_ERRNO)
  const float r = _scalbnf(x, n);
  if (__builtin_expect(!finite_nonzero(r), 0)) {
    if (__builtin_isgreater(__builtin_fabsf(r), 0.0f))
      *__errno() = ERANGE;
    else
      errno = ERANGE;
  }
#else
  const float r = _scalbnf(x, n);
  if (__builtin_expect(!finite_nonzero(r), 0)) *__errno() = ERANGE;
#endif
  return r;
}
