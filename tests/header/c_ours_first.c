/* Our declaration first, then the C library's: both must agree. */
#include "ldexpf.h"

#include <math.h>

float c_ours_first(float x, int n) { return ldexpf(x, n); }
