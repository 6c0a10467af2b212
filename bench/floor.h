// The cost floors: the least code that scales a normal-range x by 2^n.
#ifndef LDEXPF_BENCH_FLOOR_H
#define LDEXPF_BENCH_FLOOR_H

extern "C" {
// x * 2^n with 2^n built from its exponent bits and no check at all: right
// only when 2^n and the result are normal.  One call.
float floor_scale(float x, int n) noexcept;
// Calls floor_scale and returns what it gives: two calls, the shape of
// ldexpf, which has to see its scaling's result and so cannot jump to it.
float floor_outer(float x, int n) noexcept;
}

#endif
