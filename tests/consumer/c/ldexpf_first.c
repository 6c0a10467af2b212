/* Our header first, then the C library's: the two declarations agree. */
#include "ldexpf.h"

#include <math.h>

float scale_here(float x, int n);

float scale_here(float x, int n) { return ldexpf(x, n); }
