/* preload_probe LIBRARY: a program built against the C library alone (its
 * <math.h>, linked with -lm and nothing of ours), run with LIBRARY in
 * LD_PRELOAD.  It checks that its ldexpf bound to LIBRARY's, and only then
 * calls it: each case must give our result bits, our exception flags and
 * our errno.
 *
 * The binding is checked on the address the program uses for ldexpf: the
 * program is position-independent, so that address is the definition the
 * loader chose for its reference, the same lookup that serves its calls.
 * It must equal the ldexpf that LIBRARY itself defines. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fenv.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* The exception flags, through the C library's <fenv.h> (its floating-point
 * environment, none of its math functions). */
enum { INVALID = FE_INVALID, OVERFLOW = FE_OVERFLOW,
       UNDERFLOW = FE_UNDERFLOW, INEXACT = FE_INEXACT };
enum { FLAGS = INVALID | OVERFLOW | UNDERFLOW | INEXACT };

static float float_of(uint32_t u) {
  float f;
  memcpy(&f, &u, sizeof f);
  return f;
}
static uint32_t bits_of(float f) {
  uint32_t u;
  memcpy(&u, &f, sizeof u);
  return u;
}

/* Outcomes in round-to-nearest, worked out by hand from x * 2^n; a NaN's
 * flag as IEEE 754-2008 encodes NaNs (see signals() for the other way). */
static const struct {
  uint32_t x;
  int n;
  uint32_t bits;
  unsigned flags;
  int erange;
} cases[] = {
    {0x3fc00000, 10, 0x44c00000, 0, 0},                      /* 1.5 * 2^10 */
    {0x3f800000, 128, 0x7f800000, OVERFLOW | INEXACT, 1},    /* overflow */
    {0xbf800000, 128, 0xff800000, OVERFLOW | INEXACT, 1},
    {0x00000001, -1, 0x00000000, UNDERFLOW | INEXACT, 1},    /* tie to 0 */
    {0x00000003, -1, 0x00000002, UNDERFLOW | INEXACT, 0},    /* tie to 2 */
    {0x3f800000, -149, 0x00000001, 0, 0},                    /* exact */
    {0x80000000, 5, 0x80000000, 0, 0},                       /* -0 */
    {0x7f800000, -1000, 0x7f800000, 0, 0},                   /* +inf */
    {0x7fc12345, 3, 0x7fc12345, 0, 0},                       /* quiet NaN */
    {0x7fa00000, 1, 0x7fa00000, INVALID, 0},                 /* signalling */
};

/* Whether the NaN x is signalling: IEEE 754-2008 reads a set quiet bit as
 * quiet, the legacy MIPS encoding the other way round, as the compiler's
 * quiet NaN shows. */
static int signals(uint32_t x) {
  const int set_is_quiet = (bits_of(NAN) & 0x00400000u) != 0;
  return ((x & 0x00400000u) != 0) != set_is_quiet;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: LD_PRELOAD=LIBRARY %s LIBRARY\n", argv[0]);
    return 2;
  }
  void *library = dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD);
  if (!library) {
    fprintf(stderr, "%s is not loaded: was it preloaded?\n", argv[1]);
    return 1;
  }
  void *ours = dlsym(library, "ldexpf");
  float (*volatile bound)(float, int) = ldexpf;
  Dl_info where;
  if (!ours || (void *)bound != ours) {
    fprintf(stderr, "ldexpf bound to %s, not to %s\n",
            dladdr((void *)bound, &where) ? where.dli_fname : "?", argv[1]);
    return 1;
  }

  int failures = 0;
  const int sentinel = EDOM;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const uint32_t x = cases[i].x;
    const int nan = (x & 0x7fffffffu) > 0x7f800000u;
    const unsigned want_flags = nan ? (signals(x) ? INVALID : 0)
                                    : cases[i].flags;
    errno = sentinel;
    feclearexcept(FE_ALL_EXCEPT);
    const uint32_t got = bits_of(ldexpf(float_of(x), cases[i].n));
    const unsigned raised = (unsigned)fetestexcept(FLAGS);
    const int error = errno;
    const int want_errno = cases[i].erange ? ERANGE : sentinel;
    if (got != cases[i].bits || raised != want_flags || error != want_errno) {
      fprintf(stderr,
              "ldexpf(0x%08x, %d): bits 0x%08x flags 0x%02x errno %d; "
              "want 0x%08x 0x%02x %d\n",
              (unsigned)x, cases[i].n, (unsigned)got, raised, error,
              (unsigned)cases[i].bits, want_flags, want_errno);
      ++failures;
    }
  }
  printf("preload_probe: %d cases, %d wrong\n",
         (int)(sizeof cases / sizeof cases[0]), failures);
  return failures ? 1 : 0;
}
