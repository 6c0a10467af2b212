// <cmath> and <math.h> first, then ours: in C++ the declarations must agree
// on linkage and on noexcept.
#include <cmath>
#include <math.h>

#include "ldexpf.h"

float cpp_cmath_first(float x, int n) { return ldexpf(x, n); }
