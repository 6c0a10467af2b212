/* ldexpf_example X N: prints ldexpf(X, N) as decimal, hex-float and bits,
 * with its class and the errno it left.  X is decimal (1.5), hex-float
 * (0x1p-149) or a bit pattern (bits:7fa00000, which is how a signalling NaN
 * is given); N is a decimal integer that fits an int.  Exit status: 0 when
 * the result was printed, 1 when it could not be written, 2 for arguments it
 * cannot take. */
#include <ctype.h>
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
          "usage: ldexpf_example X N\n"
          "  X  a binary32 value, one of\n"
          "       decimal        1.5, -2e-45, inf, nan\n"
          "       hex-float      0x1p-149, -0x1.fffffep127\n"
          "       bits:HHHHHHHH  its bit pattern, 1 to 8 hex digits:\n"
          "                      bits:7fa00000 (a signalling NaN)\n"
          "     a decimal or hex-float X must not overflow, nor read as\n"
          "     zero unless it is zero\n"
          "  N  a decimal integer from %d to %d\n"
          "ldexpf_example: %s\n",
          INT_MIN, INT_MAX, why);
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

/* True if the numeral TEXT, which strtof read in full, has a non-zero digit
 * in its significand.  Such a numeral reads as zero only when it rounded to
 * zero: it is not zero, but no binary32 value is nearer to it.  Decided from
 * the digits, not from errno: whether strtof sets ERANGE for an underflow is
 * the C library's choice, and glibc sets it for an inexact subnormal too,
 * which is a value X may well be. */
static int nonzero_numeral(const char *text) {
  while (isspace((unsigned char)*text)) ++text;
  if (*text == '+' || *text == '-') ++text;
  const int hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex) text += 2;
  for (; *text != '\0'; ++text) {
    if (hex ? (*text == 'p' || *text == 'P') : (*text == 'e' || *text == 'E'))
      break;
    if (hex ? isxdigit((unsigned char)*text) && *text != '0'
            : *text >= '1' && *text <= '9')
      return 1;
  }
  return 0;
}

/* Reads X into *x; returns NULL or what is wrong with it. */
static const char *read_x(const char *text, float *x) {
  char *end;
  if (strncmp(text, "bits:", 5) == 0) {
    const char *digits = text + 5;
    const size_t count = strspn(digits, "0123456789abcdefABCDEF");
    if (count == 0 || count > 8 || digits[count] != '\0')
      return "X as bits: wants 1 to 8 hex digits";
    const uint32_t u = (uint32_t)strtoul(digits, &end, 16);
    memcpy(x, &u, sizeof *x);
    return NULL;
  }
  errno = 0;
  *x = strtof(text, &end);
  if (end == text || *end != '\0') return "X is not a number";
  if (errno == ERANGE && isinf(*x)) return "X is out of binary32 range";
  if (*x == 0 && nonzero_numeral(text))
    return "X is not zero but reads as zero (too small for binary32)";
  return NULL;
}

int main(int argc, char **argv) {
  if (argc != 3) return usage("expected two arguments");

  float x;
  const char *wrong = read_x(argv[1], &x);
  if (wrong) return usage(wrong);

  char *end;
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
  /* Output that never arrived is a failure, not a result: a full disk or a
   * closed pipe shows in an earlier write's error or only when fclose
   * flushes the buffer. */
  if (ferror(stdout) || fclose(stdout) != 0) {
    fprintf(stderr, "ldexpf_example: cannot write the result: %s\n",
            strerror(errno));
    return 1;
  }
  return 0;
}
