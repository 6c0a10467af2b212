// Ours first, then <cmath> and <math.h>.
#include "ldexpf.h"

#include <cmath>
#include <math.h>

float cpp_ours_first(float x, int n) { return ldexpf(x, n); }
