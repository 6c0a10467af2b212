// The two services the routine takes from the platform: power-of-two
// scaling and the calling thread's error number.
#ifndef LDEXPF_PLATFORM_H
#define LDEXPF_PLATFORM_H

extern "C" {
// x * 2^n, correctly rounded in the current rounding mode, with the IEEE 754
// flags of that one operation.  Defined for every float x and every int n.
float _scalbnf(float x, int n) noexcept;

// Address of the calling thread's error number, the C library's errno.
int* __errno(void) noexcept;
}

#endif
