/* ldexpf_example X N: prints ldexpf(X, N) as decimal, hex-float and bits,
 * with its class and the errno it left.  X is decimal or hex-float
 * (0x1p-149), N a decimal integer that fits an int. */
#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ldexpf.h"

static int usage(const char *why) {
  fprintf(stderr,
          "ldexpf_example: %s\n"
          "usage: ldexpf_example X N\n"
          "  X  a binary32 value: decimal (1.5, -2e-45, inf, nan)\n"
          "     or hex-float (0x1p-149)\n"
          "  N  an integer from %d to %d\n",
          why, INT_MIN, INT_MAX);
  return 2;
}

static uint32_t bits_of(float v) {
  uint32_t u;
  memcpy(&u, &v, sizeof u);
  return u;
}

static const char *class_of(float v) {
  switch (fpclassify(v)) {
    case FP_NAN: return (bits_of(v) & 0x00400000u) ? "quiet NaN" : "signalling NaN";
    case FP_INFINITE: return "infinite";
    case FP_ZERO: return "zero";
    case FP_SUBNORMAL: return "subnormal";
    default: return "normal";
  }
}

int main(int argc, char **argv) {
  if (argc != 3) return usage("expected two arguments");

  char *end;
  errno = 0;
  const float x = strtof(argv[1], &end);
  if (end == argv[1] || *end != '\0') return usage("X is not a number");
  /* strtof reports ERANGE both for a value beyond binary32, which is not
   * X, and for one that rounds into the subnormals or to zero, which is. */
  if (errno == ERANGE && isinf(x)) return usage("X is out of binary32 range");

  errno = 0;
  const long n = strtol(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0') return usage("N is not an integer");
  if (errno == ERANGE || n < INT_MIN || n > INT_MAX)
    return usage("N does not fit an int");

  errno = 0;
  const float r = ldexpf(x, (int)n);
  const int error = errno;

  printf("ldexpf(%a, %ld)\n", (double)x, n);
  printf("  result  %.9g\n", (double)r);
  printf("  hex     %a\n", (double)r);
  printf("  bits    0x%08x\n", (unsigned)bits_of(r));
  printf("  class   %s\n", class_of(r));
  printf("  errno   %s\n", error == ERANGE ? "ERANGE" : error == 0 ? "0" : "other");
  return 0;
}
