/* What a consumer program checks, in C and C++ alike: that the ldexpf it
 * calls is the installed library's, and that it answers ldexpf(1, 128) with
 * +inf and ERANGE.
 *
 * Where the function lives is asked of the dynamic loader with dladdr, on
 * the address the program itself uses for ldexpf.  The programs are
 * position-independent, so that address is the definition the loader bound
 * (not a stub in the program), and a direct call reaches the same one.
 *   "static":  ldexpf must lie in the program itself;
 *   a path:    ldexpf must lie in that file (both paths are resolved first,
 *              since the loader names the library by its SONAME link). */
#ifndef LDEXPF_CONSUMER_ANSWERED_H
#define LDEXPF_CONSUMER_ANSWERED_H

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef float scale_fn(float, int);

static int lies_where_expected(const char *expect, scale_fn *fn) {
  Dl_info where, self;
  if (!dladdr((void *)fn, &where) ||
      !dladdr((void *)&lies_where_expected, &self)) {
    fprintf(stderr, "dladdr cannot place ldexpf\n");
    return 0;
  }
  if (strcmp(expect, "static") == 0) {
    if (where.dli_fbase == self.dli_fbase) return 1;
    fprintf(stderr, "ldexpf lies in %s, not in the program\n",
            where.dli_fname);
    return 0;
  }
  char found[PATH_MAX], wanted[PATH_MAX];
  if (!realpath(where.dli_fname, found) || !realpath(expect, wanted)) {
    fprintf(stderr, "cannot resolve %s or %s\n", where.dli_fname, expect);
    return 0;
  }
  if (strcmp(found, wanted) == 0) return 1;
  fprintf(stderr, "ldexpf lies in %s, not in %s\n", found, wanted);
  return 0;
}

/* ldexpf(1, 128) through fn: +inf, bit for bit, with errno ERANGE. */
static int overflows_with_erange(scale_fn *fn, const char *via) {
  volatile float one = 1.0f;
  volatile int n = 128;
  errno = 0;
  const float r = fn(one, n);
  const int error = errno;
  unsigned bits;
  memcpy(&bits, &r, sizeof bits);
  if (bits == 0x7f800000u && error == ERANGE) return 1;
  fprintf(stderr, "%s: ldexpf(1, 128) gave bits 0x%08x, errno %d\n", via,
          bits, error);
  return 0;
}

#endif
