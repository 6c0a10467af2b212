// consumer EXPECT: <cmath> first, then our header; checks that the ldexpf
// this program calls is the installed one (EXPECT is "static" or the shared
// library's path) and that it overflows with ERANGE.
#include <cmath>

#include "ldexpf.h"

#include "answered.h"

float scale_here(float x, int n);

namespace {
float scale_direct(float x, int n) { return ldexpf(x, n); }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s static|LIBRARY\n", argv[0]);
    return 2;
  }
  const bool ok = lies_where_expected(argv[1], &ldexpf) &&
                  overflows_with_erange(&scale_here, "ldexpf.h first") &&
                  overflows_with_erange(&scale_direct, "cmath first");
  if (ok) printf("ldexpf answered from %s\n", argv[1]);
  return ok ? 0 : 1;
}
