/* consumer EXPECT: the C library's header first, then ours; checks that the
 * ldexpf this program calls is the installed one (EXPECT is "static" or the
 * shared library's path) and that it overflows with ERANGE. */
#define _GNU_SOURCE
#include <math.h>

#include "ldexpf.h"

#include "answered.h"

float scale_here(float x, int n);

static float scale_direct(float x, int n) { return ldexpf(x, n); }

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s static|LIBRARY\n", argv[0]);
    return 2;
  }
  const int ok = lies_where_expected(argv[1], &ldexpf) &&
                 overflows_with_erange(&scale_here, "ldexpf.h first") &&
                 overflows_with_erange(&scale_direct, "math.h first");
  if (ok) printf("ldexpf answered from %s\n", argv[1]);
  return ok ? 0 : 1;
}
