/* The C library's declaration first, then ours: both must agree. */
#include <math.h>

#include "ldexpf.h"

float c_math_first(float x, int n) { return ldexpf(x, n); }
