/*
 * ldexpf: scale a binary32 value by an integral power of two.
 *
 *   float ldexpf(float x, int n);
 *
 * Returns x * 2^n, rounded in the current rounding mode.  A NaN, an
 * infinity or a zero x comes back unchanged, bit for bit.  When a finite,
 * non-zero x scales to an infinity or to a zero, errno is set to ERANGE;
 * otherwise errno keeps whatever it held.
 *
 * The declaration matches the C library's own in <math.h>, so the two
 * headers may be included together, in either order, from C or C++.
 * Parameters are left unnamed so that no user macro can collide with them.
 */
#ifndef LDEXPF_H
#define LDEXPF_H

#ifdef __cplusplus
extern "C" {
float ldexpf(float, int) noexcept;
}
#else
float ldexpf(float, int);
#endif

#endif /* LDEXPF_H */
